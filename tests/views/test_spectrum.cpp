// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum: transform size, magnitudes, the fast transform against the plain one
// (spectrum_reference.cpp) and against an exact DFT, and the plot.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <tuple>

#include "editor/command_runner.h"
#include "views/spectrum_reference.h"
#include "views/recording_canvas.h"
#include "views/view_fixture.h"
#include "views/views.h"

namespace sonvira {
namespace {

using test::ErrorOf;
using test::LoadedFile;

std::vector<int16_t> RandomSamples(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<int16_t> v(n);
    for (auto& x : v) x = static_cast<int16_t>(d(rng));
    return v;
}

std::vector<float> SpectrumOfVector(const std::vector<int16_t>& x) {
    return SpectrumOf(x.data(), static_cast<int32_t>(x.size()));
}

TEST(Spectrum, Size) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 2},         {2, 4},         {3, 8},       {4, 8},          {5, 8},
        {6, 16},        {1000, 2048},   {1448, 2048}, {1449, 4096},    {44100, 65536},
        {759250124, 1 << 30},  // log2 just under 29.5
    };
    for (const auto& [n, N] : cases) EXPECT_EQ(SpectrumSize(n), N) << n;
    EXPECT_EQ(ErrorOf([] { SpectrumSize(759250125); }), kErrOverflow);  // N = 2^31
    EXPECT_EQ(ErrorOf([] { SpectrumSize(0); }), kErrOutOfRange);
}

TEST(Spectrum, OfAMultiChannelSelectionTransformsTheMeanOfEachFrame) {
    // Stereo frames (1000, 0), (1000, 1), (1000, 3), (-3, 0), (5, 0): means 500, 500.5 -> 500,
    // 501.5 -> 502, -1.5 -> -2, 2.5 -> 2, then the part frame at the end (7), whose mean is 7.
    // A selection from inside the first frame takes the whole frame.
    LoadedFile f({1000, 0, 1000, 1, 1000, 3, -3, 0, 5, 0, 7}, 2);
    EXPECT_EQ(Spectrum(f.Select(2, 11).state), SpectrumOfVector({500, 500, 502, -2, 2, 7}));
    EXPECT_EQ(Spectrum(f.Select(2, 4).state), SpectrumOfVector({500, 500}));
    // Three channels: (1, 2, 4) -> 7 / 3 -> 2.
    LoadedFile three({1, 2, 4, 1, 2, 3}, 3);
    EXPECT_EQ(Spectrum(three.Select(1, 6).state), SpectrumOfVector({2, 2}));
    // Mono is the values themselves.
    LoadedFile mono({1000, 0, 1000, 1});
    EXPECT_EQ(Spectrum(mono.Select(2, 4).state), SpectrumOfVector({0, 1000, 1}));
}

TEST(Spectrum, Examples) {
    struct Case {
        std::vector<int16_t> samples;
        std::vector<double> magnitudes;
    };
    const std::vector<Case> cases = {
        {{1000, 1000, 1000}, {375, 301.777, 125, 51.777, 125, 51.777, 125, 301.777}},
        {{100, -200, 300, 50, 7}, {32.125, 26.407, 39.479, 60.939, 69.625, 60.939, 39.479, 26.407}},
        {{1000, 1000, 1000, 1000}, {500, 326.641, 0, 135.299, 0, 135.299, 0, 326.641}},
        {{1000, -1000}, {0, 353.553, 500, 353.553}},
        {{1000}, {500, 500}},
    };
    for (const auto& c : cases) {
        const auto got = SpectrumOfVector(c.samples);
        ASSERT_EQ(got.size(), c.magnitudes.size());
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.magnitudes[k], 5e-4) << c.samples.size() << " " << k;
    }
}

// Sizes on both sides of every change of path: the tiny transforms, the last two stages in
// registers, the blocked spans and the streamed spans above them.
TEST(Spectrum, FastTransformMatchesThePlainLoopsBitForBit) {
    uint32_t seed = 1;
    for (size_t n : {1u, 2u, 3u, 5u, 6u, 11u, 23u, 100u, 181u, 1449u, 5000u, 5800u, 11586u, 23000u, 46000u, 300000u, 2100000u}) {
        const auto x = RandomSamples(n, seed++);
        const auto plain = PlainSpectrumOf(x.data(), static_cast<int32_t>(x.size()));
        for (bool baseline : {false, true}) {
            UseBaselineSpectrumKernels(baseline);
            const auto fast = SpectrumOfVector(x);
            UseBaselineSpectrumKernels(false);
            ASSERT_EQ(fast.size(), plain.size()) << n;
            size_t differ = 0;
            for (size_t k = 0; k < fast.size(); ++k)
                differ += std::bit_cast<uint32_t>(fast[k]) != std::bit_cast<uint32_t>(plain[k]);
            EXPECT_EQ(differ, 0u) << "n = " << n << ", N = " << fast.size() << (baseline ? ", baseline" : "");
        }
    }
}

TEST(Spectrum, AgreesWithAnExactDft) {
    for (size_t n : {7u, 100u, 1000u}) {
        const auto x = RandomSamples(n, 100 + static_cast<uint32_t>(n));
        const auto got = SpectrumOfVector(x);
        const size_t N = got.size();
        double worst = 0;
        for (size_t k = 0; k < N; ++k) {
            std::complex<double> X = 0;
            for (size_t t = 0; t < n; ++t)
                X += static_cast<double>(x[t]) * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * t % N) / N);
            worst = std::max(worst, std::abs(std::abs(X) / N - got[k]));
        }
        // Single-precision rounding through log2(N) stages of values up to 32768.
        EXPECT_LT(worst, 32768 * 1e-6) << n;
    }
}

TEST(ShowFFT, PlotsEveryPointScaledToTheView) {
    struct Case {
        std::vector<int16_t> samples;
        std::vector<float> xs, ys;  // on a view 1024 x 3000
    };
    const std::vector<Case> cases = {
        // rounded 375, 302, 125, 52, ...: ys = 3000 / 375 = 8, x = 128 i
        {{1000, 1000, 1000},
         {0, 128, 256, 384, 512, 640, 768, 896},
         {0, 584, 2000, 2584, 2000, 2584, 2000, 584}},
        // the zero points lie on the bottom edge
        {{1000, 1000, 1000, 1000},
         {0, 128, 256, 384, 512, 640, 768, 896},
         {0, static_cast<float>(3000 - 6.0 * 327), 3000, static_cast<float>(3000 - 6.0 * 135), 3000,
          static_cast<float>(3000 - 6.0 * 135), 3000, static_cast<float>(3000 - 6.0 * 327)}},
        // one sample: N = 2, one line along the top edge to the middle
        {{1000}, {0, 512}, {0, 0}},
        // all zero: a flat line on the bottom edge
        {{0, 0, 0}, {0, 128, 256, 384, 512, 640, 768, 896}, {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}},
    };
    for (const auto& c : cases) {
        LoadedFile f(c.samples);
        f.Select(1, static_cast<int32_t>(c.samples.size()));
        RecordingCanvas wave(1024, 3000);
        wave.LineTo(5, 5, kBlue);
        ShowFFT(f.state, wave);
        const auto& seg = wave.Segments();
        ASSERT_EQ(seg.size(), c.xs.size());
        EXPECT_EQ(seg[0].x0, 0.0f);
        EXPECT_EQ(seg[0].y0, 0.0f);
        for (size_t i = 0; i < seg.size(); ++i) {
            EXPECT_EQ(seg[i].x1, c.xs[i]) << c.samples.size() << " " << i;
            EXPECT_EQ(seg[i].y1, c.ys[i]) << c.samples.size() << " " << i;
            EXPECT_EQ(seg[i].colour, kGreen);
        }
    }
}

TEST(ShowFFT, PlotsTheSelectionOnly) {
    LoadedFile f({5, 1000, 1000, 1000, -7});
    f.Select(2, 4);
    const auto mags = Spectrum(f.state);
    EXPECT_EQ(mags, SpectrumOfVector({1000, 1000, 1000}));
}

TEST(ShowFFT, Errors) {
    LoadedFile f({1, 2, 3});
    f.Select(2, 4);  // past the end
    RecordingCanvas wave;
    EXPECT_EQ(ErrorOf([&] { ShowFFT(f.state, wave); }), kErrOutOfRange);
    EXPECT_EQ(wave.Clears(), 0);
    EditorState empty;
    EXPECT_EQ(ErrorOf([&] { ShowFFT(empty, wave); }), kErrOutOfRange);
}

// Stops at its n-th report (never when n is 0) and keeps what was reported.
class ReportsTo final : public Progress {
public:
    explicit ReportsTo(int n = 0) : n_(n) {}
    std::vector<std::pair<int64_t, int64_t>> seen;

protected:
    bool Report(int64_t done, int64_t total) override {
        seen.emplace_back(done, total);
        return n_ == 0 || static_cast<int>(seen.size()) < n_;
    }

private:
    int n_;
};

// The transform of 2^22 points and its plot report as they go, never more than a few
// milliseconds' work apart, so that a cancel ends them at once: cancelled at its reports, the
// command ends there with the cancel error; uncancelled, the plot is that of the spectrum.
TEST(ShowFFT, ReportsThroughEveryStageAndStopsAtEachReport) {
    const auto x = RandomSamples(2 * 1500000 + 1, 3);  // stereo, the part frame at the end too
    LoadedFile f(x, 2);
    f.Select(1, static_cast<int32_t>(x.size()));
    ReportsTo all;
    RecordingCanvas plot(1024, 3000);
    {
        ProgressScope scope(all);
        ShowFFT(f.state, plot);
    }
    const int64_t N = int64_t{1} << 22, total = all.seen.back().second;
    // The fill, the transform's four passes of two stages and its blocks, the magnitudes and the
    // plot.
    EXPECT_GT(total, 7 * N);
    EXPECT_EQ(all.seen.back().first, total);
    int64_t widest = 0;
    for (size_t k = 1; k < all.seen.size(); ++k) {
        EXPECT_EQ(all.seen[k].second, total);
        EXPECT_GE(all.seen[k].first, all.seen[k - 1].first);
        widest = std::max(widest, all.seen[k].first - all.seen[k - 1].first);
    }
    EXPECT_LE(widest, int64_t{2} << 20) << "a point through a pass is a unit";
    RecordingCanvas want(1024, 3000);
    DrawSpectrum(Spectrum(f.state), want);
    ASSERT_EQ(plot.Segments().size(), want.Segments().size());
    EXPECT_TRUE(std::equal(plot.Segments().begin(), plot.Segments().end(), want.Segments().begin(),
                           [](const Segment& a, const Segment& b) {
                               return std::tie(a.x1, a.y1) == std::tie(b.x1, b.y1) && a.colour == b.colour;
                           }));

    // The first reports, then every fourth (each stage has several), and the last.
    const int reports = static_cast<int>(all.seen.size());
    std::vector<int> stops = {1, 2, 3};
    for (int n = 7; n < reports; n += 4) stops.push_back(n);
    stops.push_back(reports);
    for (const int n : stops) {
        ReportsTo stop(n);
        RecordingCanvas canvas(1024, 3000);
        ProgressScope scope(stop);
        ASSERT_EQ(ErrorOf([&] { ShowFFT(f.state, canvas); }), kErrCancel) << n;
        ASSERT_EQ(static_cast<int>(stop.seen.size()), n);
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONVIRA_TEST_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(SONVIRA_TEST_ASAN)
// 2^28 samples need two arrays of 2 GiB; with the address space capped, that is an Error.
TEST(ShowFFTDeathTest, TooLargeForMemoryIsAnError) {
    EXPECT_EXIT(
        {
            const size_t n = size_t{1} << 28;
            void* p = mmap(nullptr, n * 2, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p == MAP_FAILED) std::_Exit(2);
            rlimit lim{};
            getrlimit(RLIMIT_AS, &lim);
            lim.rlim_cur = n * 2 + (size_t{1} << 30);
            setrlimit(RLIMIT_AS, &lim);
            const int number = ErrorOf([&] { SpectrumOf(static_cast<const int16_t*>(p), static_cast<int32_t>(n)); });
            std::_Exit(number == kErrOutOfMemory ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace sonvira
