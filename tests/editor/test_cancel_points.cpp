// SPDX-License-Identifier: GPL-3.0-or-later
// Every command of the table that changes samples or files, cancelled at each point where it
// reports: the document, the history, the unsaved-changes flag, the selection, the clipboard and
// the files on disk are bit for bit as before, and the history still undoes and redoes the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "editor/command_runner.h"
#include "commands/command_table.h"
#include "editor/disk_budget.h"
#include "editor/edits.h"
#include "editor/spill_file.h"
#include "support/error_of.h"
#include "test_edits_fixture.h"
#include "wave/parallel.h"

namespace sonvira::test {
namespace {

// Stops the command at its n-th report.
class CancelAt final : public Progress {
public:
    explicit CancelAt(int n) : n_(n) {}
    int calls = 0;

protected:
    bool Report(int64_t, int64_t) override { return ++calls < n_; }

private:
    int n_;
};

std::optional<std::string> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Whole {
    SampleBuffer samples;
    int channels = 0, rate = 0, bits = 0;
    int32_t selStart = 0, selEnd = 0;
    bool changed = false;
    Samples clip;
    int32_t clipRate = 0;
    int clipChannels = 0, pasteMode = 0;
    size_t undos = 0, redos = 0, stored = 0;
    std::optional<std::string> opened, savedAs;
    MarkerSet markers;

    bool operator==(const Whole&) const = default;
};

// A stereo document with a step to undo and one to redo, saved there or (`savedAhead`) after the
// step to redo, a selection inside frames and a clipboard. `spilled`: both steps hold the whole
// buffer and the memory cap only one and a quarter of it, so that the steps go to a spill file
// and the command's own step sends more there.
struct CancelDoc : Doc {
    static Samples Noise(int n) {
        Samples v(static_cast<size_t>(n));
        uint32_t x = 12345;
        for (int16_t& s : v) s = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 16);
        return v;
    }
    CancelDoc(uint8_t pasteMode, bool savedAhead, bool spilled = false, int32_t length = kLength,
              int32_t selStart = 1001, int32_t selEnd = 150000)
        : Doc(Noise(length), 2), spilled(spilled) {
        other = Write("other.wav", Wav16(Noise(5000), 2));
        if (spilled) {
            auto budget = std::make_shared<DiskBudget>(dir.File("cache"));
            budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
            state.history.SetCapBytes(static_cast<size_t>(length) * 5 / 2);
            state.history.SpillTo(dir.File("cache"), budget);
        }
        const int32_t to1 = spilled ? length : 20, to2 = spilled ? length : 40;
        saveAs = dir.File("saved.wav");
        opened = dir.File("open.wav");
        // Inside the selection and after it: the edits move or remove both.
        state.wave.MutableMarkers().points = {{600, "in", ""}, {90000, "after", ""}};
        RunCommand(state, [to1](Edit& e) { e.Map(11, to1, [](std::span<int16_t> p, int64_t) { p[0] = 3; }); });
        RunCommand(state, [to2](Edit& e) { e.Map(31, to2, [](std::span<int16_t> p, int64_t) { p[0] = 4; }); });
        if (savedAhead) state.history.MarkSaved();
        Undo(state);
        if (!savedAhead) {
            state.blnChanged = false;
            state.history.MarkSaved();
        }
        SetClip(Noise(30001), 44100 * 2);
        state.intClipChannels = 2;
        state.bytPasteMode = pasteMode;
        Select(selStart, selEnd);
    }
    Whole Capture() const {
        const auto& w = state.wave;
        return {w.Samples(), w.GetNoOfChannels(), static_cast<int>(w.GetSampleRate()), w.GetBitsPerSample(),
                state.lngSelStart, state.lngSelEnd, state.blnChanged, state.intClip,
                state.lngClipRate, state.intClipChannels, state.bytPasteMode, state.history.UndoCount(),
                state.history.RedoCount(), spilled ? 0 : state.history.StoredBytes(), FileBytes(opened), FileBytes(saveAs),
                w.Markers()};
    }
    // The samples after each undo back to the start, then each redo to the end.
    std::vector<SampleBuffer> Walk() {
        std::vector<SampleBuffer> seen;
        while (Undo(state)) seen.push_back(Buffer());
        while (Redo(state)) seen.push_back(Buffer());
        return seen;
    }
    static constexpr int kLength = 200000;  // several of the runner's pieces
    // Long passes report between rounds of this many samples here, so that a small document
    // has many of them.
    static constexpr int64_t kRound = 16384;
    std::string other, saveAs, opened;
    // Where a step is kept, memory or disk, is no part of what a cancel must leave as it was.
    bool spilled = false;
};

struct Case {
    const char* row;
    std::vector<std::string> args;
    uint8_t pasteMode = kPasteMix;
};

// Where a selection lies decides which paths a revert takes: one at the start leaves little
// to move back after an Insert or a Delete, one at the end nothing.
struct Place {
    const char* where;
    int32_t selStart, selEnd;
};

// Cancels `c` at each of its reports on a document of `length` samples selected at `place`,
// with passes in rounds of `round` samples.
void ExpectEveryCancelLeavesEverythingAsBefore(const Case& c, bool spilled, int32_t length, const Place& place,
                                               int64_t round) {
    const int32_t selStart = place.selStart, selEnd = place.selEnd;
    for (const bool savedAhead : {false, true}) {
        const CommandRow* row = FindCommand(c.row);
        ASSERT_TRUE(row && row->run) << c.row;
        int points = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(c.row) + " (paste mode " + std::to_string(c.pasteMode) + (savedAhead ? ", saved ahead" : "") +
                         (spilled ? ", spilled" : "") + ", length " + std::to_string(length) + ", selected at the " +
                         place.where + ") cancelled at report " +
                         std::to_string(n));
            ASSERT_LT(n, 400) << "the command never ends";
            CancelDoc doc(c.pasteMode, savedAhead, spilled, length, selStart, selEnd);
            CancelDoc reference(c.pasteMode, savedAhead, spilled, length, selStart, selEnd);
            if (spilled) {
                ASSERT_GE(doc.state.history.SpilledCount(), 1u);
            }
            const Whole before = doc.Capture();
            const int redraws = doc.redraws;
            CommandArgs args = c.args;
            for (std::string& a : args)
                if (a == "@other") a = doc.other;
                else if (a == "@saveAs") a = doc.saveAs;
            CommandContext context{doc.state, args, 0, {}};
            CancelAt cancel(n);
            int error = 0;
            {
                ProgressScope scope(cancel);
                WithReportRound(round, [&] { error = ErrorOf([&] { row->run(context); }); });
            }
            if (error != kErrCancel) {
                EXPECT_EQ(error, 0);
                break;
            }
            ++points;
            const Whole after = doc.Capture();
            ASSERT_TRUE(after.samples == before.samples);
            ASSERT_EQ(std::tie(after.selStart, after.selEnd, after.changed), std::tie(before.selStart, before.selEnd, before.changed));
            ASSERT_EQ(std::tie(after.undos, after.redos, after.stored), std::tie(before.undos, before.redos, before.stored));
            ASSERT_TRUE(after == before) << "the clipboard, the format or a file on disk changed";
            EXPECT_EQ(doc.redraws, redraws);
            ASSERT_EQ(doc.Walk(), reference.Walk()) << "the history undoes and redoes otherwise";
            ASSERT_EQ(doc.state.blnChanged, reference.state.blnChanged) << "the saved point moved";
            ASSERT_EQ(doc.state.history.SavedPointReachable(), reference.state.history.SavedPointReachable());
            EXPECT_TRUE(doc.sink.notes.empty()) << "a step was dropped";
        }
        EXPECT_GE(points, 1) << c.row << " has no point to stop at";
    }
}

// With the history in memory, and with its steps in a spill file.
class CancelPoints : public ::testing::TestWithParam<bool> {};

TEST_P(CancelPoints, EveryCommandCancelledAtEachPointLeavesEverythingAsBefore) {
    const bool spilled = GetParam();
    const std::vector<Case> cases = {
        {"mnuOpen", {"@other"}}, {"mnuSave", {}}, {"mnuSaveAs", {"@saveAs"}}, {"mnuSaveCopy", {"@saveAs"}},
        {"mnuAddFile", {"@other"}},
        {"mnuCut", {}}, {"mnuPaste", {}, kPasteMix}, {"mnuPaste", {}, kPasteInsert},
        {"mnuPaste", {}, kPasteOverwrite}, {"mnuDelete", {}}, {"mnuTrim", {}}, {"mnuSilence", {}},
        {"mnuInsertSilence", {"0:00:01.5"}}, {"mnuUndo", {}}, {"mnuRedo", {}}, {"mnuAmplify", {"2"}},
        {"mnuReverse", {}}, {"mnuCompress", {"1/4"}}, {"mnuCompress", {"3/4"}}, {"mnuExpand", {"4/3"}},
        {"mnuExpand", {"4"}}, {"mnuFade", {"in"}}, {"mnuFade", {"out"}}, {"mnuNormalize", {"-1"}},
        {"mnuGain", {"6"}}, {"mnuSwapChannels", {}}, {"mnuLeftToBoth", {}}, {"mnuRightToBoth", {}},
        {"mnuMixToMono", {}},
        {"cliConvert", {"int24"}}, {"cliConvert", {"float32"}},
    };
    // The rows with a core function that change neither samples nor files (the marker rows
    // change the markers alone, at once). FFT has no core function: the views draw it, and
    // tests/views/test_spectrum.cpp cancels it at each of its reports.
    const std::set<std::string> unchanging = {"mnuCopy", "mnuPasteMode", "mnuMix", "mnuInsert", "mnuOverwrite",
                                              "mnuAmpBy12", "mnuAmpBy15", "mnuAmpBy2", "mnuTo14", "mnuTo12",
                                              "mnuTo34", "mnuExpBy43", "mnuExpBy2", "mnuExpBy4", "mnuIn",
                                              "mnuOut", "cliSelect", "cliPress", "cliRelease", "cliPlayFile",
                                              "cliMarker", "cliUnmark", "mnuAddMarker", "keyNextMarker",
                                              "keyPreviousMarker", "mnuEditChannel", "mnuEditChannelAll",
                                              "mnuEditChannelLeft", "mnuEditChannelRight"};
    for (const CommandRow& row : CommandTable()) {
        if (!row.run || unchanging.count(row.name)) continue;
        const bool covered = std::any_of(cases.begin(), cases.end(),
                                         [&](const Case& c) { return std::strcmp(c.row, row.name) == 0; });
        EXPECT_TRUE(covered) << row.name << " changes the document: give it a case here";
    }

    // Whole frames of the stereo document, far from both ends, then up to its last frame.
    const Place places[] = {{"start", 1001, 150000}, {"middle", 90001, 110000}, {"end", 170001, CancelDoc::kLength}};
    for (const Place& place : places)
        for (const Case& c : cases)
            ExpectEveryCancelLeavesEverythingAsBefore(c, spilled, CancelDoc::kLength, place, CancelDoc::kRound);
}

// The passes that go on all cores in waves (Compress, Expand) and the whole-buffer rows, on a
// document long enough for waves of several rounds, nearly all of it selected.
TEST_P(CancelPoints, LongPassesCancelledInsideTheirRoundsLeaveEverythingAsBefore) {
    const bool spilled = GetParam();
    const std::vector<Case> cases = {
        {"mnuExpand", {"2"}}, {"mnuExpand", {"4/3"}}, {"mnuCompress", {"1/2"}}, {"mnuReverse", {}},
        {"mnuPaste", {}, kPasteMix}, {"mnuPaste", {}, kPasteInsert}, {"mnuAddFile", {"@other"}},
        {"mnuDelete", {}}, {"mnuNormalize", {"-1"}}, {"mnuMixToMono", {}},
    };
    const Place places[] = {{"start", 1001, 395000}, {"middle", 150001, 250000}, {"end", 300001, 400000}};
    for (const Place& place : places)
        for (const Case& c : cases) ExpectEveryCancelLeavesEverythingAsBefore(c, spilled, 400000, place, 32768);
}

INSTANTIATE_TEST_SUITE_P(History, CancelPoints, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Spilled" : "InMemory"; });

// A stereo history whose whole-buffer steps of 400 kB live mostly in the spill file, read and
// written in pieces of 64 kB, so that bringing one back reports several times.
struct SpilledDoc : Doc {
    enum Way { Read, ReadThenSpill, TradeIntoNewRoom, TradeInPlace, OverTheCap, CutsOverTheCap };
    SpilledDoc(Way way, bool redo) : Doc(CancelDoc::Noise(kLength), 2) {
        SpillFile::pieceBytes = 64 << 10;
        const uint64_t step = SpillFile::Blocks(kLength * sizeof(int16_t));
        // In place when the budget holds only the steps already on disk.
        budget = std::make_shared<DiskBudget>(dir.File("cache"), way == TradeInPlace ? 2 * step : uint64_t{1} << 30);
        budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
        // Over the cap, every step is kept in the file alone and trades with the buffer there.
        state.history.SetCapBytes(way == OverTheCap ? kLength : way == CutsOverTheCap ? kLength / 2 : kLength * 5 / 2);
        state.history.SpillTo(dir.File("cache"), budget);
        state.wave.MutableMarkers().points = {{600, "in", ""}};
        // A step of another length than the next: the step in memory cannot trade with it, and
        // goes to new blocks of the file (Undo) or the room the first left (Redo).
        if (way == ReadThenSpill) {
            RunCommand(state, [](Edit& e) {
                e.Rearrange(Touch::KeepOnly(1001, kLength), {Piece::Copied(1000, kLength - 1000)});
            });
        }
        // Two deletes whose removed runs are larger than the cap: kept in the file alone, and the
        // rest moves around them.
        for (int i = 0; i < (way == CutsOverTheCap ? 2 : 0); ++i) Select(1001, 61000), Delete(state);
        for (int i = 0; i < (way == ReadThenSpill ? 1 : way == CutsOverTheCap ? 0 : 3); ++i) {
            const int32_t n = static_cast<int32_t>(Buffer().size());
            RunCommand(state, [i, n](Edit& e) {
                e.MapEach(1, n, [i](std::span<int16_t> p, int64_t) {
                    for (int16_t& x : p) x = static_cast<int16_t>(x ^ (i + 1));
                });
            });
        }
        // Undo and Redo from disk next: one step done each way first, so both sides hold steps.
        Undo(state);
        if (redo) Undo(state), Redo(state);
        state.history.MarkSaved();
        state.blnChanged = false;
        if (way == Read) state.history.SetCapBytes(size_t{1} << 30);  // room to read into
        Select(1001, 150000);
    }
    ~SpilledDoc() { SpillFile::pieceBytes = size_t{16} << 20; }
    struct View {
        SampleBuffer samples;
        int32_t selStart, selEnd;
        bool changed;
        MarkerSet markers;
        size_t undos, redos, stored, spilled;
        uint64_t disk, charged, fileBlocks;
        bool operator==(const View&) const = default;
    };
    View Capture() const {
        const History& h = state.history;
        return {Buffer(), state.lngSelStart, state.lngSelEnd, state.blnChanged, state.wave.Markers(),
                h.UndoCount(), h.RedoCount(), h.StoredBytes(), h.SpilledCount(), h.DiskBytes(),
                budget->Charged(), h.Spill() ? h.Spill()->BlockBytes() : 0};
    }
    // The whole state after each undo back to the start and each redo to the end.
    std::vector<View> Walk() {
        std::vector<View> seen;
        while (Undo(state)) seen.push_back(Capture());
        while (Redo(state)) seen.push_back(Capture());
        return seen;
    }
    static constexpr int kLength = 200000;
    std::shared_ptr<DiskBudget> budget;
};

TEST(CancelPoints, UndoAndRedoFromTheSpillFileCancelledAtEachReportLeaveEverythingAsBefore) {
    const struct {
        const char* name;
        SpilledDoc::Way way;
        int reports;  // at least, beside the one before the step
    } ways[] = {
        {"read into a new block", SpilledDoc::Read, 6},
        {"read into a new block, then another step spilled", SpilledDoc::ReadThenSpill, 12},
        {"traded through new room in the file", SpilledDoc::TradeIntoNewRoom, 12},
        {"traded in place", SpilledDoc::TradeInPlace, 6},
        {"a step over the memory cap traded with the buffer", SpilledDoc::OverTheCap, 12},
        // Undo reads the removed run back (in pieces); Redo writes the buffer's run out first.
        {"a removed run over the memory cap", SpilledDoc::CutsOverTheCap, 1},
    };
    struct Run {
        const char* name;
        SpilledDoc::Way way;
        int reports;
        const char* row;
        bool redo;
        CommandArgs args;
    };
    std::vector<Run> runs;
    for (const auto& w : ways)
        for (const bool redo : {false, true}) runs.push_back({w.name, w.way, w.reports, redo ? "mnuRedo" : "mnuUndo", redo, {}});
    // The step of an edit over the cap is written to the file before the edit's first write.
    runs.push_back({"an edit over the memory cap", SpilledDoc::OverTheCap, 12, "mnuAmplify", false, {"2"}});
    // A cut whose removed run is over the cap: written out before the first write, then the rest
    // moves in stretches that a stop takes back.
    runs.push_back({"a delete over the memory cap", SpilledDoc::OverTheCap, 8, "mnuDelete", false, {}});
    // A trim keeps the whole old buffer as its step, over the cap too.
    runs.push_back({"a trim over the memory cap", SpilledDoc::OverTheCap, 1, "mnuTrim", false, {}});
    for (const Run& w : runs) {
        const char* row = w.row;
        const bool redo = w.redo;
        int points = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(row) + ", " + w.name + ", cancelled at report " + std::to_string(n));
            ASSERT_LT(n, 100) << "the step never ends";
            SpilledDoc doc(w.way, redo), reference(w.way, redo);
            ASSERT_GE(doc.state.history.SpilledCount(), 1u);
            const SpilledDoc::View before = doc.Capture();
            CommandArgs args = w.args;
            CommandContext context{doc.state, args, 0, {}};
            CancelAt cancel(n);
            int error = 0;
            {
                ProgressScope scope(cancel);
                // Rounds of one block: the edit also stops after its step is on disk.
                WithReportRound(1, [&] { error = ErrorOf([&] { FindCommand(row)->run(context); }); });
            }
            if (error != kErrCancel) {
                EXPECT_EQ(error, 0);
                EXPECT_NE(doc.Capture().samples, before.samples) << "the step did nothing";
                break;
            }
            ++points;
            ASSERT_TRUE(doc.Capture() == before);
            ASSERT_TRUE(doc.Walk() == reference.Walk()) << "the history undoes and redoes otherwise";
            EXPECT_TRUE(doc.sink.notes.empty()) << "a step was dropped";
        }
        EXPECT_GE(points, 1 + w.reports) << row << ", " << w.name;
    }
}

}  // namespace
}  // namespace sonvira::test
