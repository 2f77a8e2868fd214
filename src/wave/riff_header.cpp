// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/riff_header.h"

#include <cstring>

#include "wave/error.h"

namespace sonvira {

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kDs64Body = 28;  // RIFF size, data size, sample count, an empty table

void Put(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool HasReserve(const std::vector<uint8_t>& h) {
    return h.size() >= 20 + kDs64Body && std::memcmp(h.data() + 12, "JUNK", 4) == 0 &&
           h[16] == kDs64Body && h[17] == 0 && h[18] == 0 && h[19] == 0;
}

}  // namespace

std::vector<uint8_t> SizedHeader(const std::vector<uint8_t>& header, uint64_t dataBytes, uint64_t following,
                                 uint64_t frames, uint64_t plainLimit) {
    if (header.size() < 12) ThrowOutOfRange();
    std::vector<uint8_t> h = header;
    const uint64_t riff = h.size() - 8 + following;
    if (riff <= plainLimit && dataBytes <= plainLimit) {
        std::memcpy(h.data(), "RIFF", 4);
        Put(h.data() + 4, riff, 4);
        Put(h.data() + h.size() - 4, dataBytes, 4);
        return h;
    }
    // The reserve a read RF64 file left takes the ds64 chunk in place; otherwise it goes in first.
    const bool reserve = HasReserve(h);
    if (!reserve) h.insert(h.begin() + 12, 8 + kDs64Body, uint8_t{0});
    std::memcpy(h.data(), "RF64", 4);
    Put(h.data() + 4, kMax32, 4);
    std::memcpy(h.data() + 12, "ds64", 4);
    Put(h.data() + 16, kDs64Body, 4);
    Put(h.data() + 20, riff + (reserve ? 0 : 8 + kDs64Body), 8);
    Put(h.data() + 28, dataBytes, 8);
    Put(h.data() + 36, frames, 8);
    Put(h.data() + 44, 0, 4);
    Put(h.data() + h.size() - 4, kMax32, 4);
    return h;
}

}  // namespace sonvira
