// SPDX-License-Identifier: GPL-3.0-or-later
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

// What a flush to disk makes durable: a file's data and length, all of a file, or the names
// in a folder (after a rename).
enum class SyncKind { Data, File, Folder };

// Every flush to disk of the files the program writes goes through here: 0, or -1 with errno
// set, as fsync. A test's hook (SetSyncHook) takes its place to fail, count or hold flushes.
int SyncToDisk(int fd, SyncKind kind);
// The flush itself, for a hook that goes on to it.
int SyncToDiskNow(int fd, SyncKind kind);
using SyncHook = int (*)(int fd, SyncKind kind);
// Puts in `hook` (nullptr: none); returns the one it replaces.
SyncHook SetSyncHook(SyncHook hook);

}  // namespace sonvira
