#pragma once
// Sample encodings the editor reads but does not hold: each is turned into 16-bit samples as it
// is read. Integers: rounded(v / 2^(bits - 16)); floats: rounded(x * 32768); both with halves to
// even and clamped to -32768..32767, NaN giving 0. A-law and mu-law by the G.711 tables.

#include <cstddef>
#include <cstdint>

namespace sonvira {

enum class SampleCoding { kPcm8, kPcm16, kInt24, kInt32, kFloat32, kFloat64, kALaw, kMuLaw };

// Bytes one sample of `coding` takes in the file.
int BytesPerSample(SampleCoding coding);

// True for the encodings that are held as 16-bit samples only after a conversion.
bool IsConverted(SampleCoding coding);

// "24-bit", "32-bit float", "A-law" ...: how the user reads the file's own encoding.
const char* DescribeCoding(SampleCoding coding);

// Converts `count` samples of a converted encoding from `in` (little-endian, count *
// BytesPerSample bytes) into `out`.
void DecodeSamples(SampleCoding coding, const uint8_t* in, size_t count, int16_t* out);

// The G.711 expansions, one byte each.
int16_t ALawToLinear(uint8_t code);
int16_t MuLawToLinear(uint8_t code);

}  // namespace sonvira
