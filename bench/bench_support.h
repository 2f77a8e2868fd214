// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmark programs share: the command line, failing, the seed file and noise of a
// document, the peak-memory readings, and the side-by-side table at the end of a run.
//
// Each program defines sonvira::bench::kProgram, the name its failures start with.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/wav_bytes.h"
#include "wave/message_sink.h"
#include "wave/wave_file.h"

namespace sonvira::bench {

extern const char* const kProgram;

[[noreturn]] inline void Die(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
    std::exit(1);
}

// Takes --samples=N (lo..hi) and the flags `own` accepts out of the command line and hands the
// rest to the benchmark library; false when it finds one that nobody knows.
inline bool Initialize(int argc, char** argv, int64_t& samples, int64_t lo, int64_t hi,
                       const std::function<bool(const char*)>& own = nullptr) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (own && own(argv[i])) continue;
        if (std::strncmp(argv[i], "--samples=", 10) == 0) {
            samples = std::atoll(argv[i] + 10);
            if (samples < lo || samples > hi)
                Die("--samples must be " + std::to_string(lo) + ".." + std::to_string(hi));
        } else {
            args.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

// Fixed iterations timed in wall-clock milliseconds: each iteration is large and slow.
template <typename... Args>
benchmark::internal::Benchmark* Register(int iterations, const std::string& name, Args&&... args) {
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
}

inline benchmark::Counter PerSecond(int64_t count) {
    return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

// Loads a one-sample 16-bit mono 44100 file into `wave`, so that it holds the format values of
// an opened file.
inline void OpenSeedFile(clsWaveFile& wave, uint16_t channels = 1) {
    test::TempDir dir;
    const std::string path = dir.File("one.wav");
    test::WriteBytes(path, test::Wav16(std::vector<int16_t>(channels, 0), channels));
    NullMessageSink sink;
    if (!wave.OpenFile(path, sink)) Die("cannot load the seed file");
}

// The same noise on every run for the same arguments.
inline std::vector<int16_t> Noise(size_t n, int lo, int hi) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<int16_t> v(n);
    for (auto& x : v) x = static_cast<int16_t>(d(rng));
    return v;
}

// `wave` as an opened stereo file of `n` values of noise in -20000..20000.
inline void LoadStereoNoise(clsWaveFile& wave, int64_t n) {
    OpenSeedFile(wave, 2);
    SampleBuffer v(Noise(static_cast<size_t>(n), -20000, 20000));
    wave.MutableSamples().swap(v);
}

// A field of /proc/self/status in KiB, -1 when it is missing.
inline int64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, len, field) == 0) return std::atoll(line.c_str() + len + 1);
    return -1;
}

// Lets VmHWM start again from the current resident size.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The console output, and per benchmark (name and arguments) the real time of one iteration
// and the counters of its best run, or of its last where repetitions should not be compared.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    enum class Keep { Best, Last };
    struct Figure {
        double seconds = 0;
        benchmark::UserCounters counters;
    };

    explicit RecordingReporter(Keep keep = Keep::Best) : keep_(keep) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
            const double s = r.real_accumulated_time / static_cast<double>(r.iterations);
            const auto& name = r.run_name;
            Figure& f = figures_[name.function_name + (name.args.empty() ? "" : "/" + name.args)];
            if (keep_ == Keep::Last || f.seconds == 0 || s < f.seconds) f = {s, r.counters};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const Figure* Find(const std::string& name) const {
        auto it = figures_.find(name);
        return it == figures_.end() ? nullptr : &it->second;
    }
    // 0 for a benchmark that did not run.
    double Seconds(const std::string& name) const {
        const Figure* f = Find(name);
        return f ? f->seconds : 0.0;
    }

private:
    Keep keep_;
    std::map<std::string, Figure> figures_;
};

// The column widths of a table that sets each time beside its baseline, with their ratio and
// the ratio's upper bound where there is one.
struct Table {
    int label;           // first column
    int time;            // a time, without its "ms"
    int timeDecimals;
    int ratio;
    int targetGap;       // spaces before "<="
    int targetDecimals;
    int targetHeading;   // width of the "target" heading, 0 for just the word

    void Heading(const char* what, const char* ours, const char* base, bool target) const {
        std::printf("\n%-*s %*s %*s %*s", label, what, time + 2, ours, time + 2, base, ratio, "ratio");
        if (target) std::printf(" %*s", targetHeading, "target");
        std::printf("\n");
    }

    // Nothing where either time is missing; a target of 0 has no bound.
    void Row(const std::string& what, double ours, double base, double target) const {
        if (ours == 0 || base == 0) return;
        const double r = ours / base;
        std::printf("%-*s %*.*fms %*.*fms %*.2f", label, what.c_str(), time, timeDecimals, ours * 1e3, time,
                    timeDecimals, base * 1e3, ratio, r);
        if (target > 0) std::printf("%*s<=%.*f %s", targetGap, "", targetDecimals, target, r > target ? "OVER" : "ok");
        std::printf("\n");
    }
};

}  // namespace sonvira::bench
