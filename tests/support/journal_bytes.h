// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A journal's bytes as tests damage them: where each record starts, and a field put with its
// checksum made to hold again.

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/journal_format.h"

namespace sonvira::test {

// The offsets of the records of a journal file's bytes: [0] the origin, then the edits.
template <typename Bytes>
std::vector<size_t> JournalRecords(const Bytes& b) {
    std::vector<size_t> at;
    for (size_t p = 8; p + 16 <= b.size();) {
        at.push_back(p);
        uint64_t length = 0;
        std::memcpy(&length, b.data() + p + 8, 8);
        p += 16 + length + 4;
    }
    return at;
}

// Puts `value` at `field` of the payload of the record at `record`, and fixes its checksum.
template <typename T, typename Bytes>
void PutChecked(Bytes& b, size_t record, size_t field, T value) {
    std::memcpy(b.data() + record + 16 + field, &value, sizeof value);
    uint32_t kind = 0;
    uint64_t length = 0;
    std::memcpy(&kind, b.data() + record + 4, 4);
    std::memcpy(&length, b.data() + record + 8, 8);
    const uint32_t crc =
        journal_format::Crc(kind, length, reinterpret_cast<const uint8_t*>(b.data() + record + 16), length);
    std::memcpy(b.data() + record + 16 + length, &crc, 4);
}

}  // namespace sonvira::test
