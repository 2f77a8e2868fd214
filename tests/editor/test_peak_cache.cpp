// SPDX-License-Identifier: GPL-3.0-or-later
// The block maxima behind the redraw's peaks: after every kind of write, said or not, the peak
// of any range is the largest sample there as the buffer stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "editor/command_runner.h"
#include "editor/edits.h"
#include "test_edits_fixture.h"
#include "wave/peak_cache.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Samples;

// The peak of many ranges, blocks cut at both ends, whole blocks, single samples and empty ones.
void ExpectPeaksOf(const clsWaveFile& w, PeakCache& peaks, std::mt19937& gen, const char* after) {
    const auto& v = w.Samples();
    const auto n = static_cast<int64_t>(v.size());
    const int64_t B = PeakCache::kBlock;
    std::vector<std::pair<int64_t, int64_t>> ranges = {{0, n}, {0, 0}, {n, n}, {B, 3 * B}, {B - 1, 2 * B + 1}};
    for (int k = 0; k < 30; ++k) {
        const int64_t a = std::uniform_int_distribution<int64_t>(0, n)(gen);
        ranges.emplace_back(a, std::uniform_int_distribution<int64_t>(a, n)(gen));
    }
    for (auto [a, b] : ranges) {
        a = std::min(a, n), b = std::clamp(b, a, n);
        const int16_t want = a == b ? int16_t{-32768} : *std::max_element(v.begin() + a, v.begin() + b);
        ASSERT_EQ(peaks.Max(w, a, b), want) << "after " << after << ", range [" << a << ", " << b << ")";
    }
}

TEST(PeakCache, FollowsSaidAndUnsaidWritesAndNewBuffers) {
    std::mt19937 gen(5);
    auto value = [&] { return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32000)(gen)); };
    clsWaveFile w;
    w.changeSize(10 * PeakCache::kBlock + 17);
    for (auto& x : w.MutableSamples()) x = value();
    PeakCache peaks;
    ExpectPeaksOf(w, peaks, gen, "the first look");
    for (int round = 0; round < 200; ++round) {
        const int kind = round % 5;
        const uint64_t before = w.Stamp();
        const auto n = static_cast<int32_t>(w.Samples().size());
        const int32_t first = std::uniform_int_distribution<int32_t>(1, n)(gen);
        const int32_t last = std::uniform_int_distribution<int32_t>(first, std::min(n, first + 9000))(gen);
        // A peak above all others, so that a missed block shows.
        const int16_t top = static_cast<int16_t>(32001 + round);
        if (kind == 0) {  // said, the length kept
            w.PutD(last, top);
            w.PutD(first, value());
            peaks.Changed(first, last);
            peaks.Accept(w, before);
        } else if (kind == 1) {  // said, a new length
            w.changeSize(std::max(1, n + std::uniform_int_distribution<int32_t>(-9000, 9000)(gen)));
            w.PutD(std::min(first, w.DLen()), top);
            peaks.ChangedFrom(std::min(first, n));
            peaks.Accept(w, before);
        } else if (kind == 2) {  // unsaid
            w.PutD(first, top);
        } else if (kind == 3) {  // said, after an unsaid write that it does not cover
            w.PutD(first, top);
            const uint64_t later = w.Stamp();
            w.PutD(last, value());
            peaks.Changed(last, last);
            peaks.Accept(w, later);
        } else {  // another buffer copied in
            clsWaveFile other = w;
            other.PutD(first, top);
            w = other;
        }
        ExpectPeaksOf(w, peaks, gen, kind == 0 ? "a said write" : kind == 1 ? "a new length" : kind == 2 ? "an unsaid write" : kind == 3 ? "a partly said write" : "a copy");
    }
}

// The runner says what each command wrote; the redraw's peaks follow the commands, Undo and Redo.
TEST(PeakCache, FollowsTheCommands) {
    std::mt19937 gen(9);
    Samples start(5 * PeakCache::kBlock + 3);
    // Small values, so that the clipboard's full-scale samples stand out in every block they reach.
    for (auto& x : start) x = static_cast<int16_t>(std::uniform_int_distribution<int>(-2000, 2000)(gen));
    Doc d(start);
    EditorState& s = d.state;
    d.SetClip(Samples(3000, 32767), 44100);
    for (int round = 0; round < 60; ++round) {
        const auto n = static_cast<int32_t>(s.wave.Samples().size());
        const int32_t a = std::uniform_int_distribution<int32_t>(1, n)(gen);
        d.Select(a, std::uniform_int_distribution<int32_t>(a, n)(gen));
        switch (round % 6) {
        case 0: Amplify(s, 1.7f); break;
        case 1: Undo(s), Redo(s), Undo(s); break;  // steps that keep the length
        case 2: s.bytPasteMode = static_cast<uint8_t>(round % 3); Paste(s); break;
        case 3: Delete(s); break;
        case 4: Undo(s); break;
        case 5: Reverse(s), Fade(s, 1); break;
        }
        ExpectPeaksOf(s.wave, s.peaks, gen, "a command");
    }
}


// Each channel's lowest and highest value per lane block: for 1, 2, 3 and 7 channels (blocks that
// do not start on a frame), ranges cut anywhere, after said and unsaid writes.
TEST(PeakCache, ChannelRangesFollowWritesForEveryWidth) {
    std::mt19937 gen(17);
    auto value = [&] { return static_cast<int16_t>(std::uniform_int_distribution<int>(-30000, 30000)(gen)); };
    for (int16_t C : {1, 2, 3, 7}) {
        clsWaveFile w;
        w.Restore("", {}, 8000, 16, C, {}, {}, "", SampleBuffer(static_cast<size_t>(C) * 3001));
        for (auto& x : w.MutableSamples()) x = value();
        PeakCache peaks;
        for (int round = 0; round < 40; ++round) {
            const auto n = static_cast<int32_t>(w.Samples().size());
            const uint64_t before = w.Stamp();
            const int32_t at = std::uniform_int_distribution<int32_t>(1, n)(gen);
            w.PutD(at, static_cast<int16_t>(round % 2 ? 32767 : -32768));
            if (round % 3) peaks.Changed(at, at), peaks.Accept(w, before);  // else unsaid
            const int64_t frames = n / C;
            for (int k = 0; k < 20; ++k) {
                const int64_t a = std::uniform_int_distribution<int64_t>(0, frames)(gen);
                const int64_t b = k == 0 ? frames : std::uniform_int_distribution<int64_t>(a, frames)(gen);
                for (int c = 0; c < C; ++c) {
                    PeakCache::Range want{32767, -32768};
                    for (int64_t f = a; f < b; ++f) {
                        const double v = w.Samples()[static_cast<size_t>(f * C + c)];
                        want = {std::min(want.min, v), std::max(want.max, v)};
                    }
                    ASSERT_EQ(peaks.ChannelRange(w, c, a, b), want)
                        << C << " channels, channel " << c << ", frames [" << a << ", " << b << ")";
                }
            }
        }
    }
}

// The same over 32-bit and float values, with NaN and infinities among the floats and runs of
// lane blocks where a channel has nothing else: only finite values count, a range with none is
// empty.
TEST(PeakCache, ChannelRangesOfWiderValuesCountFiniteValuesOnly) {
    std::mt19937 gen(29);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
    for (int16_t C : {1, 2, 3}) {
        const size_t n = static_cast<size_t>(C) * 4001;
        for (const bool floats : {false, true}) {
            SCOPED_TRACE(testing::Message() << C << " channels, " << (floats ? "float" : "32-bit"));
            std::vector<int32_t> ints(n);
            std::vector<float> reals(n);
            for (size_t i = 0; i < n; ++i) {
                ints[i] = std::uniform_int_distribution<int32_t>(INT32_MIN, INT32_MAX)(gen);
                const bool blank = i / PeakCache::kLaneBlock % 5 == 2 && i % C == 0;  // channel 0 has no finite value
                reals[i] = blank || i % 7 == 3 ? odd[i % 3] : std::uniform_real_distribution<float>(-1.5f, 1.5f)(gen);
            }
            clsWaveFile w;
            w.Restore("", {}, 8000, 16, C, {}, {}, "", SampleBuffer(n));
            SampleBuffer units(2 * n);
            std::memcpy(units.data(), floats ? static_cast<const void*>(reals.data()) : ints.data(), 4 * n);
            w.ReplaceSamples(std::move(units), floats ? SampleFormat::Float32() : SampleFormat::Int(32));
            PeakCache peaks;
            const int64_t frames = static_cast<int64_t>(n) / C;
            for (int k = 0; k < 60; ++k) {
                const int64_t a = k == 0 ? 0 : std::uniform_int_distribution<int64_t>(0, frames)(gen);
                const int64_t b = k == 0 ? frames : std::uniform_int_distribution<int64_t>(a, frames)(gen);
                for (int c = 0; c < C; ++c) {
                    PeakCache::Range want{kInf, -kInf};
                    for (int64_t f = a; f < b; ++f) {
                        const size_t i = static_cast<size_t>(f * C + c);
                        const double v = floats ? static_cast<double>(reals[i]) : static_cast<double>(ints[i]);
                        if (std::isfinite(v)) want = {std::min(want.min, v), std::max(want.max, v)};
                    }
                    const PeakCache::Range got = peaks.ChannelRange(w, c, a, b);
                    if (want.Empty()) EXPECT_TRUE(got.Empty()) << "channel " << c << " [" << a << ", " << b << ")";
                    else ASSERT_EQ(got, want) << "channel " << c << ", frames [" << a << ", " << b << ")";
                }
            }
        }
    }
}

}  // namespace
}  // namespace sonvira
