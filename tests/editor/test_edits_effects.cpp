// SPDX-License-Identifier: GPL-3.0-or-later
// Amplify, Fade, Reverse, Compress and Expand on the examples that pin them down; in the time
// effects sample k holds k before the command.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "editor/edit_support.h"
#include "editor/edits.h"
#include "test_edits_fixture.h"
#include "wave/error.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Ramp;
using test::Samples;

// Runs each effect on short buffers whose results can be worked out by hand, then compares
// samples, selection, changed flag and redraw count. Amplify and Fade alter values in place,
// Reverse only reorders them, and Compress and Expand also change the buffer's length and the end
// of the selection. The two time effects share one table runner, because their cases differ only
// in the function called. Two heavier tests cover what small buffers cannot show: the fade gains
// for very long selections, and stretches whose positions exceed single precision.
const float kBy43 = static_cast<float>(4.0 / 3.0);

TEST(Amplify, RoundsHalvesToEvenAndSkipsWhatDoesNotFit) {
    struct Case {
        float factor;
        Samples before, after;
    };
    // Rounding comes before the range check. 21845 times 1.5 is 32767.5, which rounds to 32768 and
    // does not fit, so the sample keeps its value. The same product with a minus sign rounds to
    // -32768 and fits. Samples that do not fit are left as they are, not clamped: 17000 doubled
    // would be 34000 and stays 17000.
    const std::vector<Case> cases = {
        {1.5f, {1, 3, 5, 7, -1, -3}, {2, 4, 8, 10, -2, -4}},
        {1.2f, {3, 100, -1001}, {4, 120, -1201}},
        {2.0f, {16000, 17000, 16000}, {32000, 17000, 32000}},
        {1.5f, {21845, -21845, 21844, -21846}, {21845, -32768, 32766, -21846}},
        {1.2f, {27306, 27307, -27307, -27308}, {32767, 27307, -32768, -27308}},
        {2.0f, {16383, 16384, -16384, -16385}, {32766, 16384, -32768, -16385}},
        {2.0f, {32767, -32768, 20000}, {32767, -32768, 20000}},  // nothing fits: no change at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " on " << c.before[0]);
        Samples before = c.before, after = c.after;
        // Any of the factors would visibly change a 99, so a selection that is off by one at
        // either end shows up.
        before.insert(before.begin(), 99);  // outside the selection on both sides
        before.push_back(99);
        after.insert(after.begin(), 99);
        after.push_back(99);
        Doc doc(before);
        Amplify(doc.Select(2, static_cast<int32_t>(before.size()) - 1).state, c.factor);
        EXPECT_EQ(doc.Buffer(), after);
        // Flag and redraw are expected even in the last case, where no sample changes.
        EXPECT_TRUE(doc.state.blnChanged);
        EXPECT_EQ(doc.redraws, 1);
    }
}

TEST(Amplify, SkipsIndicesOutsideTheBuffer) {
    Doc doc({10, 20, 30});
    // Positions 4 to 7 do not exist and are passed over without an error. Below, -4 to 0 are
    // skipped in the same way and only sample 1 is doubled.
    Amplify(doc.Select(2, 7).state, 2.0f);
    EXPECT_EQ(doc.Buffer(), (Samples{10, 40, 60}));
    Amplify(doc.Select(-4, 1).state, 2.0f);
    EXPECT_EQ(doc.Buffer(), (Samples{20, 40, 60}));
}

TEST(Amplify, ARedrawErrorEndsItQuietly) {
    Doc doc({10, 20, 30});
    // The redraw comes after the samples are written, so the doubled values remain although its
    // error never reaches the caller.
    doc.state.onRedraw = [] { ThrowOutOfRange(); };
    EXPECT_NO_THROW(Amplify(doc.Select(1, 3).state, 2.0f));
    EXPECT_EQ(doc.Buffer(), (Samples{20, 40, 60}));
}

TEST(Fade, ExponentialCurve) {
    struct Case {
        int16_t in;
        Samples before, after;
    };
    const Samples five(5, 10000);
    // The fade-out gain of sample k, counted from 0, in a selection of n is (e^(1 - k/n) - 1) / (e
    // - 1). For five samples the second gain is 0.7132 and the last 0.1289, so a fade-out does not
    // reach zero within the selection. A fade-in uses one minus that gain: its first sample
    // becomes 0, which is why a single sample is silenced by a fade-in and unchanged by a
    // fade-out.
    const std::vector<Case> cases = {
        {0, five, {10000, 7132, 4785, 2862, 1289}},
        {1, five, {0, 2868, 5215, 7138, 8711}},
        {1, {-1234}, {0}},
        {0, {-1234}, {-1234}},
        {0, {-32768, -32768}, {-32768, -12371}},  // the first gain is exactly 1
    };
    for (const auto& c : cases) {
        Doc doc(c.before);
        Fade(doc.Select(1, static_cast<int32_t>(c.before.size())).state, c.in);
        EXPECT_EQ(doc.Buffer(), c.after);
        EXPECT_EQ(doc.redraws, 1);
        EXPECT_TRUE(doc.state.blnChanged);
    }
}

// Fade computes its gains in blocks from one exp each: every gain must be the one its own exp
// gives, bit for bit, on every selection up to 1500 samples and on longer ones to the longest,
// in both directions, at the start, the middle and the end of the curve (where the gains near 0
// change fastest), filled in pieces of many lengths and offsets.
TEST(Fade, GainsFilledInBlocksAreEachSamplesOwn) {
    std::mt19937 rng(11);
    std::vector<int32_t> lengths(1500);
    std::iota(lengths.begin(), lengths.end(), 1);
    for (const int32_t n : {4096, 65537, 1'000'003, 44100 * 2 * 600, 158'760'000, 317'520'000, INT32_MAX}) lengths.push_back(n);
    for (const int32_t n : lengths)
    for (const int16_t in : {int16_t{0}, int16_t{1}}) {
        const edit_detail::FadeCurve curve(n, in);
        const int64_t window = std::min<int64_t>(n, 300'000);
        for (const int64_t from : {int64_t{0}, (n - window) / 2, n - window}) {
            std::vector<float> got(static_cast<size_t>(window));
            std::uniform_int_distribution<int64_t> length(1, 5000);
            for (int64_t at = 0; at < window;) {
                const int64_t count = std::min(window - at, length(rng));
                curve.Fill(from + at, got.data() + at, count);
                at += count;
            }
            size_t differ = 0;
            for (int64_t k = 0; k < window; ++k)
                differ += std::bit_cast<uint32_t>(got[static_cast<size_t>(k)]) != std::bit_cast<uint32_t>(curve.At(from + k));
            ASSERT_EQ(differ, 0u) << "n " << n << ", in " << in << ", from " << from;
        }
    }
}

TEST(Fade, InThenOutKeepsTheFirstSampleSilentAndTouchesOnlyTheSelection) {
    Doc doc(Samples(6, 20000));
    doc.Select(2, 5);
    Fade(doc.state, 1);
    // The fade-out begins with a gain of exactly 1, which keeps the sample silenced by the fade-in
    // at 0.
    Fade(doc.state, 0);
    EXPECT_EQ(doc.Buffer()[0], 20000);
    EXPECT_EQ(doc.Buffer()[1], 0);
    EXPECT_EQ(doc.Buffer()[5], 20000);
}

TEST(Fade, OtherDirectionsAndSelectionsPastTheEndFailUnchanged) {
    Doc doc(Ramp(5));
    // The direction must be 0 or 1. The next call selects 4..6 in a buffer of five, and it too
    // must fail before the first sample is scaled. The changed flag is set even so.
    EXPECT_THROW(Fade(doc.Select(1, 5).state, 2), Error);
    EXPECT_THROW(Fade(doc.Select(4, 6).state, 1), Error);
    EXPECT_EQ(doc.Buffer(), Ramp(5));
    EXPECT_TRUE(doc.state.blnChanged);
}

TEST(Reverse, TurnsTheSelectionAround) {
    struct Case {
        int32_t s, e;
        Samples after;
    };
    const std::vector<Case> cases = {
        {1, 4, {4, 3, 2, 1, 5, 6, 7}},
        {2, 7, {1, 7, 6, 5, 4, 3, 2}},
        {3, 3, Ramp(7)},
    };
    for (const auto& c : cases) {
        Doc doc(Ramp(7));
        Reverse(doc.Select(c.s, c.e).state);
        EXPECT_EQ(doc.Buffer(), c.after);
        // Reversing the same selection again must restore the buffer, which also catches a middle
        // sample handled wrongly in odd lengths.
        Reverse(doc.state);
        EXPECT_EQ(doc.Buffer(), Ramp(7));
        EXPECT_EQ(doc.redraws, 2);
        EXPECT_EQ(doc.state.lngSelEnd, c.e);
    }
}

// One row for the time effects: the buffer starts as 1 to length, and selEnd is the end of the
// selection expected afterwards, since the start stays put.
struct TimeCase {
    const char* name;
    float factor;
    int length;
    int32_t s, e;
    Samples after;
    int32_t selEnd;
};

void RunTimeCases(const std::vector<TimeCase>& cases, void (*effect)(EditorState&, float)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(Ramp(c.length));
        effect(doc.Select(c.s, c.e).state, c.factor);
        EXPECT_EQ(doc.Buffer(), c.after);
        EXPECT_EQ(doc.state.lngSelStart, c.s);
        EXPECT_EQ(doc.state.lngSelEnd, c.selEnd);
        EXPECT_TRUE(doc.state.blnChanged);
        EXPECT_EQ(doc.redraws, 1);
    }
}

TEST(Compress, KeepsEveryFewSamplesAndClosesUp) {
    // The new end is e = s + (E - s) * factor, and the new buffer length is the old one less E -
    // e, both rounded with ties to even. For half of 1..4, e is 2.5, so the selection ends at 2.
    // Ten samples become 8.5, rounded to 8, while eleven become 9.5, rounded to 10, so the rest
    // moves two places in one case and one in the other. In 5..8 by a quarter, place 6 would read
    // 5 + 4 = 9, past the end, and holds 8 instead.
    RunTimeCases(
        {
            {"1/2 of 1..5", 0.5f, 10, 1, 5, {1, 3, 5, 6, 7, 8, 9, 10}, 3},
            {"1/2 of 1..4 in 10", 0.5f, 10, 1, 4, {1, 4, 5, 6, 7, 8, 9, 10}, 2},
            {"1/2 of 1..4 in 11 moves one place", 0.5f, 11, 1, 4, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2},
            {"1/4 of 1..9", 0.25f, 12, 1, 9, {1, 5, 9, 10, 11, 12}, 3},
            {"1/4 of 1..7", 0.25f, 12, 1, 7, {1, 5, 7, 8, 9, 10, 11, 12}, 2},
            {"3/4 of 1..5", 0.75f, 8, 1, 5, {1, 2, 4, 5, 6, 7, 8}, 4},
            {"3/4 of 1..3 moves the old sample at E", 0.75f, 10, 1, 3, Ramp(10), 2},
            {"3/4 of 1..3 in 11", 0.75f, 11, 1, 3, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2},
            {"1/2 at the end", 0.5f, 6, 3, 6, {1, 2, 3, 6}, 4},
            {"1/4 at the end reads nothing past it", 0.25f, 8, 5, 8, {1, 2, 3, 4, 5, 8}, 6},
            {"one sample", 0.25f, 5, 3, 3, Ramp(5), 3},
        },
        Compress);
}

TEST(Expand, RepeatsSamplesAfterMakingRoom) {
    // Place p takes the sample nearest to s + (p - s) / factor, with ties to even. Doubling 2..4
    // gives the sources 2, 2.5, 3, 3.5, 4 and 4.5, hence 2, 2, 3, 4, 4, 4. The float 4/3 lies
    // slightly above the true value, so a source that would be 3.5 falls just below it and takes
    // 3, not 4. The selection ends one place after the stretched part, on the first moved sample,
    // unless the buffer ends before that.
    RunTimeCases(
        {
            {"2 of 2..4", 2.0f, 6, 2, 4, {1, 2, 2, 3, 4, 4, 4, 5, 6}, 8},
            {"4 of 2..3", 4.0f, 6, 2, 3, {1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6}, 10},
            {"4/3 of 1..3", kBy43, 6, 1, 3, {1, 2, 2, 3, 4, 5, 6}, 5},
            {"4/3 of 2..4 reads 3.49999996", kBy43, 7, 2, 4, {1, 2, 3, 3, 4, 5, 6, 7}, 6},
            {"4/3 of one sample", kBy43, 5, 1, 1, Ramp(5), 2},
            {"2 of one sample", 2.0f, 5, 1, 1, {1, 2, 2, 3, 4, 5}, 3},
            {"2 at the end stays inside", 2.0f, 4, 3, 4, {1, 2, 3, 4, 4, 4}, 6},
            {"4/3 of the last sample", kBy43, 3, 3, 3, Ramp(3), 3},
        },
        Expand);
}

TEST(TimeEffects, FactorsOutsideTheirRangeFailUnchanged) {
    Doc doc(Ramp(6));
    doc.Select(2, 4);
    // NaN compares false with everything, so a check that only asks whether the factor is too
    // small or too large would let it through.
    for (float f : {0.0f, 1.5f, NAN}) EXPECT_THROW(Compress(doc.state, f), Error);
    for (float f : {0.5f, INFINITY, NAN}) EXPECT_THROW(Expand(doc.state, f), Error);
    EXPECT_EQ(doc.Buffer(), Ramp(6));
    EXPECT_EQ(doc.redraws, 0);
}

// Past the sizes where e is exact in single precision the stretch must still run without a
// gap into the moved rest. 4194304 samples by 4/3 give e a fraction of exactly one half.
TEST(Expand, LongSelectionsStayGapless) {
    struct Case {
        float factor;
        // The number of samples following the selection. 16777217 in the last case is the first
        // whole number a float cannot hold.
        int32_t n, s, after;
    };
    // The parity of the rest decides which way the half of the new length rounds.
    const std::vector<Case> cases = {
        {kBy43, 4194304, 1, 4}, {kBy43, 4194304, 1, 5}, {kBy43, 4194304, 2, 4}, {2.0f, 16777217, 3, 5}};
    constexpr int kPrime = 30011;
    // The pattern fits in 16 bits and repeats only every 30011 samples, so neighbours differ and a
    // sample from a wrong place is very likely to show.
    auto value = [](int64_t k) { return static_cast<int16_t>(k % kPrime); };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " x " << c.n << " from " << c.s << ", " << c.after
                                        << " after");
        const int32_t L = c.s - 1 + c.n + c.after;
        Samples before(static_cast<size_t>(L));
        for (int32_t k = 1; k <= L; ++k) before[static_cast<size_t>(k - 1)] = value(k);
        Doc doc(before);
        const int32_t E = c.s + c.n - 1;
        Expand(doc.Select(c.s, E).state, c.factor);
        const SampleBuffer& out = doc.Buffer();
        const int64_t shift = static_cast<int64_t>(out.size()) - L;
        // For 4194304 samples the growth is 1398101.5, so either rounding of the half is accepted
        // here.
        ASSERT_NEAR(static_cast<double>(shift), (c.factor - 1.0) * c.n, 0.5);
        EXPECT_EQ(doc.state.lngSelEnd, E + 1 + shift);
        // Each sample after the selection must have moved by the same distance, with none lost or
        // overwritten by the stretch.
        for (int32_t k = E + 1; k <= L; ++k) ASSERT_EQ(out[static_cast<size_t>(k + shift - 1)], value(k)) << k;
        // Each stretched place holds a neighbour of its nearest source.
        int bad = 0;
        for (int64_t p = c.s; p <= E + shift; ++p) {
            // The source is worked out in double precision. The command may land one sample beside
            // it, hence the neighbours allowed below.
            const int64_t q = std::llround((p - c.s) / static_cast<double>(c.factor) + c.s);
            const int16_t v = out[static_cast<size_t>(p - 1)];
            // Every wrong place is counted, but only the first four are printed.
            if (v != value(q) && v != value(q - 1) && v != value(q + 1) && ++bad < 5)
                ADD_FAILURE() << "place " << p << " holds " << v << ", expected about sample " << q;
        }
        EXPECT_EQ(bad, 0);
    }
}

}  // namespace
}  // namespace sonvira
