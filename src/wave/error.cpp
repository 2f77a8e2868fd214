// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/error.h"

#include <cerrno>
#include <cstring>

namespace sonvira {

void ThrowOverflow() { throw Error(kErrOverflow, Message("Overflow")); }
void ThrowOutOfRange() { throw Error(kErrOutOfRange, Message("Index out of range")); }
void ThrowOutOfMemory() { throw Error(kErrOutOfMemory, Message("Out of memory")); }
void ThrowCancel() { throw Error(kErrCancel, Message("Cancelled")); }

namespace {

Text Verb(const std::string& what) {
    for (Text verb : {Message("open"), Message("read"), Message("write"), Message("create"), Message("replace"),
                      Message("lock")})
        if (verb.Key() == what) return verb;
    return Text::Plain(what);
}

}  // namespace

void ThrowSystemError(int errnum, const std::string& what, const std::string& path) {
    int number = kErrDeviceIO;
    switch (errnum) {
        case ENOENT: number = what == "open" ? kErrFileNotFound : kErrPathNotFound; break;
        case ENOTDIR: case ELOOP: case ENAMETOOLONG: number = kErrPathNotFound; break;
        case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: case ENXIO: number = kErrPathAccess; break;
        case ENOSPC: case EDQUOT: case EFBIG: number = kErrDiskFull; break;
        case ENOMEM: number = kErrOutOfMemory; break;
        default: break;
    }
    // The system's reason comes in its own language and stays as it is.
    throw Error(number, Message("Cannot %1 '%2': %3", Verb(what), path, std::strerror(errnum)));
}

}  // namespace sonvira
