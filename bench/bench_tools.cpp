// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the level tools and the spectrum analyser on a 1-hour stereo file at 44.1 kHz
// (317,520,000 samples by default), beside baselines measured in the same run:
//   - Gain +3 dB and Normalize to -1 dBFS of the whole file against a plain multiply loop
//     over the same samples (rounding and clamping each, in place), once with std::nearbyint
//     and once with a rounding that vectorises; with the undo history off,
//     as bench_edits runs, and again with it on (the step then takes the buffer and the command
//     writes into new memory);
//   - the analyser (frames of 4096, channels mixed) over the whole file against FFTW's plain
//     transform of the same frames one after another on one thread, with the memory it needs
//     above the document.
//
//   bench_tools [--samples=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor/tools.h"
#include "views/analyser.h"

const char* const sonvira::bench::kProgram = "bench_tools";

namespace {

using namespace sonvira;
using bench::RecordingReporter;

int64_t g_samples = 317'520'000;
constexpr int32_t kFrame = 4096;

struct Document {
    Document() {
        test::TempDir dir;
        const std::string path = dir.File("seed.wav");
        test::WriteBytes(path, test::Wav16({0, 0}, 2, 44100));
        NullMessageSink sink;
        if (!state.wave.OpenFile(path, sink)) bench::Die("cannot load the seed file");
        noise = bench::Noise(static_cast<size_t>(g_samples), -20000, 20000);
    }
    void Reset(bool history) {
        SampleBuffer fresh(noise);
        state.wave.MutableSamples().swap(fresh);
        state.lngSelStart = 1;
        state.lngSelEnd = static_cast<int32_t>(g_samples);
        state.history.Clear();
        state.history.SetCapBytes(history ? History::kDefaultCapBytes : 0);
    }
    EditorState state;
    std::vector<int16_t> noise;
};

Document& Doc() {
    static Document doc;
    return doc;
}

template <typename Edit>
void Timed(benchmark::State& st, bool history, Edit edit) {
    Document& doc = Doc();
    for (auto _ : st) {
        st.PauseTiming();
        doc.Reset(history);
        st.ResumeTiming();
        edit(doc.state);
        benchmark::ClobberMemory();
    }
    st.counters["samples_per_s"] = bench::PerSecond(g_samples);
}

void MultiplyLoop(benchmark::State& st) {
    const double f = std::pow(10.0, 3.0 / 20.0);
    Timed(st, false, [f](EditorState& s) {
        for (int16_t& v : s.wave.MutableSamples())
            v = static_cast<int16_t>(std::clamp(std::nearbyint(v * f), -32768.0, 32767.0));
    });
}

// The same arithmetic as the plain loop with the rounding the compiler can vectorise: the
// strictest baseline, the bare cost of reading, multiplying and writing the samples.
void MultiplyLoopVectorised(benchmark::State& st) {
    const double f = std::pow(10.0, 3.0 / 20.0);
    Timed(st, false, [f](EditorState& s) {
        constexpr double kMagic = 6755399441055744.0;
        for (int16_t& v : s.wave.MutableSamples())
            v = static_cast<int16_t>(std::clamp((v * f + kMagic) - kMagic, -32768.0, 32767.0));
    });
}

// The vectorised loop writing into a new buffer, as the undo history makes the command do: the
// buffer's block becomes the step, the result goes into memory never touched before.
void MultiplyIntoFresh(benchmark::State& st) {
    const double f = std::pow(10.0, 3.0 / 20.0);
    Timed(st, false, [f](EditorState& s) {
        constexpr double kMagic = 6755399441055744.0;
        const SampleBuffer& in = s.wave.Samples();
        std::vector<int16_t> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = static_cast<int16_t>(std::clamp((in[i] * f + kMagic) - kMagic, -32768.0, 32767.0));
        s.wave.ReplaceSamples(std::move(out));
    });
}

void GainWhole(benchmark::State& st, bool history) {
    Timed(st, history, [](EditorState& s) { benchmark::DoNotOptimize(Gain(s, 3.0)); });
}

void NormalizeWhole(benchmark::State& st, bool history) {
    Timed(st, history, [](EditorState& s) { Normalize(s, -1.0); });
}

// Peak resident memory above what the process held before, in MiB, over the iterations.
struct ExtraMemory {
    ExtraMemory() : before(bench::StatusKiB("VmRSS:")) { bench::ResetPeakMemory(); }
    double MiB() const { return static_cast<double>(bench::StatusKiB("VmHWM:") - before) / 1024.0; }
    int64_t before;
};

void Analyser(benchmark::State& st, int32_t frame) {
    Document& doc = Doc();
    doc.Reset(false);
    const ExtraMemory mem;
    for (auto _ : st) benchmark::DoNotOptimize(AnalyseSelection(doc.state, {frame, 0}).db.data());
    st.counters["extra_MiB"] = mem.MiB();
}

// The same frames (mixed, windowed) through one plan, one after another.
void FftwFrames(benchmark::State& st) {
    Document& doc = Doc();
    doc.Reset(false);
    const ExtraMemory mem;
    float* in = fftwf_alloc_real(kFrame);
    fftwf_complex* out = fftwf_alloc_complex(kFrame / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFrame, in, out, FFTW_ESTIMATE);
    std::vector<float> w(kFrame), power(kFrame / 2 + 1);
    for (int j = 0; j < kFrame; ++j) w[j] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * j / kFrame));
    const int16_t* x = doc.state.wave.Samples().data();
    const int64_t frames = 1 + (g_samples / 2 - kFrame) / (kFrame / 2);
    for (auto _ : st) {
        for (int64_t f = 0; f < frames; ++f) {
            const int16_t* p = x + f * kFrame;  // hop of kFrame / 2 frames of 2 samples
            for (int j = 0; j < kFrame; ++j) in[j] = w[j] * (0.5f * static_cast<float>(p[2 * j] + p[2 * j + 1]));
            fftwf_execute(plan);
            for (int k = 0; k <= kFrame / 2; ++k) power[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        }
        benchmark::DoNotOptimize(power.data());
    }
    st.counters["extra_MiB"] = mem.MiB();
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void PrintTable(const RecordingReporter& rep) {
    auto get = [&](const std::string& name) { return rep.Seconds(name); };
    const bench::Table table{46, 8, 1, 7, 2, 1, 0};
    table.Heading("command (vs baseline)", "sonvira", "baseline", true);
    table.Row("gain +3 dB whole vs plain multiply loop", get("gain/whole"), get("baseline/multiply_loop"), 1.5);
    table.Row("normalize -1 dBFS whole vs multiply loop", get("normalize/whole"), get("baseline/multiply_loop"), 1.5);
    table.Row("gain vs vectorised multiply loop", get("gain/whole"), get("baseline/multiply_vectorised"), 1.5);
    table.Row("normalize vs vectorised multiply loop", get("normalize/whole"), get("baseline/multiply_vectorised"), 1.5);
    table.Row("gain, undo on, vs multiply into fresh memory", get("gain/whole_history"),
              get("baseline/multiply_into_fresh"), 1.5);
    table.Row("normalize, undo on, vs the same", get("normalize/whole_history"), get("baseline/multiply_into_fresh"),
              1.5);
    table.Row("  gain, undo on, vs vectorised in place", get("gain/whole_history"), get("baseline/multiply_vectorised"),
              0);
    table.Row("analyser 4096 whole vs FFTW plain frames", get("analyser/whole"), get("baseline/fftw_frames"), 0);
    for (const char* name : {"analyser/whole", "analyser/whole_65536"})
        if (const auto* f = rep.Find(name)) {
            const double mib = f->counters.at("extra_MiB").value;
            std::printf("%s: %.3f s, %.1f MiB above the document (targets <= 1 s, <= 64 MB: %s)\n", name, f->seconds,
                        mib, mib * 1048576 <= 64e6 && f->seconds <= 1.0 ? "ok" : "OVER");
        }
    std::printf("(%lld samples, stereo 44100 Hz: %.1f minutes)\n", static_cast<long long>(g_samples),
                static_cast<double>(g_samples) / 88200 / 60);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::Initialize(argc, argv, g_samples, 200'000, 1'000'000'000)) return 2;
    Doc();
    bench::Register(5, "baseline/multiply_loop", MultiplyLoop);
    bench::Register(5, "baseline/multiply_vectorised", MultiplyLoopVectorised);
    bench::Register(3, "baseline/multiply_into_fresh", MultiplyIntoFresh);
    bench::Register(5, "gain/whole", GainWhole, false);
    bench::Register(5, "normalize/whole", NormalizeWhole, false);
    bench::Register(3, "gain/whole_history", GainWhole, true);
    bench::Register(3, "normalize/whole_history", NormalizeWhole, true);
    bench::Register(3, "baseline/fftw_frames", FftwFrames);
    bench::Register(3, "analyser/whole", Analyser, kFrame);
    bench::Register(3, "analyser/whole_65536", Analyser, kAnalyserMaxFrame);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    return 0;
}
