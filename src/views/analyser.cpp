// SPDX-License-Identifier: GPL-3.0-or-later
// Welch's method over FFTW's single-precision real transform. The frames are split into a fixed
// number of runs by their count alone, each summed on its own thread and the runs added in
// order, so the result does not depend on how many processors there are.

#include "views/analyser.h"

#include "editor/channels.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "editor/command_runner.h"
#include "editor/tools.h"
#include "wave/error.h"

namespace sonvira {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kRuns = 8;
constexpr int64_t kFramesPerThread = 64;  // fewer frames than this in all: one run

[[noreturn]] void Refuse(Text why) { throw Error(kErrOutOfRange, std::move(why)); }

template <class T>
struct FftwFree {
    void operator()(T* p) const { fftwf_free(p); }
};
template <class T>
using FftwBuffer = std::unique_ptr<T, FftwFree<T>>;

FftwBuffer<float> RealBuffer(size_t n) {
    auto* p = fftwf_alloc_real(n);
    if (!p) ThrowOutOfMemory();
    return FftwBuffer<float>(p);
}
FftwBuffer<fftwf_complex> ComplexBuffer(size_t n) {
    auto* p = fftwf_alloc_complex(n);
    if (!p) ThrowOutOfMemory();
    return FftwBuffer<fftwf_complex>(p);
}

// One plan per size for the life of the program. FFTW's planner is not reentrant; executing a
// plan on other (equally aligned) arrays is, so the runs share it. At exit the plans and the
// planner's own tables are given back.
class Plans {
public:
    ~Plans() {
        for (auto& [n, plan] : plans_) fftwf_destroy_plan(plan);
        fftwf_cleanup();
    }
    fftwf_plan For(int32_t n) {
        std::lock_guard lock(mutex_);
        auto it = plans_.find(n);
        if (it != plans_.end()) return it->second;
        auto in = RealBuffer(static_cast<size_t>(n));
        auto out = ComplexBuffer(static_cast<size_t>(n / 2 + 1));
        fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.get(), out.get(), FFTW_ESTIMATE);
        if (!plan) ThrowOutOfMemory();
        plans_.emplace(n, plan);
        return plan;
    }

private:
    std::mutex mutex_;
    std::map<int32_t, fftwf_plan> plans_;
};

fftwf_plan PlanFor(int32_t n) {
    static Plans plans;
    return plans.For(n);
}

// Periodic Hann window of `n` points (n >= 2); a single point is taken as it is.
std::vector<float> Hann(int64_t n) {
    std::vector<float> w(static_cast<size_t>(n), 1.0f);
    if (n < 2) return w;
    for (int64_t j = 0; j < n; ++j)
        w[static_cast<size_t>(j)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(j) / n));
    return w;
}

// A held value as the transform takes it: NaN and infinities as silence.
template <class T>
float ValueOf(T v) {
    if constexpr (std::is_same_v<T, float>) return std::isfinite(v) ? v : 0.0f;
    else return static_cast<float>(v);
}
// The sum of values, wide enough for any of them: exact for 16-bit values, as ever.
template <class T>
using SumOf = std::conditional_t<std::is_same_v<T, int16_t>, int32_t, std::conditional_t<std::is_same_v<T, int32_t>, int64_t, double>>;

// The samples of one channel, or the mean of all, frame by frame.
template <class T>
struct Source {
    const T* data;
    int channels;
    int channel;  // 0: mixed

    // in[j] = w[j] * value of frame t + j, j < count.
    void Fill(float* in, const float* w, int64_t t, int64_t count) const {
        const T* p = data + t * channels;
        if (channels == 1) {
            for (int64_t j = 0; j < count; ++j) in[j] = w[j] * ValueOf(p[j]);
        } else if (channel > 0) {
            const T* q = p + (channel - 1);
            for (int64_t j = 0; j < count; ++j) in[j] = w[j] * ValueOf(q[j * channels]);
        } else if (channels == 2) {
            for (int64_t j = 0; j < count; ++j)
                in[j] = w[j] * (0.5f * static_cast<float>(Finite(p[2 * j]) + Finite(p[2 * j + 1])));
        } else {
            const float inv = 1.0f / static_cast<float>(channels);
            for (int64_t j = 0; j < count; ++j) {
                SumOf<T> s = 0;
                for (int c = 0; c < channels; ++c) s += Finite(p[j * channels + c]);
                in[j] = w[j] * (inv * static_cast<float>(s));
            }
        }
    }
    // The value as the sum takes it: NaN and infinities as 0.
    static SumOf<T> Finite(T v) {
        if constexpr (std::is_same_v<T, float>) return std::isfinite(v) ? v : 0.0;
        else return v;
    }
};

// Sums |X(k)|^2 of frames first..end-1 (each `hop` frames after the last) into `power`.
// `report` (the calling thread's run only) between a few frames may throw the cancel error;
// every run ends early once `stop` is set.
template <class Src>
void SumFrames(const Src& src, fftwf_plan plan, const std::vector<float>& w, int32_t n, int64_t hop,
               int64_t first, int64_t end, std::vector<double>& power, const std::function<void(int64_t, int64_t)>& report,
               const std::atomic<bool>& stop) {
    auto in = RealBuffer(static_cast<size_t>(n));
    auto out = ComplexBuffer(static_cast<size_t>(n / 2 + 1));
    const auto len = static_cast<int64_t>(w.size());
    std::fill(in.get() + len, in.get() + n, 0.0f);  // the padding of a short stretch
    const size_t bins = power.size();
    std::vector<float> frame(bins);
    for (int64_t f = first; f < end; ++f) {
        if ((f - first) % 16 == 0) {
            if (stop) return;
            if (report) report(f - first, end - first);
        }
        src.Fill(in.get(), w.data(), f * hop, len);
        fftwf_execute_dft_r2c(plan, in.get(), out.get());
        const fftwf_complex* o = out.get();
        for (size_t k = 0; k < bins; ++k) frame[k] = o[k][0] * o[k][0] + o[k][1] * o[k][1];
        for (size_t k = 0; k < bins; ++k) power[k] += frame[k];
    }
}

// The power of every frame summed per bin, in runs on threads of their own for a long
// selection; the first run reports, and a failure in any run stops them all and is rethrown.
template <class Src>
std::vector<std::vector<double>> SumAllFrames(const Src& src, fftwf_plan plan, const std::vector<float>& w,
                                              int32_t n, int64_t hop, int64_t frames, size_t bins) {
    const int64_t runs = frames >= kRuns * kFramesPerThread ? kRuns : 1;
    std::vector<std::vector<double>> power(static_cast<size_t>(runs), std::vector<double>(bins, 0.0));
    auto bound = [&](int64_t r) { return frames * r / runs; };
    std::vector<std::jthread> threads;
    std::exception_ptr failure;
    std::mutex failureMutex;
    std::atomic<bool> stop{false};
    const std::function<void(int64_t, int64_t)> report = [](int64_t done, int64_t all) {
        CurrentProgress().Advance(done, all);
    };
    auto run = [&](int64_t r) {
        try {
            SumFrames(src, plan, w, n, hop, bound(r), bound(r + 1), power[static_cast<size_t>(r)],
                      r == 0 ? report : nullptr, stop);
        } catch (...) {
            stop = true;
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    for (int64_t r = 1; r < runs; ++r) {
        try {
            threads.emplace_back(run, r);
        } catch (const std::system_error&) {
            run(r);  // no thread to be had: this one does it
        }
    }
    run(0);
    threads.clear();  // joins
    if (failure) std::rethrow_exception(failure);
    return power;
}

}  // namespace

bool ValidAnalyserFrame(int32_t size) {
    return size >= kAnalyserMinFrame && size <= kAnalyserMaxFrame && (size & (size - 1)) == 0;
}

template <class T>
AnalyserResult AnalyseSpectrum(std::span<const T> samples, int channels, int32_t rate, const AnalyserSettings& settings,
                               double fullScale) {
    const int32_t n = settings.frameSize;
    if (!ValidAnalyserFrame(n)) Refuse(Message("The frame size must be a power of two from %1 to %2", 256, 65536));
    if (channels < 1) Refuse(Message("The file has no channels"));
    if (settings.channel < 0 || settings.channel > channels)
        Refuse(Message("There is no channel %1", settings.channel));
    const int64_t total = static_cast<int64_t>(samples.size()) / channels;  // whole frames
    if (total < 1) Refuse(Message("There are no samples to analyse"));

    try {
        const int64_t hop = n / 2;
        const int64_t len = std::min<int64_t>(total, n);
        const int64_t frames = total >= n ? 1 + (total - n) / hop : 1;
        const std::vector<float> w = Hann(len);
        double windowSum = 0;
        for (float x : w) windowSum += x;
        const fftwf_plan plan = PlanFor(n);
        const Source<T> src{samples.data(), channels, settings.channel};
        const size_t bins = static_cast<size_t>(n / 2 + 1);

        const std::vector<std::vector<double>> power = SumAllFrames(src, plan, w, n, hop, frames, bins);

        AnalyserResult res;
        res.binHz = static_cast<double>(rate) / n;
        res.frameSize = n;
        res.frames = frames;
        res.db.resize(bins);
        // A sine of amplitude A centred on bin k gives |X(k)| = A * windowSum / 2 in every frame.
        const double full = windowSum * fullScale;
        for (size_t k = 0; k < bins; ++k) {
            double p = 0;
            for (const auto& run : power) p += run[k];
            p /= static_cast<double>(frames);
            const double scale = (k == 0 || k == bins - 1) ? 1.0 / full : 2.0 / full;
            const double level = p > 0 ? 10.0 * std::log10(p) + 20.0 * std::log10(scale) : -1e9;
            res.db[k] = static_cast<float>(std::max<double>(level, kAnalyserFloorDb));
        }
        return res;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

AnalyserResult AnalyseSpectrum(std::span<const int16_t> samples, int channels, int32_t rate,
                               const AnalyserSettings& settings) {
    return AnalyseSpectrum<int16_t>(samples, channels, rate, settings, 32767.0);
}

AnalyserResult AnalyseSelection(const EditorState& state, const AnalyserSettings& settings) {
    const clsWaveFile& w = state.wave;
    const int32_t L = w.DLen();
    const SampleRange r = state.SelectionCounts() ? WholeFrameSelection(state) : SampleRange{1, L};
    // Mixed channels stand for the channel chosen for editing, when one is.
    AnalyserSettings use = settings;
    if (const auto chosen = ChosenChannel(state); use.channel == 0 && chosen) use.channel = *chosen + 1;
    // 16-bit levels are against 32767 as they always were; wider ones against the format's
    // full scale, 2^(B-1) or 1.0.
    const double full = w.Format().type == SampleType::kInt16 ? 32767.0 : w.Format().FullScale();
    return w.VisitValues([&](auto values) {
        using T = typename decltype(values)::value_type;
        return AnalyseSpectrum<T>(values.subspan(static_cast<size_t>(r.first - 1), static_cast<size_t>(r.Count())),
                                  std::max<int>(w.GetNoOfChannels(), 1), w.SamplesPerSecond(), use, full);
    });
}

std::string AnalyserCsv(const AnalyserResult& result) {
    std::string csv = "frequency_hz,level_db\n";
    char buf[64];
    for (size_t k = 0; k < result.db.size(); ++k) {
        auto r = std::to_chars(buf, buf + sizeof buf, result.FrequencyOf(k), std::chars_format::general, 6);
        *r.ptr++ = ',';
        r = std::to_chars(r.ptr, buf + sizeof buf, result.db[k], std::chars_format::general, 6);
        *r.ptr++ = '\n';
        csv.append(buf, r.ptr);
    }
    return csv;
}

}  // namespace sonvira
