// SPDX-License-Identifier: GPL-3.0-or-later
// The editor state at load and the selection rules of the pointer.

#include <gtest/gtest.h>

#include "editor/document.h"
#include "editor/editor_state.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

// Covers the state a document starts from, how pointer positions become a selection, and what
// opening and saving change. A pointer position is scaled to a sample index, limited to the
// buffer, widened to whole frames and put in order. Press stores the start, DraggedTo previews the
// result without storing it, and release stores it and tells whether the range is long enough to
// count. The document tests then check that a refused open or save leaves the document alone.
TEST(EditorState, InitialValues) {
    EditorState s;
    EXPECT_FALSE(s.wave.HasSamples());
    EXPECT_EQ(s.lngSelStart, 1);
    EXPECT_EQ(s.lngSelEnd, 1);
    EXPECT_EQ(s.bytPasteMode, kPasteMix);
    EXPECT_EQ(s.intClip, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(s.ClipUpper(), 1);
    EXPECT_EQ(s.lngClipRate, 0);
    EXPECT_FALSE(s.blnChanged);
}

// With samples loaded this would be a wide drag. With none there is nothing to scale to, so both
// calls must return false and leave the selection at 1..1.
TEST(EditorState, PointerWithoutFileDoesNothing) {
    EditorState s;
    EXPECT_FALSE(s.PointerPressed(MouseButton::Left, 500, 10455));
    EXPECT_FALSE(s.PointerReleased(MouseButton::Left, 9000, 10455));
    EXPECT_EQ(s.lngSelStart, 1);
    EXPECT_EQ(s.lngSelEnd, 1);
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override { state.wave.changeSize(44100); }
    EditorState state;
    // The drawing width that goes with the 44100 samples: 44100 / 10455 is about 4.218 samples per
    // unit.
    static constexpr float W = 10455;
};

// 5000 * 4.2180777 is about 21090.39 and gives 21090. The result is not limited to the buffer:
// -300 gives -1265, and press and drag must do the limiting themselves.
TEST_F(Selection, PositionUsesTheSinglePrecisionRatio) {
    EXPECT_EQ(state.PositionToIndex(5000, W), 21090);
    EXPECT_EQ(state.PositionToIndex(10455, W), 44100);
    EXPECT_EQ(state.PositionToIndex(-300, W), -1265);
}

// Raw positions are limited to 1..44100 and then ordered. A drag from 5000 to -300 gives 21090 and
// -1265, so the range is 1..21090. A drag to 20000 would reach about 84361 and stops at 44100. A
// press at 0 gives index 0, which becomes 1.
TEST_F(Selection, DragRules) {
    struct Case {
        const char* name;
        MouseButton downButton;
        float down;
        MouseButton upButton;
        float up;
        int32_t start, end;
        bool counts;
    };
    const auto L = MouseButton::Left, R = MouseButton::Right, M = MouseButton::Middle;
    // r = 4.2180777: X = 1000 -> 4218.08 -> 4218.
    const std::vector<Case> cases = {
        {"click selects one sample", L, 1000, L, 1000, 4218, 4218, false},
        {"left to right", L, 1000, L, 5000, 4218, 21090, true},
        {"right to left is ordered", L, 5000, L, 1000, 4218, 21090, true},
        {"out of the left edge", L, 5000, L, -300, 1, 21090, true},
        {"out of the right edge", L, 5000, L, 20000, 21090, 44100, true},
        {"press at the left edge", L, 0, L, 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        state.lngSelStart = state.lngSelEnd = 1;
        state.PointerPressed(c.downButton, c.down, W);
        // While the button is held the drawing shows what the release will leave.
        const auto pressed = std::pair(state.lngSelStart, state.lngSelEnd);
        const EditorState::Range live = state.DraggedTo(c.up, W);
        // DraggedTo must only report. If it stored its range, a drag that turned back would lose
        // the point where it began.
        EXPECT_EQ(std::pair(state.lngSelStart, state.lngSelEnd), pressed) << c.name;
        const bool counts = state.PointerReleased(c.upButton, c.up, W);
        EXPECT_EQ(std::pair(live.start, live.end), std::pair(c.start, c.end)) << c.name;
        EXPECT_EQ(state.lngSelStart, c.start) << c.name;
        EXPECT_EQ(state.lngSelEnd, c.end) << c.name;
        EXPECT_EQ(counts, c.counts) << c.name;
    }
    // Other buttons: a press changes nothing; a release orders the range and gives its verdict.
    for (MouseButton b : {R, M}) {
        // A reversed range set by hand. The position 9000 must not enter it: the release only
        // swaps the ends to 50..100, and those 51 samples are enough to count.
        state.lngSelStart = 100;
        state.lngSelEnd = 50;
        state.PointerPressed(b, 9000, W);
        EXPECT_TRUE(state.PointerReleased(b, 9000, W));
        EXPECT_EQ(state.lngSelStart, 50);
        EXPECT_EQ(state.lngSelEnd, 100);
    }
}

// Both ends belong to the range: 100..101 is two samples and does not count, 100..102 is three and
// does.
TEST_F(Selection, VerdictNeedsThreeSamples) {
    clsWaveFile& w = state.wave;
    w.changeSize(10455);  // ratio 1: X maps to itself
    for (auto [end, counts] : std::vector<std::pair<float, bool>>{{100, false}, {101, false}, {102, true}}) {
        state.PointerPressed(MouseButton::Left, 100, W);
        EXPECT_EQ(state.PointerReleased(MouseButton::Left, end, W), counts) << end;
    }
}

// With C channels, the frame of value v starts at (v - 1) / C * C + 1 in whole numbers. In stereo,
// value 4 lies in 3..4 and value 5 in 5..6, so dragging from 4 to 5 selects 3..6. With 3 channels,
// 5 to 7 selects 4..9. Value 11 lies in 10..12, which is cut to 10..11.
TEST(StereoSelection, DragsSnapOutwardsToWholeFrames) {
    // 2 and 3 channels, each value mapping to itself (ratio 1); the end is clamped to DLen,
    // which here ends in part of a frame.
    struct Case {
        uint16_t channels;
        float down, up;
        MouseButton upButton;
        int32_t start, end;
        // Judged on the widened range: stereo 4 to 5 touches two values but selects four, so it
        // counts.
        bool counts;
    };
    const auto L = MouseButton::Left;
    const std::vector<Case> cases = {
        {2, 4, 4, L, 3, 4, false},      // a click selects its frame
        {2, 4, 5, L, 3, 6, true},       // two values in two frames: both frames
        {2, 3, 4, L, 3, 4, false},      // one frame is two values, too few to count
        {2, 8, 3, L, 3, 8, true},       // right to left
        {2, 6, 999, L, 5, 11, true},    // out of the right edge: the part frame at the end is kept
        {2, 6, -50, L, 1, 6, true},     // out of the left edge
        {3, 5, 7, L, 4, 9, true},
        {3, 11, 11, L, 10, 11, false},  // the part frame, clamped to DLen
    };
    for (const auto& c : cases) {
        // A new state for each case, loaded from a real file because the channel count comes from
        // its header.
        EditorState s;
        test::TempDir dir;
        test::RecordingSink sink;
        test::WriteBytes(dir.File("a.wav"), test::Wav16(std::vector<int16_t>(11, 0), c.channels));
        ASSERT_TRUE(s.wave.OpenFile(dir.File("a.wav"), sink));
        s.PointerPressed(MouseButton::Left, c.down, 11);
        const EditorState::Range live = s.DraggedTo(c.up, 11);
        const bool counts = s.PointerReleased(c.upButton, c.up, 11);
        EXPECT_EQ(std::pair(live.start, live.end), std::pair(s.lngSelStart, s.lngSelEnd)) << c.down << " to " << c.up;
        EXPECT_EQ(s.lngSelStart, c.start) << c.channels << ": " << c.down << " to " << c.up;
        EXPECT_EQ(s.lngSelEnd, c.end) << c.channels << ": " << c.down << " to " << c.up;
        EXPECT_EQ(counts, c.counts) << c.channels << ": " << c.down << " to " << c.up;
    }
}

TEST_F(Selection, PressPastTheEndStartsAtTheLastSample) {
    state.wave.changeSize(100000000);
    const float X = 10455;
    // Near 100000000 single-precision values are 8 apart, so the scaled right edge can land past
    // the last sample. The assertion makes sure it does here, or the checks below would not test
    // the limit.
    ASSERT_GT(state.PositionToIndex(X, W), state.wave.DLen());
    state.PointerPressed(MouseButton::Left, X, W);
    EXPECT_EQ(state.lngSelStart, state.wave.DLen());
    EXPECT_EQ(state.lngSelEnd, state.wave.DLen());
}

// On a long file a drag far past an edge names a place beyond 32 bits: it ends at the end (or
// the start) of the file, not in an error. Pages never touched: no memory for the samples.
TEST_F(Selection, ADragFarPastAnEdgeOfALongFileEndsThere) {
    state.wave.changeSize(INT32_MAX - 1);
    state.PointerPressed(MouseButton::Left, 5000, W);
    state.PointerReleased(MouseButton::Left, 40 * W, W);
    EXPECT_EQ(state.lngSelEnd, state.wave.DLen());
    state.PointerPressed(MouseButton::Left, 5000, W);
    state.PointerReleased(MouseButton::Left, -40 * W, W);
    EXPECT_EQ(state.lngSelStart, 1);
}

TEST(Document, OpenResetsTheSelectionAndTheFlagButKeepsTheClipboard) {
    test::TempDir dir;
    test::RecordingSink sink;
    EditorState s;
    s.messages = &sink;
    int redraws = 0;
    s.onRedraw = [&] { ++redraws; };
    s.intClip = {0, 5, 6, 7};
    // The selection, flag and clipboard all start away from their defaults, so a reset, or the
    // lack of one, shows.
    s.lngSelStart = 3;
    s.lngSelEnd = 9;
    s.blnChanged = true;
    test::WriteBytes(dir.File("a.wav"), test::Wav16({1, 2, 3}));
    ASSERT_TRUE(OpenDocument(s, dir.File("a.wav")));
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(s.lngSelStart, 1);
    EXPECT_EQ(s.lngSelEnd, 1);
    EXPECT_FALSE(s.blnChanged);
    EXPECT_EQ(s.ClipUpper(), 3);

    // A refused or unreadable file leaves the open document as it was, unsaved changes included.
    test::WriteBytes(dir.File("bad.wav"), test::Bytes{'n', 'o'});
    test::Bytes mp3 = test::Wav16({1, 2, 3, 4, 5, 6});
    // In a plain WAV header byte 20 is the low byte of the format code, so this file is well
    // formed but no longer says PCM.
    mp3[20] = 0x55;
    test::WriteBytes(dir.File("mp3.wav"), mp3);
    s.blnChanged = true;
    s.lngSelEnd = 3;
    for (const char* bad : {"bad.wav", "mp3.wav"}) {
        sink.messages.clear();
        EXPECT_FALSE(OpenDocument(s, dir.File(bad))) << bad;
        EXPECT_EQ(sink.messages, std::vector<std::string>{"Invalid File"});
    }
    // A file that cannot be opened at all throws, unlike a refused one, which returns false after
    // a message. Neither may redraw or touch the document.
    EXPECT_THROW(OpenDocument(s, dir.File("missing.wav")), Error);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(s.lngSelEnd, 3);
    EXPECT_TRUE(s.blnChanged);
    EXPECT_EQ(s.wave.Samples(), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(s.wave.Path(), dir.File("a.wav"));
}

TEST(Document, SaveOverAConvertedFileFailsWithTheReasonUnlessAgreed) {
    test::TempDir dir;
    test::RecordingSink sink;
    EditorState s;
    s.messages = &sink;
    test::WavShape shape;
    shape.bits = 8;
    shape.formatTag = 6;  // A-law, held as 16-bit
    shape.data = {0xD5, 0x55};
    const test::Bytes original = test::MakeWav(shape);
    const std::string path = dir.File("a.wav");
    test::WriteBytes(path, original);
    ASSERT_TRUE(OpenDocument(s, path));
    s.blnChanged = true;
    try {
        SaveDocument(s);
        FAIL() << "saved over the A-law file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "This file holds A-law samples. Saving writes 16-bit samples over it.");
    }
    EXPECT_EQ(test::ReadBytes(path), original);
    EXPECT_TRUE(s.blnChanged);
    SaveCopyDocument(s, dir.File("b.wav"));
    EXPECT_EQ(test::ReadBytes(dir.File("b.wav")), test::Wav16({8, -8}));
    SaveDocument(s, {}, true);
    EXPECT_EQ(test::ReadBytes(path), test::Wav16({8, -8}));
}

}  // namespace
}  // namespace sonvira
