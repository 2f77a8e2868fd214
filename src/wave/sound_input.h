// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound input as recording needs it: what a device delivers turned into the document's
// frames (sample format, channels and rate), and the levels a meter shows of them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "wave/sample_reading.h"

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

// Turns a device's bytes into frames of `channels` values of `format` at `rate` (rounded half to
// even and clamped for integers, as FromDouble does). A byte stream may
// break anywhere: a partial frame waits for the next piece. Channels: mono goes to every channel,
// more channels than wanted keep the first ones, stereo to mono is the mean. A differing rate is
// converted by libsamplerate, its state kept across pieces.
class InputConverter {
public:
    // Out-of-range error for a format of no channels, no rate, or an unknown sample kind.
    InputConverter(const InputFormat& device, int channels, int32_t rate, SampleFormat format = {});
    ~InputConverter();
    InputConverter(const InputConverter&) = delete;
    InputConverter& operator=(const InputConverter&) = delete;

    // Appends the frames the bytes complete to `out`; out of memory as an Error.
    template <HeldValue T>
    void Convert(std::span<const std::byte> bytes, std::vector<T>& out);
    // What the rate conversion still holds back, once the input has ended.
    template <HeldValue T>
    void Flush(std::vector<T>& out);
    // The same appending values of the held type of the format as 16-bit units, as the
    // document's buffer holds them (two to a 4-byte value).
    void ConvertToUnits(std::span<const std::byte> bytes, std::vector<int16_t>& units, bool last = false);

private:
    template <HeldValue T>
    void Emit(const std::vector<double>& mapped, bool last, std::vector<T>& out);

    InputFormat device_;
    int channels_;
    SampleFormat format_;
    std::vector<std::byte> partial_;  // the start of a frame still to come
    struct Resampler;
    std::unique_ptr<Resampler> resampler_;  // null when the rates agree
};

// The levels of one channel over a block of frames, 0 dBFS at the largest value (32767 for 16
// bits, 2^(bits-1)-1 for wider integers, 1.0 for floats). A block without sound (or no frames)
// reads minus infinity; NaN and infinities are left out.
struct ChannelLevel {
    double peakDb;
    double rmsDb;
    bool clipped;  // a value at either end of the range (a float at or beyond full scale)
};
template <HeldValue T>
std::vector<ChannelLevel> MeasureLevels(std::span<const T> interleaved, int channels, const SampleFormat& format);
inline std::vector<ChannelLevel> MeasureLevels(std::span<const int16_t> interleaved, int channels) {
    return MeasureLevels<int16_t>(interleaved, channels, SampleFormat{});
}

}  // namespace sonvira
