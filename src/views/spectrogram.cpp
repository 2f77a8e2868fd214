// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/spectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>

#include "wave/error.h"

namespace sonvira {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One plan per size for the life of the program, made under a lock: FFTW's planner is not
// reentrant, executing a plan on other equally aligned arrays is. They are never destroyed, so
// that no order of the statics at exit can use one that is gone.
fftwf_plan PlanFor(int32_t n) {
    static std::mutex mutex;
    static auto* plans = new std::map<int32_t, fftwf_plan>;
    std::lock_guard lock(mutex);
    if (auto it = plans->find(n); it != plans->end()) return it->second;
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = in && out ? fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE) : nullptr;
    fftwf_free(in);
    fftwf_free(out);
    if (!plan) ThrowOutOfMemory();
    plans->emplace(n, plan);
    return plan;
}

}  // namespace

bool ValidSpectrogramFrame(int32_t size) {
    return size >= kSpectrogramMinFrame && size <= kSpectrogramMaxFrame && (size & (size - 1)) == 0;
}

uint8_t QuantizeDb(float db) {
    const float q = std::round((db - kSpectrogramFloorDb) * 2.0f);
    return static_cast<uint8_t>(std::clamp(q, 0.0f, 255.0f));
}

float LevelOfByte(uint8_t q) { return kSpectrogramFloorDb + static_cast<float>(q) * 0.5f; }

ColumnTransform::ColumnTransform(int32_t frameSize) : n_(frameSize), window_(static_cast<size_t>(frameSize)) {
    if (!ValidSpectrogramFrame(frameSize)) throw Error(kErrOutOfRange, Message("The frame size must be a power of two from %1 to %2", kSpectrogramMinFrame, kSpectrogramMaxFrame));
    double sum = 0;
    for (int32_t j = 0; j < n_; ++j) {
        window_[static_cast<size_t>(j)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * j / n_));
        sum += window_[static_cast<size_t>(j)];
    }
    // A sine of amplitude A centred on a bin gives |X(k)| = A * sum / 2.
    dbOffset_ = 20.0 * std::log10(2.0 / sum);
    plan_ = PlanFor(n_);
    in_ = fftwf_alloc_real(static_cast<size_t>(n_));
    out_ = fftwf_alloc_complex(Bins());
    if (!in_ || !out_) {
        fftwf_free(in_);
        fftwf_free(out_);
        ThrowOutOfMemory();
    }
    power_.resize(Bins());
}

ColumnTransform::~ColumnTransform() {
    fftwf_free(in_);
    fftwf_free(out_);
}

int64_t ColumnTransform::TransformsOf(int64_t count) const { return std::max<int64_t>(1, count / (n_ / 2)); }

template <class T>
void ColumnTransform::Window(const FrameValues<T>& frames, int channel, int64_t start) {
    const int64_t total = frames.Frames();
    const int64_t a = std::clamp<int64_t>(start, 0, total), b = std::clamp<int64_t>(start + n_, 0, total);
    std::fill(in_, in_ + n_, 0.0f);
    const T* p = frames.values.data() + channel;
    const int C = frames.channels;
    for (int64_t f = a; f < b; ++f) {
        const auto j = static_cast<size_t>(f - start);
        auto v = static_cast<float>(p[f * C]);
        // NaN and infinities as silence, as the analyser takes them: a transform cannot skip a point.
        if constexpr (std::is_floating_point_v<T>) v = std::isfinite(v) ? v : 0.0f;
        in_[j] = window_[j] * v;
    }
}

template <class T>
bool ColumnTransform::Levels(const FrameValues<T>& frames, int channel, int64_t first, int64_t count, float* db,
                             const std::atomic<bool>* stop) {
    const int64_t m = TransformsOf(count);
    std::fill(power_.begin(), power_.end(), 0.0);
    auto* out = static_cast<fftwf_complex*>(out_);
    const size_t bins = Bins();
    for (int64_t t = 0; t < m; ++t) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        // Centred on its share of the column.
        const int64_t centre = first + (2 * t + 1) * count / (2 * m);
        Window(frames, channel, centre - n_ / 2);
        fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), in_, out);
        for (size_t k = 0; k < bins; ++k) power_[k] += double{out[k][0]} * out[k][0] + double{out[k][1]} * out[k][1];
    }
    const double offset = dbOffset_ - 20.0 * std::log10(frames.fullScale) - 10.0 * std::log10(static_cast<double>(m));
    for (size_t k = 0; k < bins; ++k) {
        // The two edge bins have no mirror image to share their power with.
        const double edge = (k == 0 || k == bins - 1) ? -20.0 * std::log10(2.0) : 0.0;
        const double p = power_[k];
        db[k] = p > 0 ? static_cast<float>(std::max(10.0 * std::log10(p) + offset + edge, -1e4))
                      : kSpectrogramFloorDb - 1.0f;
    }
    return true;
}

bool ColumnTransform::Levels(const AnyFrames& frames, int channel, int64_t first, int64_t count, float* db,
                             const std::atomic<bool>* stop) {
    return std::visit([&](const auto& f) { return Levels(f, channel, first, count, db, stop); }, frames);
}

template bool ColumnTransform::Levels(const FrameValues<int16_t>&, int, int64_t, int64_t, float*, const std::atomic<bool>*);
template bool ColumnTransform::Levels(const FrameValues<int32_t>&, int, int64_t, int64_t, float*, const std::atomic<bool>*);
template bool ColumnTransform::Levels(const FrameValues<float>&, int, int64_t, int64_t, float*, const std::atomic<bool>*);

}  // namespace sonvira
