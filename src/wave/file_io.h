#pragma once
// Whole-file reads at offsets, and writes that replace a file atomically: the new content goes
// to a temporary file in the target's folder, which is flushed and renamed over the target only
// when everything was written. On any failure the old file stays whole and the temporary is gone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvira {

class ReadOnlyFile {
public:
    // Opens `path` for reading; an Error (file not found, access denied ...) when it cannot.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int64_t Length() const { return length_; }
    // Reads up to `size` bytes at `offset` into `into`, stopping at the end of the file; the
    // bytes it could not fill are left as they are. Returns the count read; an Error on failure.
    size_t ReadAt(int64_t offset, void* into, size_t size) const;

private:
    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
};

class AtomicFileWriter {
public:
    // Creates the temporary file beside `path` (a link is followed to its target). An existing
    // target's permission bits carry over; a new file gets the usual ones for the user.
    explicit AtomicFileWriter(const std::string& path);
    // Without Commit the temporary file is removed and the target is untouched.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const void* data, size_t size);
    // Writes at an offset already written (a size field filled in afterwards).
    void WriteAt(int64_t offset, const void* data, size_t size);
    // Flushes the data to disk and renames the temporary file over the target.
    void Commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int64_t written_ = 0;
    bool committed_ = false;
};

}  // namespace sonvira
