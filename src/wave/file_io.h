// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads at offsets, and writes that replace a file atomically: the new content goes
// to a temporary file in the target's folder, which is flushed and renamed over the target only
// when everything was written. On any failure the old file stays whole and the temporary is gone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvira {

// Which file a name stood for when it was read or written. Another program that rewrote or
// replaced the file since then leaves another identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;  // -1: no file known
    int64_t mtimeNs = 0;

    bool Known() const { return size >= 0; }
    bool operator==(const FileIdentity&) const = default;
};

class ReadOnlyFile {
public:
    // Opens `path` for reading; an Error (file not found, access denied, not a regular file ...)
    // when it cannot. A FIFO or device is refused without waiting for a writer.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int64_t Length() const { return length_; }
    const FileIdentity& Identity() const { return identity_; }
    // Reads up to `size` bytes at `offset` into `into`, stopping at the end of the file; the
    // bytes it could not fill are left as they are. Returns the count read; an Error on failure.
    size_t ReadAt(int64_t offset, void* into, size_t size) const;

private:
    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
    FileIdentity identity_;
};

class AtomicFileWriter {
public:
    // Prepares the replacement of `path`. A link is followed as the kernel's protection of
    // shared sticky folders allows; a dangling link, a loop, an empty path and an existing
    // target that is not a regular file are refused. The owner, permission bits, ACL and
    // extended attributes of an existing target carry over; a new file gets the usual ones.
    // With `unchangedSince` known, a target that exists and is no longer that file is refused
    // with kErrFileChanged, here and again just before the rename.
    explicit AtomicFileWriter(const std::string& path, const FileIdentity& unchangedSince = FileIdentity());
    // Without Commit the temporary file is removed and the target is untouched.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const void* data, size_t size);
    // Writes at an offset already written (a size field filled in afterwards).
    void WriteAt(int64_t offset, const void* data, size_t size);
    // Flushes the data to disk and renames the temporary file over the target. While a report
    // is set (io_progress.h) it is asked before the flush and every few milliseconds during
    // it; a report that throws then abandons the temporary file at once and the target stays
    // as it was (the flush ends on its own and removes the file). The rename is the point of no
    // return: nothing is asked after the flush.
    void Commit();

    // The file the target named before (unknown for a new file), and after Commit the file
    // written.
    const FileIdentity& Replaced() const { return replaced_; }
    const FileIdentity& Written() const { return written_id_; }

private:
    void CheckUnchanged();
    void Flush();
    void Discard() noexcept;

    std::string path_;    // as the caller named it, for messages
    std::string folder_;  // of the target after following links
    std::string name_;    // the target's name in that folder
    int dirFd_ = -1;
    int fd_ = -1;
    std::string temp_;    // the temporary file's name in the folder; empty while it has none
    FileIdentity expected_;
    FileIdentity replaced_;
    FileIdentity written_id_;
    int64_t written_ = 0;
    bool committed_ = false;
};

// The temporary name that AtomicFileWriter gives a file beside `name` (six characters of
// `suffix` at the end), within a file system name limit of `nameMax` bytes.
std::string TemporaryName(const std::string& name, const std::string& suffix, size_t nameMax);

// Whether `name` has the form of this program's temporary files.
bool IsTemporaryName(const std::string& name);

// File systems without unnamed temporary files get named ones; tests switch the unnamed ones
// off (their creation then fails with EOPNOTSUPP, as on such a file system) to exercise that
// path. On by default.
void SetUnnamedTemporaryFiles(bool allowed);

// Waits until what writes left to threads of their own has ended: an abandoned flush and the
// removal of its temporary file, the freeing of a replaced file.
void WaitForAbandonedWrites();

}  // namespace sonvira
