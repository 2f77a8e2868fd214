#pragma once
// The file the undo history moves its steps into when they no longer fit in memory: one file
// per history in the user's cache folder, locked (flock) while its history lives and deleted
// with it. A file whose lock is free was left by a process that ended without deleting it (a
// kill, a crash); the next start removes it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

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
    // Writes `a` then `b` into free space of the file. False, with nothing kept and `why` set,
    // when they cannot all be written (a full disk, a file size limit).
    bool Write(const void* a, size_t aBytes, const void* b, size_t bBytes, Extent& at, std::string& why);
    // Reads back what Write put at `at`; false when the read fails.
    bool Read(const Extent& at, void* into, std::string& why) const;
    // Exchanges what lies at `at` with the at.bytes bytes at `block`, a piece at a time through
    // a small buffer: the file's pages are still cached from the write and the block is already
    // in memory, so neither needs new pages. False on a failed read or write, with the two left
    // exchanged up to `traded` bytes (0: both as they were).
    bool Trade(const Extent& at, void* block, uint64_t& traded, std::string& why);
    // The extent's blocks go back to the file system.
    void Free(const Extent& at);

    // Bytes the file holds in blocks (whole blocks of every live extent).
    uint64_t BlockBytes() const { return live_; }
    static uint64_t Blocks(uint64_t bytes);
    const std::string& Path() const { return path_; }

private:
    uint64_t Allocate(uint64_t size);
    void Release(uint64_t offset, uint64_t size);

    std::string path_;
    int fd_ = -1;
    uint64_t end_ = 0;                  // past the last block ever handed out and not given back
    std::map<uint64_t, uint64_t> free_;  // holes below end_: offset -> size
    uint64_t live_ = 0;
};

}  // namespace sonvira
