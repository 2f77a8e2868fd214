// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one error type of the core: a number and a description, passed to the caller unchanged.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "wave/text.h"

namespace sonvira {

enum ErrorNumber : int {
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrOutOfRange = 9,
    kErrFileNotFound = 53,
    kErrDeviceIO = 57,
    kErrDiskFull = 61,
    kErrPathAccess = 75,
    kErrPathNotFound = 76,
    // The program's own numbers count down from the dialog's cancel.
    kErrTooLong = 32753,  // a result past the editor's 2^31 - 1 values (length_limit.h)
    kErrFileChanged = 32754,
    kErrCancel = 32755,
};

class Error : public std::runtime_error {
public:
    Error(int number, const std::string& description)
        : std::runtime_error(description), number_(number), text_(Text::Plain(description)) {}
    // The description is the English of `text`; the window translates `text` by its key.
    Error(int number, Text text) : std::runtime_error(text.English()), number_(number), text_(std::move(text)) {}
    int Number() const noexcept { return number_; }
    std::string Description() const { return what(); }
    const Text& GetText() const noexcept { return text_; }

private:
    int number_;
    Text text_;
};

[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowOutOfRange();
[[noreturn]] void ThrowOutOfMemory();
[[noreturn]] void ThrowCancel();
// The error for a failed system call on `path`, by errno.
[[noreturn]] void ThrowSystemError(int errnum, const std::string& what, const std::string& path);

}  // namespace sonvira
