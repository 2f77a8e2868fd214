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

// Exact in double for every kind, so that a 32-bit device reaches a 24- or 32-bit document whole.
double SampleAt(const std::byte* p, InputFormat::Sample kind) {
    switch (kind) {
        case InputFormat::Sample::UInt8: return (static_cast<double>(std::to_integer<uint8_t>(*p)) - 128.0) / 128.0;
        case InputFormat::Sample::Int16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<double>(v) / 32768.0;
        }
        case InputFormat::Sample::Int32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<double>(v) / 2147483648.0;
        }
        case InputFormat::Sample::Float: {
            float v;
            std::memcpy(&v, p, 4);
            return std::isfinite(v) ? v : 0.0;
        }
    }
    return 0.0;
}

}  // namespace

int InputFormat::BytesPerSample() const {
    switch (sample) {
        case Sample::UInt8: return 1;
        case Sample::Int16: return 2;
        case Sample::Int32:
        case Sample::Float: return 4;
    }
    // The constructor rejects a width of 0, so Convert never divides by an empty frame size.
    return 0;
}

// Owns the libsamplerate state. The state is still null if src_new failed, and the destructor then
// has nothing to free.
struct InputConverter::Resampler {
    SRC_STATE* state = nullptr;
    double ratio = 1;
    ~Resampler() {
        if (state) src_delete(state);
    }
};

InputConverter::InputConverter(const InputFormat& device, int channels, int32_t rate, SampleFormat format)
    : device_(device), channels_(channels), format_(format) {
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

// Defined here because unique_ptr can delete a Resampler only where that type is complete.
InputConverter::~InputConverter() = default;

template <HeldValue T>
void InputConverter::Convert(std::span<const std::byte> bytes, std::vector<T>& out) {
    const size_t frameBytes = static_cast<size_t>(device_.BytesPerSample()) * static_cast<size_t>(device_.channels);
    try {
        std::vector<std::byte> joined;
        if (!partial_.empty()) {
            joined.assign(partial_.begin(), partial_.end());
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            bytes = joined;
        }
        const size_t frames = bytes.size() / frameBytes;
        std::vector<double> mapped(frames * static_cast<size_t>(channels_));
        const size_t step = static_cast<size_t>(device_.BytesPerSample());
        for (size_t f = 0; f < frames; ++f) {
            const std::byte* frame = bytes.data() + f * frameBytes;
            double* to = mapped.data() + f * static_cast<size_t>(channels_);
            if (device_.channels == channels_ || (device_.channels > channels_ && channels_ > 1)) {
                for (int c = 0; c < channels_; ++c) to[c] = SampleAt(frame + static_cast<size_t>(c) * step, device_.sample);
            } else if (channels_ == 1) {
                // Several to one: their mean, so that no channel is lost.
                double sum = 0;
                for (int c = 0; c < device_.channels; ++c) sum += SampleAt(frame + static_cast<size_t>(c) * step, device_.sample);
                to[0] = sum / device_.channels;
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

template <HeldValue T>
void InputConverter::Flush(std::vector<T>& out) {
    std::vector<double> none;
    try {
        Emit(none, true, out);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

template <HeldValue T>
void InputConverter::Emit(const std::vector<double>& mapped, bool last, std::vector<T>& out) {
    const size_t C = static_cast<size_t>(channels_);
    if (!resampler_) {
        out.reserve(out.size() + mapped.size());
        for (double v : mapped) out.push_back(FromDouble<T>(v * format_.FullScale(), format_));
        return;
    }
    // The rate converter works in single precision.
    const std::vector<float> frames(mapped.begin(), mapped.end());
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
        for (long i = 0; i < data.output_frames_gen * static_cast<long>(C); ++i) out.push_back(FromDouble<T>(converted[static_cast<size_t>(i)] * format_.FullScale(), format_));
        data.data_in += data.input_frames_used * static_cast<long>(C);
        data.input_frames -= data.input_frames_used;
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) break;
    }
}

void InputConverter::ConvertToUnits(std::span<const std::byte> bytes, std::vector<int16_t>& units, bool last) {
    if (format_.type == SampleType::kInt16) {
        Convert(bytes, units);
        if (last) Flush(units);
        return;
    }
    VisitType(format_.type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        std::vector<T> values;
        Convert(bytes, values);
        if (last) Flush(values);
        const size_t at = units.size();
        try {
            units.resize(at + values.size() * sizeof(T) / sizeof(int16_t));
        } catch (const std::bad_alloc&) {
            ThrowOutOfMemory();
        }
        std::memcpy(units.data() + at, values.data(), values.size() * sizeof(T));
    });
}

template void InputConverter::Convert(std::span<const std::byte>, std::vector<int16_t>&);
template void InputConverter::Convert(std::span<const std::byte>, std::vector<int32_t>&);
template void InputConverter::Convert(std::span<const std::byte>, std::vector<float>&);
template void InputConverter::Flush(std::vector<int16_t>&);
template void InputConverter::Flush(std::vector<int32_t>&);
template void InputConverter::Flush(std::vector<float>&);

template <HeldValue T>
std::vector<ChannelLevel> MeasureLevels(std::span<const T> interleaved, int channels, const SampleFormat& format) {
    const size_t C = static_cast<size_t>(std::max(channels, 1));
    const size_t frames = interleaved.size() / C;
    const bool isFloat = std::is_same_v<T, float>;
    const double top = isFloat ? 1.0 : static_cast<double>(format.MaxValue());
    const double bottom = isFloat ? -1.0 : static_cast<double>(format.MinValue());
    std::vector<ChannelLevel> levels;
    for (size_t c = 0; c < C; ++c) {
        double peak = 0;
        double squares = 0;
        size_t counted = 0;
        bool clipped = false;
        for (size_t f = 0; f < frames; ++f) {
            const T raw = interleaved[f * C + c];
            if (!IsFiniteValue(raw)) continue;
            const auto v = static_cast<double>(raw);
            peak = std::max(peak, std::fabs(v));
            squares += v * v;
            ++counted;
            clipped |= v >= top || v <= bottom;
        }
        const double rms = counted ? std::sqrt(squares / static_cast<double>(counted)) : 0;
        const double minusInf = -std::numeric_limits<double>::infinity();
        levels.push_back({peak > 0 ? 20.0 * std::log10(std::min(peak, top) / top) : minusInf,
                          rms > 0 ? 20.0 * std::log10(rms / top) : minusInf, clipped});
    }
    return levels;
}

template std::vector<ChannelLevel> MeasureLevels(std::span<const int16_t>, int, const SampleFormat&);
template std::vector<ChannelLevel> MeasureLevels(std::span<const int32_t>, int, const SampleFormat&);
template std::vector<ChannelLevel> MeasureLevels(std::span<const float>, int, const SampleFormat&);

}  // namespace sonvira
