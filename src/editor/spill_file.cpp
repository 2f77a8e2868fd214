// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/spill_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "wave/error.h"
#include "wave/fd_io.h"
#include "wave/parallel.h"

namespace sonvira {

namespace {

// Extents start and end on multiples of this, so punching a hole for one never touches its
// neighbour.
constexpr uint64_t kBlock = 4096;
constexpr const char* kPrefix = "history-";
constexpr const char* kSuffix = ".spill";

bool IsSpillName(const std::string& n) {
    const std::string p = kPrefix, s = kSuffix;
    // The strict comparison demands at least one character between prefix and suffix.
    return n.size() > p.size() + s.size() && n.compare(0, p.size(), p) == 0 &&
           n.compare(n.size() - s.size(), s.size(), s) == 0;
}

// mkdir -p of an owner-only folder.
bool MakeFolder(const std::string& folder) {
    // For "/a/b" this makes "/a" and then "/a/b". Starting at 1 skips the leading slash, which
    // would give an empty name.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // A plain file of that name also gives EEXIST, so the result is checked to be a folder.
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAt(int fd, const char* p, size_t n, uint64_t off, int& err) {
    return WriteFully(fd, p, n, static_cast<int64_t>(off), err);
}

}  // namespace

// Only absolute paths are accepted from the environment and the user database. When none is found
// the result is empty, which the constructor turns into an error.
std::string HistoryCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/sonvira";
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') base = pw->pw_dir;
    return base.empty() ? std::string() : base + "/.cache/sonvira";
}

int RemoveStaleSpillFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (IsSpillName(e->d_name)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    int removed = 0;
    for (const std::string& n : names) {
        const std::string path = folder + "/" + n;
        // A symbolic link is not followed: the open fails and the entry is skipped. The lock tried
        // below does not block, and it fails while another process holds the file through its own
        // descriptor.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st {};
        // Held by a running history, or not a file of ours: left alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

SpillFile::SpillFile(const std::string& folder) {
    if (folder.empty()) throw Error(kErrPathNotFound, Message("no cache folder for the undo history"));
    if (!MakeFolder(folder)) ThrowSystemError(errno, "create", folder);
    std::string name = folder + "/" + kPrefix + "XXXXXX" + kSuffix;
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd_ = ::mkostemps(buf.data(), static_cast<int>(std::strlen(kSuffix)), O_CLOEXEC);
    if (fd_ < 0) ThrowSystemError(errno, "create", name);
    path_ = buf.data();
    // A start that sweeps the folder between the create and the lock removes the name only; the
    // open file serves this history all the same.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_);
        ::unlink(path_.c_str());
        ThrowSystemError(err, "create", path_);
    }
}

SpillFile::~SpillFile() {
    // The threads still use the descriptor, so they are joined before it is closed. Destroying a
    // joinable thread would also end the program.
    for (Giving& g : giving_) g.thread.join();
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

// Rounds up to whole blocks: 0 stays 0, 1 and 4096 give 4096, and 4097 gives 8192.
uint64_t SpillFile::Blocks(uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

uint64_t SpillFile::Allocate(uint64_t size) {
    // Collects finished give-backs first, so that their space can be used again.
    Settle();
    // First fit among the holes; else at the end.
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < size) continue;
        const uint64_t off = it->first, left = it->second - size;
        free_.erase(it);
        // Asking for 8192 from a hole of 16384 at 4096 returns 4096 and leaves a hole of 8192 at
        // 12288.
        if (left > 0) free_.emplace(off + size, left);
        return off;
    }
    const uint64_t off = end_;
    end_ += size;
    return off;
}

void SpillFile::Release(uint64_t offset, uint64_t size) {
    // Merging on both sides keeps the rule that no two holes touch, so one look at each neighbour
    // is enough.
    auto next = free_.lower_bound(offset);
    if (next != free_.end() && offset + size == next->first) {
        size += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == offset) {
            offset = prev->first;
            size += prev->second;
            free_.erase(prev);
        }
    }
    // With the end at 20480 and a hole of 4096 at 8192, releasing 8192 at 12288 merges both and
    // moves the end back to 8192. No hole ever reaches the end, so the next allocation there
    // starts right after live data.
    if (offset + size == end_) {
        // The file's tail goes: it ends at its last live block.
        end_ = offset;
        // A failure is ignored: the file merely stays longer than the bookkeeping says, and later
        // writes go over the tail.
        if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
        }
        return;
    }
    free_.emplace(offset, size);
    // The blocks go back to the disk at once, the file keeps its size.
    if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                    static_cast<off_t>(size)) != 0) {
    }
}

bool SpillFile::Reserve(uint64_t offset, uint64_t size, int& err) {
    // A file system that cannot reserve counts as success; a full disk then shows up in the write
    // itself. Size 0 is skipped because fallocate rejects it.
    if (size > 0 && ::fallocate(fd_, 0, static_cast<off_t>(offset), static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        err = errno;
        return false;
    }
    return true;
}

uint64_t SpillFile::NewBlocks(uint64_t bytes) const {
    const uint64_t size = Blocks(bytes);
    // Only an exact match uses the kept room, the same test as in Place, so this forecast agrees
    // with what a write will do.
    return size > 0 && room_.bytes == size ? 0 : size;
}

// The room is not used up here. The caller clears it after success, so a failed write leaves it
// available.
uint64_t SpillFile::Place(uint64_t size, bool& inRoom) {
    inRoom = size > 0 && room_.bytes == size;
    return inRoom ? room_.offset : Allocate(size);
}

void SpillFile::GiveBack(uint64_t offset, uint64_t size, bool inRoom) {
    // Kept room stays kept, so there is nothing to free.
    if (inRoom || size == 0) return;
    try {
        Giving& g = giving_.emplace_back();
        g.blocks = {offset, size};
        // The thread holds a reference to the entry's flag, so the entry must not move or go away
        // before the join.
        g.thread = std::thread([fd = fd_, offset, size, &done = g.done] {
            if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                            static_cast<off_t>(size)) != 0) {
            }
            done = true;
        });
    } catch (const std::exception&) {
        // If the thread could not start, its entry has no thread and is dropped; if adding the
        // entry failed, the last one belongs to an earlier call and stays. Either way the space is
        // released right here.
        if (!giving_.empty() && !giving_.back().thread.joinable()) giving_.pop_back();
        Release(offset, size);
    }
}

void SpillFile::Settle() {
    for (auto it = giving_.begin(); it != giving_.end();) {
        // Running ones are left for a later call, so an allocation does not wait for them.
        if (!it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        // Copied out because erasing destroys the entry.
        const Extent blocks = it->blocks;
        it = giving_.erase(it);
        Release(blocks.offset, blocks.bytes);  // freed already: only the bookkeeping and the tail
    }
}

bool SpillFile::WritePieces(const char* a, size_t aBytes, const char* b, size_t bBytes, uint64_t off, bool reserve,
                            uint64_t total, const PieceReport& report, int& err) {
    const uint64_t bytes = aBytes + bBytes;
    for (uint64_t done = 0; done < bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(pieceBytes, bytes - done));
        // Reserves up to the block end after this piece: for 10000 bytes in pieces of 4096, the
        // third asks for 12288 - 8192 = 4096.
        if (reserve && !Reserve(off + done, Blocks(done + n) - done, err)) return false;
        // The piece may straddle the two parts.
        const size_t inA = done < aBytes ? std::min<size_t>(n, aBytes - static_cast<size_t>(done)) : 0;
        if (inA > 0 && !WriteAt(fd_, a + done, inA, off + done, err)) return false;
        if (n > inA && !WriteAt(fd_, b + (done + inA - aBytes), n - inA, off + done + inA, err)) return false;
        done += n;
        if (report) report(done, total);
    }
    return true;
}

bool SpillFile::Write(const void* a, size_t aBytes, const void* b, size_t bBytes, Extent& at, std::string& why,
                      const PieceReport& report) {
    const uint64_t bytes = aBytes + bBytes;
    const uint64_t size = Blocks(bytes);
    bool inRoom = false;
    const uint64_t off = Place(size, inRoom);
    int err = 0;
    bool ok = false;
    const auto* pa = static_cast<const char*>(a);
    const auto* pb = static_cast<const char*>(b);
    try {
        // In one go, the blocks asked for first; with a report, piece by piece, so that a stop
        // is never kept waiting for the file system.
        ok = report ? WritePieces(pa, aBytes, pb, bBytes, off, !inRoom, bytes, report, err)
                    : (inRoom || Reserve(off, size, err)) && WriteAt(fd_, pa, aBytes, off, err) &&
                          WriteAt(fd_, pb, bBytes, off + aBytes, err);
    } catch (...) {
        // A throw from the report ends up here: the extent goes back and the caller sees the same
        // exception.
        GiveBack(off, size, inRoom);
        throw;
    }
    if (!ok) {
        GiveBack(off, size, inRoom);
        why = "Cannot write '" + path_ + "': " + std::strerror(err);
        return false;
    }
    if (inRoom) room_ = {};
    // The extent keeps the exact byte count while the live total counts whole blocks, so Free has
    // to round again.
    at = {off, bytes};
    live_ += size;
    return true;
}

namespace {

std::string ReadFailure(const std::string& path, int err) {
    return "Cannot read '" + path + "': " + (err != 0 ? std::strerror(err) : "the file is shorter");
}

}  // namespace

bool SpillFile::Read(const Extent& at, void* into, std::string& why, const PieceReport& report) const {
    auto* p = static_cast<char*>(into);
    for (uint64_t done = 0; done < at.bytes;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(pieceBytes, at.bytes - done));
        int err = 0;
        // On failure the earlier pieces are already in the target, so its content is not usable as
        // a whole.
        if (!ReadFully(fd_, p + done, n, static_cast<int64_t>(at.offset + done), err)) {
            why = ReadFailure(path_, err);
            return false;
        }
        done += n;
        if (report) report(done, at.bytes);
    }
    return true;
}

// Exchanges the block with a stored extent by way of a second extent: the block is written out
// first, then the stored bytes are read over it. On success both extents are live, and the caller
// decides what becomes of the old one. Unread and Unwritten mean the block holds its old content;
// Broken means it could not be restored.
SpillFile::Traded SpillFile::TradeInto(const Extent& at, void* block, Extent& to, std::string& why,
                                       const PieceReport& report) {
    // Progress runs over twice the size, half for the write and half for the read.
    const uint64_t bytes = at.bytes, size = Blocks(bytes), total = 2 * bytes;
    auto* p = static_cast<char*>(block);
    // A file cut short behind our back would read as zeros once the other extent lies past its end.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < at.offset + bytes) {
        why = ReadFailure(path_, 0);
        return Traded::Unread;
    }
    // New blocks are not asked for first: a full disk only sends the trade back in place.
    bool inRoom = false;
    const uint64_t off = Place(size, inRoom);
    auto giveBack = [&] { GiveBack(off, size, inRoom); };
    int err = 0;
    // The block is on disk before any of it is overwritten: until then a stop only gives the other
    // extent back.
    try {
        if (!WritePieces(p, static_cast<size_t>(bytes), nullptr, 0, off, false, total, report, err)) {
            giveBack();
            why = "Cannot write '" + path_ + "': " + std::strerror(err);
            return Traded::Unwritten;
        }
    } catch (...) {
        giveBack();
        throw;
    }
    // Then `at` comes into the block; a stop or a failure reads back what it overwrote.
    uint64_t taken = 0;
    auto takeBack = [&] {
        // On all cores: the pages are cached, and a late cancel waits for all of it.
        std::atomic<bool> back{true};
        ForEachRange(static_cast<int64_t>(taken), [&](int64_t from, int64_t to) {
            int e = 0;
            if (!ReadFully(fd_, p + from, static_cast<size_t>(to - from), static_cast<int64_t>(off) + from, e))
                back = false;
        }, int64_t{4} << 20);
        // Only after the reading: the extent holds the sole copy of what was overwritten.
        giveBack();
        return back.load();
    };
    try {
        while (taken < bytes) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(pieceBytes, bytes - taken));
            const bool ok = ReadFully(fd_, p + taken, n, static_cast<int64_t>(at.offset + taken), err);
            taken += n;  // a failed read may have written into all of the piece
            if (!ok) {
                why = ReadFailure(path_, err);
                return takeBack() ? Traded::Unread : Traded::Broken;
            }
            if (report) report(bytes + taken, total);
        }
    } catch (...) {
        if (!takeBack()) return Traded::Broken;
        throw;
    }
    if (inRoom) room_ = {};
    to = {off, bytes};
    live_ += size;
    return Traded::Done;
}

uint64_t SpillFile::KeepAsRoom(const Extent& at) {
    const uint64_t old = DropRoom();
    room_ = {at.offset, Blocks(at.bytes)};
    // The extent leaves the live total but keeps its disk space. It must not also be passed to
    // Free, which would subtract it again.
    live_ -= room_.bytes;
    return old;
}

uint64_t SpillFile::DropRoom() {
    const uint64_t bytes = room_.bytes;
    if (bytes > 0) Release(room_.offset, bytes);
    room_ = {};
    return bytes;
}

bool SpillFile::Swap(const Extent& at, char* block, uint64_t from, uint64_t to, std::vector<char>& piece,
                     std::string& why) {
    for (uint64_t done = from; done < to;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), to - done));
        int err = 0;
        // The file's bytes wait in the buffer while the block's bytes take their place, and only
        // then enter the block. A failed write thus leaves this part of the block as it was.
        if (!ReadFully(fd_, piece.data(), n, static_cast<int64_t>(at.offset + done), err)) {
            why = ReadFailure(path_, err);
            return false;
        }
        if (!WriteAt(fd_, block + done, n, at.offset + done, err)) {
            why = "Cannot write '" + path_ + "': " + std::strerror(err);
            return false;
        }
        std::memcpy(block + done, piece.data(), n);
        done += n;
    }
    return true;
}

// Exchanges in place, piece by piece, and so needs no further disk space, at the price that a
// failure after the first piece leaves both sides mixed and is reported as Broken.
SpillFile::Traded SpillFile::Trade(const Extent& at, void* block, std::string& why, const PieceReport& report) {
    // The file's pages are still cached from the write and the block is already in memory, so
    // neither needs new pages.
    std::vector<char> piece(std::min<size_t>(pieceBytes, static_cast<size_t>(at.bytes)));
    auto* p = static_cast<char*>(block);
    uint64_t done = 0;
    try {
        while (done < at.bytes) {
            const uint64_t next = std::min<uint64_t>(done + piece.size(), at.bytes);
            if (!Swap(at, p, done, next, piece, why)) return done == 0 ? Traded::Unread : Traded::Broken;
            // Raised before the report, so that when the report throws, the piece just exchanged
            // is exchanged back too.
            done = next;
            if (report) report(done, at.bytes);
        }
    } catch (...) {
        // The exchange is its own inverse.
        std::string ignored;
        if (!Swap(at, p, 0, done, piece, ignored)) return Traded::Broken;
        throw;
    }
    return Traded::Done;
}

void SpillFile::Free(const Extent& at) {
    const uint64_t size = Blocks(at.bytes);
    live_ -= size;
    Release(at.offset, size);
}

}  // namespace sonvira
