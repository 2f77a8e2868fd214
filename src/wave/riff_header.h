// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sizes at the head of a saved file. RIFF's size fields are unsigned 32-bit, so a plain file
// holds up to 4 GiB; past that the file is RF64: a ds64 chunk first, holding the 64-bit sizes,
// and 0xFFFFFFFF in the RIFF and data size fields.

#include <cstdint>
#include <vector>

namespace sonvira {

// `header` is the kept head of the file up to and including the data chunk's size field, "RIFF"
// at 0 (a read RF64 file keeps its ds64 chunk as a 28-byte JUNK chunk, which RF64 takes back in
// place). `following` counts the bytes written after it: samples, pad byte, later chunks. The
// result is the head to write, both sizes filled in. Tests lower `plainLimit` to see the RF64
// form on a small file.
inline constexpr uint64_t kRiffSizeLimit = 0xFFFFFFFFu;
std::vector<uint8_t> SizedHeader(const std::vector<uint8_t>& header, uint64_t dataBytes, uint64_t following,
                                 uint64_t frames, uint64_t plainLimit = kRiffSizeLimit);

}  // namespace sonvira
