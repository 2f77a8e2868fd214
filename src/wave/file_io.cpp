// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/file_io.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "wave/error.h"
#include "wave/fd_io.h"
#include "wave/io_progress.h"
#include "wave/parallel_read.h"

namespace sonvira {

namespace {

// Reads and writes go in pieces of this size: a long one reports (and may be cancelled) between
// them, a few milliseconds apart, at no cost to its speed.
constexpr size_t kIoChunk = size_t{16} << 20;

thread_local IoReport tIoReport;

constexpr const char* kTempMark = ".sonvira-";
constexpr size_t kTempMarkLength = 9;
constexpr size_t kSuffixLength = 6;
constexpr int kMaxLinkHops = 40;  // the kernel's own limit

std::atomic<bool> g_unnamedTemporaries{true};

// How often a flush that runs asks the report whether to go on: well inside the 100 ms a
// Cancel may take.
constexpr auto kFlushPoll = std::chrono::milliseconds(10);

// What writes left to threads of their own (an abandoned flush, the freeing of a replaced file)
// and are still doing. Never destroyed: a thread may end while the process exits.
struct Leftovers {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};
Leftovers& Leftover() {
    static auto* const leftovers = new Leftovers;
    return *leftovers;
}
void LeftoverStarts() {
    const std::lock_guard lock(Leftover().mutex);
    ++Leftover().running;
}
void LeftoverEnds() {
    Leftovers& l = Leftover();
    const std::lock_guard lock(l.mutex);
    --l.running;
    l.ended.notify_all();
}

// The last reference to a replaced file frees its blocks (a third of a second for a 635 MB
// file): done here, that would keep a Cancel waiting after the rename.
void CloseInBackground(int fd) noexcept {
    LeftoverStarts();
    try {
        std::thread([fd] {
            ::close(fd);
            LeftoverEnds();
        }).detach();
    } catch (...) {
        ::close(fd);
        LeftoverEnds();
    }
}

// A flush on a thread of its own. Once abandoned, the thread owns the descriptors and the
// temporary name and cleans them up when the flush returns.
struct PendingFlush {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    int error = 0;
    int fd = -1;
    int dirFd = -1;
    std::string temp;

    void Run() {
        const int e = SyncToDisk(fd, SyncKind::File) != 0 ? errno : 0;
        {
            const std::lock_guard lock(mutex);
            done = true;
            error = e;
            if (!abandoned) {
                ended.notify_all();
                return;
            }
        }
        // The name goes first, while the lock on the file still keeps cleaners off it.
        if (!temp.empty()) ::unlinkat(dirFd, temp.c_str(), 0);
        ::close(fd);
        ::close(dirFd);
        LeftoverEnds();
    }
};

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

Text NotRegular(mode_t mode) {
    const auto kind = [](Text what) { return Message("it is %1, not a regular file", std::move(what)); };
    if (S_ISFIFO(mode)) return kind(Message("a FIFO"));
    if (S_ISSOCK(mode)) return kind(Message("a socket"));
    if (S_ISCHR(mode)) return kind(Message("a character device"));
    if (S_ISBLK(mode)) return kind(Message("a block device"));
    if (S_ISDIR(mode)) return kind(Message("a folder"));
    if (S_ISLNK(mode)) return kind(Message("a symbolic link"));
    return Message("it is not a regular file");
}

[[noreturn]] void ThrowChanged(const std::string& path) {
    throw Error(kErrFileChanged, Message("Cannot %1 '%2': %3", Message("write"), path,
                                         Message("The file has changed on disk since it was opened")));
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string ReadLink(const std::string& path, size_t hint) {
    std::vector<char> buf(hint + 1 > 256 ? hint + 1 : 256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

// Follows the links at the end of `path` as the kernel would with protected_symlinks set: a
// link in a sticky world-writable folder only when it belongs to this user or to the folder's
// owner. Returns the path of the file to replace, which need not exist; a dangling link and a
// loop are refused.
std::string ResolveTarget(const std::string& path) {
    std::string cur = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(cur.c_str(), &st) != 0) {
            const int e = errno;
            if (e == ENOENT && hops > 0)
                throw Error(kErrPathNotFound, Message("Cannot %1 '%2': %3", Message("write"), path,
                                                      Message("the link leads to '%1', which does not exist", cur)));
            if (e == ENOENT) return cur;  // a new file; a missing folder fails when it is opened
            ThrowSystemError(e, "write", path);
        }
        if (!S_ISLNK(st.st_mode)) return cur;
        if (hops == kMaxLinkHops) ThrowSystemError(ELOOP, "write", path);
        const std::string folder = SplitPath(cur).first;
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) &&
            st.st_uid != ::geteuid() && st.st_uid != dir.st_uid)
            throw Error(kErrPathAccess,
                        Message("Cannot %1 '%2': %3", Message("write"), path,
                                Message("the link '%1' belongs to another user in the shared folder '%2', so it is "
                                        "not followed",
                                        cur, folder)));
        const std::string to = ReadLink(cur, static_cast<size_t>(st.st_size));
        if (to.empty()) ThrowSystemError(errno ? errno : EINVAL, "write", path);
        cur = to[0] == '/' || cur.find('/') == std::string::npos ? to : folder + "/" + to;
    }
}

// A folder as the user knows it: the current one by its name.
std::string ShownFolder(const std::string& folder) {
    if (folder != ".") return folder;
    std::string shown = folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        shown = cwd;
        ::free(cwd);
    }
    return shown;
}

std::string RandomSuffix() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++ * 40503u;
        for (size_t i = 0; i < kSuffixLength; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string s;
    for (unsigned char b : bytes) s += kAlphabet[b % 62];
    return s;
}

// Removes the temporary files of saves that died (killed, a crash, a power cut) from the folder.
// A running save holds a lock on its temporary file, so it is never taken; nor is a file of
// another user or one with more names than one.
void RemoveStaleTemporaries(int dirFd) {
    const int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0) return;
    DIR* d = ::fdopendir(scanFd);
    if (!d) {
        ::close(scanFd);
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(d))
        if (IsTemporaryName(e->d_name)) candidates.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : candidates) {
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st {}, now {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
}

// The owner, ACL, permission bits and extended attributes of the file being replaced.
void CopyAttributes(int dirFd, const std::string& name, const struct stat& st, int to) {
    if (::fchown(to, st.st_uid, st.st_gid) != 0) {
        // Only root keeps another owner, and only a member of the group keeps the group.
    }
    const int from = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (from >= 0) {
        // Best effort: a file system may refuse an attribute the other one held (a security
        // label, say); the content matters more than that attribute.
        perm_copy_fd(name.c_str(), from, name.c_str(), to, nullptr);
        attr_copy_fd(name.c_str(), from, name.c_str(), to, nullptr, nullptr);
        ::close(from);
    }
    // Last: fchown clears set-user-ID and set-group-ID bits.
    ::fchmod(to, st.st_mode & 07777);
}

}  // namespace

std::string TemporaryName(const std::string& name, const std::string& suffix, size_t nameMax) {
    const size_t extra = 1 + kTempMarkLength + suffix.size();
    size_t keep = name.size();
    if (keep + extra > nameMax) {
        keep = nameMax > extra ? nameMax - extra : 0;
        // Never end inside a UTF-8 sequence: back off over continuation bytes.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string t;
    t.reserve(keep + extra);
    t += '.';
    t.append(name, 0, keep);
    t += kTempMark;
    t += suffix;
    return t;
}

bool IsTemporaryName(const std::string& name) {
    const size_t tail = kTempMarkLength + kSuffixLength;
    if (name.size() < 1 + tail || name[0] != '.') return false;
    if (name.compare(name.size() - tail, kTempMarkLength, kTempMark) != 0) return false;
    for (size_t i = name.size() - kSuffixLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void SetUnnamedTemporaryFiles(bool allowed) { g_unnamedTemporaries = allowed; }

void WaitForAbandonedWrites() {
    Leftovers& l = Leftover();
    std::unique_lock lock(l.mutex);
    l.ended.wait(lock, [&] { return l.running == 0; });
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
    auto refuse = [&](mode_t mode) {
        if (S_ISDIR(mode)) ThrowSystemError(EISDIR, "open", path);
        throw Error(kErrPathAccess, Message("Invalid File: '%1': %2", path, NotRegular(mode)));
    };
    // A look before the open spares a device the side effects of being opened.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) refuse(before.st_mode);
    // Non-blocking: a FIFO put there meanwhile must not wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENXIO && ::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) refuse(before.st_mode);
        ThrowSystemError(e, "open", path);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int e = errno;
        ::close(fd_);
        ThrowSystemError(e, "read", path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        refuse(st.st_mode);
    }
    length_ = static_cast<int64_t>(st.st_size);
    identity_ = IdentityOf(st);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

IoReport SetIoReport(IoReport report) { return std::exchange(tIoReport, std::move(report)); }

void ReportIo(int64_t done, int64_t total) {
    if (tIoReport) tIoReport(done, total);
}

size_t ReadOnlyFile::ReadAt(int64_t offset, void* into, size_t size) const {
    if (offset < 0 || offset >= length_) return 0;
    if (static_cast<uint64_t>(length_ - offset) < size) size = static_cast<size_t>(length_ - offset);
    if (size >= kParallelReadFrom) return ReadInParallel(fd_, path_, offset, into, size);
    auto* p = static_cast<char*>(into);
    size_t done = 0;
    while (done < size) {
        ReportIo(static_cast<int64_t>(done), static_cast<int64_t>(size));
        const size_t chunk = std::min(size - done, kIoChunk);
        const ssize_t got = ::pread(fd_, p + done, chunk, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ThrowSystemError(errno, "read", path_);
        }
        if (got == 0) break;  // the file shrank under us: the rest counts as missing
        done += static_cast<size_t>(got);
    }
    return done;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, const FileIdentity& unchangedSince)
    : path_(path), expected_(unchangedSince) {
    try {
        if (path.empty()) throw Error(kErrPathNotFound, Message("Cannot write: no file name given"));
        std::tie(folder_, name_) = SplitPath(ResolveTarget(path));
        if (name_.empty() || name_ == "." || name_ == "..") ThrowSystemError(EISDIR, "write", path);

        dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that may be searched and written but not listed still takes the file.
        if (dirFd_ < 0 && errno == EACCES) dirFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0) ThrowSystemError(errno, "write", path);

        struct stat st {};
        const bool exists = ::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) ThrowSystemError(errno, "write", path);
        if (exists) {
            if (!S_ISREG(st.st_mode)) {
                if (S_ISDIR(st.st_mode)) ThrowSystemError(EISDIR, "write", path);
                throw Error(kErrPathAccess, Message("Cannot %1 '%2': %3", Message("write"), path, NotRegular(st.st_mode)));
            }
            // Replacing by rename would also get past a file the user may not write: refuse it
            // as writing into it would.
            if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) ThrowSystemError(errno, "write", path);
            replaced_ = IdentityOf(st);
            CheckUnchanged();
        }

        RemoveStaleTemporaries(dirFd_);

        const int e = CreateTemporary(exists);
        if (fd_ < 0) {
            if (exists && (e == EACCES || e == EPERM))
                throw Error(kErrPathAccess, Message("The folder '%1' is read-only, so the file cannot be replaced "
                                                    "safely; use Save As",
                                                    ShownFolder(folder_)));
            ThrowSystemError(e, "write", path);
        }
        if (exists) CopyAttributes(dirFd_, name_, st, fd_);
    } catch (const std::bad_alloc&) {
        Discard();
        ThrowOutOfMemory();
    } catch (...) {
        Discard();
        throw;
    }
}

int AtomicFileWriter::CreateTemporary(bool exists) {
    // An existing file's content may be private: its copy is the user's alone until the
    // permissions carry over. A new file gets the usual bits and the folder's default ACL.
    const mode_t createMode = exists ? 0600 : 0666;
    long nameMax = ::fpathconf(dirFd_, _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    // Unnamed until the commit: a save that dies leaves nothing behind. Switched off, the
    // file system refuses them as one without them does.
    fd_ = g_unnamedTemporaries ? ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode) : -1;
    int e = fd_ >= 0 ? 0 : g_unnamedTemporaries ? errno : EOPNOTSUPP;
    if (fd_ < 0 && (e == EOPNOTSUPP || e == EISDIR || e == EINVAL || e == ENOENT)) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            // The name is held before the file exists, so that no failure can lose it.
            temp_ = TemporaryName(name_, RandomSuffix(), static_cast<size_t>(nameMax));
            fd_ = ::openat(dirFd_, temp_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, createMode);
            if (fd_ < 0) {
                e = errno;
                temp_.clear();
                if (e == EEXIST) continue;
                break;
            }
            ::flock(fd_, LOCK_EX);
            // A cleaner may have taken the file between its creation and the lock.
            struct stat mine {};
            if (::fstat(fd_, &mine) == 0 && mine.st_nlink == 0) {
                ::close(fd_);
                fd_ = -1;
                temp_.clear();
                e = EEXIST;
            }
        }
    } else if (fd_ >= 0) {
        // Held until the file is renamed, so that its short-lived name is never cleaned away.
        ::flock(fd_, LOCK_EX);
    }
    return e;
}

void AtomicFileWriter::Discard() noexcept {
    // The name goes first, while the lock still keeps cleaners off it.
    if (!committed_ && !temp_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, temp_.c_str(), 0);
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::CheckUnchanged() {
    if (!expected_.Known()) return;
    struct stat st {};
    if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // gone: Save re-creates it
    if (IdentityOf(st) != expected_) ThrowChanged(path_);
}

void AtomicFileWriter::WriteAt(int64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ReportIo(static_cast<int64_t>(done), static_cast<int64_t>(size));
        const size_t chunk = std::min(size - done, kIoChunk);
        const ssize_t put = ::pwrite(fd_, p + done, chunk, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "write", path_);
        }
        if (put == 0) ThrowSystemError(EIO, "write", path_);
        done += static_cast<size_t>(put);
    }
}

void AtomicFileWriter::Write(const void* data, size_t size) {
    WriteAt(written_, data, size);
    written_ += static_cast<int64_t>(size);
}

// The flush of a large file may take seconds on a slow disk, and a cancel must not wait for
// it: the flush runs on a thread of its own while this one keeps asking the report.
void AtomicFileWriter::Flush() {
    ReportIo(written_, written_);
    if (!tIoReport) {
        if (SyncToDisk(fd_, SyncKind::File) != 0) ThrowSystemError(errno, "write", path_);
        return;
    }
    std::shared_ptr<PendingFlush> pending;
    std::thread flusher;
    try {
        pending = std::make_shared<PendingFlush>();
        pending->fd = fd_;
        flusher = std::thread([pending] { pending->Run(); });
    } catch (const std::exception&) {
        // No thread to be had: the flush runs here, as without a report.
        if (SyncToDisk(fd_, SyncKind::File) != 0) ThrowSystemError(errno, "write", path_);
        return;
    }
    std::unique_lock lock(pending->mutex);
    while (!pending->ended.wait_for(lock, kFlushPoll, [&] { return pending->done; })) {
        lock.unlock();
        try {
            ReportIo(written_, written_);
        } catch (...) {
            lock.lock();
            if (pending->done) {
                // Ended meanwhile: the destructor removes the file as after any failure.
                lock.unlock();
                flusher.join();
                throw;
            }
            pending->abandoned = true;
            pending->dirFd = std::exchange(dirFd_, -1);
            pending->temp = std::exchange(temp_, std::string());
            fd_ = -1;
            LeftoverStarts();
            lock.unlock();
            flusher.detach();
            throw;
        }
        lock.lock();
    }
    const int error = pending->error;
    lock.unlock();
    flusher.join();
    if (error != 0) ThrowSystemError(error, "write", path_);
}

void AtomicFileWriter::Commit() {
    try {
        Flush();
        struct stat st {};
        if (::fstat(fd_, &st) != 0) ThrowSystemError(errno, "write", path_);
        // As late as it can be: a file another program wrote meanwhile is not lost.
        CheckUnchanged();
        if (temp_.empty()) {
            long nameMax = ::fpathconf(dirFd_, _PC_NAME_MAX);
            if (nameMax <= 0) nameMax = NAME_MAX;
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
                temp_ = TemporaryName(name_, RandomSuffix(), static_cast<size_t>(nameMax));
                int rc = ::linkat(AT_FDCWD, self.c_str(), dirFd_, temp_.c_str(), AT_SYMLINK_FOLLOW);
                // Without /proc the descriptor itself is linked (this needs privileges).
                if (rc != 0 && errno == ENOENT) rc = ::linkat(fd_, "", dirFd_, temp_.c_str(), AT_EMPTY_PATH);
                if (rc != 0) {
                    const int e = errno;
                    temp_.clear();
                    if (e != EEXIST) ThrowSystemError(e, "write", path_);
                }
            }
            if (temp_.empty()) ThrowSystemError(EEXIST, "write", path_);
        }
        // Held across the rename while a report watches, so that the old file is freed later.
        const int replacedFd = replaced_.Known() && tIoReport
                                   ? ::openat(dirFd_, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                                   : -1;
        if (::renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) != 0) {
            const int e = errno;
            if (replacedFd >= 0) ::close(replacedFd);
            struct stat dir {};
            // A shared sticky folder lets only the file's owner replace it.
            if ((e == EPERM || e == EACCES) && replaced_.Known() && ::fstat(dirFd_, &dir) == 0 &&
                (dir.st_mode & S_ISVTX))
                throw Error(kErrPathAccess, Message("The folder '%1' is shared and the file belongs to another user, "
                                                    "so it cannot be replaced safely; use Save As",
                                                    ShownFolder(folder_)));
            ThrowSystemError(e, "write", path_);
        }
        committed_ = true;
        temp_.clear();
        if (replacedFd >= 0) CloseInBackground(replacedFd);
        written_id_ = IdentityOf(st);
        SyncToDisk(dirFd_, SyncKind::Folder);  // fails harmlessly on a folder opened only for searching
        // Closing releases the lock, now that no temporary name is left.
        ::close(fd_);
        fd_ = -1;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

}  // namespace sonvira
