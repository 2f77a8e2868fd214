// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/fd_io.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace sonvira {

namespace {

// Single transfers stay below what Linux does in one call (0x7ffff000).
constexpr size_t kPiece = size_t{1} << 30;

std::atomic<SyncHook> g_syncHook{nullptr};

}  // namespace

int SyncToDiskNow(int fd, SyncKind kind) {
    for (;;) {
        const int rc = kind == SyncKind::Data ? ::fdatasync(fd) : ::fsync(fd);
        if (rc == 0 || errno != EINTR) return rc;
    }
}

int SyncToDisk(int fd, SyncKind kind) {
    const SyncHook hook = g_syncHook.load();
    return hook ? hook(fd, kind) : SyncToDiskNow(fd, kind);
}

SyncHook SetSyncHook(SyncHook hook) { return g_syncHook.exchange(hook); }

bool WriteFully(int fd, const void* data, size_t size, int64_t offset, int& err) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const size_t n = std::min(size, kPiece);
        const ssize_t w = offset < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (w == 0) {
            // A result of 0 sets no errno, and trying again could loop forever.
            err = ENOSPC;
            return false;
        }
        p += w;
        size -= static_cast<size_t>(w);
        // A negative offset must stay negative, as it selects the descriptor's own position, which
        // the kernel advances.
        if (offset >= 0) offset += w;
    }
    return true;
}

bool ReadFully(int fd, void* into, size_t size, int64_t offset, int& err) {
    auto* p = static_cast<char*>(into);
    while (size > 0) {
        const size_t n = std::min(size, kPiece);
        const ssize_t r = offset < 0 ? ::read(fd, p, n) : ::pread(fd, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            err = r < 0 ? errno : 0;
            return false;
        }
        p += r;
        size -= static_cast<size_t>(r);
        if (offset >= 0) offset += r;
    }
    return true;
}

}  // namespace sonvira
