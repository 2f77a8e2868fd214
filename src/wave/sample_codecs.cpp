/*
 * Turns raw little-endian sample bytes into 16-bit values, keeping nothing between calls but two
 * lookup tables. DecodeSamples picks a loop by coding: the integer and float loops build a value
 * from its bytes, scale it to the 16-bit range and leave rounding and limits to ClampToSample,
 * while the G.711 loops look each byte up. BytesPerSample gives the stride that callers size the
 * input by, and IsConverted says whether a coding needs DecodeSamples at all.
 */
#include "wave/sample_codecs.h"

#include <array>
#include <bit>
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

bool IsConverted(SampleCoding coding) { return coding != SampleCoding::kPcm8 && coding != SampleCoding::kPcm16; }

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
