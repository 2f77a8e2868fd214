// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo over random programs of the real edit commands on small random files: every
// step must come back bit for bit, which also catches a command that writes outside the range
// it recorded (its undo leaves those samples as the command wrote them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/tools.h"
#include "editor/test_history_snapshot.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::Same;
using test::Snapshot;

class HistoryOfEdits : public ::testing::Test {
protected:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    test::Bytes RandomWav(int minLen, int maxLen) {
        std::vector<int16_t> v(static_cast<size_t>(Pick(minLen, maxLen)));
        const bool loud = Pick(0, 3) == 0;
        for (auto& x : v) x = static_cast<int16_t>(loud ? Pick(-32768, 32767) : Pick(-3000, 3000));
        return test::Wav16(v, static_cast<uint16_t>(Pick(1, 2)), static_cast<uint32_t>(kRates[Pick(0, 4)]));
    }

    // Opens a new random document with a random clipboard (of any rate).
    void OpenRandom() {
        const std::string path = dir.File("doc.wav");
        test::WriteBytes(path, RandomWav(3, 60));
        state.messages = &sink;
        sink.Clear();
        state.history.Clear();
        ASSERT_TRUE(OpenDocument(state, path));
        RandomClip();
    }

    void RandomClip() {
        state.intClip.assign(1, 0);
        for (int k = Pick(2, 24); k > 0; --k) state.intClip.push_back(static_cast<int16_t>(Pick(-32768, 32767)));
        state.lngClipRate = kRates[Pick(0, 4)] * Pick(1, 2);
    }

    void RandomSelection() {
        const int32_t L = state.wave.DLen();
        int32_t s = Pick(1, L), e = Pick(1, L);
        if (s > e) std::swap(s, e);
        state.lngSelStart = s;
        state.lngSelEnd = e;
    }

    // One random edit command; returns what it was. Every command here records one step.
    // `before` takes the state right before the command: the selection may have just changed,
    // and Undo brings back the selection the command found.
    std::string RandomEdit(Snapshot& before) {
        const int32_t L = state.wave.DLen();
        // A new selection most of the time; the one the last command left otherwise.
        if (Pick(0, 3) != 0 || state.lngSelEnd > L || state.lngSelStart < 1) RandomSelection();
        if (L > 300) {
            state.lngSelStart = 100;
            state.lngSelEnd = L;
        }
        std::string what = "selection " + std::to_string(state.lngSelStart) + ".." +
                           std::to_string(state.lngSelEnd) + " of " + std::to_string(L) + ": ";
        const float amps[] = {1.2f, 1.5f, 2.0f};
        const float comps[] = {0.25f, 0.5f, 0.75f};
        const float exps[] = {static_cast<float>(4.0 / 3.0), 2.0f, 4.0f};
        const int op = L > 300 ? 1 : Pick(0, 17);
        before = test::Snap(state);
        switch (op) {
        case 0: what += "cut"; Cut(state); break;
        case 1: what += "delete"; Delete(state); break;
        case 2: case 3: {
            const auto mode = static_cast<uint8_t>(Pick(0, 2));
            if (state.ClipUpper() < 2) RandomClip();  // a cut of one sample leaves it empty
            what += "paste mode " + std::to_string(mode) + ", clip " + std::to_string(state.ClipUpper()) +
                    " at " + std::to_string(state.lngClipRate) + " into " +
                    std::to_string(state.wave.GetSampleRate());
            SetPasteMode(state, mode);
            Paste(state);
            break;
        }
        case 4: {
            const std::string added = dir.File("add.wav");
            test::WriteBytes(added, RandomWav(1, 50));
            what += "add file";
            AddFile(state, added);
            break;
        }
        case 5: { const float f = amps[Pick(0, 2)]; what += "amplify " + std::to_string(f); Amplify(state, f); break; }
        case 6: { const int in = Pick(0, 1); what += in ? "fade in" : "fade out"; Fade(state, static_cast<int16_t>(in)); break; }
        case 7: what += "reverse"; Reverse(state); break;
        case 8: { const float f = comps[Pick(0, 2)]; what += "compress " + std::to_string(f); Compress(state, f); break; }
        case 9: case 10: { const float f = exps[Pick(0, 2)]; what += "expand " + std::to_string(f); Expand(state, f); break; }
        case 11: { const double db = Pick(-600, 0) / 10.0; what += "normalize " + std::to_string(db); Normalize(state, db); break; }
        case 12: { const double db = Pick(-600, 400) / 10.0; what += "gain " + std::to_string(db); Gain(state, db); break; }
        case 13: what += "trim"; TrimToSelection(state); break;
        case 14: what += "silence"; SilenceSelection(state); break;
        case 16: case 17:
            // The channel tools, Mix to Mono now and then; a mono file takes a silence.
            if (state.wave.GetNoOfChannels() >= 2) {
                const int tool = op == 17 && Pick(0, 1) ? 3 : Pick(0, 2);
                const char* names[] = {"swap", "left to both", "right to both", "mix to mono"};
                void (*tools[])(EditorState&) = {SwapLeftRight, LeftToBoth, RightToBoth, MixToMono};
                what += names[tool];
                tools[tool](state);
                break;
            }
            [[fallthrough]];
        default: { const int n = Pick(1, 20); what += "insert silence " + std::to_string(n); InsertSilence(state, n); break; }
        }
        return what;
    }

    // How often the history has told of a dropped step since the document was opened.
    size_t Told() const {
        return static_cast<size_t>(std::count_if(sink.notes.begin(), sink.notes.end(), [](const std::string& n) {
            return n == History::kDroppedText || n == History::kUnwritableText;
        }));
    }

    static constexpr int32_t kRates[] = {8000, 11025, 16000, 22050, 44100};
    std::mt19937 rng{20261222};
    test::TempDir dir;
    test::RecordingSink sink;
    EditorState state;
};

// Where the steps past the memory cap go: nowhere (dropped), a roomy spill file, or one whose
// disk budget takes a few blocks only.
enum class Overflow { Dropped, Spilled, SpilledTight };

class HistoryOfEditsBeyondTheCap : public HistoryOfEdits, public ::testing::WithParamInterface<Overflow> {};

TEST_P(HistoryOfEditsBeyondTheCap, RandomProgramsUndoAndRedoBitForBit) {
    const Overflow overflow = GetParam();
    test::TempDir cache;
    const std::string folder = (cache.Path() / "sonvira").string();
    auto budget = std::make_shared<DiskBudget>(folder, overflow == Overflow::SpilledTight ? 3 * 4096 : uint64_t{1} << 30);
    budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
    if (overflow != Overflow::Dropped) state.history.SpillTo(folder, budget);
    int spilledPrograms = 0, droppedPrograms = 0;
    for (int program = 0; program < 400; ++program) {
        OpenRandom();
        // Every fourth program runs under a small cap, so that real steps are dropped; with a
        // spill file every program does, so that steps go to disk and come back.
        const bool small = overflow != Overflow::Dropped || program % 4 == 3;
        bool spilled = false;
        state.history.SetCapBytes(small ? static_cast<size_t>(Pick(20, 300)) : History::kDefaultCapBytes);
        // Step j found the state befores[j] (its selection possibly just changed) and left
        // afters[j]: Undo of j gives back befores[j], Redo of j afters[j].
        std::vector<Snapshot> befores, afters;
        std::vector<std::string> whats;
        const int k = Pick(1, 12);
        for (int i = 0; i < k; ++i) {
            const size_t undoBefore = state.history.UndoCount();
            std::string what;
            Snapshot before;
            try {
                what = RandomEdit(before);
            } catch (const Error& e) {
                FAIL() << "program " << program << ": " << e.what();
            }
            SCOPED_TRACE("program " + std::to_string(program) + " step " + std::to_string(i) + ": " + what);
            EXPECT_FALSE(state.history.CanRedo());
            // No step is dropped without a word.
            if (Told() == 0) {
                ASSERT_EQ(state.history.UndoCount(), undoBefore + 1);
            }
            ASSERT_LE(state.history.StoredBytes(), state.history.CapBytes());
            spilled = spilled || state.history.SpilledCount() > 0;
            befores.push_back(before);
            afters.push_back(test::Snap(state));
            whats.push_back(what);

            // Copy is no edit: it leaves the history as it is.
            if (Pick(0, 4) == 0) {
                const size_t undo = state.history.UndoCount();
                RandomSelection();
                Copy(state);
                state.lngSelStart = afters.back().selStart;
                state.lngSelEnd = afters.back().selEnd;
                ASSERT_EQ(state.history.UndoCount(), undo);
            }
            // Now and then straight back and forth, so later steps are recorded on top of
            // blocks that have already been exchanged; the selection moved in between does
            // not leak into the step.
            if (Pick(0, 2) == 0 && state.history.CanUndo()) {
                RandomSelection();
                ASSERT_TRUE(Undo(state));
                ASSERT_TRUE(Same(test::Snap(state), befores.back())) << "undo";
                RandomSelection();
                if (!Redo(state)) {  // no room for the redo data
                    befores.pop_back();
                    afters.pop_back();
                    whats.pop_back();
                    state.lngSelStart = befores.empty() ? 1 : afters.back().selStart;
                    state.lngSelEnd = befores.empty() ? 1 : afters.back().selEnd;
                    continue;
                }
                ASSERT_TRUE(Same(test::Snap(state), afters.back())) << "redo";
            }
        }

        const std::vector<int16_t> clip = state.intClip;
        const size_t n = afters.size();
        // Under a small cap an undo may need more room than its step had, and older steps
        // make way: count what could be undone as it happens.
        ASSERT_LE(state.history.UndoCount(), n);
        if (!small) {
            ASSERT_EQ(Told(), 0u);
        }
        const bool told = Told() > 0;
        if (!told) {
            ASSERT_EQ(state.history.UndoCount(), n);
        }
        size_t undone = 0;
        while (state.history.CanUndo()) {
            ++undone;
            ASSERT_TRUE(Undo(state));
            ASSERT_TRUE(Same(test::Snap(state), befores[n - undone]))
                << "program " << program << ": undo of " << whats[n - undone];
        }
        EXPECT_EQ(state.intClip, clip) << "the clipboard is not part of the history";
        EXPECT_EQ(state.blnChanged, !(undone == n && state.history.SavedPointReachable()));

        ASSERT_LE(state.history.RedoCount(), undone);
        if (Told() == 0) {
            ASSERT_EQ(state.history.RedoCount(), n);
        }
        for (size_t at = n - undone; state.history.CanRedo(); ++at) {
            ASSERT_TRUE(Redo(state));
            ASSERT_TRUE(Same(test::Snap(state), afters[at])) << "program " << program << ": redo of " << whats[at];
        }
        // Told once per document at most, and the disk's share is what the budget was charged.
        ASSERT_LE(Told(), 1u);
        ASSERT_EQ(budget->Charged(), state.history.DiskBytes());
        if (const SpillFile* f = state.history.Spill()) {
            ASSERT_EQ(f->BlockBytes(), state.history.DiskBytes());
        }
        spilledPrograms += spilled ? 1 : 0;
        droppedPrograms += Told() > 0 ? 1 : 0;
        if (Told() > 0) continue;
        EXPECT_TRUE(state.blnChanged);

        // An undo and a new edit: the undone steps can no longer be redone.
        const size_t back = static_cast<size_t>(Pick(1, static_cast<int>(n)));
        for (size_t u = 0; u < back; ++u) Undo(state);
        Snapshot before;
        const std::string what = RandomEdit(before);
        EXPECT_FALSE(state.history.CanRedo()) << what;
        if (Told() > 0) continue;  // a small cap made room for the new step
        EXPECT_EQ(state.history.UndoCount(), n - back + 1) << what;
        ASSERT_TRUE(Undo(state));
        ASSERT_TRUE(Same(test::Snap(state), before)) << "program " << program << ": undo of " << what;
    }
    // The programs really went to disk (and, with a tight budget, beyond it).
    if (overflow != Overflow::Dropped) {
        EXPECT_GT(spilledPrograms, 150);
    }
    // With room on disk only a step larger than the memory cap itself is dropped.
    if (overflow == Overflow::Spilled) {
        EXPECT_LT(droppedPrograms, 80);
    }
    if (overflow == Overflow::SpilledTight) {
        EXPECT_GT(droppedPrograms, 100);
    }
    // A new document leaves nothing on disk.
    state.history.Clear();
    EXPECT_EQ(budget->Charged(), 0u);
    EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
}

INSTANTIATE_TEST_SUITE_P(Overflow, HistoryOfEditsBeyondTheCap,
                         ::testing::Values(Overflow::Dropped, Overflow::Spilled, Overflow::SpilledTight),
                         [](const ::testing::TestParamInfo<Overflow>& i) {
                             return std::string(i.param == Overflow::Dropped ? "Dropped"
                                                : i.param == Overflow::Spilled ? "Spilled" : "SpilledTight");
                         });

TEST_F(HistoryOfEdits, CommandsThatWriteNothingRecordNothing) {
    OpenRandom();
    RandomSelection();
    Reverse(state);
    ASSERT_TRUE(Undo(state));
    const Snapshot s = test::Snap(state);

    // An empty clipboard and a rejected file mark the document changed, yet keep the redo step.
    state.intClip.assign(2, 0);
    Paste(state);
    const std::string bad = dir.File("bad.wav");
    test::WriteBytes(bad, test::Bytes{'R', 'I', 'F', 'F', 0, 0});
    AddFile(state, bad);
    EXPECT_TRUE(state.blnChanged);
    EXPECT_EQ(state.history.UndoCount(), 0u);
    EXPECT_TRUE(state.history.CanRedo());
    EXPECT_TRUE(Same(test::Snap(state), s));

    // Open starts over; Save moves the saved point but keeps the steps.
    Amplify(state, 2.0f);
    const std::string saved = dir.File("saved.wav");
    SaveAsDocument(state, saved);
    EXPECT_TRUE(state.history.CanUndo());
    ASSERT_TRUE(Undo(state));
    EXPECT_TRUE(state.blnChanged);
    ASSERT_TRUE(Redo(state));
    EXPECT_FALSE(state.blnChanged) << "back at what was saved";
    ASSERT_TRUE(OpenDocument(state, saved));
    EXPECT_FALSE(state.history.CanUndo());
    EXPECT_FALSE(state.history.CanRedo());
}

// Commands whose step holds the whole buffer write their result into a new block, and those
// that only move the rest keep only their removed run: either must give what the path with the
// history off gives, and undo and redo must stay exact.
TEST_F(HistoryOfEdits, WholeBufferCommandsMatchTheInPlacePath) {
    const std::string added = dir.File("add.wav");
    test::WriteBytes(added, RandomWav(30, 90));
    struct Case {
        const char* name;
        int32_t selStart, selEnd;
        std::function<void(EditorState&)> run;
        bool whole = true;  // the step holds the whole buffer, else less
    };
    auto paste = [](uint8_t mode) {
        return [mode](EditorState& s) { SetPasteMode(s, mode); Paste(s); };
    };
    const Case cases[] = {
        {"delete at the start", 1, 3, Delete, false},
        {"delete at the end", 2, 60, Delete, false},
        {"insert at the start", 1, 1, paste(kPasteInsert), false},
        {"insert over a long selection", 1, 58, paste(kPasteInsert), false},
        {"mix", 2, 5, paste(kPasteMix)},
        {"amplify nearly all", 2, 60, [](EditorState& s) { Amplify(s, 1.5f); }},
        {"reverse nearly all", 1, 59, Reverse},
        {"add file", 3, 4, [&added](EditorState& s) { AddFile(s, added); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Snapshot> results;
        const test::Bytes doc = RandomWav(60, 60);
        for (const size_t cap : {size_t{0}, History::kDefaultCapBytes}) {
            const std::string path = dir.File("doc.wav");
            test::WriteBytes(path, doc);
            state.messages = &sink;
            state.history.Clear();
            ASSERT_TRUE(OpenDocument(state, path));
            state.intClip.assign(6, 1234);
            state.lngClipRate = state.wave.GetSampleRate();
            state.history.SetCapBytes(cap);
            state.lngSelStart = c.selStart;
            state.lngSelEnd = c.selEnd;
            const Snapshot before = test::Snap(state);
            c.run(state);
            results.push_back(test::Snap(state));
            if (cap == 0) continue;
            const size_t whole = before.samples.size() * sizeof(int16_t);
            if (c.whole) EXPECT_EQ(state.history.StoredBytes(), whole);
            else EXPECT_LE(state.history.StoredBytes(), whole);
            ASSERT_TRUE(Undo(state));
            EXPECT_TRUE(Same(test::Snap(state), before)) << "undo";
            ASSERT_TRUE(Redo(state));
            EXPECT_TRUE(Same(test::Snap(state), results.back())) << "redo";
        }
        EXPECT_TRUE(Same(results[1], results[0]));
    }
}

}  // namespace
}  // namespace sonvira
