// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A long read on all cores: the copy out of the page cache and the first touch of a fresh buffer
// (most of an Open's time) share the work, and the disk sees several requests at once.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvira {

// Pieces large enough for the disk's read-ahead to keep streaming.
inline constexpr int64_t kReadPiece = int64_t{8} << 20;
// Below this a read goes on one thread.
inline constexpr size_t kParallelReadFrom = size_t{32} << 20;

// Reads at most `size` bytes at `offset` of the open file `fd` into `into`, as one pread loop
// would: up to the end of the file, the bytes past it left as they are. The pieces go eight to
// a round; it reports before each round (ReportIo, on this thread, which a cancel may leave) and
// throws an Error naming `path` on failure. Returns the count read.
size_t ReadInParallel(int fd, const std::string& path, int64_t offset, void* into, size_t size,
                      int64_t piece = kReadPiece);

}  // namespace sonvira
