// SPDX-License-Identifier: GPL-3.0-or-later
// Normalize, Gain, Trim, Silence, Insert Silence and the statistics on small buffers with exact
// results, mono and stereo, with undo and redo of each.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/test_edits_fixture.h"
#include "editor/test_history_snapshot.h"
#include "editor/time_text.h"
#include "editor/tools.h"
#include "support/error_of.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Samples;

// One row of the table that two tests run. selStart and selEnd are 1-based, inclusive and count
// interleaved values, so 2..3 in a stereo row touches frames 1 and 2. `out` is the whole buffer,
// not just the selected part, which also catches a command that alters samples outside the
// selection.
struct Case {
    const char* what;
    Samples in;
    uint16_t channels;
    int32_t selStart, selEnd;
    std::function<void(EditorState&)> command;
    Samples out;
    int32_t outStart, outEnd;  // the selection afterwards
};

// 0 dBFS = 32767; -6 dB = 16422.2..; factors are rounded products, halves to even.
std::vector<Case> Cases() {
    // The inner lambda must capture db by value: it is stored in the table and runs long after
    // this outer call has returned.
    const auto normalize = [](double db) { return [db](EditorState& s) { Normalize(s, db); }; };
    const auto gain = [](double db) { return [db](EditorState& s) { Gain(s, db); }; };
    const auto trim = [](EditorState& s) { TrimToSelection(s); };
    const auto silence = [](EditorState& s) { SilenceSelection(s); };
    // The argument counts frames, so insert(2) adds two zeros to a mono buffer and four to a
    // stereo one. The zeros go in before the first selected frame and become the new selection.
    const auto insert = [](int64_t frames) { return [frames](EditorState& s) { InsertSilence(s, frames); }; };
    // Rows whose samples come out unchanged (normalized silence, 0.04 dB of gain, trimming to
    // everything) still have to set the changed flag and leave one undo entry, because the first
    // test asserts both for each row.
    return {
        // peak 1000 -> 32767: factor 32.767
        {"normalize 0 mono", {0, 1000, -500, 7}, 1, 2, 3, normalize(0), {0, 32767, -16384, 7}, 2, 3},
        // the largest magnitude is negative: -32768 -> -32767, nothing overflows
        {"normalize 0 at -32768", {-32768, 16384, 3}, 1, 1, 3, normalize(0), {-32767, 16384, 3}, 1, 3},
        // 32767 * 10^(-1/20) = 29204.4..; 100 -> 2920.4 -> 2920
        {"normalize -1", {10000, -100, 5000, 4}, 1, 1, 3, normalize(-1), {29204, -292, 14602, 4}, 1, 3},
        // channels linked: the right's peak sets one factor for both; the selection starts on
        // the right value of frame 1 and ends on the left of frame 2: whole frames 1..4
        {"normalize stereo linked", {100, 2000, -50, 1000, 9, 9}, 2, 2, 3, normalize(0),
         {1638, 32767, -819, 16384, 9, 9}, 1, 4},
        // silence stays silence
        {"normalize silence", {0, 0, 0, 5}, 1, 1, 3, normalize(-1), {0, 0, 0, 5}, 1, 3},
        // +6 dB: 1.99526..; 3 * 1.995 = 5.98 -> 6
        {"gain +6", {3, -1000, 20000, 20000}, 1, 1, 3, gain(6), {6, -1995, 32767, 20000}, 1, 3},
        {"gain -6 stereo", {1000, -1000, 2, 4, 7, 7}, 2, 1, 4, gain(-6), {501, -501, 1, 2, 7, 7}, 1, 4},
        {"gain +40 clamps both ways", {400, -400, 327, -328, 1}, 1, 1, 4, gain(40), {32767, -32768, 32700, -32768, 1},
         1, 4},
        // a 0.05 step rounds to the tenth: 0.04 dB is 0
        {"gain rounds to a tenth", {12345, 1}, 1, 1, 2, gain(0.04), {12345, 1}, 1, 2},
        {"trim mono", {1, 2, 3, 4, 5, 6}, 1, 2, 4, trim, {2, 3, 4}, 1, 3},
        {"trim stereo outwards", {1, 2, 3, 4, 5, 6, 7, 8}, 2, 4, 5, trim, {3, 4, 5, 6}, 1, 4},
        {"trim all", {1, 2, 3}, 1, 1, 3, trim, {1, 2, 3}, 1, 3},
        {"silence mono", {1, 2, 3, 4, 5}, 1, 2, 4, silence, {1, 0, 0, 0, 5}, 2, 4},
        {"silence stereo outwards", {1, 2, 3, 4, 5, 6}, 2, 2, 3, silence, {0, 0, 0, 0, 5, 6}, 1, 4},
        {"insert mono", {1, 2, 3}, 1, 2, 3, insert(2), {1, 0, 0, 2, 3}, 2, 3},
        {"insert stereo before the frame", {1, 2, 3, 4}, 2, 4, 4, insert(2), {1, 2, 0, 0, 0, 0, 3, 4}, 3, 6},
        {"insert at the start", {5, 6}, 1, 1, 1, insert(1), {0, 5, 6}, 1, 1},
    };
}

TEST(Tools, ExactSamplesSelectionAndUndoRedoBitForBit) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Doc doc(c.in, c.channels);
        doc.Select(c.selStart, c.selEnd);
        // Taken after Select and just before the command, so that undo is held to the state the
        // command found.
        const test::Snapshot before = test::Snap(doc.state);
        c.command(doc.state);
        EXPECT_EQ(doc.Buffer(), c.out);
        EXPECT_EQ(doc.state.lngSelStart, c.outStart);
        EXPECT_EQ(doc.state.lngSelEnd, c.outEnd);
        EXPECT_TRUE(doc.state.blnChanged);
        // Select adds nothing to this count, as the refused cases below show with their 0, so the
        // one redraw is the command's own.
        EXPECT_EQ(doc.redraws, 1);
        EXPECT_EQ(doc.state.history.UndoCount(), 1u);
        EXPECT_EQ(doc.Buffer().size() % c.channels, 0u) << "whole frames";
        const test::Snapshot after = test::Snap(doc.state);

        // ASSERT rather than EXPECT: if undo or redo did nothing, the comparisons after it would
        // say nothing useful.
        ASSERT_TRUE(doc.state.history.Undo(doc.state));
        EXPECT_TRUE(test::Same(test::Snap(doc.state), before));
        // The command was the only edit, so undoing it must also bring back the unchanged flag.
        EXPECT_FALSE(doc.state.blnChanged);
        ASSERT_TRUE(doc.state.history.Redo(doc.state));
        EXPECT_TRUE(test::Same(test::Snap(doc.state), after));
    }
}

// The in-place path (no history) gives the same samples as the whole-buffer one.
TEST(Tools, WithoutHistoryTheSameResult) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Doc doc(c.in, c.channels);
        // A cap of 0 bytes leaves no room for an undo entry. It has to be set before the command
        // runs, since the command is what records one.
        doc.state.history.SetCapBytes(0);
        doc.Select(c.selStart, c.selEnd);
        c.command(doc.state);
        EXPECT_EQ(doc.Buffer(), c.out);
    }
}

TEST(Tools, RefusedArgumentsChangeNothing) {
    const Samples in = {1, 2, 3, 4};
    struct Bad {
        const char* what;
        std::function<void(EditorState&)> command;
        int number;
    };
    const std::vector<Bad> bad = {
        {"normalize above 0", [](EditorState& s) { Normalize(s, 0.06); }, kErrOutOfRange},
        {"normalize below -60", [](EditorState& s) { Normalize(s, -60.1); }, kErrOutOfRange},
        {"normalize NaN", [](EditorState& s) { Normalize(s, std::nan("")); }, kErrOutOfRange},
        {"gain above 40", [](EditorState& s) { Gain(s, 40.06); }, kErrOutOfRange},
        {"gain below -60", [](EditorState& s) { Gain(s, -61); }, kErrOutOfRange},
        {"no silence", [](EditorState& s) { InsertSilence(s, 0); }, kErrOutOfRange},
        {"too long", [](EditorState& s) { InsertSilence(s, INT32_MAX); }, kErrTooLong},
        {"selection outside", [](EditorState& s) { s.lngSelEnd = 9; TrimToSelection(s); }, kErrOutOfRange},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        Doc doc(in);
        doc.Select(1, 3);
        EXPECT_EQ(test::ErrorOf([&] { b.command(doc.state); }), b.number);
        EXPECT_EQ(doc.Buffer(), in);
        EXPECT_EQ(doc.state.history.UndoCount(), 0u);
        EXPECT_EQ(doc.redraws, 0);
    }
    // The edges themselves are taken.
    Doc doc(in);
    doc.Select(1, 3);
    Normalize(doc.state, -60.04);
    Gain(doc.state, 40.04);
    EXPECT_EQ(doc.state.history.UndoCount(), 2u);
}

TEST(Tools, RoundToTenthDb) {
    // 0.25 is exact in binary, so it is a true tie at 2.5 tenths and goes to the even 2. The sign
    // of the expected -0.0 is not tested, since EXPECT_DOUBLE_EQ treats both zeros as equal.
    const std::pair<double, double> cases[] = {{-1.0, -1.0}, {3.14, 3.1}, {3.16, 3.2}, {-0.04, -0.0},
                                               {0.25, 0.2},  {-0.25, -0.2}, {-59.99, -60.0}, {12.0, 12.0}};
    for (auto [in, want] : cases) EXPECT_DOUBLE_EQ(RoundToTenthDb(in), want) << in;
}

// Against long-double arithmetic written out here: every sample of random buffers, at levels
// across the range, and the clamp counts that Gain returns and its preview gives beforehand.
TEST(Tools, NormalizeAndGainMatchAnIndependentComputation) {
    // The fixed seed repeats the same buffers and levels on every run with a given standard
    // library, so a failure can be reproduced.
    std::mt19937 rng(16);
    for (int round = 0; round < 40; ++round) {
        const int amplitude = std::uniform_int_distribution<int>(1, 32768)(rng);
        // The upper bound stops at 32767 because +32768 does not fit in an int16_t, while -32768
        // does.
        std::uniform_int_distribution<int> value(-amplitude, std::min(amplitude, 32767));
        Samples in(3001);
        for (auto& v : in) v = static_cast<int16_t>(value(rng));
        // Drawn in whole tenths from -60.0 to 40.0, the range Gain accepts, so its rounding to a
        // tenth leaves the level as it is.
        const double db = std::uniform_int_distribution<int>(-600, 400)(rng) / 10.0;
        const long double gain = std::pow(10.0L, static_cast<long double>(db) / 20.0L);

        Doc g(in);
        g.Select(1, static_cast<int32_t>(in.size()));
        // The preview has to come before Gain, which overwrites the samples it counts.
        const int64_t preview = CountGainClamps(g.state, db);
        const int64_t clamped = Gain(g.state, db);
        int64_t want = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            long double r = std::nearbyint(in[i] * gain);
            // Counted after rounding and before clamping: 32767.4 rounds to 32767 and is no clamp,
            // 32767.6 rounds to 32768 and is one.
            if (r > 32767 || r < -32768) ++want;
            r = std::clamp<long double>(r, -32768, 32767);
            ASSERT_EQ(g.Buffer()[i], static_cast<int16_t>(r)) << "gain " << db << " of " << in[i];
        }
        EXPECT_EQ(clamped, want);
        EXPECT_EQ(preview, want);

        // Normalize refuses levels above 0 dB, so louder rounds end here.
        if (db > 0) continue;
        Doc n(in);
        n.Select(1, static_cast<int32_t>(in.size()));
        Normalize(n.state, db);
        int peak = 0;
        for (int16_t v : in) peak = std::max(peak, std::abs(int{v}));
        // No clamp is needed below: no sample exceeds the peak, so no product exceeds 32767 *
        // gain, which is at most 32767 here.
        const long double f = 32767.0L * gain / peak;
        int newPeak = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(n.Buffer()[i], static_cast<int16_t>(std::nearbyint(in[i] * f))) << "normalize " << db;
            newPeak = std::max(newPeak, std::abs(int{n.Buffer()[i]}));
        }
        // The loudest sample must land on the rounded target itself, for example 32.767 -> 33 at
        // -60 dB.
        EXPECT_EQ(newPeak, static_cast<int>(std::nearbyint(32767.0L * gain)));
    }
}

TEST(Tools, StatisticsPerChannel) {
    // left: 32767, -32768, 0, 1 ; right: 100, -100, 100, -100
    Doc doc({32767, 100, -32768, -100, 0, 100, 1, -100}, 2);
    doc.Select(1, 1);  // fewer than 3 samples: the whole file
    Statistics st = ComputeStatistics(doc.state);
    EXPECT_TRUE(st.wholeFile);
    ASSERT_EQ(st.channels.size(), 2u);
    EXPECT_EQ(st.channels[0].peak, 32768);
    // Both ends of the 16-bit range count as clipped, here 32767 and -32768.
    EXPECT_EQ(st.channels[0].clipped, 2);
    EXPECT_DOUBLE_EQ(st.channels[0].dcOffset, 0.0);
    EXPECT_EQ(st.channels[1].peak, 100);
    EXPECT_EQ(st.channels[1].clipped, 0);
    EXPECT_NEAR(st.channels[1].peakDb, 20 * std::log10(100 / 32767.0), 1e-12);
    // Every right-channel sample has magnitude 100, so its RMS equals its peak.
    EXPECT_NEAR(st.channels[1].rmsDb, st.channels[1].peakDb, 1e-12);
    EXPECT_EQ(st.channels[1].samples, 4);
    // Length counts the 4 frames, not the 8 interleaved values.
    EXPECT_NEAR(st.seconds, 4 / 44100.0, 1e-15);

    // A selection inside a frame is taken to its whole frames: frames 2..3.
    doc.Select(3, 6);
    st = ComputeStatistics(doc.state);
    EXPECT_FALSE(st.wholeFile);
    EXPECT_EQ(st.range.first, 3);
    EXPECT_EQ(st.range.last, 6);
    // Frames 2 and 3 hold -32768 and 0 on the left, whose mean is -16384.
    EXPECT_DOUBLE_EQ(st.channels[0].dcOffset, -16384.0);
    EXPECT_DOUBLE_EQ(st.channels[1].dcOffset, 0.0);

    const std::vector<StatisticsLine> lines = StatisticsLines(st);
    std::string text;
    for (const auto& l : lines) text += l.name + " " + std::to_string(l.channel) + " " + l.value + "\n";
    // Lines are grouped by measure, then by channel from 1. The left RMS is sqrt(32768^2 / 2) =
    // 23170, or -3.01 dB against 32767. Two frames last about 0.045 ms, so the time shows as zero.
    EXPECT_EQ(text,
              "peak 1 32768\npeak 2 100\n"
              "peak_dbfs 1 0.00\npeak_dbfs 2 -50.31\n"
              "rms_dbfs 1 -3.01\nrms_dbfs 2 -50.31\n"
              "dc_offset 1 -16384.00\ndc_offset 2 0.00\n"
              "clipped 1 1\nclipped 2 0\n"
              "length_samples 1 2\nlength_samples 2 2\n"
              "length_time 1 0:00:00.000\nlength_time 2 0:00:00.000\n");

    Doc silent({0, 0, 0});
    // With one channel each measure has one line, so index 1 is peak_dbfs. Silence has no finite
    // level and is shown as text.
    EXPECT_EQ(StatisticsLines(ComputeStatistics(silent.state))[1].value, "-inf");
}

TEST(TimeText, ParsesTheTypedForms) {
    const std::pair<const char*, double> good[] = {
        {"0:0:1.5", 1.5}, {"1:02:03.250", 3723.25}, {"2:30", 150}, {"90", 90}, {" 2.75 ", 2.75},
        {"0:0:0", 0},     {"10:0:0", 36000},        {"0:59:59.999", 3599.999},
        // The decimal comma of a German keyboard.
        {"1,5", 1.5},     {"0:0:2,25", 2.25},
    };
    for (auto [text, want] : good) {
        const ParsedTime t = ParseTimeText(text);
        ASSERT_TRUE(t.seconds) << text << ": " << t.error;
        EXPECT_DOUBLE_EQ(*t.seconds, want) << text;
    }
    const char* bad[] = {"", "  ", "-1", "1:2:3:4", "1:60", "1:60:0", "a", "1.", ".5", "1.5:0", "1::2", "1e3", "+2",
                         "1,", ",5", "1,5:0", "1,2,3", "1.2,3"};
    for (const char* text : bad) {
        const ParsedTime t = ParseTimeText(text);
        EXPECT_FALSE(t.seconds) << text;
        EXPECT_FALSE(t.error.empty()) << text;
    }
    EXPECT_EQ(ParseTimeText("1:60").error, "the seconds must be below 60 in '1:60'");
}

TEST(TimeText, FramesAndFormat) {
    EXPECT_EQ(TimeToFrames(1.5, 44100), 66150);
    EXPECT_EQ(TimeToFrames(0.5 / 44100, 44100), 0);  // half a frame, to even
    // 1e9 seconds would be 4.41e13 frames, far beyond 32-bit sample numbers, so there is no
    // result.
    EXPECT_EQ(TimeToFrames(1e9, 44100), std::nullopt);
    EXPECT_EQ(FormatTimeText(3723.25), "1:02:03.250");
    // Rounding to milliseconds must come before the split into fields, or this would read
    // 0:00:60.000.
    EXPECT_EQ(FormatTimeText(59.9996), "0:01:00.000");
    EXPECT_EQ(FormatTimeText(-1), "-");
    // .125 is exact both in three decimals and in binary, so nothing is lost on the way through
    // the text.
    EXPECT_DOUBLE_EQ(*ParseTimeText(FormatTimeText(4000.125)).seconds, 4000.125);
}

}  // namespace
}  // namespace sonvira
