// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery again and again: a recovered document's journal must hold all it needs by itself.
// And the recovery folder: only the user's own folder, only the user's own journals.

#include <gtest/gtest.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "editor/recording.h"
#include "editor/tools.h"
#include "support/as_user.h"
#include "support/ready_pipe.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

Samples Noise(int n) {
    Samples v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919) % 30011 - 15000);
    return v;
}

using Steps = std::function<void(EditorState&)>;

void Sel(EditorState& s, int32_t a, int32_t b) {
    s.lngSelStart = a;
    s.lngSelEnd = b;
}

// A file opened as the window opens it, its edits journaled in `folder`.
struct Journaled {
    Journaled(const std::string& file, const std::string& folder) : journal(folder) {
        state.messages = &sink;
        opened = OpenDocument(state, file);
        if (opened) journal.Attach(state);
    }
    RecordingSink sink;
    EditorState state;
    DocumentJournal journal;
    bool opened = false;
};

// The document of the one journal an ended window left in `folder`, recovered from the original.
struct OrphanRecovered {
    explicit OrphanRecovered(const std::string& folder) {
        state.messages = &sink;
        auto orphans = FindOrphanJournals(folder);
        EXPECT_EQ(orphans.size(), 1u);
        if (orphans.size() != 1) return;
        const JournalReading reading = orphans[0].Read();
        EXPECT_TRUE(reading.contents);
        if (reading.contents) result = RecoverDocument(state, *reading.contents, true);
    }
    RecordingSink sink;
    EditorState state;
    RecoveryResult result;
};

// One start of the window: a journal of its own, the work of an ended window recovered when
// there is some, `steps`, then an end without saving (a kill: the journal stays).
RecoveryResult Session(const std::string& folder, const Steps& steps, EditorState& state) {
    DocumentJournal journal(folder);
    journal.Attach(state);
    RecoveryResult result;
    auto orphans = FindOrphanJournals(folder);
    if (!orphans.empty()) {
        EXPECT_EQ(orphans.size(), 1u);
        const JournalReading r = orphans[0].Read();
        EXPECT_TRUE(r.contents);
        if (!r.contents) return result;
        EXPECT_EQ(r.unread, 0u);
        journal.End();
        result = RecoverDocument(state, *r.contents, OriginalUnchanged(r.contents->origin));
        journal.Flush();
        orphans[0].Remove();
    }
    steps(state);
    journal.Flush();
    return result;
}

TEST(JournalAgain, RecoverAfterRecoverGivesTheSameDocumentAtEveryCrash) {
    const Steps nothing = [](EditorState&) {};
    const Steps repro = [](EditorState& s) {
        Sel(s, 1001, 20000);
        Delete(s);
        // Whole-file edits past the journal's few copies: compacted after the change of length.
        for (int i = 0; i < 3; ++i) {
            Sel(s, 1, s.wave.DLen());
            Amplify(s, 1.2f);
        }
    };
    const Steps insert = [](EditorState& s) {
        Sel(s, 501, 502);
        InsertSilence(s, 3000);
    };
    const Steps cut = [](EditorState& s) {
        Sel(s, 201, 4200);
        Cut(s);
    };
    const Steps amplifyPart = [](EditorState& s) {
        Sel(s, 301, 900);
        Amplify(s, 2.0f);
    };
    const Steps undo = [](EditorState& s) { Undo(s); };
    // A new channel count: the journal starts over from a copy under the new format.
    const Steps mono = [](EditorState& s) { MixToMono(s); };
    const Steps monoAndBack = [](EditorState& s) {
        MixToMono(s);
        Undo(s);
        Redo(s);
        Undo(s);
    };
    struct Case {
        const char* what;
        std::vector<Steps> sessions;  // the first opens the file
        bool originalGoes = false;     // deleted after the first session
        // The session whose Undo goes into a step recovered as a command: the step knows the
        // selection after the command, not the one before it, so only the samples are compared.
        size_t undoAt = 0;
    };
    const Case cases[] = {
        {"compacted after a change of length, then two and three crashes", {repro, nothing, nothing, nothing}},
        {"a change of length in every session", {cut, insert, repro, cut, insert}},
        {"never compacted, an Undo into the recovered steps", {cut, amplifyPart, undo, insert}, false, 2},
        {"the original gone after the first crash", {repro, insert, nothing, cut}, true},
        {"mixed to mono after a change of length, then edits and crashes", {cut, mono, insert, nothing}},
        {"mixed to mono as the first edit, the original gone", {mono, nothing, cut}, true},
        {"mixed to mono and back by Undo, then edits", {monoAndBack, amplifyPart, nothing}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Doc doc(Noise(60000), 2);
        const std::string folder = doc.dir.File("recovery");
        // The same steps in one window that never crashed.
        EditorState reference;
        RecordingSink sink;
        reference.messages = &sink;
        ASSERT_TRUE(OpenDocument(reference, doc.state.wave.Path()));
        for (size_t i = 0; i < k.sessions.size(); ++i) {
            SCOPED_TRACE(i);
            EditorState state;
            state.messages = &sink;
            if (i == 0) ASSERT_TRUE(OpenDocument(state, doc.state.wave.Path()));
            const RecoveryResult r = Session(folder, k.sessions[i], state);
            if (i > 0) {
                EXPECT_TRUE(r);
                EXPECT_EQ(r.rejected, 0u);
            }
            k.sessions[i](reference);
            EXPECT_EQ(state.wave.Samples(), reference.wave.Samples());
            if (i != k.undoAt || i == 0) {
                EXPECT_EQ(state.lngSelStart, reference.lngSelStart);
                EXPECT_EQ(state.lngSelEnd, reference.lngSelEnd);
            }
            EXPECT_EQ(state.wave.GetNoOfChannels(), reference.wave.GetNoOfChannels());
            if (i > 0) EXPECT_TRUE(state.blnChanged);
            if (i == 0 && k.originalGoes) std::filesystem::remove(doc.state.wave.Path());
        }
    }
}

// The journal a window left in `folder` after one edit of a file in `dir`.
std::string EndedWindowsJournal(const TempDir& dir, const std::string& folder) {
    const std::string file = dir.File("ended.wav");
    WriteBytes(file, Wav16(Noise(5000), 1, 44100));
    Journaled ended(file, folder);
    EXPECT_TRUE(ended.opened);
    Sel(ended.state, 10, 400);
    Amplify(ended.state, 2.0f);
    ended.journal.Flush();
    return ended.journal.JournalPath();
}

TEST(JournalAgain, AJournalSetAsideIsKeptAndOfferedNoMore) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const std::string path = EndedWindowsJournal(dir, folder);
    auto orphans = FindOrphanJournals(folder);
    ASSERT_EQ(orphans.size(), 1u);
    const std::string kept = orphans[0].SetAside();
    EXPECT_EQ(kept, path + ".kept");
    EXPECT_TRUE(std::filesystem::is_regular_file(kept));
    EXPECT_FALSE(std::filesystem::exists(path));
    orphans.clear();
    EXPECT_TRUE(FindOrphanJournals(folder).empty());
    EXPECT_TRUE(std::filesystem::exists(kept));  // not taken for a stale file either
}

// A take while it is recorded: killed, it comes back as far as it was journaled; ended or
// thrown away, as it ended.
TEST(JournalTake, AKilledTakeComesBackAsFarAsItWasJournaledAndAnEndedOneAsItEnded) {
    constexpr size_t kPiece = 882;  // values a drain delivers
    const auto input = [](size_t i) { return static_cast<int16_t>((i * 13) % 25000 - 12500); };
    enum class End { Kill, Finish, Abandon };
    for (const End end : {End::Kill, End::Finish, End::Abandon}) {
        SCOPED_TRACE(static_cast<int>(end));
        Doc doc(Noise(20000), 2);
        const std::string folder = doc.dir.File("recovery");
        ReadyPipe ready;
        const pid_t pid = ready.Fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            DocumentJournal journal(folder);
            journal.Attach(doc.state);
            Amplify(doc.Select(101, 900).state, 2.0f);
            doc.Select(2001, 2100);
            RecordingTake take(doc.state);
            take.JournalTo(&journal);
            std::vector<int16_t> piece(kPiece);
            for (size_t n = 0, at = 0;; ++n) {
                for (size_t k = 0; k < kPiece; ++k) piece[k] = input(at++);
                take.Append(piece);
                if (n % 5 != 4) continue;
                take.Journal();
                journal.Flush();
                if (n == 14) {
                    if (end == End::Finish) take.Finish();
                    if (end == End::Abandon) take.Abandon();
                    journal.Flush();
                    ready.Tell(3);
                    if (end != End::Kill) pause();
                }
                usleep(500);
            }
        }
        ASSERT_TRUE(ready.Wait());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        Amplify(doc.Select(101, 900).state, 2.0f);
        const SampleBuffer amplified = doc.Buffer();
        OrphanRecovered recovered(folder);
        EditorState& s = recovered.state;
        const RecoveryResult& r = recovered.result;
        ASSERT_TRUE(r);
        EXPECT_EQ(r.rejected, 0u);
        const SampleBuffer& got = s.wave.Samples();
        ASSERT_GE(got.size(), amplified.size());
        const size_t taken = got.size() - amplified.size();
        if (end == End::Abandon) EXPECT_EQ(taken, 0u);
        else if (end == End::Finish) EXPECT_EQ(taken, 15 * kPiece);
        else EXPECT_TRUE(taken >= 15 * kPiece && taken % (5 * kPiece) == 0) << taken;
        std::vector<int16_t> expected(amplified.begin(), amplified.end());
        std::vector<int16_t> values(taken);
        for (size_t i = 0; i < taken; ++i) values[i] = input(i);
        expected.insert(expected.begin() + 2000, values.begin(), values.end());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin(), expected.end()));
        if (taken > 0) {
            EXPECT_EQ(s.lngSelStart, 2001);
            EXPECT_EQ(s.lngSelEnd, static_cast<int32_t>(2000 + taken));
            EXPECT_TRUE(s.blnChanged);
            // The take is one step, after the edit before it.
            ASSERT_TRUE(Undo(s));
            EXPECT_EQ(s.wave.Samples(), amplified);
        }
    }
}

// A take's piece that happens to be as long as the file, at its start, is no copy of the document.
TEST(JournalTake, APieceAsLongAsTheFileIsNoCopyOfIt) {
    Doc doc(Noise(4000));
    const std::string folder = doc.dir.File("recovery");
    std::string path;
    {
        DocumentJournal journal(folder);
        journal.Attach(doc.state);
        doc.Select(1, 1);
        RecordingTake take(doc.state);
        take.JournalTo(&journal);
        take.Append(Noise(4000));
        take.Journal();
        journal.Flush();
        path = journal.JournalPath();
        // As a kill here would leave it.
        const auto c = ReadJournal(path);
        ASSERT_TRUE(c);
        EXPECT_FALSE(HasOwnCopy(*c));
    }
}

long VmSizeBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

constexpr size_t kBigTake = 4u << 20, kUnjournaled = 1000;
int16_t BigTakeInput(size_t i) { return static_cast<int16_t>((i * 31) % 30000 - 15000); }

// The recording half of the test below, in a process of its own (started by it, skipped
// otherwise): a fresh heap, so that the address space limit really leaves no room.
TEST(JournalTakeChild, RecordsUntilThereIsNoRoomForTheTakesCommand) {
    const char* folder = std::getenv("SONVIRA_TAKE_FOLDER");
    const char* file = std::getenv("SONVIRA_TAKE_FILE");
    if (!folder || !file) GTEST_SKIP() << "run by JournalTake.ATakeKeptForWantOfMemoryIsKeptByTheJournalToo";
    // Large blocks always mapped anew, so that the limit below holds whatever the heap keeps.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    Journaled opened(file, folder);
    ASSERT_TRUE(opened.opened);
    EditorState& state = opened.state;
    DocumentJournal& journal = opened.journal;
    Sel(state, 501, 600);
    RecordingTake take(state);
    take.JournalTo(&journal);
    std::vector<int16_t> piece(kBigTake);
    for (size_t i = 0; i < kBigTake; ++i) piece[i] = BigTakeInput(i);
    take.Append(piece);
    take.Journal();
    journal.Flush();
    piece.resize(kUnjournaled);
    for (size_t i = 0; i < kUnjournaled; ++i) piece[i] = BigTakeInput(kBigTake + i);
    take.Append(piece);
    piece = {};
    // No room for a second copy of the take any more.
    const rlimit lim{static_cast<rlim_t>(VmSizeBytes() + (4 << 20)), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &lim);
    const int64_t frames = take.Finish();
    journal.Flush();
    _exit(frames != static_cast<int64_t>(kBigTake + kUnjournaled) ? 2 : state.history.CanUndo() ? 4 : 0);
}

// Out of memory at the end of a take: the take stays as it was shown, and the journal knows it.
TEST(JournalTake, ATakeKeptForWantOfMemoryIsKeptByTheJournalToo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address space limit cannot be set under the address sanitizer";
#endif
    Doc doc(Noise(20000));
    const std::string folder = doc.dir.File("recovery");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SONVIRA_TAKE_FOLDER", folder.c_str(), 1);
        setenv("SONVIRA_TAKE_FILE", doc.state.wave.Path().c_str(), 1);
        execl("/proc/self/exe", "test_editor", "--gtest_filter=JournalTakeChild.*", static_cast<char*>(nullptr));
        _exit(5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the take did not end kept for want of memory";
    OrphanRecovered recovered(folder);
    ASSERT_TRUE(recovered.result);
    const EditorState& s = recovered.state;
    std::vector<int16_t> expected = Noise(20000);
    std::vector<int16_t> take(kBigTake + kUnjournaled);
    for (size_t i = 0; i < take.size(); ++i) take[i] = BigTakeInput(i);
    expected.insert(expected.begin() + 500, take.begin(), take.end());
    EXPECT_TRUE(std::equal(s.wave.Samples().begin(), s.wave.Samples().end(), expected.begin(), expected.end()));
    EXPECT_TRUE(s.blnChanged);
}

// A full disk at the first write: no empty or half journal is left for the next start to offer.
TEST(JournalStart, AFailedFirstWriteLeavesNoFile) {
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4}, rlim_t{100}}) {
        SCOPED_TRACE(limit);
        Doc doc(Noise(5000));
        const std::string folder = doc.dir.File("recovery");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            int told = 0;
            {
                DocumentJournal journal(folder);
                journal.onFailure = [&told](const Text&) { ++told; };
                journal.Attach(doc.state);
                Amplify(doc.Select(10, 4000).state, 2.0f);
                journal.Flush();
                Amplify(doc.Select(10, 20).state, 2.0f);
                journal.Flush();
            }
            _exit(told == 1 ? 0 : 2);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(e.path().extension(), ".lock") << e.path();
    }
}

// The folder checks, as a user who cannot simply ignore permissions.
TEST(JournalFolder, OnlyAFolderOfTheUsersOwnKeepsJournals) {
    TempDir dir;
    GiveToUnprivileged(dir.Path().string());
    ::chmod(dir.Path().c_str(), 0755);
    const std::string base = dir.Path().string();
    const std::string report = AsUnprivilegedUser([&]() -> std::string {
        std::string out;
        const auto refused = [&](const std::string& folder, const std::string& why) {
            try {
                DocumentJournal j(folder);
                out += folder + ": a journal was kept; ";
            } catch (const Error& e) {
                if (std::string(e.what()).find(why) == std::string::npos) out += folder + ": " + e.what() + "; ";
            }
            if (!FindOrphanJournals(folder).empty()) out += folder + ": journals offered; ";
        };
        // Another user's folder, planted where the journals go: a symbolic link to it.
        const std::string theirs = base + "/theirs";
        std::filesystem::create_directory(theirs);
        ::chmod(theirs.c_str(), 0777);
        std::filesystem::create_directory_symlink(theirs, base + "/link");
        refused(base + "/link", "symbolic link");
        refused(theirs, "written by other users");
        std::filesystem::create_directory(base + "/group");
        ::chmod((base + "/group").c_str(), 0770);
        refused(base + "/group", "written by other users");
        refused("/usr", "another user");
        // A new folder is made private, and the checks pass; a journal that never wrote leaves
        // none of the folders it made.
        try {
            DocumentJournal j(base + "/own/recovery");
            struct stat st {};
            if (::stat((base + "/own/recovery").c_str(), &st) != 0 || (st.st_mode & 0777) != 0700) out += "not 0700; ";
            if (::stat((base + "/own").c_str(), &st) != 0 || (st.st_mode & 0777) != 0700) out += "parent not 0700; ";
        } catch (const Error& e) {
            out += std::string("own: ") + e.what() + "; ";
        }
        if (std::filesystem::exists(base + "/own")) out += "empty folders left; ";
        // Looking for journals where there is no folder makes none.
        if (!FindOrphanJournals(base + "/none/recovery").empty() || std::filesystem::exists(base + "/none"))
            out += "looking made a folder; ";
        return out;
    });
    EXPECT_EQ(report, "");
}

TEST(JournalFolder, AJournalOfAnotherUserIsNotOffered) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const std::string journalPath = EndedWindowsJournal(dir, folder);
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two owners";
    // The folder and one journal become the unprivileged user's; the other stays root's.
    std::filesystem::copy_file(journalPath, folder + "/planted.journal");
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename() != "planted.journal") GiveToUnprivileged(e.path().string());
    GiveToUnprivileged(folder);
    GiveToUnprivileged(dir.Path().string());
    const std::string report = AsUnprivilegedUser([&]() -> std::string {
        const auto found = FindOrphanJournals(folder);
        if (found.size() != 1) return "offered " + std::to_string(found.size()) + " journals";
        if (found[0].Path() != journalPath) return "offered " + found[0].Path();
        return found[0].Read().contents ? "" : "its own journal could not be read";
    });
    EXPECT_EQ(report, "");
}

TEST(JournalFolder, WithoutHomeTheFolderIsThePasswordDatabasesHomeNeverAShared) {
    const std::string report = AsUnprivilegedUser([]() -> std::string {
        ::unsetenv("HOME");
        ::unsetenv("XDG_STATE_HOME");
        const passwd* pw = ::getpwuid(::getuid());
        const std::string expected = pw && pw->pw_dir && pw->pw_dir[0] == '/'
                                         ? std::string(pw->pw_dir) + "/.local/state/sonvira/recovery"
                                         : std::string();
        const std::string folder = RecoveryFolder();
        if (folder != expected) return "the folder is " + folder;
        if (folder.rfind("/tmp", 0) == 0) return "a shared folder";
        return "";
    });
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace sonvira::test
