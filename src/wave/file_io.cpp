#include "wave/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "wave/error.h"

namespace sonvira {

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowSystemError(errno, "open", path);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int e = errno;
        ::close(fd_);
        ThrowSystemError(e, "read", path);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd_);
        ThrowSystemError(EISDIR, "open", path);
    }
    length_ = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

size_t ReadOnlyFile::ReadAt(int64_t offset, void* into, size_t size) const {
    if (offset < 0 || offset >= length_) return 0;
    if (static_cast<uint64_t>(length_ - offset) < size) size = static_cast<size_t>(length_ - offset);
    auto* p = static_cast<char*>(into);
    size_t done = 0;
    while (done < size) {
        const size_t chunk = size - done > (1u << 30) ? (1u << 30) : size - done;
        const ssize_t got = ::pread(fd_, p + done, chunk, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "read", path_);
        }
        if (got == 0) break;  // the file shrank under us: the rest counts as missing
        done += static_cast<size_t>(got);
    }
    return done;
}

namespace {

std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            return r;
        }
    }
    return path;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : target_(ResolveTarget(path)) {
    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (base.empty()) ThrowSystemError(EISDIR, "write", path);
    // Replacing by rename would also get past a file the user may not write: refuse it as
    // writing into it would.
    if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0)
        ThrowSystemError(errno, "write", path);
    const std::string pattern = dir + "." + base + ".sonvira-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) ThrowSystemError(errno, "write", path);
    temp_ = name.data();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fchmod(fd_, st.st_mode & 07777);
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Only the owner's group or root can keep another owner; the bits still carry over.
        }
    } else {
        ::fchmod(fd_, NewFileMode());
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFileWriter::WriteAt(int64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t chunk = size - done > (1u << 30) ? (1u << 30) : size - done;
        const ssize_t put = ::pwrite(fd_, p + done, chunk, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno, "write", target_);
        }
        if (put == 0) ThrowSystemError(EIO, "write", target_);
        done += static_cast<size_t>(put);
    }
}

void AtomicFileWriter::Write(const void* data, size_t size) {
    WriteAt(written_, data, size);
    written_ += static_cast<int64_t>(size);
}

void AtomicFileWriter::Commit() {
    if (::fsync(fd_) != 0) ThrowSystemError(errno, "write", target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowSystemError(errno, "write", target_);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) ThrowSystemError(errno, "write", target_);
    committed_ = true;
    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace sonvira
