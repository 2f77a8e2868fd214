// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The encodings of the files the editor reads, and the conversions of those it does not hold as
// they are: A-law and mu-law by the G.711 tables into 16-bit samples, 64-bit floats into 32-bit
// ones. The 16-bit reading of the wider ones (DecodeSamples, with WideHeld off): integers
// rounded(v / 2^(bits - 16)), floats rounded(x * 32768), halves to even, clamped, NaN giving 0.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wave/sample_format.h"

namespace sonvira {

enum class SampleCoding { kPcm8, kPcm16, kInt24, kInt32, kFloat32, kFloat64, kALaw, kMuLaw };

// Bytes one sample of `coding` takes in the file.
int BytesPerSample(SampleCoding coding);

// The format a file of `coding` is held in: 8- and 16-bit, 24- and 32-bit integers and 32-bit
// floats as they are, 64-bit floats as 32-bit ones, A-law and mu-law as 16-bit.
SampleFormat HeldFormat(SampleCoding coding);

// True for the encodings that are held only after a conversion.
bool IsConverted(SampleCoding coding);

// Whether 24-bit, 32-bit and float files are held in their own format (else read as 16-bit).
bool WideHeld();
void SetWideHeld(bool held);

// Converts `count` values of a wider encoding the document holds from `in` (little-endian) into
// `out`, of the held type: 24-bit integers sign-extended to 32 bits, 64-bit floats rounded to
// 32-bit ones.
void DecodeWide(SampleCoding coding, const uint8_t* in, size_t count, void* out);

// "24-bit", "32-bit float", "A-law" ...: how the user reads the file's own encoding.
const char* DescribeCoding(SampleCoding coding);

// Converts `count` samples of a converted encoding from `in` (little-endian, count *
// BytesPerSample bytes) into `out`.
void DecodeSamples(SampleCoding coding, const uint8_t* in, size_t count, int16_t* out);

// floor((b - 128) / 127 * 32767) for every byte value b: 8-bit samples scaled to 16 bits.
const std::array<double, 256>& ScaledBytes();

// What 8-bit samples were read with: the mean removed from them and the byte values present.
struct EightBitOrigin {
    float mean = 0.0f;
    std::bitset<256> bytes;
    bool operator==(const EightBitOrigin&) const = default;
};

// 8-bit samples with the file's mean removed: each byte loads as rounded(scaled - mean), and a
// value saves as the byte it loaded from, so that a sample no command changed writes its own
// byte again; any other value as rounded((v + mean) / 32767 * 127 + 128), within 0..255.
// A byte whose result leaves the 16-bit range takes the nearest value that no other byte of the
// file loads as: the range's end unless two such bytes would meet there.
class EightBitRule {
public:
    explicit EightBitRule(const EightBitOrigin& origin);
    // The value each byte loads as.
    const std::array<int16_t, 256>& Values() const { return values_; }
    // The byte a value saves as.
    uint8_t Byte(int16_t v) const { return bytes_[static_cast<size_t>(v + 32768)]; }

private:
    std::array<int16_t, 256> values_{};
    std::vector<uint8_t> bytes_;
};

// The G.711 expansions, one byte each.
int16_t ALawToLinear(uint8_t code);
int16_t MuLawToLinear(uint8_t code);

}  // namespace sonvira
