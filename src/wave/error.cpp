// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/error.h"

#include <cerrno>
#include <cstring>

namespace sonvira {

void ThrowOverflow() { throw Error(kErrOverflow, "Overflow"); }
void ThrowOutOfRange() { throw Error(kErrOutOfRange, "Index out of range"); }
void ThrowOutOfMemory() { throw Error(kErrOutOfMemory, "Out of memory"); }
void ThrowCancel() { throw Error(kErrCancel, "Cancelled"); }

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
    throw Error(number, "Cannot " + what + " '" + path + "': " + std::strerror(errnum));
}

}  // namespace sonvira
