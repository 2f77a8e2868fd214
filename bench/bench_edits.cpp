// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the edit commands on a long buffer (100 million samples by default) against plain
// baselines measured in the same run:
//   - Delete of the first 1000 samples, Insert-paste of 1000 samples at the start, Reverse of
//     the whole buffer, Compress to 1/2 and Expand by 2 of the first half, each against
//     std::memmove / std::reverse of the whole buffer;
//   - Amplify by 1.5 and Mix-paste's halving of the whole buffer, in samples per second;
//   - Fade of the whole buffer against a bare loop of std::exp over the same count;
//   - Reverse, Compress, Expand and Insert-paste on a stereo file of the same number of values,
//     which move whole frames, against the same baselines.
// Every iteration starts from the same noise, restored outside the timing. The commands that
// grow the buffer are measured twice: from a buffer without spare capacity (the first edit
// after an open, which pays for the reallocation inside changeSize and the page faults of the
// new memory; set beside a plain copy into fresh memory) and with the room already there.
// The undo history is off (cap 0) unless --with-history is given: its copy of the region an
// edit is about to change is its own cost, measured by that second run. Last, Expand of the
// whole buffer, its Undo and its Redo with the history on (a step that computes its way back).
//
//   bench_edits [--samples=N] [--with-history] [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/edit_support.h"
#include "wave/parallel.h"

const char* const sonvira::bench::kProgram = "bench_edits";

namespace {

using namespace sonvira;
using bench::RecordingReporter;

int64_t g_samples = 100'000'000;
bool g_history = false;

// One document at 44100 holding the noise, and the noise itself to restore it from.
struct Document {
    explicit Document(uint16_t channels, const std::vector<int16_t>* shared = nullptr) {
        bench::OpenSeedFile(state.wave, channels);
        if (!shared) own = bench::Noise(static_cast<size_t>(g_samples), -32768, 32767);
        noise = shared ? shared : &own;
    }
    // The buffer as after an open: the noise, without spare capacity unless `reserve` asks
    // for it; reserved room is touched once, as memory that an earlier edit already used.
    void Reset(size_t reserve = 0) {
        SampleBuffer fresh;
        if (reserve > 0) {
            fresh.resize(noise->size() + reserve);
            std::fill(fresh.begin(), fresh.end(), int16_t{1});
        }
        fresh.assign(noise->begin(), noise->end());
        // Without room the slack of the last page is filled too (with fewer than 2048 zeros), so
        // that a growing edit really grows.
        if (reserve == 0) fresh.resize(fresh.capacity());
        state.wave.MutableSamples().swap(fresh);
        state.lngSelStart = state.lngSelEnd = 1;
        state.history.Clear();
        state.history.SetCapBytes(g_history ? History::kDefaultCapBytes : 0);
    }
    EditorState state;
    std::vector<int16_t> own;
    const std::vector<int16_t>* noise;
};

Document& Doc() {
    static Document doc(1);
    return doc;
}

// A stereo document of the same noise.
Document& StereoDoc() {
    static Document doc(2, Doc().noise);
    return doc;
}

int32_t N() { return static_cast<int32_t>(g_samples); }

// Runs `edit` once per iteration on a freshly restored buffer; only `edit` is timed.
template <typename Setup, typename Edit>
void Timed(benchmark::State& st, Setup setup, Edit edit, Document& doc = Doc()) {
    for (auto _ : st) {
        st.PauseTiming();
        setup(doc);
        st.ResumeTiming();
        edit(doc.state);
        benchmark::DoNotOptimize(doc.state.wave.Samples().data());
        benchmark::ClobberMemory();
    }
    st.counters["samples_per_s"] = bench::PerSecond(g_samples);
}

// --- baselines ---

void MemmoveWhole(benchmark::State& st) {
    Timed(st, [](Document& d) { d.Reset(); },
          [](EditorState& s) {
              int16_t* p = s.wave.MutableSamples().data();
              std::memmove(p, p + 1000, static_cast<size_t>(g_samples - 1000) * sizeof(int16_t));
          });
}

void ReverseWhole(benchmark::State& st) {
    Timed(st, [](Document& d) { d.Reset(); },
          [](EditorState& s) { std::reverse(s.wave.MutableSamples().begin(), s.wave.MutableSamples().end()); });
}

// What growing a buffer without spare capacity costs at least: its samples copied into memory
// that was never touched, as a reallocation does.
void CopyToFreshMemory(benchmark::State& st) {
    const std::vector<int16_t>& noise = *Doc().noise;
    for (auto _ : st) {
        std::vector<int16_t> fresh(noise);
        benchmark::DoNotOptimize(fresh.data());
        st.PauseTiming();
        std::vector<int16_t>().swap(fresh);
        st.ResumeTiming();
    }
}

void ExpLoop(benchmark::State& st) {
    for (auto _ : st) {
        double sum = 0;
        const double n = static_cast<double>(g_samples);
        for (int64_t i = 0; i < g_samples; ++i) sum += std::exp((n - static_cast<double>(i)) / n);
        benchmark::DoNotOptimize(sum);
    }
    st.counters["samples_per_s"] = bench::PerSecond(g_samples);
}

// --- the commands ---

auto Select(int32_t s, int32_t e, size_t reserve = 0) {
    return [=](Document& d) {
        d.Reset(reserve);
        d.state.lngSelStart = s;
        d.state.lngSelEnd = e;
    };
}

void PasteSetup(Document& d, uint8_t mode, int ub, size_t reserve) {
    d.Reset(reserve);
    d.state.intClip.assign(static_cast<size_t>(ub) + 1, 1234);
    d.state.lngClipRate = d.state.wave.GetSampleRate();
    d.state.bytPasteMode = mode;
}

void RegisterAll() {
    auto reg = [](const char* name, auto fn, int iterations) { bench::Register(iterations, name, fn); };
    reg("baseline/memmove_whole", MemmoveWhole, 10);
    reg("baseline/std_reverse_whole", ReverseWhole, 10);
    reg("baseline/copy_to_fresh_memory", CopyToFreshMemory, 10);
    reg("baseline/exp_loop", ExpLoop, 3);
    reg("delete/first_1000", [](benchmark::State& st) { Timed(st, Select(1, 1000), Delete); }, 10);
    reg("paste_insert/1000_at_start", [](benchmark::State& st) {
        Timed(st, [](Document& d) { PasteSetup(d, kPasteInsert, 1000, 0); }, Paste);
    }, 10);
    reg("paste_insert/1000_at_start_reserved", [](benchmark::State& st) {
        Timed(st, [](Document& d) { PasteSetup(d, kPasteInsert, 1000, 1000); }, Paste);
    }, 10);
    reg("reverse/whole", [](benchmark::State& st) { Timed(st, Select(1, N()), Reverse); }, 10);
    reg("compress/half_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { Compress(s, 0.5f); });
    }, 10);
    reg("expand/2_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { Expand(s, 2.0f); });
    }, 10);
    reg("expand/2_of_first_half_reserved", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2, static_cast<size_t>(N() / 2)), [](EditorState& s) { Expand(s, 2.0f); });
    }, 10);
    reg("expand/4_3_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { Expand(s, edit_detail::kFourThirds); });
    }, 10);
    reg("amplify/1.5_whole", [](benchmark::State& st) {
        Timed(st, Select(1, N()), [](EditorState& s) { Amplify(s, 1.5f); });
    }, 10);
    reg("paste_mix/halving_whole", [](benchmark::State& st) {
        // At the last sample nothing is mixed: the halving of the whole buffer is all it does.
        Timed(st, [](Document& d) {
            PasteSetup(d, kPasteMix, 2, 0);
            d.state.lngSelStart = d.state.lngSelEnd = N();
        }, Paste);
    }, 10);
    reg("fade/in_whole", [](benchmark::State& st) {
        Timed(st, Select(1, N()), [](EditorState& s) { Fade(s, 1); });
    }, 3);
    // The same passes held to one core: the result is the same to the bit, the time is the
    // baseline of the threads.
    reg("one_core/fade_in_whole", [](benchmark::State& st) {
        Timed(st, Select(1, N()), [](EditorState& s) { WithThreads(1, [&] { Fade(s, 1); }); });
    }, 3);
    reg("one_core/amplify_1.5_whole", [](benchmark::State& st) {
        Timed(st, Select(1, N()), [](EditorState& s) { WithThreads(1, [&] { Amplify(s, 1.5f); }); });
    }, 3);
    reg("one_core/reverse_whole", [](benchmark::State& st) {
        Timed(st, Select(1, N()), [](EditorState& s) { WithThreads(1, [&] { Reverse(s); }); });
    }, 3);
    reg("one_core/compress_half_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { WithThreads(1, [&] { Compress(s, 0.5f); }); });
    }, 3);
    reg("one_core/expand_2_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { WithThreads(1, [&] { Expand(s, 2.0f); }); });
    }, 3);
    reg("one_core/expand_4_3_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) {
            WithThreads(1, [&] { Expand(s, edit_detail::kFourThirds); });
        });
    }, 3);
    reg("one_core/stereo_compress_half_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { WithThreads(1, [&] { Compress(s, 0.5f); }); },
              StereoDoc());
    }, 3);
    reg("one_core/stereo_expand_2_of_first_half_reserved", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2, static_cast<size_t>(N() / 2)),
              [](EditorState& s) { WithThreads(1, [&] { Expand(s, 2.0f); }); }, StereoDoc());
    }, 3);
    reg("stereo/fade_in_whole", [](benchmark::State& st) {
        Timed(st, Select(1, N()), [](EditorState& s) { Fade(s, 1); }, StereoDoc());
    }, 3);
    reg("stereo/reverse_whole", [](benchmark::State& st) { Timed(st, Select(1, N()), Reverse, StereoDoc()); }, 10);
    reg("stereo/compress_half_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { Compress(s, 0.5f); }, StereoDoc());
    }, 10);
    reg("stereo/expand_2_of_first_half", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2), [](EditorState& s) { Expand(s, 2.0f); }, StereoDoc());
    }, 10);
    reg("stereo/expand_2_of_first_half_reserved", [](benchmark::State& st) {
        Timed(st, Select(1, N() / 2, static_cast<size_t>(N() / 2)), [](EditorState& s) { Expand(s, 2.0f); },
              StereoDoc());
    }, 10);
    reg("stereo/paste_insert_500_frames_at_start_reserved", [](benchmark::State& st) {
        Timed(st, [](Document& d) {
            PasteSetup(d, kPasteInsert, 1000, 1000);
            d.state.intClipChannels = 2;
        }, Paste, StereoDoc());
    }, 10);
}

// --- peak memory ---

// The peak memory of one edit, in units of the document's sample bytes: VmHWM starts again from
// the resident size once the document is freshly made, so the figure is the document plus what
// the edit added at its peak (its undo step included when the history is on). Large blocks are
// mappings of their own, so what an earlier edit freed is not reused unseen.
double PeakOf(Document& doc, bool history, int32_t s, int32_t e, const std::function<void(Document&)>& setup,
              const std::function<void(EditorState&)>& edit) {
    const bool was = g_history;
    g_history = history;
    setup(doc);
    g_history = was;
    doc.state.lngSelStart = s;
    doc.state.lngSelEnd = e;
    const double file = static_cast<double>(doc.state.wave.Samples().size() * sizeof(int16_t));
    bench::ResetPeakMemory();
    const int64_t before = bench::StatusKiB("VmRSS:");
    edit(doc.state);
    const int64_t peak = bench::StatusKiB("VmHWM:");
    doc.state.history.Clear();
    if (before < 0 || peak < 0) return 0;
    return (static_cast<double>(peak - before) * 1024.0 + file) / file;
}

void PrintPeaks() {
    struct Row {
        const char* what;
        bool stereo;
        std::function<void(Document&)> setup;
        std::function<void(EditorState&)> edit;
        // The least it can be with the history on: the result plus the step's copy of the
        // samples it changes (none when the step takes the buffer's block).
        double floorWithHistory;
    };
    const auto plain = [](Document& d) { d.Reset(); };
    const auto paste = [](uint8_t mode) { return [mode](Document& d) { PasteSetup(d, mode, 1000, 0); }; };
    const std::vector<Row> rows = {
        {"amplify 1.5", false, plain, [](EditorState& s) { Amplify(s, 1.5f); }, 2.0},
        {"fade in", false, plain, [](EditorState& s) { Fade(s, 1); }, 2.0},
        {"reverse", false, plain, Reverse, 2.0},
        {"compress 1/2", false, plain, [](EditorState& s) { Compress(s, 0.5f); }, 2.0},
        // Expand's step keeps no copy: the result is the floor.
        {"expand 4/3", false, plain, [](EditorState& s) { Expand(s, edit_detail::kFourThirds); }, 4.0 / 3.0},
        {"expand 2", false, plain, [](EditorState& s) { Expand(s, 2.0f); }, 2.0},
        {"stereo: expand 2", true, plain, [](EditorState& s) { Expand(s, 2.0f); }, 2.0},
        {"mix-paste at the start", false, paste(kPasteMix), Paste, 2.0},
        {"insert-paste 1000 at the start", false, paste(kPasteInsert), Paste, 2.0},
        {"delete", false, plain, Delete, 1.0},
    };
    std::printf("\n%-44s %9s %9s %7s %s\n", "peak memory of an edit of the whole file", "history", "no hist.",
                "floor", "(x the file's samples; target <=2.1)");
    for (const Row& r : rows) {
        Document& d = r.stereo ? StereoDoc() : Doc();
        // Delete of all but the last frame, the most it may take.
        const int32_t e = std::strcmp(r.what, "delete") == 0 ? N() - 2 : N();
        const double on = PeakOf(d, true, 1, e, r.setup, r.edit);
        const double off = PeakOf(d, false, 1, e, r.setup, r.edit);
        std::printf("%-44s %8.2fx %8.2fx %6.2fx  %s\n", r.what, on, off, r.floorWithHistory,
                    off <= 2.1 && on <= std::max(2.1, r.floorWithHistory + 0.1) ? "ok" : "OVER");
    }
}

// --- Expand's undo step ---

// Expand of the whole buffer, its Undo and its Redo with the history on, each the fastest of
// three, beside a memmove of the whole buffer: the step computes its way back and forth.
void PrintExpandSteps() {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](const std::function<void()>& fn) {
        const auto t0 = Clock::now();
        fn();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    const bool was = g_history;
    g_history = true;
    Document& mono = Doc();
    mono.Reset();
    double base = 1e9;
    for (int k = 0; k < 3; ++k)
        base = std::min(base, seconds([&] {
                            int16_t* p = mono.state.wave.MutableSamples().data();
                            std::memmove(p, p + 1000, static_cast<size_t>(g_samples - 1000) * sizeof(int16_t));
                        }));
    std::printf("\n%-44s %9s %9s %9s   (memmove of the whole buffer %.1f ms)\n",
                "expand of the whole buffer, history on", "expand", "undo", "redo", base * 1e3);
    struct Row {
        const char* what;
        bool stereo;
        float factor;
    };
    for (const Row& r : {Row{"expand 2", false, 2.0f}, Row{"expand 4/3", false, edit_detail::kFourThirds},
                         Row{"stereo: expand 2", true, 2.0f}}) {
        Document& d = r.stereo ? StereoDoc() : Doc();
        double ex = 1e9, un = 1e9, re = 1e9;
        for (int k = 0; k < 3; ++k) {
            d.Reset();
            d.state.lngSelStart = 1;
            d.state.lngSelEnd = N();
            ex = std::min(ex, seconds([&] { Expand(d.state, r.factor); }));
            un = std::min(un, seconds([&] { Undo(d.state); }));
            re = std::min(re, seconds([&] { Redo(d.state); }));
        }
        std::printf("%-44s %7.1fms %7.1fms %7.1fms   (%.1fx %.1fx %.1fx the memmove)\n", r.what, ex * 1e3, un * 1e3,
                    re * 1e3, ex / base, un / base, re / base);
        d.state.history.Clear();
    }
    g_history = was;
}

// --- the side-by-side table ---

void PrintTable(const RecordingReporter& rep) {
    auto get = [&](const std::string& name) { return rep.Seconds(name); };
    const bench::Table table{44, 8, 1, 7, 2, 0, 0};
    table.Heading("command (vs baseline)", "sonvira", "baseline", true);
    auto row = [&](const char* what, const char* ours, const char* base, double target) {
        table.Row(what, get(ours), get(base), target);
    };
    row("delete first 1000 vs memmove", "delete/first_1000", "baseline/memmove_whole", 3);
    row("insert-paste 1000 at start vs memmove", "paste_insert/1000_at_start", "baseline/memmove_whole", 3);
    row("  the same, room reserved", "paste_insert/1000_at_start_reserved", "baseline/memmove_whole", 3);
    row("reverse whole vs std::reverse", "reverse/whole", "baseline/std_reverse_whole", 3);
    row("compress 1/2 of first half vs memmove", "compress/half_of_first_half", "baseline/memmove_whole", 3);
    row("expand 2 of first half vs memmove", "expand/2_of_first_half", "baseline/memmove_whole", 3);
    row("  the same, room reserved", "expand/2_of_first_half_reserved", "baseline/memmove_whole", 3);
    row("expand 4/3 of first half vs memmove", "expand/4_3_of_first_half", "baseline/memmove_whole", 3);
    row("insert-paste 1000 (growing) vs fresh copy", "paste_insert/1000_at_start", "baseline/copy_to_fresh_memory", 0);
    row("expand 2 (growing) vs fresh copy", "expand/2_of_first_half", "baseline/copy_to_fresh_memory", 0);
    row("fade in whole vs bare std::exp loop", "fade/in_whole", "baseline/exp_loop", 0);
    row("stereo: reverse whole vs std::reverse", "stereo/reverse_whole", "baseline/std_reverse_whole", 3);
    row("stereo: compress 1/2 of first half vs memmove", "stereo/compress_half_of_first_half",
        "baseline/memmove_whole", 3);
    row("stereo: expand 2 of first half vs memmove", "stereo/expand_2_of_first_half", "baseline/memmove_whole", 3);
    row("stereo: expand 2 of first half, reserved", "stereo/expand_2_of_first_half_reserved",
        "baseline/memmove_whole", 3);
    row("stereo: insert-paste 500 frames, reserved", "stereo/paste_insert_500_frames_at_start_reserved",
        "baseline/memmove_whole", 3);
    auto rate = [&](const char* what, const char* name, double target) {
        const double s = get(name);
        if (s == 0) return;
        const double perSecond = static_cast<double>(g_samples) / s;
        std::printf("%-44s %10.3g samples/s", what, perSecond);
        if (target > 0) std::printf("  >=%.0e %s", target, perSecond < target ? "UNDER" : "ok");
        std::printf("\n");
    };
    rate("amplify 1.5 whole", "amplify/1.5_whole", 5e8);
    rate("mix-paste halving whole", "paste_mix/halving_whole", 5e8);
    rate("fade in whole", "fade/in_whole", 0);
    rate("bare std::exp loop", "baseline/exp_loop", 0);
    row("fade in whole, all cores vs one", "fade/in_whole", "one_core/fade_in_whole", 0);
    row("amplify 1.5 whole, all cores vs one", "amplify/1.5_whole", "one_core/amplify_1.5_whole", 0);
    row("reverse whole, all cores vs one", "reverse/whole", "one_core/reverse_whole", 0);
    row("compress 1/2 of first half, all cores vs one", "compress/half_of_first_half",
        "one_core/compress_half_of_first_half", 0);
    row("expand 2 of first half, all cores vs one", "expand/2_of_first_half", "one_core/expand_2_of_first_half", 0);
    row("expand 4/3 of first half, all cores vs one", "expand/4_3_of_first_half",
        "one_core/expand_4_3_of_first_half", 0);
    row("stereo: compress 1/2, all cores vs one", "stereo/compress_half_of_first_half",
        "one_core/stereo_compress_half_of_first_half", 0);
    row("stereo: expand 2 reserved, all cores vs one", "stereo/expand_2_of_first_half_reserved",
        "one_core/stereo_expand_2_of_first_half_reserved", 0);
    // A 1-hour 44.1 kHz stereo file holds 317,520,000 values. Fade's neighbouring gains repeat
    // more often the longer the selection, so a shorter buffer scaled up overstates the hour:
    // --samples=317520000 measures it as it is.
    constexpr int64_t kHour = 317'520'000;
    if (const double fade = get("stereo/fade_in_whole"); fade > 0) {
        const double hour = fade * static_cast<double>(kHour) / static_cast<double>(g_samples);
        std::printf("%-44s %8.3f s  <=0.5 %s%s\n", "stereo fade in whole, per 1-hour file", hour,
                    hour <= 0.5 ? "ok" : "OVER",
                    std::llabs(g_samples - kHour) < kHour / 1000 ? "" : " (scaled from another length)");
    }
    std::printf("(%d cores used by the passes)\n", ParallelThreads());
    std::printf("(%lld samples; undo history %s)\n", static_cast<long long>(g_samples),
                g_history ? "on, default cap" : "off");
}

}  // namespace

int main(int argc, char** argv) {
    auto withHistory = [](const char* arg) {
        if (std::strcmp(arg, "--with-history") != 0) return false;
        g_history = true;
        return true;
    };
    if (!bench::Initialize(argc, argv, g_samples, 4000, 1'000'000'000, withHistory)) return 2;
    StereoDoc();  // the noise is made before any timing
    RegisterAll();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    PrintPeaks();
    PrintExpandSteps();
    return 0;
}
