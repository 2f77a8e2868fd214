// Selections typed as two bounds (sample numbers or times) and moved by the keys.

#include <gtest/gtest.h>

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

TEST(TypedRange, GoodAndBadBounds) {
    const clsWaveFile mono = Wave(100000, 1, 44100), stereo = Wave(100000, 2, 44100);
    struct Case {
        const clsWaveFile* wave;
        const char *start, *end;
        int32_t s, e;        // 0: refused
        const char* reason;  // the start of the refusal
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
    };
    for (const Case& c : cases) {
        const TypedRange r = ParseTypedRange(c.start, c.end, *c.wave);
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

}  // namespace
}  // namespace sonvira
