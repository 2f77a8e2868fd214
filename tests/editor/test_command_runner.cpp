// SPDX-License-Identifier: GPL-3.0-or-later
// The command runner on its own: the order it keeps around a body, the two ways it lays out a
// buffer (in place, and into a new block when the step takes the whole buffer), and the seam
// for progress and cancel.

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/tools.h"
#include "support/error_of.h"
#include "test_edits_fixture.h"

namespace sonvira {
namespace {

using test::Doc;
using test::ErrorOf;
using test::Ramp;
using test::Samples;

// Drives RunCommand with small bodies and checks what it leaves in the buffer, history, selection
// and redraw count. This first test runs each layout twice over the samples 1..12 and expects the
// same result from both paths. The later tests check the order around a body that succeeds, then
// two cancels: one before the body's first write, and one after it, where the runner must put
// everything back.
TEST(CommandRunner, RearrangeGivesTheSameLayoutInPlaceAndIntoANewBlock) {
    struct Case {
        const char* what;
        Touch touch;  // as the command would state it
        // Laid end to end to form the new buffer. Copied takes an offset from 0 and a count, while
        // Touch counts samples from 1. Deleting 4..6 is therefore Copied(0, 3), giving 1 2 3, then
        // Copied(6, 6), giving 7..12.
        std::vector<Piece> pieces;
        Samples after;
    };
    // Empty pieces, Copied(12, 0) and ZeroRun(0), must add nothing. In the gap case the two copied
    // runs share offsets 4..6 and the tail moves from 4 to 7, so a plain front-to-back copy in
    // place would overwrite samples it has yet to read.
    const std::vector<Case> cases = {
        {"delete 4..6", Touch::ResizeFrom(4), {Piece::Copied(0, 3), Piece::Copied(6, 6)},
         {1, 2, 3, 7, 8, 9, 10, 11, 12}},
        {"delete the end", Touch::ResizeFrom(10), {Piece::Copied(0, 9), Piece::Copied(12, 0)},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"open a gap of 3 after 5", Touch::ResizeFrom(6),
         {Piece::Copied(0, 7), Piece::ZeroRun(0), Piece::Copied(4, 8)},
         {1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"grow past the end with zeros", Touch::ResizeFrom(12),
         {Piece::Copied(0, 12), Piece::ZeroRun(2), Piece::Copied(11, 1)},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 12}},
        {"reverse 3..8", Touch::Keep(3, 8), {Piece::Copied(0, 2), Piece::ReversedRun(2, 6), Piece::Copied(8, 4)},
         {1, 2, 8, 7, 6, 5, 4, 3, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", into a new block" : ", in place"));
            Doc doc(Ramp(12));
            // Without room for any step the runner writes in place; a step from sample 1 takes
            // the whole buffer.
            if (!whole) doc.state.history.SetCapBytes(0);
            // Only the stated range widens, to start at sample 1. The kind of touch and the pieces
            // stay the same, so the expected samples do too.
            const Touch touch = whole ? (c.touch.resize ? Touch::ResizeFrom(1) : Touch::Keep(1, 12)) : c.touch;
            RunCommand(doc.state, [&](Edit& edit) {
                // The pieces are passed as a braced list, whose length is fixed where it is
                // written. A new case with another number of pieces needs its own branch here, or
                // its body would state nothing.
                switch (c.pieces.size()) {
                case 2: edit.Rearrange(touch, {c.pieces[0], c.pieces[1]}); break;
                case 3: edit.Rearrange(touch, {c.pieces[0], c.pieces[1], c.pieces[2]}); break;
                }
            });
            EXPECT_EQ(doc.Buffer(), c.after);
            EXPECT_EQ(doc.redraws, 1);
            // With a cap of 0 there is no stored step to undo, so only the new-block run can check
            // that the old length and samples come back.
            if (whole) {
                ASSERT_TRUE(Undo(doc.state));
                EXPECT_EQ(doc.Buffer(), Ramp(12));
            }
        }
    }
}

// The selection each kind of command leaves, in a stereo file with a selection inside frames
// (values 4..7 of frames 2..4): the runner sets it by the rule the body states.
TEST(CommandRunner, SelectionEachCommandLeaves) {
    struct Case {
        const char* what;
        std::function<void(EditorState&)> run;
        EditorState::Range left;
    };
    const EditorState::Range found{4, 7}, frames{3, 8};
    const Case cases[] = {
        {"Amplify", [](EditorState& s) { Amplify(s, 1.5f); }, found},
        {"Fade", [](EditorState& s) { Fade(s, 0); }, found},
        {"Reverse", [](EditorState& s) { Reverse(s); }, found},
        {"Swap Left and Right", [](EditorState& s) { SwapLeftRight(s); }, found},
        {"Delete", [](EditorState& s) { Delete(s); }, found},
        {"Normalize", [](EditorState& s) { Normalize(s, -1.0); }, frames},
        {"Gain", [](EditorState& s) { Gain(s, 1.0); }, frames},
        {"Silence", [](EditorState& s) { SilenceSelection(s); }, frames},
        {"Trim", [](EditorState& s) { TrimToSelection(s); }, {1, 6}},
        {"Insert Silence", [](EditorState& s) { InsertSilence(s, 2); }, {3, 6}},
        {"Compress", [](EditorState& s) { Compress(s, 0.5f); }, {4, 6}},
        {"Expand", [](EditorState& s) { Expand(s, 2.0f); }, {4, 16}},
    };
    for (const Case& c : cases) {
        Doc doc(Ramp(20), 2);
        doc.Select(found.start, found.end);
        c.run(doc.state);
        EXPECT_EQ(doc.state.lngSelStart, c.left.start) << c.what;
        EXPECT_EQ(doc.state.lngSelEnd, c.left.end) << c.what;
    }
    // A body that writes the selection itself, past the rule, fails in the tests at once.
    Doc doc(Ramp(20), 2);
    EXPECT_THROW(RunCommand(doc.state,
                            [](Edit& edit) {
                                edit.Record(Touch::Keep(1, 0));
                                edit.state.lngSelEnd = 9;
                            }),
                 std::logic_error);
}

TEST(CommandRunner, OrderAroundTheBody) {
    Doc doc(Ramp(10));
    doc.state.history.Clear();
    int redrawsSeenByBody = -1;
    RunCommand(doc.state, [&](Edit& edit) {
        EXPECT_TRUE(edit.state.blnChanged);
        redrawsSeenByBody = doc.redraws;
        edit.Record(Touch::Keep(2, 3));
        edit.state.wave.PutD(2, 99);
        edit.Select(edit.state.lngSelStart, 4);
    });
    EXPECT_EQ(redrawsSeenByBody, 0);
    EXPECT_EQ(doc.redraws, 1);
    ASSERT_TRUE(Undo(doc.state));
    EXPECT_EQ(doc.redraws, 2) << "Undo redraws once";
    ASSERT_TRUE(Redo(doc.state));
    EXPECT_EQ(doc.redraws, 3) << "Redo redraws once";
    EXPECT_EQ(doc.state.wave.GetD(2), 99);
    EXPECT_EQ(doc.state.lngSelEnd, 4) << "Redo gives back the selection the command left";

    // A body that did nothing after all: no step, no redraw, but the document counts as changed.
    doc.state.blnChanged = false;
    RunCommand(doc.state, [](Edit& edit) { edit.Skip(); });
    EXPECT_EQ(doc.redraws, 3);
    EXPECT_TRUE(doc.state.blnChanged);
    EXPECT_EQ(doc.state.history.UndoCount(), 1u);

    // One command, one step: a second statement is a fault of the command.
    EXPECT_THROW(RunCommand(doc.state,
                            [](Edit& edit) {
                                edit.Record(Touch::Keep(1, 1));
                                edit.Record(Touch::Keep(2, 2));
                            }),
                 std::logic_error);
}

TEST(CommandRunner, ACancelledBodyEndsWithTheCancelErrorBeforeItsFirstWrite) {
    struct StopAt final : Progress {
        int64_t at;
        int64_t reported = -1;
        explicit StopAt(int64_t at) : at(at) {}
        bool Report(int64_t done, int64_t) override {
            reported = done;
            // With at = 3 the reports 0, 1 and 2 go on and 3 is refused. Advance then throws, so
            // the loop never reports 4 and reported stays at 3.
            return done < at;
        }
    };
    Doc doc(Ramp(10));
    StopAt stop(3);
    const int error = ErrorOf([&] {
        RunCommand(doc.state, stop, [](Edit& edit) {
            for (int64_t i = 0; i < 10; ++i) edit.progress.Advance(i, 10);
            edit.Record(Touch::Keep(1, 10));
            edit.state.wave.PutD(1, 5);
        });
    });
    EXPECT_EQ(error, kErrCancel);
    EXPECT_EQ(stop.reported, 3);
    EXPECT_EQ(doc.Buffer(), Ramp(10));
    EXPECT_EQ(doc.redraws, 0);
    EXPECT_EQ(doc.state.history.UndoCount(), 0u);
}

TEST(CommandRunner, ACancelledBodyGivesBackWhatItWrote) {
    struct StopAfter final : Progress {
        int calls = 0;
        int allowed;
        explicit StopAfter(int allowed) : allowed(allowed) {}
        // Counts the call before comparing: with allowed = 2, calls 1 and 2 go on and the third
        // cancels. Each body below must therefore report at least three times, and by then it has
        // already written.
        bool Report(int64_t, int64_t) override { return ++calls <= allowed; }
    };
    const int32_t n = 100000;  // several of Map's pieces
    const auto negate = [](std::span<int16_t> piece, int64_t) {
        // The minus works on an int, so -32768 becomes 32768 and the cast wraps it back to -32768.
        for (int16_t& v : piece) v = static_cast<int16_t>(-v);
    };
    struct Case {
        const char* what;
        std::function<void(Edit&)> body;
    };
    const std::vector<Case> cases = {
        {"Map over the whole buffer (its block taken)", [&](Edit& e) { e.Map(1, n, negate); }},
        {"Map over a part, in place", [&](Edit& e) { e.Map(100, 60000, negate); }},
        {"a resize written in place", [&](Edit& e) {
             e.Record(Touch::ResizeFrom(50));
             e.state.wave.changeSize(70);
             e.state.wave.PutD(60, 1);
             e.state.lngSelEnd = 70;
             // The third Advance cancels, after the buffer has shrunk from 100000 samples to 70
             // and the selection has moved. The runner must bring back the cut tail as well as the
             // changed sample.
             for (int i = 0; i < 3; ++i) e.progress.Advance(i, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc(Ramp(n, -n / 2));
        // An earlier, finished step. The cancelled command must neither drop it nor spoil it,
        // which the Undo at the end proves.
        RunCommand(doc.state, [](Edit& e) { e.Map(1, 10, [](std::span<int16_t> p, int64_t) { p[0] = 7; }); });
        doc.state.blnChanged = false;  // as if saved
        doc.Select(5, 9);
        const SampleBuffer before = doc.Buffer();
        // Taken after the earlier step, so whatever the cancelled command stored must be released
        // again for the totals to match.
        const size_t stored = doc.state.history.StoredBytes();
        StopAfter stop(2);
        EXPECT_EQ(ErrorOf([&] { RunCommand(doc.state, stop, c.body); }), kErrCancel);
        EXPECT_TRUE(doc.Buffer() == before);
        EXPECT_EQ(doc.state.lngSelStart, 5);
        EXPECT_EQ(doc.state.lngSelEnd, 9);
        // The runner sets this flag before the body runs, so a cancel has to put back the old
        // value, not just leave it alone.
        EXPECT_FALSE(doc.state.blnChanged);
        EXPECT_EQ(doc.state.history.UndoCount(), 1u);
        EXPECT_EQ(doc.state.history.StoredBytes(), stored);
        ASSERT_TRUE(Undo(doc.state));
        EXPECT_TRUE(doc.Buffer() == Ramp(n, -n / 2)) << "the earlier step still undoes";
    }
}

}  // namespace
}  // namespace sonvira
