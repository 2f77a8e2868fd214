// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The structure of a WAV file as it lies on disk: the RIFF (or RF64) header, the chunks before
// the samples and the format they describe, where the samples lie and how many there are, and
// the chunks after them. Only structure is read here; the samples are left to the caller.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wave/sample_codecs.h"
#include "wave/text.h"

namespace sonvira {

class ReadOnlyFile;

struct ChunkSpan {
    std::array<char, 4> id{};
    int64_t at = 0;    // position of the id
    int64_t size = 0;  // the body's size as the chunk states it
};

struct WavFormat {
    SampleCoding coding = SampleCoding::kPcm16;
    int16_t channels = 0;
    int32_t rate = 0;      // samples per second per channel
    int16_t bits = 0;      // bits per sample as the file states them
    uint16_t tag = 0;      // the format tag (0xFFFE for the extensible form)
    uint32_t channelMask = 0;  // the extensible form's speaker positions
};

struct WavLayout {
    bool rf64 = false;
    WavFormat format;
    std::vector<ChunkSpan> before;  // from offset 12 up to the data chunk: fmt, LIST, bext ...
    int64_t dataAt = 0;             // position of the data chunk's id
    int64_t sampleBytes = 0;        // bytes of sample data that the file holds and are read
    // An intact 8- or 16-bit file keeps the sample count it has always had: 16-bit data of odd
    // size S holds rounded(S / 2) samples, the last one reaching past the chunk. A cut, RF64 or
    // converted file is read in whole frames.
    bool wholeFrames = false;
    int64_t sampleCount = 0;        // samples (interleaved values) to load, 1..2^31-1
    // Sample data of odd size is followed by its pad byte inside the RIFF chunk.
    bool padAfterData = false;
    std::vector<ChunkSpan> after;   // whole chunks after the samples, inside the RIFF chunk
    std::vector<Text> notes;        // what did not match and how it was read, for the user
};

struct WavParse {
    std::optional<WavLayout> layout;
    Text reason;  // why the file is refused, when it is
};

// The 44-byte header of a plain 16-bit PCM file, with the sizes for `dataBytes` of samples.
std::vector<uint8_t> PlainHeader16(int16_t channels, int32_t rate, uint32_t dataBytes);
// The same for 8- or 16-bit samples.
std::vector<uint8_t> PlainHeader(int16_t channels, int32_t rate, int16_t bits, uint32_t dataBytes);
// The header a converted file is saved with, as 16-bit PCM: the extensible fmt chunk with the
// source's channel mask when the source had the extensible form or has more than two channels
// (a 5.1 file keeps its layout), else the plain 44-byte one.
std::vector<uint8_t> ConvertedHeader16(const WavFormat& source);
// The same for samples of `to` (a float format has the float tag).
std::vector<uint8_t> ConvertedHeader(const WavFormat& source, const SampleFormat& to);

// The fmt chunk of a kept header (RIFF at 0) rewritten for samples of `to`: the tag (or the
// extensible sub-format and valid bits), block align, byte rate and bits; the rest as it was.
void RetagFormat(std::vector<uint8_t>& header, const SampleFormat& to);
// The frame count of a kept header's fact chunk, when it has one.
void SetFactFrames(std::vector<uint8_t>& header, int64_t frames);

// Makes the fmt chunk of a kept head (RIFF or RF64 at 0, up to the data chunk) say `channels`:
// the block align and byte rate follow, keeping the bytes per value, and an extensible fmt's
// speaker mask names front centre for one channel (nothing for another count, or when it named
// nothing). A fmt that already says `channels` keeps its bytes; a head without a readable fmt
// chunk stays as it is.
void SetFmtChannels(std::vector<uint8_t>& head, int16_t channels);

// Reads the structure of `file`. Never throws for malformed content: such a file gets a short,
// plain reason. A failed read is an Error.
WavParse ParseWav(const ReadOnlyFile& file);

}  // namespace sonvira
