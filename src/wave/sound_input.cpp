// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/sound_input.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "wave/error.h"
#include "wave/numeric.h"

namespace sonvira {

namespace {

constexpr double kFullScale = 32767.0;

float SampleAt(const std::byte* p, InputFormat::Sample kind) {
    switch (kind) {
        case InputFormat::Sample::UInt8: return (static_cast<float>(std::to_integer<uint8_t>(*p)) - 128.0f) / 128.0f;
        case InputFormat::Sample::Int16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v) / 32768.0f;
        }
        case InputFormat::Sample::Int32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        case InputFormat::Sample::Float: {
            float v;
            std::memcpy(&v, p, 4);
            return std::isfinite(v) ? v : 0.0f;
        }
    }
    return 0.0f;
}

int16_t ToInt16(double v) {
    const double s = RoundHalfEven(v * 32768.0);
    return static_cast<int16_t>(std::clamp(s, -32768.0, 32767.0));
}

}  // namespace

int InputFormat::BytesPerSample() const {
    switch (sample) {
        case Sample::UInt8: return 1;
        case Sample::Int16: return 2;
        case Sample::Int32:
        case Sample::Float: return 4;
    }
    return 0;
}

struct InputConverter::Resampler {
    SRC_STATE* state = nullptr;
    double ratio = 1;
    ~Resampler() {
        if (state) src_delete(state);
    }
};

InputConverter::InputConverter(const InputFormat& device, int channels, int32_t rate)
    : device_(device), channels_(channels), rate_(rate) {
    if (device.channels < 1 || device.rate < 1 || device.BytesPerSample() == 0 || channels < 1 || rate < 1)
        ThrowOutOfRange();
    if (device.rate != rate) {
        resampler_ = std::make_unique<Resampler>();
        int error = 0;
        resampler_->state = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error);
        if (!resampler_->state) throw Error(kErrOutOfMemory, Message("%1: %2", Message("Out of memory"), src_strerror(error)));
        resampler_->ratio = static_cast<double>(rate) / device.rate;
    }
}

InputConverter::~InputConverter() = default;

void InputConverter::Convert(std::span<const std::byte> bytes, std::vector<int16_t>& out) {
    const size_t frameBytes = static_cast<size_t>(device_.BytesPerSample()) * static_cast<size_t>(device_.channels);
    try {
        std::vector<std::byte> joined;
        if (!partial_.empty()) {
            joined.assign(partial_.begin(), partial_.end());
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            bytes = joined;
        }
        const size_t frames = bytes.size() / frameBytes;
        std::vector<float> mapped(frames * static_cast<size_t>(channels_));
        const size_t step = static_cast<size_t>(device_.BytesPerSample());
        for (size_t f = 0; f < frames; ++f) {
            const std::byte* frame = bytes.data() + f * frameBytes;
            float* to = mapped.data() + f * static_cast<size_t>(channels_);
            if (device_.channels == channels_ || (device_.channels > channels_ && channels_ > 1)) {
                for (int c = 0; c < channels_; ++c) to[c] = SampleAt(frame + static_cast<size_t>(c) * step, device_.sample);
            } else if (channels_ == 1) {
                // Several to one: their mean, so that no channel is lost.
                double sum = 0;
                for (int c = 0; c < device_.channels; ++c) sum += SampleAt(frame + static_cast<size_t>(c) * step, device_.sample);
                to[0] = static_cast<float>(sum / device_.channels);
            } else {
                // Fewer than wanted: the first channels as they are, the rest from the last one.
                for (int c = 0; c < channels_; ++c)
                    to[c] = SampleAt(frame + static_cast<size_t>(std::min(c, device_.channels - 1)) * step, device_.sample);
            }
        }
        std::vector<std::byte> rest(bytes.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes), bytes.end());
        partial_.swap(rest);
        Emit(mapped, false, out);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
}

void InputConverter::Flush(std::vector<int16_t>& out) {
    std::vector<float> none;
    try {
        Emit(none, true, out);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

void InputConverter::Emit(std::vector<float>& frames, bool last, std::vector<int16_t>& out) {
    const size_t C = static_cast<size_t>(channels_);
    if (!resampler_) {
        out.reserve(out.size() + frames.size());
        for (float v : frames) out.push_back(ToInt16(v));
        return;
    }
    const long inFrames = static_cast<long>(frames.size() / C);
    std::vector<float> converted(static_cast<size_t>(std::ceil(inFrames * resampler_->ratio)) * C + 64 * C);
    SRC_DATA data{};
    const float none = 0;  // the end of the input still needs a pointer
    data.data_in = frames.empty() ? &none : frames.data();
    data.input_frames = inFrames;
    data.src_ratio = resampler_->ratio;
    data.end_of_input = last ? 1 : 0;
    for (;;) {
        data.data_out = converted.data();
        data.output_frames = static_cast<long>(converted.size() / C);
        if (const int error = src_process(resampler_->state, &data))
            throw Error(kErrDeviceIO, Message("%1: %2", Message("Rate conversion failed"), src_strerror(error)));
        for (long i = 0; i < data.output_frames_gen * static_cast<long>(C); ++i) out.push_back(ToInt16(converted[static_cast<size_t>(i)]));
        data.data_in += data.input_frames_used * static_cast<long>(C);
        data.input_frames -= data.input_frames_used;
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) break;
    }
}

std::vector<ChannelLevel> MeasureLevels(std::span<const int16_t> interleaved, int channels) {
    const size_t C = static_cast<size_t>(std::max(channels, 1));
    const size_t frames = interleaved.size() / C;
    std::vector<ChannelLevel> levels;
    for (size_t c = 0; c < C; ++c) {
        int peak = 0;
        double squares = 0;
        bool clipped = false;
        for (size_t f = 0; f < frames; ++f) {
            const int v = interleaved[f * C + c];
            peak = std::max(peak, v < 0 ? -v : v);
            squares += static_cast<double>(v) * v;
            clipped |= v == 32767 || v == -32768;
        }
        const double rms = frames ? std::sqrt(squares / static_cast<double>(frames)) : 0;
        const double minusInf = -std::numeric_limits<double>::infinity();
        levels.push_back({peak ? 20.0 * std::log10(std::min(peak, 32767) / kFullScale) : minusInf,
                          rms > 0 ? 20.0 * std::log10(rms / kFullScale) : minusInf, clipped});
    }
    return levels;
}

}  // namespace sonvira
