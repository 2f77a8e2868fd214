// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file the undo history moves its steps into when they no longer fit in memory: one file
// per history in the user's cache folder, locked (flock) while its history lives and deleted
// with it. A file whose lock is free was left by a process that ended without deleting it (a
// kill, a crash); the next start removes it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <list>
#include <thread>
#include <vector>

namespace sonvira {

// $XDG_CACHE_HOME/sonvira, else ~/.cache/sonvira; empty when there is no home to put it in.
std::string HistoryCacheFolder();

// Deletes the spill files in `folder` whose lock is free; the count deleted.
int RemoveStaleSpillFiles(const std::string& folder);

class SpillFile {
public:
    // Creates and locks a new spill file in `folder` (made, owner only, when missing); an Error
    // when that fails.
    explicit SpillFile(const std::string& folder);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    struct Extent {
        uint64_t offset = 0;
        uint64_t bytes = 0;  // as written; the file keeps it in whole blocks
    };
    // Called after each piece of a long read, write or trade with the bytes done of `total`. It
    // may throw (the user's cancel) to stop; the file, the block and the extents are then as
    // before.
    using PieceReport = std::function<void(uint64_t done, uint64_t total)>;
    // The largest piece moved between two reports (tests make it small).
    static inline size_t pieceBytes = size_t{16} << 20;

    // Writes `a` then `b` into the room when it has their size, else into free space of the
    // file. False, with nothing kept and `why` set, when they cannot all be written (a full disk,
    // a file size limit). With a report, in pieces.
    bool Write(const void* a, size_t aBytes, const void* b, size_t bBytes, Extent& at, std::string& why,
               const PieceReport& report = {});
    // Reads back what Write put at `at`; false when the read fails.
    bool Read(const Extent& at, void* into, std::string& why, const PieceReport& report = {}) const;

    enum class Traded {
        Done,
        Unwritten,  // nothing changed: the block could not be written
        Unread,     // nothing changed: what lies at `at` could not be read
        Broken,     // the two are left partly exchanged
    };
    // Exchanges what lies at `at` with the at.bytes bytes at `block`: the block is written as by
    // Write first, then `at` is read into the block. `at` stays whole for the caller to free or
    // keep as the room, so that a stop or a failure costs at most a read of what was taken into
    // the block.
    Traded TradeInto(const Extent& at, void* block, Extent& to, std::string& why, const PieceReport& report = {});
    // The same exchange in place, through a piece-sized buffer, for when the file has no room
    // for another extent; a stop trades back the pieces done.
    Traded Trade(const Extent& at, void* block, std::string& why, const PieceReport& report = {});

    // The room: the blocks of an extent a step left, kept the file's so that the next write of
    // its size needs no new blocks and nothing goes back to the disk while a step is exchanged.
    // The new blocks a write or trade of `bytes` takes: none when the room has their size.
    uint64_t NewBlocks(uint64_t bytes) const;
    // `at` becomes the room; the bytes of an earlier room it gives back to the disk.
    uint64_t KeepAsRoom(const Extent& at);
    // The room goes back to the disk; its bytes.
    uint64_t DropRoom();
    // The extent's blocks go back to the file system.
    void Free(const Extent& at);

    // Bytes the file holds in blocks (whole blocks of every live extent, and the room).
    uint64_t BlockBytes() const { return live_ + room_.bytes; }
    uint64_t LiveBytes() const { return live_; }
    static uint64_t Blocks(uint64_t bytes);
    const std::string& Path() const { return path_; }

private:
    uint64_t Allocate(uint64_t size);
    void Release(uint64_t offset, uint64_t size);
    // Asks the file system for the blocks first, so a full disk is found before anything is
    // written; a file system that cannot say (ENOTSUP) is written all the same.
    bool Reserve(uint64_t offset, uint64_t size, int& err);
    // Where a write of `size` bytes in blocks goes: the room, or newly allocated.
    uint64_t Place(uint64_t size, bool& inRoom);
    // New blocks given back unused (a cancel, a failed write) are freed on a thread of their own:
    // on a file system that discards freed blocks that can take a second for a large extent, and
    // neither the cancel nor the next step waits for it. They join the free space once freed
    // (Settle, at the next allocation or release).
    void GiveBack(uint64_t offset, uint64_t size, bool inRoom);
    void Settle();
    // Writes `a` then `b` at `off` in pieces, reserving new blocks piece by piece.
    bool WritePieces(const char* a, size_t aBytes, const char* b, size_t bBytes, uint64_t off, bool reserve,
                     uint64_t total, const PieceReport& report, int& err);
    // Exchanges bytes from..to of the block with those at `at` (in place).
    bool Swap(const Extent& at, char* block, uint64_t from, uint64_t to, std::vector<char>& piece, std::string& why);

    std::string path_;
    int fd_ = -1;
    uint64_t end_ = 0;                  // past the last block ever handed out and not given back
    std::map<uint64_t, uint64_t> free_;  // holes below end_: offset -> size
    uint64_t live_ = 0;
    Extent room_;  // whole blocks
    struct Giving {
        Extent blocks;
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::list<Giving> giving_;
};

}  // namespace sonvira
