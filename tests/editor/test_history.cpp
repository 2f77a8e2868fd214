// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history on its own: steps recorded by hand, followed by the writes a command would
// do, then undone and redone.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/command_runner.h"
#include "editor/editor_state.h"
#include "editor/history.h"
#include "editor/test_history_snapshot.h"

namespace sonvira {
namespace {

using test::Same;
using test::Snapshot;

class HistoryTest : public ::testing::Test {
protected:
    void Load(int32_t len) {
        state.wave.changeSize(len);
        for (int32_t i = 1; i <= len; ++i) state.wave.PutD(i, Noise());
        state.lngSelStart = 1;
        state.lngSelEnd = 1;
        state.history.Clear();
        state.blnChanged = false;
        state.onRedraw = [this] { ++redraws; };
    }
    int16_t Noise() { return static_cast<int16_t>(rng() & 0xFFFF); }
    Snapshot Snap() const { return test::Snap(state); }
    void Select(int32_t s, int32_t e) {
        state.lngSelStart = s;
        state.lngSelEnd = e;
    }

    // What a command that keeps the length does: record, then write first..last.
    void KeepEdit(int32_t first, int32_t last) {
        state.blnChanged = true;
        state.history.RecordKeep(state, first, last);
        for (int32_t i = std::max(first, 1); i <= std::min(last, state.wave.DLen()); ++i)
            state.wave.PutD(i, Noise());
        Select(state.lngSelStart + 1, state.lngSelEnd + 1);
    }
    // What a command that changes the length does: record, resize, write first..new end.
    void ResizeEdit(int32_t first, int32_t newLen) {
        state.blnChanged = true;
        state.history.RecordResize(state, first);
        state.wave.changeSize(newLen);
        for (int32_t i = first; i <= newLen; ++i) state.wave.PutD(i, Noise());
        Select(state.lngSelStart, state.lngSelEnd + 2);
    }

    // Undo and Redo twice over, so that the block each direction leaves in the step is used again.
    void RoundTrips(const Snapshot& before, const Snapshot& after) {
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(Undo(state));
            EXPECT_TRUE(Same(Snap(), before)) << "undo, round " << round;
            EXPECT_FALSE(state.history.CanUndo());
            EXPECT_TRUE(state.history.CanRedo());
            ASSERT_TRUE(Redo(state));
            EXPECT_TRUE(Same(Snap(), after)) << "redo, round " << round;
            EXPECT_TRUE(state.history.CanUndo());
            EXPECT_FALSE(state.history.CanRedo());
        }
    }

    void ExpectWithinCap() const { EXPECT_LE(state.history.StoredBytes(), state.history.CapBytes()); }

    EditorState state;
    std::mt19937 rng{12345};
    int redraws = 0;
};

TEST_F(HistoryTest, KeepStepsRestoreTheirRangeAndSelection) {
    struct Case {
        int32_t len, first, last;
    };
    const Case cases[] = {
        {10, 3, 5},    // inside
        {10, 1, 10},   // the whole buffer
        {10, 10, 10},  // the last sample
        {10, 8, 14},   // reaching past the end: clipped to 8..10
        {10, -2, 2},   // starting before 1: clipped to 1..2
        {10, 6, 5},    // empty: only the selection comes back
        {100, 3, 98},  // nearly whole: stored as the whole buffer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.len) + ": " + std::to_string(c.first) + ".." + std::to_string(c.last));
        Load(c.len);
        Select(2, 4);
        const Snapshot before = Snap();
        KeepEdit(c.first, c.last);
        const Snapshot after = Snap();
        redraws = 0;
        RoundTrips(before, after);
        EXPECT_EQ(redraws, 4);
        ExpectWithinCap();
    }
}

TEST_F(HistoryTest, ResizeStepsRestoreLengthAndTail) {
    struct Case {
        const char* name;
        int32_t len, first, newLen;
    };
    const Case cases[] = {
        {"shrink from the middle", 20, 5, 12},
        {"grow from the middle", 20, 5, 31},
        {"shrink from the start", 20, 1, 3},
        {"grow from the start", 20, 1, 40},
        {"append after the end", 20, 21, 26},
        {"cut the tail off", 20, 9, 8},
        {"same length", 20, 7, 20},
        {"one sample grows", 1, 1, 5},
        {"nearly from the start", 100, 3, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.len);
        Select(c.first, c.first);
        const Snapshot before = Snap();
        ResizeEdit(c.first, c.newLen);
        const Snapshot after = Snap();
        RoundTrips(before, after);
        ExpectWithinCap();
    }
}

TEST_F(HistoryTest, SequenceUndoesAndRedoesInOrderAndANewEditDropsTheRedoSteps) {
    Load(50);
    std::vector<Snapshot> snaps{Snap()};
    KeepEdit(3, 9);
    snaps.push_back(Snap());
    ResizeEdit(10, 70);
    snaps.push_back(Snap());
    KeepEdit(1, 70);
    snaps.push_back(Snap());
    ResizeEdit(2, 30);
    snaps.push_back(Snap());
    ResizeEdit(31, 35);
    snaps.push_back(Snap());
    KeepEdit(30, 35);
    snaps.push_back(Snap());

    for (size_t k = snaps.size() - 1; k > 0; --k) {
        ASSERT_TRUE(Undo(state));
        EXPECT_TRUE(Same(Snap(), snaps[k - 1])) << "undo back to state " << k - 1;
    }
    EXPECT_FALSE(Undo(state));
    EXPECT_FALSE(state.blnChanged);
    for (size_t k = 1; k < snaps.size(); ++k) {
        ASSERT_TRUE(Redo(state));
        EXPECT_TRUE(Same(Snap(), snaps[k])) << "redo to state " << k;
    }
    EXPECT_FALSE(Redo(state));
    EXPECT_TRUE(state.blnChanged);

    Undo(state);
    Undo(state);
    EXPECT_EQ(state.history.RedoCount(), 2u);
    ResizeEdit(5, 7);
    EXPECT_FALSE(state.history.CanRedo());
    EXPECT_EQ(state.history.UndoCount(), 5u);
    ASSERT_TRUE(Undo(state));
    EXPECT_TRUE(Same(Snap(), snaps[4]));
}

TEST_F(HistoryTest, ChangedFlagFollowsTheSavedPoint) {
    Load(30);
    KeepEdit(1, 5);
    KeepEdit(6, 9);
    Undo(state);
    EXPECT_TRUE(state.blnChanged);
    Undo(state);
    EXPECT_FALSE(state.blnChanged) << "back at the opened state";
    Redo(state);
    EXPECT_TRUE(state.blnChanged);

    // Saved after one step: both sides of it count as changed, the step itself does not.
    state.blnChanged = false;
    state.history.MarkSaved();
    Redo(state);
    EXPECT_TRUE(state.blnChanged);
    Undo(state);
    EXPECT_FALSE(state.blnChanged);
    Undo(state);
    EXPECT_TRUE(state.blnChanged);

    // The saved state was in the redo steps that a new edit discards: it can never come back.
    Redo(state);
    Redo(state);
    state.history.MarkSaved();
    Undo(state);
    KeepEdit(2, 3);
    EXPECT_FALSE(state.history.SavedPointReachable());
    Undo(state);
    EXPECT_TRUE(state.blnChanged);
    Undo(state);
    EXPECT_TRUE(state.blnChanged);

    // Open: a new history whose start is the saved state.
    state.history.Clear();
    KeepEdit(1, 1);
    Undo(state);
    EXPECT_FALSE(state.blnChanged);
}

TEST_F(HistoryTest, CapDropsTheOldestStepsAndKeepsTheNewestExact) {
    Load(100);
    state.history.SetCapBytes(3 * 100 * sizeof(int16_t));
    std::vector<Snapshot> snaps{Snap()};
    for (int k = 0; k < 5; ++k) {
        KeepEdit(1, 100);
        snaps.push_back(Snap());
        ExpectWithinCap();
    }
    EXPECT_EQ(state.history.UndoCount(), 3u);
    EXPECT_FALSE(state.history.SavedPointReachable());
    for (size_t k = 5; k > 2; --k) {
        ASSERT_TRUE(Undo(state));
        EXPECT_TRUE(Same(Snap(), snaps[k - 1]));
        EXPECT_TRUE(state.blnChanged) << "the opened state was dropped";
    }
    EXPECT_FALSE(Undo(state));

    // Lowering the cap drops at once; a cap of 0 keeps no step with samples.
    state.history.SetCapBytes(100 * sizeof(int16_t));
    EXPECT_EQ(state.history.RedoCount(), 1u);
    ExpectWithinCap();
    state.history.SetCapBytes(0);
    KeepEdit(1, 2);
    EXPECT_FALSE(state.history.CanUndo());
    EXPECT_EQ(state.history.StoredBytes(), 0u);
}

// A cancelled command puts back the redo steps its recording set aside, as far as the cap let
// them stay beside its step: the farthest go first, then the oldest undo steps, for good.
TEST_F(HistoryTest, ACancelPutsBackTheRedoStepsTheCapLeft) {
    struct Case {
        size_t cap;  // bytes; the steps hold 200 (undo), 20 and 20 (redo), the new one 200
        size_t undos, redos;
    };
    for (const Case& c : {Case{440, 1, 2}, Case{420, 1, 1}, Case{400, 1, 0}, Case{399, 0, 0}}) {
        SCOPED_TRACE(c.cap);
        Load(100);
        std::vector<Snapshot> snaps{Snap()};
        KeepEdit(1, 100);
        snaps.push_back(Snap());
        for (int k = 0; k < 2; ++k) {
            KeepEdit(1, 10);
            snaps.push_back(Snap());
        }
        ASSERT_TRUE(Undo(state));
        ASSERT_TRUE(Undo(state));
        state.history.SetCapBytes(c.cap);
        const Snapshot before = Snap();
        struct Stop final : Progress {
            bool Report(int64_t, int64_t) override { return false; }
        } stop;
        EXPECT_THROW(RunCommand(state, stop, [](Edit& e) {
            e.Record(Touch::Keep(1, 100));
            for (int32_t i = 1; i <= 100; ++i) e.state.wave.PutD(i, 7);
            e.progress.Advance(0, 1);
        }), Error);
        EXPECT_TRUE(Same(Snap(), before));
        ExpectWithinCap();
        EXPECT_EQ(state.history.UndoCount(), c.undos);
        EXPECT_EQ(state.history.RedoCount(), c.redos);
        for (size_t k = 0; k < c.redos; ++k) {
            ASSERT_TRUE(Redo(state));
            EXPECT_TRUE(Same(Snap(), snaps[2 + k]));
        }
        while (Undo(state)) {}
        EXPECT_TRUE(Same(Snap(), c.undos ? snaps[0] : snaps[1]));
    }
}

TEST_F(HistoryTest, StepLargerThanTheCapEmptiesTheHistory) {
    Load(100);
    state.history.SetCapBytes(60 * sizeof(int16_t));
    KeepEdit(1, 10);
    KeepEdit(1, 10);
    ASSERT_EQ(state.history.UndoCount(), 2u);
    const Snapshot before = Snap();
    ResizeEdit(40, 200);  // stores 61 samples
    EXPECT_FALSE(state.history.CanUndo());
    EXPECT_FALSE(state.history.CanRedo());
    EXPECT_EQ(state.history.StoredBytes(), 0u);
    EXPECT_EQ(state.wave.DLen(), 200) << "the command itself still ran";
    EXPECT_FALSE(Same(Snap(), before));
    // And the history works again for the next step.
    const Snapshot mid = Snap();
    KeepEdit(5, 6);
    ASSERT_TRUE(Undo(state));
    EXPECT_TRUE(Same(Snap(), mid));
    EXPECT_TRUE(state.blnChanged);
}

TEST_F(HistoryTest, UndoThatNeedsMoreRoomDropsOlderStepsOrSpendsItsOwn) {
    // Undo of a growing step keeps the longer tail: here 10 samples more than it recorded.
    Load(40);
    state.history.SetCapBytes(45 * sizeof(int16_t));
    KeepEdit(1, 10);
    const Snapshot s1 = Snap();
    ResizeEdit(11, 50);  // records 30 samples, keeps 40 once undone
    const Snapshot s2 = Snap();
    ASSERT_EQ(state.history.UndoCount(), 2u);
    ASSERT_TRUE(Undo(state));
    EXPECT_TRUE(Same(Snap(), s1));
    ExpectWithinCap();
    EXPECT_EQ(state.history.UndoCount(), 0u) << "the older step made room";
    ASSERT_TRUE(Redo(state));
    EXPECT_TRUE(Same(Snap(), s2));

    // With no older step to drop, the undo still restores but cannot be redone.
    Load(40);
    state.history.SetCapBytes(35 * sizeof(int16_t));
    const Snapshot t0 = Snap();
    ResizeEdit(11, 60);  // records 30, would keep 50
    ASSERT_TRUE(Undo(state));
    EXPECT_TRUE(Same(Snap(), t0));
    EXPECT_FALSE(state.history.CanRedo());
    EXPECT_FALSE(state.blnChanged);
    ExpectWithinCap();
}

TEST_F(HistoryTest, WholeBufferStepTradesBlocksOnlyWhenTheLargerBlockFits) {
    // A buffer that once grew holds more than it shows; its block cannot go into a step that
    // the cap only allows at the step's own size, so the undo copies in place instead.
    Load(100);
    state.wave.MutableSamples().reserve(400);
    state.history.SetCapBytes(150 * sizeof(int16_t));
    const Snapshot before = Snap();
    KeepEdit(1, 100);
    const Snapshot after = Snap();
    RoundTrips(before, after);
    ExpectWithinCap();
    EXPECT_EQ(state.history.StoredBytes(), 100 * sizeof(int16_t));

    state.history.SetCapBytes(History::kDefaultCapBytes);
    RoundTrips(before, after);
    ASSERT_TRUE(Undo(state));
    EXPECT_EQ(state.history.StoredBytes(), 400 * sizeof(int16_t)) << "the blocks were traded";
    EXPECT_TRUE(Same(Snap(), before));
}

TEST_F(HistoryTest, BufferChangedBehindTheHistoryIsLeftAlone) {
    Load(20);
    KeepEdit(3, 6);
    state.wave.changeSize(25);  // not a recorded command
    const Snapshot now = Snap();
    redraws = 0;
    EXPECT_FALSE(Undo(state));
    EXPECT_TRUE(Same(Snap(), now));
    EXPECT_FALSE(state.history.CanUndo());
    EXPECT_EQ(redraws, 0);

    EditorState empty;
    empty.history.RecordKeep(empty, 1, 5);
    empty.history.RecordResize(empty, 1);
    EXPECT_FALSE(empty.history.CanUndo());
    EXPECT_FALSE(Undo(empty));
    EXPECT_FALSE(Redo(empty));
}

}  // namespace
}  // namespace sonvira
