// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound input as recording needs it: what a device delivers turned into the document's
// 16-bit frames (sample format, channels and rate), and the levels a meter shows of them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sonvira {

// How a device delivers its samples: interleaved frames of `channels`, at `rate` frames a second.
struct InputFormat {
    enum class Sample : uint8_t { UInt8, Int16, Int32, Float };
    Sample sample = Sample::Int16;
    int channels = 1;
    int32_t rate = 44100;
    int BytesPerSample() const;
    bool operator==(const InputFormat&) const = default;
};

// Turns a device's bytes into frames of `channels` 16-bit values at `rate`. A byte stream may
// break anywhere: a partial frame waits for the next piece. Channels: mono goes to every channel,
// more channels than wanted keep the first ones, stereo to mono is the mean. A differing rate is
// converted by libsamplerate, its state kept across pieces.
class InputConverter {
public:
    // Out-of-range error for a format of no channels, no rate, or an unknown sample kind.
    InputConverter(const InputFormat& device, int channels, int32_t rate);
    ~InputConverter();
    InputConverter(const InputConverter&) = delete;
    InputConverter& operator=(const InputConverter&) = delete;

    // Appends the frames the bytes complete to `out`; out of memory as an Error.
    void Convert(std::span<const std::byte> bytes, std::vector<int16_t>& out);
    // What the rate conversion still holds back, once the input has ended.
    void Flush(std::vector<int16_t>& out);

private:
    void Emit(std::vector<float>& frames, bool last, std::vector<int16_t>& out);

    InputFormat device_;
    int channels_;
    int32_t rate_;
    std::vector<std::byte> partial_;  // the start of a frame still to come
    struct Resampler;
    std::unique_ptr<Resampler> resampler_;  // null when the rates agree
};

// The levels of one channel over a block of frames, 0 dBFS at 32767. A block without sound (or
// no frames) reads minus infinity.
struct ChannelLevel {
    double peakDb;
    double rmsDb;
    bool clipped;  // a value at -32768 or 32767
};
std::vector<ChannelLevel> MeasureLevels(std::span<const int16_t> interleaved, int channels);

}  // namespace sonvira
