// SPDX-License-Identifier: GPL-3.0-or-later
// Selections typed as two bounds (sample numbers or times) and moved by the keys.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/select_range.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

clsWaveFile Wave(int32_t frames, uint16_t channels, uint32_t rate) {
    test::TempDir dir;
    test::WriteBytes(dir.File("a.wav"), test::Wav16(std::vector<int16_t>(static_cast<size_t>(frames) * channels), channels, rate));
    clsWaveFile w;
    NullMessageSink sink;
    EXPECT_TRUE(w.OpenFile(dir.File("a.wav"), sink));
    return w;
}

clsWaveFile WaveOf(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    test::TempDir dir;
    test::WriteBytes(dir.File("a.wav"), test::Wav16(samples, channels, rate));
    clsWaveFile w;
    NullMessageSink sink;
    EXPECT_TRUE(w.OpenFile(dir.File("a.wav"), sink));
    return w;
}

TEST(TypedRange, GoodAndBadBounds) {
    const clsWaveFile mono = Wave(100000, 1, 44100), stereo = Wave(100000, 2, 44100);
    struct Case {
        const clsWaveFile* wave;
        const char *start, *end;
        int32_t s, e;        // 0: refused
        const char* reason;  // the start of the refusal
        bool frames = false; // numbers count frames, as the window's dialog does
    } const cases[] = {
        {&mono, "1", "100000", 1, 100000, ""},
        {&mono, " 20 ", "20", 20, 20, ""},
        {&mono, "0:0:1", "0:0:2", 44101, 88200, ""},  // exactly one second
        {&mono, "0:0:0.5", "1.5", 22051, 66150, ""},
        {&mono, "1:00", "0:01:00.5", 0, 0, "the start lies past the end"},
        {&mono, "0", "5", 0, 0, "the start must be sample 1"},
        {&mono, "5", "4", 0, 0, "the end comes before the start"},
        {&mono, "0:0:0", "0:0:0", 0, 0, "the end comes before the start"},
        {&mono, "1", "100001", 0, 0, "the end lies past the end of the file (100000 samples)"},
        {&mono, "", "5", 0, 0, "the start is empty"},
        {&mono, "1", " ", 0, 0, "the end is empty"},
        {&mono, "-1", "5", 0, 0, "the start must be sample 1"},
        {&mono, "+1", "5", 0, 0, "the start '+1' is neither a sample number nor a time"},
        {&mono, "1", "abc", 0, 0, "the end 'abc' is neither"},
        {&mono, "1", "0:75:00", 0, 0, "the end '0:75:00' is neither"},
        {&mono, "99999999999", "5", 0, 0, "the start '99999999999' is too large"},
        {&mono, "1", "999999:0:0", 0, 0, "the end '999999:0:0' is too late"},
        // Stereo: sample numbers are the stored, interleaved ones; times count frames.
        {&stereo, "3", "6", 3, 6, ""},
        {&stereo, "0:0:1", "0:0:2", 88201, 176400, ""},
        // Counting frames: frame n is samples 2n-1..2n in stereo; times are unchanged.
        {&stereo, "2", "3", 3, 6, "", true},
        {&stereo, "1", "100000", 1, 200000, "", true},
        {&stereo, "0:0:1", "0:0:2", 88201, 176400, "", true},
        {&stereo, "1", "100001", 0, 0, "the end lies past the end of the file (100000 frames)", true},
        {&stereo, "0", "5", 0, 0, "the start must be frame 1", true},
        {&stereo, "x", "5", 0, 0, "the start 'x' is neither a frame number nor a time", true},
        {&mono, "7", "9", 7, 9, "", true},
    };
    for (const Case& c : cases) {
        const TypedRange r = ParseTypedRange(c.start, c.end, *c.wave, c.frames);
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        EXPECT_EQ(r.accepted, c.s != 0);
        if (c.s) {
            EXPECT_EQ(r.start, c.s);
            EXPECT_EQ(r.end, c.e);
            EXPECT_EQ(r.error, "");
        } else {
            EXPECT_EQ(r.error.rfind(c.reason, 0), 0u) << r.error;
        }
    }
    EXPECT_FALSE(ParseTypedRange("1", "2", clsWaveFile()).accepted);
    // Before a file is known only the form is checked.
    EXPECT_EQ(CheckBoundText("0:0:1.5"), "");
    EXPECT_EQ(CheckBoundText("12"), "");
    EXPECT_NE(CheckBoundText("1e3"), "");
}

TEST(KeySelection, EdgesMoveAndCollapseInWholeFrames) {
    EditorState s;
    s.wave = Wave(1000, 1, 8000);
    SelectAll(s);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(1, 1000));
    bool movingStart = false;
    s.lngSelStart = s.lngSelEnd = 500;
    MoveSelectionEdge(s, 10, movingStart);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(500, 510));
    // Back past the start: the start moves on from there.
    MoveSelectionEdge(s, -15, movingStart);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(495, 500));
    EXPECT_TRUE(movingStart);
    MoveSelectionEdge(s, -1000, movingStart);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(1, 500));
    MoveSelectionEdge(s, 5000, movingStart);  // over the other edge to the file's end
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(500, 1000));
    EXPECT_FALSE(movingStart);
    CollapseSelection(s, -3);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(497, 497));
    CollapseSelection(s, 5000);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(1000, 1000));

    // Stereo: every step leaves whole frames, never half of one.
    s.wave = Wave(1000, 2, 8000);
    s.lngSelStart = 11, s.lngSelEnd = 12;
    movingStart = false;
    MoveSelectionEdge(s, 2, movingStart);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(11, 14));
    MoveSelectionEdge(s, -6, movingStart);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(7, 12));
    MoveSelectionEdge(s, 1, movingStart);  // half a frame still widens to the whole of it
    EXPECT_EQ((s.lngSelStart - 1) % 2, 0);
    EXPECT_EQ(s.lngSelEnd % 2, 0);
    CollapseSelection(s, 4);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(15, 16));
    CollapseSelection(s, -2);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(13, 14));
}

// A 50 Hz sine at 8000 Hz (reach: 80 frames) whose crossings fall between samples: the quieter
// neighbour is the one taken, the nearer crossing wins, equals go to the earlier.
TEST(ZeroCrossings, MonoSineAndNoCrossing) {
    std::vector<int16_t> sine(4000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * (static_cast<double>(i) + 0.3) / 160)));
    ASSERT_EQ(sine[959], -220);
    ASSERT_EQ(sine[960], 94);
    ASSERT_EQ(sine[1039], 220);
    ASSERT_EQ(sine[1040], -94);
    const clsWaveFile mono = WaveOf(sine, 1, 8000);
    const std::pair<int64_t, int64_t> cases[] = {{1010, 1040}, {990, 960}, {1000, 960}, {960, 960},
                                                 {2, 80}, {3999, 3920}, {-5, 80}, {5000, 3920}};
    for (const auto& [edge, expected] : cases) EXPECT_EQ(NearestZeroCrossing(mono, edge), expected) << edge;

    // Above zero throughout: nothing to snap to.
    std::vector<int16_t> offset(sine);
    for (int16_t& v : offset) v = static_cast<int16_t>(v / 2 + 5000);
    EXPECT_EQ(NearestZeroCrossing(WaveOf(offset, 1, 8000), 1010), 1010);

    EditorState s;
    s.wave = mono;
    s.lngSelStart = 991, s.lngSelEnd = 1011;  // 1-based: frames 990 and 1010
    SnapToZeroCrossings(s);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(961, 1041));
    s.lngSelStart = 991, s.lngSelEnd = 1011;
    SnapToZeroCrossings(s, false, true);  // an edge drag: only the edge that moved
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(991, 1041));
    // Both edges nearest to the crossing at 1040: neither passes the middle, the start takes 960.
    s.lngSelStart = 1011, s.lngSelEnd = 1021;
    SnapToZeroCrossings(s);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(961, 1041));
    s.lngSelStart = s.lngSelEnd = 1011;  // one sample goes to its nearest crossing
    SnapToZeroCrossings(s);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(1041, 1041));
    s.lngSelStart = 1036, s.lngSelEnd = 1039;  // the start alone: the crossing past the end is not its own
    SnapToZeroCrossings(s, true, false);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(961, 1039));
    EXPECT_EQ(NearestZeroCrossing(mono, 1010, 0, 1030), 960);
}

// Stereo with channels that cross at different frames: the frame where |L| + |R| is least, not
// where the left channel alone crosses, and the selection stays in whole frames.
TEST(ZeroCrossings, StereoTakesTheQuietestFrame) {
    std::vector<int16_t> v(2 * 1000, 5000);
    auto set = [&v](size_t frame, int16_t l, int16_t r) { v[2 * frame] = l, v[2 * frame + 1] = r; };
    set(100, 0, 3000);    // the left channel is silent here, the right is not
    set(120, 500, -400);  // the quietest frame within reach of 110
    set(130, -450, 450);  // as quiet, but farther from 110
    set(300, 0, 0);       // silent, but out of reach (80 frames at 8000 Hz)
    const clsWaveFile stereo = WaveOf(v, 2, 8000);
    EXPECT_EQ(NearestZeroCrossing(stereo, 110), 120);
    EXPECT_EQ(NearestZeroCrossing(stereo, 135), 130);
    EXPECT_EQ(NearestZeroCrossing(stereo, 290), 300);
    EXPECT_EQ(NearestZeroCrossing(stereo, 210), 130);  // all alike at 5000 + 5000 in reach but 130

    EditorState s;
    s.wave = stereo;
    s.lngSelStart = 2 * 110 + 1, s.lngSelEnd = 2 * 290 + 2;
    SnapToZeroCrossings(s);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(2 * 120 + 1, 2 * 300 + 2));
    // Two edges 10 frames apart reach the same quietest frame 120: each keeps to its own half.
    s.lngSelStart = 2 * 105 + 1, s.lngSelEnd = 2 * 115 + 2;
    SnapToZeroCrossings(s);
    EXPECT_EQ(std::pair(s.lngSelStart, s.lngSelEnd), std::pair(2 * 100 + 1, 2 * 120 + 2));
}

}  // namespace
}  // namespace sonvira
