// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery journal: what it rebuilds, what a torn or damaged tail costs, and a kill of the
// writing process at random moments.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "editor/marker_edits.h"
#include "editor/tools.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

Samples Wiggle(int n) {
    Samples v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    return v;
}

// The edits of every test: a whole-file Amplify, Copy and an Insert-paste, a Delete taken back
// and given again, an Undo left standing.
void Edits(EditorState& s, int rounds = 1, const std::function<void(int)>& afterRound = {}) {
    auto sel = [&s](int32_t a, int32_t b) {
        s.lngSelStart = a;
        s.lngSelEnd = b;
    };
    for (int r = 0; r < rounds; ++r) {
        sel(1, s.wave.DLen());
        Amplify(s, 1.5f);
        sel(100 + r, 1100 + r);
        Copy(s);
        SetPasteMode(s, kPasteInsert);
        sel(5000, 5000);
        Paste(s);
        sel(2000, 3000);
        Delete(s);
        Undo(s);
        Redo(s);
        sel(10, 20010);
        Amplify(s, 1.2f);
        sel(300, 400);
        Amplify(s, 2.0f);
        Undo(s);
        if (afterRound) afterRound(r);
    }
}

// More whole-file edits for the kill test: a Gain and a Normalize, their Undo and Redo, and a
// Silence taken back.
void ToolEdits(EditorState& s, int round) {
    s.lngSelStart = 1;
    s.lngSelEnd = s.wave.DLen();
    Gain(s, -1.5);
    Normalize(s, -0.5);
    Undo(s);
    Redo(s);
    s.lngSelStart = 700 + round;
    s.lngSelEnd = 30000;
    SilenceSelection(s);
    Undo(s);
}

struct Snapshot {
    SampleBuffer samples;
    int32_t selStart, selEnd;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Of(const EditorState& s) { return {s.wave.Samples(), s.lngSelStart, s.lngSelEnd}; }

struct Recovered {
    explicit Recovered(const std::string& journal, bool fromOriginal = true) {
        state.messages = &sink;
        const auto c = ReadJournal(journal);
        if (!c) return;
        // Counted by the journal's window: a compacted journal holds fewer records.
        edits = c->edits.empty() ? 0 : c->edits.back().serial;
        records = c->edits.size();
        ok = static_cast<bool>(RecoverDocument(state, *c, fromOriginal));
    }
    RecordingSink sink;
    EditorState state;
    size_t edits = 0, records = 0;
    bool ok = false;
};

class JournalTest : public ::testing::Test {
protected:
    JournalTest() : doc(Wiggle(40000)), folder(doc.dir.File("recovery")) {}
    std::string OnlyJournal() const {
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".journal") return e.path().string();
        return {};
    }
    Doc doc;
    std::string folder;
};

TEST_F(JournalTest, RebuildsSamplesSelectionClipboardAndUndoSteps) {
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    Edits(doc.state);
    journal.Flush();
    const Samples original = Wiggle(40000);

    Recovered r(journal.JournalPath());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Of(r.state), Of(doc.state));
    EXPECT_EQ(r.state.intClip, doc.state.intClip);
    EXPECT_EQ(r.state.lngClipRate, doc.state.lngClipRate);
    EXPECT_EQ(r.state.bytPasteMode, kPasteInsert);
    EXPECT_TRUE(r.state.blnChanged);
    EXPECT_EQ(r.state.wave.Path(), doc.state.wave.Path());
    // Undo goes back through the recovered steps to the file as it was opened.
    while (Undo(r.state)) {
    }
    EXPECT_EQ(r.state.wave.Samples(), original);
    EXPECT_FALSE(r.state.blnChanged);
}

TEST_F(JournalTest, UndoBackToTheSavedStateRebuildsTheSavedState) {
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    doc.Select(10, 5000);
    Amplify(doc.state, 2.0f);
    Delete(doc.state);
    Undo(doc.state);
    Undo(doc.state);
    journal.Flush();
    Recovered r(journal.JournalPath());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.state.wave.Samples(), Wiggle(40000));
    EXPECT_FALSE(r.state.blnChanged);
    EXPECT_TRUE(r.state.history.CanRedo());
}

TEST_F(JournalTest, AChangedOriginalIsRebuiltFromTheJournalsOwnCopyOnly) {
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    doc.Select(300, 900);
    Amplify(doc.state, 2.0f);
    journal.Flush();
    auto partial = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(partial);
    EXPECT_FALSE(HasOwnCopy(*partial));  // a small edit holds only its range

    Edits(doc.state);
    journal.Flush();
    const std::string original = doc.state.wave.Path();
    WriteBytes(original, Wav16(Ramp(10), 1, 44100));
    const auto c = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(c);
    EXPECT_FALSE(OriginalUnchanged(c->origin));
    ASSERT_TRUE(HasOwnCopy(*c));

    Recovered r(journal.JournalPath(), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Of(r.state), Of(doc.state));
    EXPECT_TRUE(r.state.blnChanged);
    EXPECT_EQ(r.state.wave.GetSampleRate(), 44100);
    // Saving then stops at the file that changed, as for any document.
    EXPECT_THROW(SaveDocument(r.state), Error);
    EXPECT_EQ(ReadOnlyFile(original).Length(), static_cast<int64_t>(Wav16(Ramp(10), 1, 44100).size()));
}

TEST_F(JournalTest, ADocumentRebuiltFromTheJournalsOwnCopyIsNeverUnchanged) {
    // Back to unchanged by Undo, then the original changes: what is rebuilt is not on disk.
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    doc.Select(1, doc.state.wave.DLen());
    Amplify(doc.state, 2.0f);
    Undo(doc.state);
    ASSERT_FALSE(doc.state.blnChanged);
    journal.Flush();
    WriteBytes(doc.state.wave.Path(), Wav16(Ramp(10), 1, 44100));
    const auto c = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(c && HasOwnCopy(*c) && !OriginalUnchanged(c->origin));

    Recovered r(journal.JournalPath(), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.state.wave.Samples(), Wiggle(40000));
    EXPECT_TRUE(r.state.blnChanged) << "the window would close it without asking";
    while (Undo(r.state)) EXPECT_TRUE(r.state.blnChanged);
    while (Redo(r.state)) EXPECT_TRUE(r.state.blnChanged);
}

// CRC-32 as zlib computes it, continued from `crc`.
uint32_t Crc32(uint32_t crc, const std::string& bytes) {
    crc = ~crc;
    for (const char ch : bytes) {
        crc ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
}

TEST_F(JournalTest, TheDamageCheckCoversTheRecordsLengthAsWellAsItsBody) {
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    Amplify(doc.Select(300, 900).state, 2.0f);
    const Snapshot before = Of(doc.state);
    journal.Flush();
    const auto start = static_cast<size_t>(std::filesystem::file_size(journal.JournalPath()));
    Amplify(doc.Select(5000, 7000).state, 0.5f);
    journal.Flush();
    std::ifstream in(journal.JournalPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The last record: a mark and a kind of 4 bytes each, a length of 8, the body, a CRC of 4.
    const std::string mark = bytes.substr(start, 8);
    uint64_t length = 0;
    std::memcpy(&length, bytes.data() + start + 8, 8);
    const std::string body = bytes.substr(start + 16, length);
    ASSERT_EQ(start + 16 + length + 4, bytes.size());
    // A body that happens to end in a CRC of the rest of it, and a length that lost those four
    // bytes: the shorter record's body checks unless the length is part of the check.
    const std::string kind = mark.substr(4);
    for (const std::string& coveredBesideTheBody : {std::string(), kind}) {
        SCOPED_TRACE(coveredBesideTheBody.empty() ? "the body alone" : "the kind and the body");
        const std::string tail = Le(Crc32(Crc32(0, coveredBesideTheBody), body), 4);
        const std::string longer = body + tail;
        const std::string whole = Le(longer.size(), 8);
        std::string damaged = bytes.substr(0, start) + mark + Le(length, 8) + longer +
                              Le(Crc32(Crc32(0, kind + whole), longer), 4);
        const std::string copy = doc.dir.File("copy.journal");
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << damaged;
        Recovered r(copy);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.edits, 1u) << "a record with a damaged length was taken";
        EXPECT_EQ(Of(r.state), before);
    }
}

TEST_F(JournalTest, ATornOrDamagedTailCostsOnlyTheLastEdit) {
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    doc.Select(300, 900);
    Amplify(doc.state, 2.0f);
    const Snapshot before = Of(doc.state);
    journal.Flush();
    const std::string path = journal.JournalPath();
    const auto sizeBefore = static_cast<int64_t>(std::filesystem::file_size(path));
    doc.Select(5000, 7000);
    Amplify(doc.state, 0.5f);
    journal.Flush();
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    const int64_t lastRecord = size - sizeBefore;
    ASSERT_GT(lastRecord, 2001 * 2);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string copy = doc.dir.File("copy.journal");
    struct Case {
        const char* what;
        int64_t keep;   // bytes kept
        int64_t flip;   // a byte changed, -1 none
    };
    for (const Case& k : {Case{"header of the last record torn", size - lastRecord + 7, -1},
                          Case{"samples torn", size - lastRecord + 600, -1}, Case{"checksum torn", size - 2, -1},
                          Case{"a sample changed", size, size - 1000}, Case{"the checksum changed", size, size - 1},
                          Case{"the length changed", size, size - lastRecord + 9}}) {
        SCOPED_TRACE(k.what);
        std::string b = bytes.substr(0, static_cast<size_t>(k.keep));
        if (k.flip >= 0) b[static_cast<size_t>(k.flip)] ^= 0x40;
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << b;
        Recovered r(copy);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.edits, 1u);
        EXPECT_EQ(Of(r.state), before);
    }
    // Torn inside the origin: nothing to offer.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes.substr(0, 30);
    EXPECT_FALSE(ReadJournal(copy));
}

// A change of length writes what it removed or inserted, not everything after it, also for its
// Undo and Redo; markers move with it.
TEST(JournalSplices, ALengthChangeWritesOnlyItsRunsAndRecoversWithMarkers) {
    struct Case {
        const char* what;
        uint16_t channels;
        std::function<void(Doc&)> run;
    };
    const auto paste = [](int32_t clipRate) {
        return [clipRate](Doc& d) {
            d.SetClip(Wiggle(3000), clipRate);
            d.state.intClipChannels = d.state.wave.GetNoOfChannels();
            ++d.state.clipGeneration;
            SetPasteMode(d.state, kPasteInsert);
            d.Select(101, 104);
            Paste(d.state);
        };
    };
    const Case cases[] = {
        {"Cut near the start", 1, [](Doc& d) { Cut(d.Select(11, 1010).state); }},
        {"Delete in the middle, stereo", 2, [](Doc& d) { Delete(d.Select(200001, 202000).state); }},
        // At 5/8 of the file's rate the clipboard's writes reach into the samples that moved.
        {"Insert-paste at a lower clipboard rate", 1, paste(27563)},
        {"Insert-paste at a lower clipboard rate, stereo", 2, paste(27563)},
        {"Insert-paste at a higher clipboard rate", 1, paste(96000)},
        {"Insert Silence", 1, [](Doc& d) { InsertSilence(d.Select(2000, 2000).state, 700); }},
        {"Insert Silence, stereo", 2, [](Doc& d) { InsertSilence(d.Select(2001, 2002).state, 700); }},
        {"Trim", 2, [](Doc& d) { TrimToSelection(d.Select(1001, 399000).state); }},
        {"Compress to 1/2", 1, [](Doc& d) { Compress(d.Select(1001, 9000).state, 0.5f); }},
        {"Compress to 3/4, stereo", 2, [](Doc& d) { Compress(d.Select(1001, 9000).state, 0.75f); }},
        {"Expand by 4/3", 1, [](Doc& d) { Expand(d.Select(1001, 4000).state, 4.0f / 3.0f); }},
        {"Expand by 2, stereo", 2, [](Doc& d) { Expand(d.Select(1001, 4000).state, 2.0f); }},
        {"Expand by 4 at the end", 1, [](Doc& d) { Expand(d.Select(397001, 400000).state, 4.0f); }},
    };
    constexpr int kLength = 400000;
    // A journal may end in the command's Undo as well as in its Redo: each rebuilds its own
    // length.
    struct Ending {
        const char* what;
        int undos, redos;
    };
    const Ending endings[] = {{"Undo, Redo", 1, 1}, {"Undo", 1, 0}, {"Undo, Redo, Undo", 2, 1}};
    for (const Case& k : cases)
        for (const Ending& end : endings) {
        SCOPED_TRACE(std::string(k.what) + ", ending in " + end.what);
        Doc doc(Wiggle(kLength), k.channels);
        const std::string folder = doc.dir.File("recovery");
        const SampleBuffer original = doc.Buffer();
        DocumentJournal journal(folder);
        journal.Attach(doc.state);
        AddMarker(doc.state, 30000, "after the edit");
        AddMarker(doc.state, 40, "before it");
        const MarkerSet marked = doc.state.wave.Markers();
        k.run(doc);
        const MarkerSet edited = doc.state.wave.Markers();
        const SampleBuffer after = doc.Buffer();
        EXPECT_NE(edited, MarkerSet{});
        for (int i = 0; i < end.undos + end.redos; ++i) i % 2 ? Redo(doc.state) : Undo(doc.state);
        const bool undone = end.undos > end.redos;
        EXPECT_EQ(doc.Buffer(), undone ? original : after);
        journal.Flush();
        // The command, its Undo and its Redo together hold far less than a copy of the file.
        EXPECT_LT(journal.DiskBytes(), kLength * 2 / 10);

        Recovered r(journal.JournalPath());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Of(r.state), Of(doc.state));
        EXPECT_EQ(r.state.wave.DLen(), undone ? kLength : static_cast<int32_t>(after.size()));
        EXPECT_EQ(r.state.wave.Markers(), doc.state.wave.Markers());
        EXPECT_EQ(r.state.wave.Markers(), undone ? marked : edited);
        ASSERT_TRUE(undone ? Redo(r.state) : Undo(r.state));
        EXPECT_EQ(r.state.wave.Samples(), undone ? after : original);
    }
}

TEST_F(JournalTest, ManyWholeFileEditsKeepTheJournalWithinAFewCopiesCountedInTheDiskBudget) {
    DocumentJournal journal(folder);
    auto budget = std::make_shared<DiskBudget>(folder);
    budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
    journal.SetBudget(budget);
    journal.Attach(doc.state);
    const int64_t copy = doc.state.wave.DLen() * 2;
    for (int i = 0; i < 12; ++i) {
        doc.Select(1, doc.state.wave.DLen());
        Amplify(doc.state, i % 2 ? 0.8f : 1.2f);
        doc.Select(30, 30 + i);
        Copy(doc.state);
        AddMarker(doc.state, 10 + i, "m");
        journal.Flush();
        EXPECT_LE(journal.DiskBytes(), (DocumentJournal::kCompactCopies + 1) * (copy + 4096));
        EXPECT_EQ(budget->Charged(), static_cast<uint64_t>(std::filesystem::file_size(journal.JournalPath())));
    }
    Delete(doc.Select(100, 200).state);
    journal.Flush();
    EXPECT_FALSE(std::filesystem::exists(journal.JournalPath() + ".tmp"));

    Recovered r(journal.JournalPath());
    ASSERT_TRUE(r.ok);
    EXPECT_LT(r.records, r.edits);  // compacted
    EXPECT_EQ(r.edits, 12u * 2 + 1);  // Amplify and the marker each time, then Delete
    EXPECT_EQ(Of(r.state), Of(doc.state));
    EXPECT_EQ(r.state.intClip, doc.state.intClip);
    EXPECT_EQ(r.state.wave.Markers(), doc.state.wave.Markers());
    // Undo goes back to the compacted copy at most, and never calls that the file on disk.
    while (Undo(r.state)) EXPECT_TRUE(r.state.blnChanged);
    EXPECT_TRUE(r.state.blnChanged);
    // The journal's end gives its bytes back.
    journal.End();
    EXPECT_EQ(budget->Charged(), 0u);
}

TEST_F(JournalTest, ACancelledCommandWhoseWritesStayIsJournaledAsItStands) {
    // Stops at the last report, after the pass has written.
    class CancelAtSecond final : public Progress {
        int calls_ = 0;
        bool Report(int64_t, int64_t) override { return ++calls_ < 2; }
    } cancel;
    DocumentJournal journal(folder);
    journal.Attach(doc.state);
    Amplify(doc.Select(10, 20).state, 2.0f);
    doc.state.history.SetCapBytes(0);  // no room for a step: a cancel cannot put the writes back
    doc.Select(1, doc.state.wave.DLen());
    {
        ProgressScope scope(cancel);
        EXPECT_THROW(Amplify(doc.state, 1.5f), Error);
    }
    Samples once = Wiggle(40000);
    for (int i = 9; i < 20; ++i) once[static_cast<size_t>(i)] = doc.Buffer()[static_cast<size_t>(i)];
    ASSERT_NE(doc.Buffer(), once);  // the cancelled Amplify's writes stand
    journal.Flush();
    Recovered r(journal.JournalPath());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.state.wave.Samples(), doc.Buffer());
}

TEST_F(JournalTest, ACommandCancelledWhileItsRecordIsCopiedLeavesTheDocumentHistoryAndJournalAsBefore) {
    class CancelAt final : public Progress {
    public:
        explicit CancelAt(int n) : n_(n) {}
        int calls = 0;

    private:
        bool Report(int64_t, int64_t) override { return ++calls < n_; }
        int n_;
    };
    DocumentJournal::copyRoundBytes = 4096;
    int inCopy = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("cancelled at report " + std::to_string(n));
        ASSERT_LT(n, 200);
        Doc d(Wiggle(40000));
        DocumentJournal journal(d.dir.File("recovery"));
        journal.Attach(d.state);
        Amplify(d.Select(10, 20).state, 2.0f);
        const Snapshot before = Of(d.Select(1, 40000).state);
        CancelAt cancel(n);
        bool cancelled = false;
        {
            ProgressScope scope(cancel);
            try {
                Amplify(d.state, 1.5f);
            } catch (const Error& e) {
                ASSERT_EQ(e.Number(), kErrCancel);
                cancelled = true;
            }
        }
        if (!cancelled) break;
        // Reports past the pass's own (one a round of 2^23 samples) come from the copy.
        inCopy += n > 2 ? 1 : 0;
        ASSERT_EQ(Of(d.state), before);
        ASSERT_EQ(d.state.history.UndoCount(), 1u);
        ASSERT_EQ(d.state.history.RedoCount(), 0u);
        // The journal kept nothing of it: an edit after it and a crash rebuild the document,
        // and its Undo steps go back to the file as opened.
        Amplify(d.Select(100, 200).state, 1.2f);
        journal.Flush();
        Recovered r(journal.JournalPath());
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(Of(r.state), Of(d.state));
        while (Undo(r.state)) {
        }
        ASSERT_EQ(r.state.wave.Samples(), Wiggle(40000));
    }
    DocumentJournal::copyRoundBytes = int64_t{8} << 20;
    EXPECT_GE(inCopy, 10) << "the copy never reported";
}

TEST_F(JournalTest, SaveEndsTheJournalAndAWindowsLockKeepsItsJournalFromOthers) {
    auto journal = std::make_unique<DocumentJournal>(folder);
    journal->Attach(doc.state);
    doc.Select(300, 900);
    Amplify(doc.state, 2.0f);
    journal->Flush();
    EXPECT_TRUE(FindOrphanJournals(folder).empty());  // its window still runs
    const std::string path = journal->JournalPath();
    journal.reset();  // the window ended without saving
    {
        auto found = FindOrphanJournals(folder);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Path(), path);
        EXPECT_TRUE(FindOrphanJournals(folder).empty());  // looked at by this process now
    }
    DocumentJournal next(folder);
    next.Attach(doc.state);
    Amplify(doc.state, 2.0f);
    next.Flush();
    SaveDocument(doc.state);
    next.End();
    EXPECT_FALSE(std::filesystem::exists(next.JournalPath()));
    for (auto& o : FindOrphanJournals(folder)) o.Remove();
    EXPECT_TRUE(FindOrphanJournals(folder).empty());
}

TEST_F(JournalTest, StaleLocksAndHalfRewrittenJournalsGoOnlyWhenNoWindowHoldsThem) {
    DocumentJournal running(folder);  // a window with no unsaved work: only its lock
    for (const char* name : {"killed.lock", "killed.journal.tmp", "other.lock"}) WriteBytes(folder + "/" + name, {});
    WriteBytes(folder + "/other.journal", {});  // not a journal at all, but its lock is not stale
    FindOrphanJournals(folder);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::string own = std::filesystem::path(running.JournalPath()).stem().string() + ".lock";
    std::vector<std::string> expected{own, "other.journal", "other.lock"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(JournalTest, AFullDiskIsToldOnceAndTheEditsGoOn) {
    // A file size limit fails the writes as a full disk does, in a child of its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &lim);
        int told = 0;
        {
            DocumentJournal journal(folder);
            journal.onFailure = [&told](const Text&) { ++told; };
            journal.Attach(doc.state);
            for (int i = 0; i < 10; ++i) {
                doc.Select(1000 * i + 1, 1000 * i + 4000);
                Amplify(doc.state, 1.2f);
                journal.Flush();
            }
            if (journal.DiskBytes() > 20000) _exit(3);
        }
        _exit(told == 1 && doc.state.blnChanged ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // What it could write still recovers a document of the edits it holds.
    Recovered r(OnlyJournal());
    EXPECT_TRUE(r.ok);
    EXPECT_GE(r.edits, 1u);
}

// The writer of the kill test below, started by it in a process of its own (the test program
// run again): it journals the edits of one round until it is killed.
TEST(JournalKillChild, JournalsTheEditsUntilKilled) {
    const char* folder = std::getenv("SONVIRA_KILL_FOLDER");
    if (!folder) GTEST_SKIP() << "run by JournalTest.AKillAtAnyMomentRecoversTheLastCompleteEditOrNothing";
    const int round = std::atoi(std::getenv("SONVIRA_KILL_ROUND"));
    const int ready = std::atoi(std::getenv("SONVIRA_KILL_READY"));
    // Told: started, two rounds on disk (late rounds), done.
    const auto tell = [ready](char what) {
        if (write(ready, &what, 1) != 1) _exit(4);
    };
    RecordingSink sink;
    EditorState state;
    state.messages = &sink;
    if (!OpenDocument(state, std::getenv("SONVIRA_KILL_FILE"))) _exit(3);
    // Every fourth round names the commands that can run again instead of copying them.
    if (round % 4 == 0) DocumentJournal::nameCommandsFrom = 0;
    const bool late = round % 2 == 1;
    DocumentJournal journal(folder);
    journal.Attach(state);
    tell('s');
    Edits(state, 3, [&](int r) {
        ToolEdits(state, r);
        if (!late || r != 1) return;
        journal.Flush();
        tell('l');
    });
    journal.Flush();
    tell('d');
    pause();
    _exit(0);
}

TEST_F(JournalTest, AKillAtAnyMomentRecoversTheLastCompleteEditOrNothing) {
    // Each writer is this program run again, forked and at once replaced: no child is a copy of
    // this process, whose pass threads may hold a lock of the allocator's at the fork.
    std::vector<std::string> env;
    for (char** e = ::environ; *e; ++e) env.emplace_back(*e);
    const size_t inherited = env.size();
    std::mt19937 rng(18);
    std::vector<std::pair<size_t, Snapshot>> seen;
    int offered = 0, compacted = 0;
    std::chrono::steady_clock::duration writing{};
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int round = 0; round < 50; ++round) {
        std::filesystem::remove_all(folder);
        // Every other round is killed only once two rounds of edits are on disk, so that kills
        // also fall while a compacted journal grows and is compacted again, however slow the
        // machine (a sanitizer build).
        const bool late = round % 2 == 1;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        env.resize(inherited);
        for (const std::string& v :
             {"SONVIRA_KILL_FOLDER=" + folder, "SONVIRA_KILL_FILE=" + doc.state.wave.Path(),
              "SONVIRA_KILL_ROUND=" + std::to_string(round), "SONVIRA_KILL_READY=" + std::to_string(fds[1])})
            env.push_back(v);
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        char program[] = "test_editor", filter[] = "--gtest_filter=JournalKillChild.*";
        char* argv[] = {program, filter, nullptr};
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Nothing but calls that take no lock before the exec.
            close(fds[0]);
            dup2(quiet, 1);
            execve("/proc/self/exe", argv, envp.data());
            _exit(5);
        }
        close(fds[1]);
        // The first round times the whole writing; the kills of the others fall anywhere in it.
        const auto told = [&](char what) {
            for (char byte = 0; read(fds[0], &byte, 1) == 1;)
                if (byte == what) return true;
            return false;
        };
        bool ready = told('s');
        const auto start = std::chrono::steady_clock::now();
        if (round == 0) {
            ready = ready && told('d');
            writing = std::chrono::steady_clock::now() - start;
        } else if (ready) {
            ready = !late || told('l');
            // A late round has a third of its edits left.
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(writing).count() * (late ? 1 : 3);
            usleep(std::uniform_int_distribution<useconds_t>(0, static_cast<useconds_t>(us * 2 / 5 + 1))(rng));
        }
        close(fds[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(ready) << "round " << round << ": the writer ended untold, status " << status;
        if (!std::filesystem::exists(folder)) continue;
        const std::string path = OnlyJournal();
        if (path.empty()) continue;
        Recovered r(path);
        if (r.edits == 0 && !r.ok) continue;  // nothing to offer
        ASSERT_TRUE(r.ok) << "round " << round;
        ++offered;
        compacted += r.records < r.edits;
        if (late) {
            EXPECT_LT(r.records, r.edits) << "round " << round << ": two rounds were on disk, compacted";
        }
        seen.emplace_back(r.edits, Of(r.state));
    }
    close(quiet);
    std::vector<Snapshot> expected{Of(doc.state)};
    doc.state.onSamplesChanged = [&](const SampleChange&) { expected.push_back(Of(doc.state)); };
    Edits(doc.state, 3, [&](int r) { ToolEdits(doc.state, r); });
    for (const auto& [edits, snapshot] : seen) {
        ASSERT_LT(edits, expected.size());
        EXPECT_TRUE(snapshot == expected[edits]) << edits << " edits";
    }
    EXPECT_GT(offered, 0);
    EXPECT_GT(compacted, 0);
}

}  // namespace
}  // namespace sonvira::test
