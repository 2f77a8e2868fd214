// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's positions are 32-bit signed, so a document holds at most 2^31 - 1 values. A
// command whose result would pass that is refused before it starts, and a file that holds more
// is refused before its samples are read; both say how long that is for the file's format.

#include <cstdint>
#include <string>

namespace sonvira {

inline constexpr int64_t kMaxDocumentValues = INT32_MAX;

// "16-bit stereo at 48 kHz".
std::string FormatText(int32_t rate, int16_t channels, int16_t bits);
// The longest document of that format and the format: "6:12:49 of 16-bit stereo at 48 kHz".
std::string LongestText(int32_t rate, int16_t channels, int16_t bits);

// Refuses a result of `values` values (rounded; any size, so that a caller need not fit it in
// an integer first) past the limit: kErrTooLong, "The result would be longer than the editor
// can hold (...)".
void CheckResultLength(double values, int32_t rate, int16_t channels, int16_t bits);

}  // namespace sonvira
