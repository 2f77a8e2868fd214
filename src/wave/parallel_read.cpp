// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/parallel_read.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "wave/error.h"
#include "wave/io_progress.h"
#include "wave/parallel.h"

namespace sonvira {

namespace {

// A round of eight 8 MiB pieces takes milliseconds: a cancel between rounds is seen at once.
constexpr int64_t kPiecesPerRound = 8;

// Bytes [b, e) of the read: false when the file ended inside them, at `shortAt`.
bool ReadPiece(int fd, const std::string& path, int64_t offset, char* p, int64_t b, int64_t e, int64_t& shortAt) {
    for (int64_t at = b; at < e;) {
        const ssize_t got = ::pread(fd, p + at, static_cast<size_t>(e - at), static_cast<off_t>(offset + at));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ThrowSystemError(errno, "read", path);
        }
        if (got == 0) {
            shortAt = at;
            return false;
        }
        at += got;
    }
    return true;
}

}  // namespace

size_t ReadInParallel(int fd, const std::string& path, int64_t offset, void* into, size_t size, int64_t piece) {
    auto* const p = static_cast<char*>(into);
    const auto n = static_cast<int64_t>(size);
    piece = std::max<int64_t>(piece, 1);
    const int64_t round = kPiecesPerRound * piece;
    // The first place where the file ended: what lies before it is the read, as a single pread
    // loop would have stopped there.
    std::atomic<int64_t> end{n};
    for (int64_t r = 0; r < n && end.load() == n; r += round) {
        ReportIo(r, n);
        ForEachRange(
            std::min(round, n - r),
            [&](int64_t b, int64_t e) {
                int64_t at = 0;
                if (ReadPiece(fd, path, offset, p, r + b, r + e, at)) return;
                int64_t seen = end.load();
                while (at < seen && !end.compare_exchange_weak(seen, at)) {
                }
            },
            piece);
    }
    return static_cast<size_t>(end.load());
}

}  // namespace sonvira
