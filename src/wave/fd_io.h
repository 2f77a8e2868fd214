#pragma once
// Whole reads and writes on a file descriptor: the loops around short transfers and EINTR that
// every file the program keeps of its own needs.

#include <cstddef>
#include <cstdint>

namespace sonvira {

// Writes all `size` bytes at `offset`, or at the file's position when `offset` is negative.
// False with the errno in `err` (ENOSPC when the system takes nothing).
bool WriteFully(int fd, const void* data, size_t size, int64_t offset, int& err);

// Reads all `size` bytes, as WriteFully places them. False with the errno in `err`, or with
// `err` 0 when the file ends first.
bool ReadFully(int fd, void* into, size_t size, int64_t offset, int& err);

}  // namespace sonvira
