// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/sample_codecs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "wave/numeric.h"

namespace sonvira {

namespace {

// Sign-extended 24-bit little-endian value.
int32_t Le24(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    // Moving the 24 bits to the top puts bit 23 in the sign place, and the signed shift back
    // copies it down: bytes FF FF FF become 0xFFFFFF00, then -1.
    return static_cast<int32_t>(u << 8) >> 8;
}
int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

template <size_t N>
auto Bits(const uint8_t* p) {
    // Copied out first because a sample may start at any address, where reading it through a float
    // pointer would be undefined. bit_cast needs equal sizes, so N can only be 4 or 8.
    std::array<uint8_t, N> b;
    std::memcpy(b.data(), p, N);
    if constexpr (N == 4) return std::bit_cast<float>(b);
    else return std::bit_cast<double>(b);
}

std::array<int16_t, 256> Table(int16_t (*expand)(uint8_t)) {
    std::array<int16_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = expand(static_cast<uint8_t>(c));
    return t;
}

}  // namespace

const std::array<double, 256>& ScaledBytes() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = std::floor(static_cast<double>(b - 128) / 127.0 * 32767.0);
        return t;
    }();
    return table;
}

EightBitRule::EightBitRule(const EightBitOrigin& origin) : bytes_(65536) {
    const auto& scaled = ScaledBytes();
    const double m = origin.mean;
    std::array<bool, 256> outside{};
    std::vector<bool> taken(65536, false);
    for (int b = 0; b < 256; ++b) {
        const double r = RoundHalfEven(scaled[b] - m);
        outside[b] = r < -32768.0 || r > 32767.0;
        values_[b] = ClampToSample(r);
        if (!outside[b] && origin.bytes[b]) taken[static_cast<size_t>(values_[b] + 32768)] = true;
    }
    // From each end inwards: the file's bytes below the range take the lowest free values, those
    // above it the highest, in their order.
    int low = 0, high = 65535;
    for (int b = 0; b < 256 && outside[b] && values_[b] < 0; ++b) {
        if (!origin.bytes[b]) continue;
        while (taken[static_cast<size_t>(low)]) ++low;
        taken[static_cast<size_t>(low)] = true;
        values_[b] = static_cast<int16_t>(low - 32768);
    }
    for (int b = 255; b >= 0 && outside[b] && values_[b] > 0; --b) {
        if (!origin.bytes[b]) continue;
        while (taken[static_cast<size_t>(high)]) --high;
        taken[static_cast<size_t>(high)] = true;
        values_[b] = static_cast<int16_t>(high - 32768);
    }
    for (int v = -32768; v <= 32767; ++v) {
        const double byte = RoundHalfEven((static_cast<double>(v) + m) / 32767.0 * 127.0 + 128.0);
        bytes_[static_cast<size_t>(v + 32768)] = static_cast<uint8_t>(std::clamp(byte, 0.0, 255.0));
    }
    for (int b = 0; b < 256; ++b)
        if (origin.bytes[b]) bytes_[static_cast<size_t>(values_[b] + 32768)] = static_cast<uint8_t>(b);
}

int BytesPerSample(SampleCoding coding) {
    switch (coding) {
        case SampleCoding::kPcm8:
        case SampleCoding::kALaw:
        case SampleCoding::kMuLaw: return 1;
        case SampleCoding::kPcm16: return 2;
        case SampleCoding::kInt24: return 3;
        case SampleCoding::kInt32:
        case SampleCoding::kFloat32: return 4;
        case SampleCoding::kFloat64: return 8;
    }
    // Reached only by a value outside the enum; 1 rather than 0 keeps a caller that divides by the
    // width from dividing by zero.
    return 1;
}

namespace {
std::atomic<bool> g_wideHeld{true};
}  // namespace

bool WideHeld() { return g_wideHeld.load(std::memory_order_relaxed); }
void SetWideHeld(bool held) { g_wideHeld.store(held, std::memory_order_relaxed); }

SampleFormat HeldFormat(SampleCoding coding) {
    const bool wide = WideHeld();
    switch (coding) {
        case SampleCoding::kPcm8: return SampleFormat::Int(8);
        case SampleCoding::kInt24: return SampleFormat::Int(wide ? 24 : 16);
        case SampleCoding::kInt32: return SampleFormat::Int(wide ? 32 : 16);
        case SampleCoding::kFloat32:
        case SampleCoding::kFloat64: return wide ? SampleFormat::Float32() : SampleFormat::Int(16);
        case SampleCoding::kPcm16:
        case SampleCoding::kALaw:
        case SampleCoding::kMuLaw: break;
    }
    return SampleFormat::Int(16);
}

bool IsConverted(SampleCoding coding) {
    switch (coding) {
        case SampleCoding::kPcm8:
        case SampleCoding::kPcm16: return false;
        case SampleCoding::kInt24:
        case SampleCoding::kInt32:
        case SampleCoding::kFloat32: return !WideHeld();
        case SampleCoding::kFloat64:
        case SampleCoding::kALaw:
        case SampleCoding::kMuLaw: break;
    }
    return true;
}

void DecodeWide(SampleCoding coding, const uint8_t* in, size_t count, void* out) {
    if (coding == SampleCoding::kInt24) {
        auto* to = static_cast<int32_t*>(out);
        for (size_t i = 0; i < count; ++i) to[i] = Le24(in + 3 * i);
    } else if (coding == SampleCoding::kFloat64) {
        auto* to = static_cast<float*>(out);
        for (size_t i = 0; i < count; ++i) to[i] = static_cast<float>(Bits<8>(in + 8 * i));
    } else {
        std::memcpy(out, in, count * 4);
    }
}

const char* DescribeCoding(SampleCoding coding) {
    switch (coding) {
        case SampleCoding::kPcm8: return "8-bit";
        case SampleCoding::kPcm16: return "16-bit";
        case SampleCoding::kInt24: return "24-bit";
        case SampleCoding::kInt32: return "32-bit";
        case SampleCoding::kFloat32: return "32-bit float";
        case SampleCoding::kFloat64: return "64-bit float";
        case SampleCoding::kALaw: return "A-law";
        case SampleCoding::kMuLaw: return "mu-law";
    }
    return "";
}

// G.711: the code's bits are inverted at even positions, then sign, 3-bit segment, 4-bit step.
int16_t ALawToLinear(uint8_t code) {
    const int a = code ^ 0x55;
    const int segment = (a >> 4) & 7;
    int magnitude = (a & 0x0F) << 4;
    // Segment 0 is linear; the others add a leading 0x100 and double with each segment. The 8 puts
    // the result mid-step. Code 0xD5 gives 8, and 0xAA gives (0xF0 + 0x108) << 6 = 32256.
    magnitude = segment == 0 ? magnitude + 8 : (magnitude + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
}

// G.711: the code is stored inverted; the bias of 0x84 is taken off after the shift.
int16_t MuLawToLinear(uint8_t code) {
    const int u = ~code & 0xFF;
    // Code 0xFF inverts to 0 and gives 0x84 - 0x84 = 0; code 0x00 gives (0x78 + 0x84) << 7 less
    // 0x84, so -32124.
    const int magnitude = ((((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7)) - 0x84;
    return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

void DecodeSamples(SampleCoding coding, const uint8_t* in, size_t count, int16_t* out) {
    switch (coding) {
        case SampleCoding::kInt24:
            // Divided as a double so that the fraction survives for rounding: 384 becomes 1.5,
            // where a shift would already have cut it to 1.
            for (size_t i = 0; i < count; ++i) out[i] = ClampToSample(Le24(in + 3 * i) / 256.0);
            break;
        case SampleCoding::kInt32:
            for (size_t i = 0; i < count; ++i) out[i] = ClampToSample(Le32(in + 4 * i) / 65536.0);
            break;
        case SampleCoding::kFloat32:
            // The product of a float and 2^15 is exact in double precision.
            for (size_t i = 0; i < count; ++i) out[i] = ClampToSample(static_cast<double>(Bits<4>(in + 4 * i)) * 32768.0);
            break;
        case SampleCoding::kFloat64:
            for (size_t i = 0; i < count; ++i) out[i] = ClampToSample(Bits<8>(in + 8 * i) * 32768.0);
            break;
        case SampleCoding::kALaw: {
            // Built once, on the first call that needs it; the language makes this initialization
            // safe across threads.
            static const auto table = Table(ALawToLinear);
            for (size_t i = 0; i < count; ++i) out[i] = table[in[i]];
            break;
        }
        case SampleCoding::kMuLaw: {
            static const auto table = Table(MuLawToLinear);
            for (size_t i = 0; i < count; ++i) out[i] = table[in[i]];
            break;
        }
        case SampleCoding::kPcm8:
        case SampleCoding::kPcm16: break;  // read as they stand, never through here
    }
}

}  // namespace sonvira
