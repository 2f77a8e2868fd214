// SPDX-License-Identifier: GPL-3.0-or-later
// Markers under every command: where each one goes, frame for frame, in mono and stereo, with
// Undo and Redo bringing the list back exactly; and the marker commands themselves.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/marker_edits.h"
#include "editor/test_edits_fixture.h"
#include "editor/tools.h"
#include "support/error_of.h"

namespace sonvira {
namespace {

using test::Doc;
using Placed = std::vector<std::pair<int64_t, std::string>>;

// 20 frames, the selection on frames 5..9: markers one frame outside each edge, on both edges,
// inside, on the last frame and at the end.
const Placed kBefore = {{0, "a0"}, {4, "a4"}, {5, "a5"}, {7, "a7"}, {9, "a9"}, {10, "a10"}, {19, "a19"}, {20, "a20"}};

// Flattens the points to frame and name in list order, so comparing two results checks the sorting
// as well as the places. A marker's third field and the loops are left out; loops have their own
// test below.
Placed Positions(const EditorState& s) {
    Placed p;
    for (const Marker& m : s.wave.Markers().points) p.emplace_back(m.frame, m.name);
    return p;
}

// One command and the full list expected after it, in mono and stereo alike because markers count
// frames, not samples. The command is a std::function since the paste cases capture their mode,
// which a plain function pointer can't hold.
struct Case {
    const char* what;
    std::function<void(Doc&)> command;
    Placed after;
};

std::vector<Case> Cases() {
    // Builds a paste command for one mode. The clip is 3 frames in the document's own channel
    // count, so an insert shifts by 3 in mono and stereo alike. The mode is captured by value
    // because the returned command runs after this call has ended.
    const auto paste = [](uint8_t mode) {
        return [mode](Doc& d) {
            const int C = d.state.wave.GetNoOfChannels();
            d.SetClip(test::Samples(static_cast<size_t>(3 * C), 100), 44100 * C);
            d.state.intClipChannels = static_cast<int16_t>(C);
            SetPasteMode(d.state, mode);
            Paste(d.state);
        };
    };
    // Expected wherever the frames stay where they are and just their values change.
    const Placed same = kBefore;
    // Delete takes out frames 5 to 9, so a5, a7 and a9 go and a10 moves to 5. Reverse maps frame f
    // to 14 - f, swapping a5 and a9. Insert paste leaves a5 and a7 but moves a9 to 12, while
    // inserted silence goes in front of a5. In mono, expand counts samples from 1: a7 is sample 8
    // and S is 6, so target 9 gives 7.5, rounded to 8, which is frame 8. Trim drops a10, although
    // its frame is the end of the kept sound.
    return {
        {"delete", [](Doc& d) { Delete(d.state); }, {{0, "a0"}, {4, "a4"}, {5, "a10"}, {14, "a19"}, {15, "a20"}}},
        {"cut", [](Doc& d) { Cut(d.state); }, {{0, "a0"}, {4, "a4"}, {5, "a10"}, {14, "a19"}, {15, "a20"}}},
        {"insert paste", paste(kPasteInsert),
         {{0, "a0"}, {4, "a4"}, {5, "a5"}, {7, "a7"}, {12, "a9"}, {13, "a10"}, {22, "a19"}, {23, "a20"}}},
        {"mix paste", paste(kPasteMix), same},
        {"overwrite paste", paste(kPasteOverwrite), same},
        {"reverse", [](Doc& d) { Reverse(d.state); },
         {{0, "a0"}, {4, "a4"}, {5, "a9"}, {7, "a7"}, {9, "a5"}, {10, "a10"}, {19, "a19"}, {20, "a20"}}},
        // Place S + i takes the sound of S + 2i; E moves with the rest, 2 frames back.
        {"compress 0.5", [](Doc& d) { Compress(d.state, 0.5f); },
         {{0, "a0"}, {4, "a4"}, {5, "a5"}, {6, "a7"}, {7, "a9"}, {8, "a10"}, {17, "a19"}, {18, "a20"}}},
        // Target T takes the sound of rounded((T - S) / 2 + S), halves to even.
        {"expand 2", [](Doc& d) { Expand(d.state, 2.0f); },
         {{0, "a0"}, {4, "a4"}, {5, "a5"}, {8, "a7"}, {12, "a9"}, {15, "a10"}, {24, "a19"}, {25, "a20"}}},
        {"amplify", [](Doc& d) { Amplify(d.state, 2.0f); }, same},
        {"fade", [](Doc& d) { Fade(d.state, 1); }, same},
        {"normalize", [](Doc& d) { Normalize(d.state, -1.0); }, same},
        {"gain", [](Doc& d) { Gain(d.state, 3.0); }, same},
        {"silence", [](Doc& d) { SilenceSelection(d.state); }, same},
        {"trim", [](Doc& d) { TrimToSelection(d.state); }, {{0, "a5"}, {2, "a7"}, {4, "a9"}}},
        {"insert silence 3", [](Doc& d) { InsertSilence(d.state, 3); },
         {{0, "a0"}, {4, "a4"}, {8, "a5"}, {10, "a7"}, {12, "a9"}, {13, "a10"}, {22, "a19"}, {23, "a20"}}},
        {"add file", [](Doc& d) { AddFile(d.state, d.Write("add.wav", test::Wav16(test::Ramp(8), d.state.wave.GetNoOfChannels()))); },
         same},
    };
}

TEST(Markers, EveryCommandMovesThemWithTheSoundAndUndoRedoRestoreThem) {
    for (const int C : {1, 2})
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.what) + (C == 1 ? " mono" : " stereo"));
            Doc doc(test::Ramp(20 * C, 1000), static_cast<uint16_t>(C));
            // Written straight into the wave, not through AddMarker, so the command under test is
            // the first step in the history and one Undo must bring kBefore back.
            for (const auto& [frame, name] : kBefore)
                doc.state.wave.MutableMarkers().points.push_back({frame, name, ""});
            // Selections count interleaved samples from 1 with both ends included: 6..10 in mono
            // and 11..20 in stereo are both frames 5 to 9.
            doc.Select(5 * C + 1, 10 * C);
            c.command(doc);
            EXPECT_EQ(Positions(doc.state), c.after);
            ASSERT_TRUE(Undo(doc.state));
            // Markers the command removed must return too, not just those it moved.
            EXPECT_EQ(Positions(doc.state), kBefore);
            ASSERT_TRUE(Redo(doc.state));
            EXPECT_EQ(Positions(doc.state), c.after);
        }
}

TEST(Markers, LoopsMoveWithTheirEndsAndGoWithEither) {
    Doc doc(test::Ramp(20, 1000));
    // Deleting frames 5 to 9 moves later ends back by 5. {2, 12} spans the gap and becomes {2, 7},
    // {12, 15} becomes {7, 10}, and {4, 9} goes because its end lies on a deleted frame.
    doc.state.wave.MutableMarkers().loops = {{2, 12}, {12, 15}, {4, 9}};
    doc.Select(6, 10);  // frames 5..9
    Delete(doc.state);
    const auto& loops = doc.state.wave.Markers().loops;
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(std::make_pair(loops[0].start, loops[0].end), std::make_pair(int64_t{2}, int64_t{7}));
    EXPECT_EQ(std::make_pair(loops[1].start, loops[1].end), std::make_pair(int64_t{7}, int64_t{10}));
}

TEST(Markers, DeletingEverythingKeepsOnlyTheEndMarker) {
    Doc doc(test::Ramp(10, 1));
    // Frame 10 is the end position, one past the last sample, so no selection covers it; it moves
    // back by 10 to frame 0 while the markers on frames 0 and 9 go.
    doc.state.wave.MutableMarkers().points = {{0, "s", ""}, {9, "l", ""}, {10, "e", ""}};
    doc.Select(1, 10);
    Delete(doc.state);
    EXPECT_EQ(Positions(doc.state), (Placed{{0, "e"}}));
}

TEST(Markers, AddRenameDeleteAreUndoableAndMarkTheFileChanged) {
    Doc doc(test::Ramp(40, 1), 2);
    AddMarker(doc.state, 7, "seven");
    EXPECT_TRUE(doc.state.blnChanged);
    AddMarker(doc.state, 3, "three");
    AddMarker(doc.state, 7, "again");  // after the one already there
    // The index counts in the sorted list, so 0 is the marker on frame 3 although it was added
    // second.
    RenameMarker(doc.state, 0, "drei");
    EXPECT_EQ(Positions(doc.state), (Placed{{3, "drei"}, {7, "seven"}, {7, "again"}}));
    // Removes both markers on frame 7 in one step; a single Undo below brings the two back in
    // their order.
    DeleteMarkersAt(doc.state, 7);
    EXPECT_EQ(Positions(doc.state), (Placed{{3, "drei"}}));
    DeleteMarker(doc.state, 0);
    EXPECT_TRUE(Positions(doc.state).empty());
    EXPECT_EQ(doc.Buffer(), test::Ramp(40, 1));
    // The lists from newest to oldest, one for each of the six commands above.
    for (const Placed& back : {Placed{{3, "drei"}}, Placed{{3, "drei"}, {7, "seven"}, {7, "again"}},
                               Placed{{3, "three"}, {7, "seven"}, {7, "again"}}, Placed{{3, "three"}, {7, "seven"}},
                               Placed{{7, "seven"}}, Placed{}}) {
        ASSERT_TRUE(Undo(doc.state));
        EXPECT_EQ(Positions(doc.state), back);
    }
    // With the last step undone the file counts as unchanged again.
    EXPECT_FALSE(doc.state.blnChanged);
    ASSERT_TRUE(Redo(doc.state));
    EXPECT_EQ(Positions(doc.state), (Placed{{7, "seven"}}));
}

TEST(Markers, RefusedMarkerCommandsChangeNothing) {
    Doc doc(test::Ramp(10, 1));
    AddMarker(doc.state, 10, "end");  // the end itself is a place
    // Counted after the valid add, so a refused command that still recorded a step would show.
    const size_t steps = doc.state.history.UndoCount();
    EXPECT_EQ(test::ErrorOf([&] { AddMarker(doc.state, 11, "x"); }), kErrOutOfRange);
    EXPECT_EQ(test::ErrorOf([&] { AddMarker(doc.state, -1, "x"); }), kErrOutOfRange);
    // The list holds one marker, so index 1 is just past its end.
    EXPECT_EQ(test::ErrorOf([&] { RenameMarker(doc.state, 1, "x"); }), kErrOutOfRange);
    EXPECT_EQ(test::ErrorOf([&] { DeleteMarker(doc.state, 1); }), kErrOutOfRange);
    // A frame without a marker is refused as well, rather than passing as a deletion of nothing.
    EXPECT_EQ(test::ErrorOf([&] { DeleteMarkersAt(doc.state, 4); }), kErrOutOfRange);
    EXPECT_EQ(doc.state.history.UndoCount(), steps);
    EXPECT_EQ(Positions(doc.state), (Placed{{10, "end"}}));
}

TEST(Markers, NextAndPreviousSkipTheFrameItself) {
    Doc doc(test::Ramp(20, 1));
    doc.state.wave.MutableMarkers().points = {{3, "", ""}, {8, "", ""}};
    EXPECT_EQ(NextMarker(doc.state, 3), 8);
    // No wrapping round: past the last marker the answer is empty, as it is before the first.
    EXPECT_EQ(NextMarker(doc.state, 8), std::nullopt);
    EXPECT_EQ(PreviousMarker(doc.state, 8), 3);
    EXPECT_EQ(PreviousMarker(doc.state, 3), std::nullopt);
}

}  // namespace
}  // namespace sonvira
