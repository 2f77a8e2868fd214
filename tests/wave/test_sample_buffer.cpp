// SPDX-License-Identifier: GPL-3.0-or-later
// SampleBuffer against std::vector: the same operations give the same samples, on both sides of
// the size from which a buffer has a mapping of its own, and growing never shows old samples.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <random>
#include <vector>

#include "wave/error.h"
#include "wave/sample_buffer.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using Model = std::vector<int16_t>;

constexpr size_t kMapped = SampleBuffer::kMappedBytes / sizeof(int16_t);

::testing::AssertionResult Same(const SampleBuffer& b, const Model& m) {
    if (b.size() != m.size()) return ::testing::AssertionFailure() << "size " << b.size() << ", expected " << m.size();
    if (b.capacity() < b.size()) return ::testing::AssertionFailure() << "capacity below the size";
    const auto at = std::mismatch(m.begin(), m.end(), b.begin());
    if (at.first != m.end())
        return ::testing::AssertionFailure() << "sample " << (at.first - m.begin()) << " is " << *at.second
                                             << ", expected " << *at.first;
    return ::testing::AssertionSuccess();
}

// Random operations of random sizes around the mapped threshold, each checked against the model.
// Shrinking then growing again is the case that catches stale samples reappearing as "zeros".
TEST(SampleBuffer, MatchesVectorThroughRandomOperations) {
    std::mt19937 rng(11);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
    auto value = [&] { return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng)); };
    const size_t sizes[] = {0, 1, 7, 4096, kMapped - 3, kMapped, kMapped + 2049, 3 * kMapped + 5};
    SampleBuffer b;
    Model m;
    for (int step = 0; step < 400; ++step) {
        const size_t n = sizes[below(std::size(sizes) - 1)] + below(3);
        const int op = static_cast<int>(below(8));
        SCOPED_TRACE(testing::Message() << "step " << step << ", op " << op << ", n " << n << ", size " << m.size());
        switch (op) {
        case 0:
            b.resize(n);
            m.resize(n);
            break;
        case 1: {
            const int16_t v = value();
            b.resize(n, v);
            m.resize(n, v);
            break;
        }
        case 2: {  // insert a run somewhere, half the time a run of the buffer itself
            const size_t at = below(m.size());
            Model run(below(std::min<size_t>(n, kMapped)));
            for (auto& x : run) x = value();
            const size_t from = below(m.size()), own = below(m.size() - from);
            if (own > 0 && below(1) == 0) {
                b.insert(b.begin() + at, b.data() + from, b.data() + from + own);
                run.assign(m.begin() + static_cast<std::ptrdiff_t>(from),
                           m.begin() + static_cast<std::ptrdiff_t>(from + own));
            } else {
                b.insert(b.begin() + at, run.begin(), run.end());
            }
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 3: {  // erase a run
            const size_t first = below(m.size());
            const size_t last = first + below(m.size() - first);
            b.erase(b.begin() + first, b.begin() + last);
            m.erase(m.begin() + static_cast<std::ptrdiff_t>(first), m.begin() + static_cast<std::ptrdiff_t>(last));
            break;
        }
        case 4: {  // write every sample, so that later growth has something stale to hide
            for (size_t i = 0; i < m.size(); ++i) b[i] = m[i] = value();
            break;
        }
        case 5:
            b.shrink_to_fit();
            break;
        case 6:
            b.reserve(n);
            EXPECT_GE(b.capacity(), n);
            break;
        case 7: {
            const int16_t v = value();
            b.push_back(v);
            m.push_back(v);
            break;
        }
        }
        ASSERT_TRUE(Same(b, m));
        ASSERT_EQ(b.Mapped(), b.capacity() * sizeof(int16_t) >= SampleBuffer::kMappedBytes);
    }
}

TEST(SampleBuffer, CopiesMovesAndComparesLikeVector) {
    for (const size_t n : {size_t{0}, size_t{5}, kMapped + 1}) {
        SCOPED_TRACE(n);
        Model m(n);
        for (size_t i = 0; i < n; ++i) m[i] = static_cast<int16_t>(i * 7);
        const SampleBuffer b(m);
        EXPECT_TRUE(b == m);
        SampleBuffer copy = b;
        EXPECT_TRUE(copy == b);
        if (n > 0) {
            copy[n - 1] = 1;
            EXPECT_FALSE(copy == b);
        }
        SampleBuffer moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved.size(), n);
        moved.swap(copy);
        EXPECT_EQ(copy.size(), n);
        EXPECT_EQ(static_cast<Model>(b), m);
    }
}

// Growing a mapped buffer keeps its pages: the samples stay where they were put, or move whole.
TEST(SampleBuffer, GrowsMappedBufferWithoutLosingSamples) {
    SampleBuffer b;
    b.resize(3 * kMapped);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int16_t>(i);
    ASSERT_TRUE(b.Mapped());
    const size_t before = b.size();
    for (int k = 0; k < 20; ++k) b.resize(b.size() + kMapped / 3 + 1);
    for (size_t i = 0; i < before; ++i) ASSERT_EQ(b[i], static_cast<int16_t>(i)) << i;
    for (size_t i = before; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

#if !defined(__SANITIZE_ADDRESS__)
// Growth the address space cannot take fails as bad_alloc with the buffer whole, whichever way it
// grows (mapped in place or moved, from malloc'd memory to a mapping), and the wave object turns
// it into the out-of-memory error.
TEST(SampleBuffer, FailedGrowthLeavesTheSamplesWhole) {
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit small = old;
    small.rlim_cur = pages * 4096 + (size_t{256} << 20);
    const size_t tooMany = size_t{1} << 30;  // 2 GiB of samples
    for (const size_t n : {size_t{100}, 3 * kMapped + 7}) {
        SCOPED_TRACE(n);
        SampleBuffer b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<int16_t>(i * 3);
        const SampleBuffer want = b;
        const size_t capacity = b.capacity();
        ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
        EXPECT_THROW(b.resize(tooMany), std::bad_alloc);
        EXPECT_THROW(b.reserve(tooMany), std::bad_alloc);
        EXPECT_THROW(b.insert(b.begin() + 1, tooMany, int16_t{5}), std::bad_alloc);
        EXPECT_THROW(b.assign(tooMany, int16_t{5}), std::bad_alloc);
        setrlimit(RLIMIT_AS, &old);
        EXPECT_TRUE(b == want);
        EXPECT_EQ(b.capacity(), capacity);
        b.push_back(9);  // still usable
        EXPECT_EQ(b.back(), 9);
    }

    clsWaveFile wave;
    wave.NewFile(44100, 1, 16, static_cast<int32_t>(3 * kMapped));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    int number = 0;
    try {
        wave.changeSize(INT32_MAX);
    } catch (const Error& e) {
        number = e.Number();
    }
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(number, kErrOutOfMemory);
    EXPECT_EQ(wave.Samples().size(), 3 * kMapped);
}
#endif

}  // namespace
}  // namespace sonvira
