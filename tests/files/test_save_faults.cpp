// SPDX-License-Identifier: GPL-3.0-or-later
// Saving when the system calls under it fail or race: a flush that fails, another program that
// changes the file while it is flushed, a file system without unnamed temporary files, the
// special mode bits of the file replaced and what the cleaner of stale temporaries leaves alone.

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/command_runner.h"
#include "editor/document.h"
#include "support/as_user.h"
#include "support/error_of.h"
#include "support/sync_spy.h"
#include "support/wav_bytes.h"
#include "wave/file_io.h"

namespace sonvira {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SyncSpy;

std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> t;
    for (const auto& e : fs::directory_iterator(dir))
        if (IsTemporaryName(e.path().filename().string())) t.push_back(e.path().filename().string());
    return t;
}

// A report that watches and never cancels: the window's and the CLI's saves run with one, and
// their flush runs on a thread of its own.
class Watching final : public Progress {
protected:
    bool Report(int64_t, int64_t) override { return true; }
};

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("a.wav");
        state.messages = &sink;
    }
    void TearDown() override {
        SetUnnamedTemporaryFiles(true);
        WaitForAbandonedWrites();
    }
    // The original on disk, opened, its first sample changed.
    void OpenEdited() {
        test::WriteBytes(path, original);
        ASSERT_TRUE(OpenDocument(state, path));
        RunCommand(state, [](Edit& e) { e.Map(1, 1, [](std::span<int16_t> p, int64_t) { p[0] = 999; }); });
        ASSERT_TRUE(state.blnChanged);
    }
    // Saves (to `as` when given) with or without a report watching; the error number.
    int Save(bool watched, const std::string& as = {}) {
        Watching watching;
        auto save = [&] {
            if (as.empty()) SaveDocument(state);
            else SaveAsDocument(state, as);
        };
        if (!watched) return test::ErrorOf(save);
        ProgressScope scope(watching);
        return test::ErrorOf(save);
    }

    const Bytes original = test::Wav16({1, 2, 3, 4});
    const Bytes edited = test::Wav16({999, 2, 3, 4});
    test::TempDir dir;
    test::RecordingSink sink;
    EditorState state;
    std::string path;
};

struct Way {
    bool watched, unnamed, saveAs;
    std::string Name() const {
        return std::string(watched ? "watched" : "unwatched") + (unnamed ? ", unnamed" : ", named") +
               (saveAs ? ", Save As" : ", Save");
    }
};

std::vector<Way> EveryWay() {
    std::vector<Way> ways;
    for (const bool watched : {false, true})
        for (const bool unnamed : {true, false})
            for (const bool saveAs : {false, true}) ways.push_back({watched, unnamed, saveAs});
    return ways;
}

TEST_F(SaveFaults, AFailedFlushFailsTheSaveAndLeavesTheOldFile) {
    for (const Way& w : EveryWay()) {
        for (const int err : {EIO, ENOSPC}) {
            SCOPED_TRACE(w.Name() + ", " + std::strerror(err));
            SetUnnamedTemporaryFiles(w.unnamed);
            OpenEdited();
            const std::string target = w.saveAs ? dir.File("b.wav") : path;
            fs::remove(dir.File("b.wav"));
            int error = 0;
            {
                SyncSpy spy(SyncSpy::Failing(SyncKind::File, err));
                error = Save(w.watched, w.saveAs ? target : std::string());
            }
            EXPECT_EQ(error, err == EIO ? kErrDeviceIO : kErrDiskFull) << "the save reported success";
            EXPECT_EQ(test::ReadBytes(path), original);
            EXPECT_EQ(fs::exists(target), !w.saveAs);
            EXPECT_TRUE(Temporaries(dir.Path()).empty());
            EXPECT_TRUE(state.blnChanged);
            EXPECT_EQ(state.wave.Path(), path);
            // The next save, with a flush that works, writes it.
            EXPECT_EQ(Save(w.watched, w.saveAs ? target : std::string()), 0);
            EXPECT_EQ(test::ReadBytes(target), edited);
        }
    }
}

TEST_F(SaveFaults, TheFolderIsSyncedAfterTheRenameAndTheFileBeforeIt) {
    for (const Way& w : EveryWay()) {
        SCOPED_TRACE(w.Name());
        SetUnnamedTemporaryFiles(w.unnamed);
        OpenEdited();
        const std::string target = w.saveAs ? dir.File("b.wav") : path;
        fs::remove(dir.File("b.wav"));
        std::vector<std::string> seen;  // what the target held at each flush
        SyncSpy spy([&](int fd, SyncKind kind) {
            seen.push_back(fs::exists(target) ? (test::ReadBytes(target) == edited ? "new" : "old") : "none");
            return SyncToDiskNow(fd, kind);
        });
        ASSERT_EQ(Save(w.watched, w.saveAs ? target : std::string()), 0);
        const std::vector<SyncSpy::Call> calls = spy.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].kind, SyncKind::File);
        EXPECT_NE(calls[0].path, fs::canonical(target).string()) << "the file itself was flushed, not a copy";
        EXPECT_EQ(calls[1], (SyncSpy::Call{fs::canonical(dir.Path()).string(), SyncKind::Folder}));
        EXPECT_EQ(seen, (std::vector<std::string>{w.saveAs ? "none" : "old", "new"}));
    }
}

TEST_F(SaveFaults, AnotherProgramsChangeDuringTheFlushIsNeverOverwritten) {
    const Bytes theirs = test::Wav16({7, 7, 7, 7});
    struct Case {
        const char* how;
        void (*change)(const std::string& path, const Bytes& theirs);
    };
    const Case cases[] = {
        // The same file, the same length, the same second: only the nanoseconds tell.
        {"rewritten in place within the same second",
         [](const std::string& p, const Bytes& b) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             const int fd = ::open(p.c_str(), O_WRONLY);
             (void)!::pwrite(fd, b.data(), b.size(), 0);
             const long ns = st.st_mtim.tv_nsec == 0 ? 1 : st.st_mtim.tv_nsec - 1;
             const timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec, ns}};
             ::futimens(fd, times);
             ::close(fd);
         }},
        {"replaced by a rename",
         [](const std::string& p, const Bytes& b) {
             test::WriteBytes(p + ".new", b);
             fs::rename(p + ".new", p);
         }},
        {"grown", [](const std::string& p, const Bytes& b) {
             Bytes more = b;
             more.push_back(0);
             test::WriteBytes(p, more);
         }},
    };
    for (const bool watched : {false, true}) {
        for (const bool unnamed : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.how) + (watched ? ", watched" : ", unwatched") +
                             (unnamed ? ", unnamed" : ", named"));
                SetUnnamedTemporaryFiles(unnamed);
                OpenEdited();
                Bytes changed;
                int error = 0;
                {
                    SyncSpy spy([&](int fd, SyncKind kind) {
                        if (kind == SyncKind::File && changed.empty()) {
                            c.change(path, theirs);
                            changed = test::ReadBytes(path);
                        }
                        return SyncToDiskNow(fd, kind);
                    });
                    error = Save(watched);
                }
                ASSERT_FALSE(changed.empty()) << "the save never flushed";
                EXPECT_EQ(error, kErrFileChanged);
                EXPECT_EQ(test::ReadBytes(path), changed) << "their change was overwritten";
                EXPECT_TRUE(Temporaries(dir.Path()).empty());
                EXPECT_TRUE(state.blnChanged);
                SaveDocument(state, clsWaveFile::IfChanged::Replace);
                EXPECT_EQ(test::ReadBytes(path), edited);
            }
        }
    }
}

TEST_F(SaveFaults, WithoutUnnamedTemporaryFilesANamedOneIsWrittenLockedAndRenamed) {
    // The creation of an unnamed temporary fails with EOPNOTSUPP, as on a FAT file system.
    SetUnnamedTemporaryFiles(false);
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "unwatched");
        OpenEdited();
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        std::vector<std::string> atFlush;
        bool locked = false, held = false;
        mode_t mode = 0;
        SyncSpy spy([&](int fd, SyncKind kind) {
            if (kind == SyncKind::File) {
                atFlush = Temporaries(dir.Path());
                held = atFlush.size() == 1 && test::PathOfFd(fd) == fs::canonical(dir.File(atFlush[0])).string();
                const int other = held ? ::open(dir.File(atFlush[0]).c_str(), O_RDONLY) : -1;
                locked = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                struct stat st {};
                if (::fstat(fd, &st) == 0) mode = st.st_mode & 07777;
                if (other >= 0) ::close(other);
            }
            return SyncToDiskNow(fd, kind);
        });
        ASSERT_EQ(Save(watched), 0);
        ASSERT_EQ(atFlush.size(), 1u) << "no named temporary file beside the target";
        EXPECT_EQ(atFlush[0].rfind(".a.wav.sonvira-", 0), 0u) << atFlush[0];
        EXPECT_TRUE(held) << "the flushed file is not the named temporary";
        EXPECT_TRUE(locked) << "a cleaner could take the running save's file";
        EXPECT_EQ(mode, 0640u);
        EXPECT_EQ(test::ReadBytes(path), edited);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_FALSE(state.blnChanged);
    }
}

TEST_F(SaveFaults, SetUserGroupAndStickyBitsOfTheReplacedFileCarryOver) {
    for (const mode_t mode : {04755u, 02755u, 06711u, 01644u, 07777u, 0600u}) {
        SCOPED_TRACE(std::to_string(mode));
        OpenEdited();
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        if ((before.st_mode & 07777) != mode) {
            std::cout << "[ SKIPPED  ] mode " << mode << " cannot be set here\n";
            continue;
        }
        ASSERT_EQ(Save(true), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(test::ReadBytes(path), edited);
    }
}

// The mode every temporary file of the folder has at the moment it is opened, the first time
// included: the kernel holds each open until the watch has looked (fanotify permission events,
// root only). Not running when the kernel refuses.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& folder) {
        fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY);
        if (fd_ >= 0 && ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~OpenWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);  // allows what is still held
    }
    bool Running() const { return fd_ >= 0; }
    std::vector<mode_t> Modes() {
        const std::lock_guard lock(mutex_);
        return modes_;
    }

private:
    void Run() {
        pollfd p{fd_, POLLIN, 0};
        alignas(fanotify_event_metadata) char buf[4096];
        while (!stop_) {
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            auto* m = reinterpret_cast<fanotify_event_metadata*>(buf);
            for (ssize_t left = n; FAN_EVENT_OK(m, left); m = FAN_EVENT_NEXT(m, left)) {
                if (m->fd < 0) continue;
                struct stat st {};
                if (IsTemporaryName(fs::path(test::PathOfFd(m->fd)).filename().string()) && ::fstat(m->fd, &st) == 0) {
                    const std::lock_guard lock(mutex_);
                    modes_.push_back(st.st_mode & 07777);
                }
                const fanotify_response allow{m->fd, FAN_ALLOW};
                (void)!::write(fd_, &allow, sizeof allow);
                ::close(m->fd);
            }
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<mode_t> modes_;
};

TEST_F(SaveFaults, ThePrivateCopyOfAFileIsNeverOpenToOthers) {
    // A named temporary file exists from its creation on; others may open it while it has the
    // mode it was made with, before the file's own permissions are copied to it.
    SetUnnamedTemporaryFiles(false);
    OpenEdited();
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const mode_t umask = ::umask(0);
    std::vector<mode_t> modes;
    {
        OpenWatch watch(dir.Path().string());
        if (!watch.Running()) {
            ::umask(umask);
            GTEST_SKIP() << "no fanotify permission events here: " << std::strerror(errno);
        }
        EXPECT_EQ(Save(false), 0);
        modes = watch.Modes();
    }
    ::umask(umask);
    ASSERT_FALSE(modes.empty()) << "the temporary file was never seen";
    for (const mode_t m : modes) EXPECT_EQ(m & 077, 0u) << "the copy was open to others with mode " << std::oct << m;
    EXPECT_EQ(test::ReadBytes(path), edited);
}

TEST_F(SaveFaults, TheStaleTemporaryCleanerTakesOnlyDeadSavesFiles) {
    OpenEdited();
    const std::string keep = dir.File("keep.wav");
    test::WriteBytes(keep, original);
    struct Case {
        const char* what;
        std::string name;
        bool removed;
    };
    std::vector<Case> cases = {
        {"a dead save's file", ".a.wav.sonvira-AbC123", true},
        {"a dead save's file of another name", ".b.wav.sonvira-xyz789", true},
        {"a temporary name hard-linked to another file", ".a.wav.sonvira-HrdLnk", false},
        {"a link named like a temporary", ".a.wav.sonvira-SymLnk", false},
        {"a folder named like a temporary", ".a.wav.sonvira-Folder", false},
        {"a name one character short", ".a.wav.sonvira-Short", false},
    };
    test::WriteBytes(dir.File(cases[0].name), original);
    test::WriteBytes(dir.File(cases[1].name), original);
    fs::create_hard_link(keep, dir.File(cases[2].name));
    fs::create_symlink("keep.wav", dir.File(cases[3].name));
    fs::create_directory(dir.File(cases[4].name));
    test::WriteBytes(dir.File(cases[5].name), original);
    if (::geteuid() == 0) {
        cases.push_back({"another user's file", ".a.wav.sonvira-Nobody", false});
        test::WriteBytes(dir.File(cases.back().name), original);
        ASSERT_EQ(::chown(dir.File(cases.back().name).c_str(), test::kNobody, test::kNobody), 0);
    }
    ASSERT_EQ(Save(true), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.File(c.name))), !c.removed);
    }
    EXPECT_EQ(test::ReadBytes(keep), original);
    EXPECT_EQ(test::ReadBytes(path), edited);
}

}  // namespace
}  // namespace sonvira
