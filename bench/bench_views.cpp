// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the views against references measured in the same run:
//   - the spectrum of 2^20 and 2^22 points against FFTW's single-precision real-to-complex
//     transform plus magnitudes of the same input (FFTW_ESTIMATE and FFTW_MEASURE plans, made
//     outside the timing), and against the plain loops written out one to one;
//   - DrawWave of a whole-file selection (100 million samples by default) against one plain
//     pass that finds the largest sample;
//   - the share of both spent in the recording canvas (the same drawing into a canvas that
//     keeps nothing);
//   - the peak memory of ShowFFT of 2^24 points against 16 bytes a point;
//   - the longest time between two progress reports of ShowFFT of 2^26 points (or 2^K), the
//     worst wait for a cancel, against 100 ms.
//
//   bench_views [--samples=N] [--fft-latency-log2=K] [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef SONVIRA_HAVE_FFTW
#include <fftw3.h>
#endif

#include "bench_support.h"
#include "editor/command_runner.h"
#include "views/spectrum_reference.h"
#include "views/recording_canvas.h"
#include "views/views.h"

const char* const sonvira::bench::kProgram = "bench_views";

namespace {

using namespace sonvira;
using bench::RecordingReporter;

int64_t g_samples = 100'000'000;

std::vector<int16_t> Noise(size_t n) { return bench::Noise(n, -20000, 20000); }

// A canvas that keeps nothing: what the drawing costs without the recording.
class NullCanvas final : public Canvas {
public:
    float Width() const override { return 10455.0f; }
    float Height() const override { return 3015.0f; }
    void Clear() override {}
    void LineTo(float x, float y, Rgb) override { benchmark::DoNotOptimize(x + y); }
};

class NullLabels final : public LabelSink {
public:
    void SetCaption(std::string_view, const std::string&) override {}
};

// An editor state with the format values of a loaded mono 44100 file and `samples`.
std::unique_ptr<EditorState> StateWith(const std::vector<int16_t>& samples) {
    auto s = std::make_unique<EditorState>();
    bench::OpenSeedFile(s->wave);
    s->wave.MutableSamples() = samples;
    s->lngSelStart = 1;
    s->lngSelEnd = static_cast<int32_t>(samples.size());
    return s;
}

// --- spectrum: N / 2 samples give the transform size N ---

std::map<int32_t, std::unique_ptr<EditorState>> g_fftStates;

EditorState& FftState(int32_t N) {
    auto& s = g_fftStates[N];
    if (!s) s = StateWith(Noise(static_cast<size_t>(N / 2)));
    return *s;
}

void Spectrum(benchmark::State& st) {
    EditorState& s = FftState(static_cast<int32_t>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(sonvira::Spectrum(s).data());
}

template <typename View>
void ShowFft(benchmark::State& st) {
    EditorState& s = FftState(static_cast<int32_t>(st.range(0)));
    View view;
    for (auto _ : st) {
        ShowFFT(s, view);
        benchmark::ClobberMemory();
    }
}

void PlainLoops(benchmark::State& st) {
    EditorState& s = FftState(static_cast<int32_t>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(PlainSpectrumOf(s.wave.Samples().data(), s.wave.DLen()).data());
}

#ifdef SONVIRA_HAVE_FFTW
// The same input zero-padded, the real-to-complex transform, and |X(k)| / N for all N points
// (the upper half mirrored from the lower).
void Fftw(benchmark::State& st, unsigned flags) {
    EditorState& s = FftState(static_cast<int32_t>(st.range(0)));
    const int N = static_cast<int>(st.range(0));
    float* in = fftwf_alloc_real(static_cast<size_t>(N));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(N / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(N, in, out, flags);
    const auto& x = s.wave.Samples();
    std::vector<float> mag(static_cast<size_t>(N));
    for (auto _ : st) {
        for (size_t i = 0; i < x.size(); ++i) in[i] = x[i];
        std::memset(in + x.size(), 0, (static_cast<size_t>(N) - x.size()) * sizeof(float));
        fftwf_execute(plan);
        const float inv = 1.0f / static_cast<float>(N);
        for (int k = 0; k <= N / 2; ++k) mag[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) * inv;
        for (int k = N / 2 + 1; k < N; ++k) mag[k] = mag[N - k];
        benchmark::DoNotOptimize(mag.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
#endif

// --- DrawWave of the whole file, selected ---

std::unique_ptr<EditorState> g_wave;

EditorState& WaveState() {
    if (!g_wave) g_wave = StateWith(Noise(static_cast<size_t>(g_samples)));
    return *g_wave;
}

template <typename View>
void Draw(benchmark::State& st) {
    EditorState& s = WaveState();
    View wave, sel;
    NullLabels labels;
    for (auto _ : st) {
        DrawWave(s, wave, sel, labels);
        benchmark::ClobberMemory();
    }
}

void PlainMax(benchmark::State& st) {
    const auto& x = WaveState().wave.Samples();
    for (auto _ : st) {
        int16_t m = x[0];
        for (size_t i = 1; i < x.size(); ++i)
            if (x[i] > m) m = x[i];
        benchmark::DoNotOptimize(m);
    }
}

// --- memory of the spectrum ---

// The peak above the document of one ShowFFT of N points into `view`, in bytes per point: the
// transform may hold at most 16 bytes a point (its two single-precision arrays and the
// magnitudes), the plot what its canvas keeps.
template <typename View>
double FftPeakBytesPerPoint(int32_t N) {
    EditorState& s = FftState(N);
    View view;
    bench::ResetPeakMemory();
    const int64_t before = bench::StatusKiB("VmRSS:");
    ShowFFT(s, view);
    const int64_t hwm = bench::StatusKiB("VmHWM:");
    if (before < 0 || hwm < 0) return -1;
    return static_cast<double>(hwm - before) * 1024.0 / N;
}

void PrintFftMemory() {
    constexpr int32_t N = 1 << 24;
    const double none = FftPeakBytesPerPoint<NullCanvas>(N);
    const double rec = FftPeakBytesPerPoint<RecordingCanvas>(N);
    std::printf("ShowFFT of 2^24 points, peak above the document: %.1f bytes a point into a canvas that keeps "
                "nothing (target: at most 16) %s; %.1f into the recording canvas (the magnitudes and the 8 it keeps a point)\n",
                none, none <= 16 ? "ok" : "OVER", rec);
}

// --- how soon a cancel ends the spectrum ---

// Keeps the time of each report.
class ReportTimes final : public Progress {
public:
    std::vector<std::chrono::steady_clock::time_point> at;

protected:
    bool Report(int64_t, int64_t) override {
        at.push_back(std::chrono::steady_clock::now());
        return true;
    }
};

// A cancel takes effect at the next report: the longest time between two reports of one
// ShowFFT of 2^log2 points is the worst wait after Cancel.
void PrintCancelLatency(int log2) {
    const int32_t N = int32_t{1} << log2;
    EditorState& s = FftState(N);
    NullCanvas view;
    ReportTimes times;
    const auto start = std::chrono::steady_clock::now();
    {
        ProgressScope scope(times);
        ShowFFT(s, view);
    }
    double longest = 0;
    for (size_t k = 1; k < times.at.size(); ++k)
        longest = std::max(longest, std::chrono::duration<double>(times.at[k] - times.at[k - 1]).count());
    const double whole = std::chrono::duration<double>(times.at.back() - start).count();
    std::printf("ShowFFT of 2^%d points: %.2f s, %zu reports, longest between two %.1f ms (a cancel within 100 ms: %s)\n",
                log2, whole, times.at.size(), longest * 1e3, longest <= 0.1 ? "ok" : "OVER");
    g_fftStates.erase(N);
}

// --- the side-by-side table ---

void PrintTable(const RecordingReporter& rep) {
    auto get = [&](const std::string& name) { return rep.Seconds(name); };
    const bench::Table table{44, 9, 2, 7, 3, 0, 0};
    table.Heading("measure (sonvira vs reference)", "sonvira", "reference", false);
    auto row = [&](const std::string& what, const std::string& ours, const std::string& base, double target) {
        table.Row(what, get(ours), get(base), target);
    };
    for (const char* N : {"1048576", "4194304"}) {
        const std::string n = N;
        row("spectrum 2^" + std::string(n == "1048576" ? "20" : "22") + " vs FFTW_MEASURE", "spectrum/sonvira/" + n,
            "spectrum/fftw_measure/" + n, 4);
        row("  vs FFTW_ESTIMATE", "spectrum/sonvira/" + n, "spectrum/fftw_estimate/" + n, 0);
        row("  vs the plain loops", "spectrum/sonvira/" + n, "spectrum/plain_loops/" + n, 0);
        const double rec = get("showfft/recording/" + n), none = get("showfft/null_canvas/" + n);
        if (rec > 0 && none > 0)
            std::printf("  ShowFFT with its %s-point plot %.2fms (%.2fms into a canvas that keeps nothing): "
                        "recording canvas share %.0f%%\n",
                        N, rec * 1e3, none * 1e3, 100 * (rec - none) / rec);
    }
    row("DrawWave, whole file selected, vs max pass", "drawwave/recording", "drawwave/plain_max", 2);
    const double rec = get("drawwave/recording"), none = get("drawwave/null_canvas");
    if (rec > 0 && none > 0)
        std::printf("  %.2fms into a canvas that keeps nothing: recording canvas share %.1f%%\n", none * 1e3,
                    100 * (rec - none) / rec);
    std::printf("(%lld samples for DrawWave)\n", static_cast<long long>(g_samples));
}

}  // namespace

int main(int argc, char** argv) {
    int latencyLog2 = 26;
    auto latency = [&](const char* arg) {
        if (std::strncmp(arg, "--fft-latency-log2=", 19) != 0) return false;
        latencyLog2 = std::atoi(arg + 19);
        if (latencyLog2 < 16 || latencyLog2 > 30) bench::Die("--fft-latency-log2 must be 16..30");
        return true;
    };
    if (!bench::Initialize(argc, argv, g_samples, 1, INT32_MAX, latency)) return 2;

    auto sizes = [](benchmark::internal::Benchmark* b) {
        b->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
    };
    sizes(benchmark::RegisterBenchmark("spectrum/sonvira", Spectrum));
#ifdef SONVIRA_HAVE_FFTW
    sizes(benchmark::RegisterBenchmark("spectrum/fftw_estimate", Fftw, unsigned{FFTW_ESTIMATE}));
    sizes(benchmark::RegisterBenchmark("spectrum/fftw_measure", Fftw, unsigned{FFTW_MEASURE}));
#endif
    sizes(benchmark::RegisterBenchmark("spectrum/plain_loops", PlainLoops)->Iterations(2));
    sizes(benchmark::RegisterBenchmark("showfft/recording", ShowFft<RecordingCanvas>));
    sizes(benchmark::RegisterBenchmark("showfft/null_canvas", ShowFft<NullCanvas>));
    for (auto* b : {benchmark::RegisterBenchmark("drawwave/plain_max", PlainMax),
                    benchmark::RegisterBenchmark("drawwave/recording", Draw<RecordingCanvas>),
                    benchmark::RegisterBenchmark("drawwave/null_canvas", Draw<NullCanvas>)})
        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(false);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter);
    PrintFftMemory();
    PrintCancelLatency(latencyLog2);
    benchmark::Shutdown();
    return 0;
}
