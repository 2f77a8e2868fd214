// Cost of the undo history on a long buffer (100 million samples by default), with baselines
// measured in the same run:
//   - recording: the same edit with the history off (cap 0) and on, the step's block taken from
//     fresh memory (the first edits after an open) and reused from a dropped step (a history
//     that has reached its cap), beside one memcpy of the bytes the step stores;
//   - Undo and Redo of a whole-buffer Amplify, a Delete of the first 1000 samples and an
//     Insert-paste of 1000 samples at the start, and of two edits in the middle of the buffer
//     (an Amplify of its middle half, a Delete of 1000 samples at its middle), each beside
//     std::memcpy / std::memmove of the bytes it restores;
//   - peak memory of a run of whole-buffer edits, undone and redone, above the buffer.
// Every iteration starts from the same noise, restored outside the timing.
//
//   bench_history [--samples=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor/edits.h"

const char* const sonvira::bench::kProgram = "bench_history";

namespace {

using namespace sonvira;
using bench::Die;
using bench::RecordingReporter;

int64_t g_samples = 100'000'000;

// One document at 44100 mono holding noise that Amplify by 1.5 mostly changes, and the noise
// itself to restore it from.
struct Document {
    Document() {
        bench::OpenSeedFile(state.wave);
        noise = bench::Noise(static_cast<size_t>(g_samples), -20000, 20000);
    }
    // The buffer as after an open, and a history with `cap` (kept as it is when `keep`).
    void Reset(size_t cap, bool keep = false) {
        SampleBuffer fresh(noise);
        state.wave.MutableSamples().swap(fresh);
        state.lngSelStart = state.lngSelEnd = 1;
        if (!keep) state.history.Clear();
        state.history.SetCapBytes(cap);
    }
    EditorState state;
    std::vector<int16_t> noise;
};

Document& Doc() {
    static Document doc;
    return doc;
}

int32_t N() { return static_cast<int32_t>(g_samples); }

struct Edit {
    const char* name;
    std::function<void(EditorState&)> prepare;  // selection, clipboard, mode
    std::function<void(EditorState&)> run;
};

const std::vector<Edit>& Edits() {
    static const std::vector<Edit> edits = {
        {"amplify_whole", [](EditorState& s) { s.lngSelStart = 1, s.lngSelEnd = N(); },
         [](EditorState& s) { Amplify(s, 1.5f); }},
        {"delete_first_1000", [](EditorState& s) { s.lngSelStart = 1, s.lngSelEnd = 1000; }, Delete},
        {"insert_1000_at_start",
         [](EditorState& s) {
             s.intClip.assign(1001, 1234);
             s.lngClipRate = s.wave.GetSampleRate();
             s.bytPasteMode = kPasteInsert;
         },
         Paste},
        {"amplify_middle_half", [](EditorState& s) { s.lngSelStart = N() / 4, s.lngSelEnd = N() / 4 * 3; },
         [](EditorState& s) { Amplify(s, 1.5f); }},
        {"delete_1000_at_middle", [](EditorState& s) { s.lngSelStart = N() / 2, s.lngSelEnd = N() / 2 + 999; },
         Delete},
    };
    return edits;
}

// The edit alone, timed, from a restored buffer; the history off, fresh or at its cap.
enum class Mode { Off, Fresh, AtCap };

void RecordBench(benchmark::State& st, const Edit& e, Mode mode) {
    Document& doc = Doc();
    const size_t cap = mode == Mode::Off ? 0 : History::kDefaultCapBytes;
    if (mode == Mode::AtCap) {
        // Fill the history until it drops its oldest step, so every timed edit reuses a block.
        doc.Reset(cap);
        for (size_t before = 0; doc.state.history.UndoCount() > before || before == 0;) {
            before = doc.state.history.UndoCount();
            doc.Reset(cap, true);
            e.prepare(doc.state);
            e.run(doc.state);
        }
    }
    for (auto _ : st) {
        st.PauseTiming();
        doc.Reset(cap, mode == Mode::AtCap);
        e.prepare(doc.state);
        st.ResumeTiming();
        e.run(doc.state);
        benchmark::DoNotOptimize(doc.state.wave.Samples().data());
        benchmark::ClobberMemory();
    }
    st.counters["stored_MiB"] = static_cast<double>(doc.state.history.StoredBytes()) / (1 << 20);
}

// Undo (or Redo) of the edit, timed; the way there is not.
void UndoBench(benchmark::State& st, const Edit& e, bool redo) {
    Document& doc = Doc();
    for (auto _ : st) {
        st.PauseTiming();
        doc.Reset(History::kDefaultCapBytes);
        e.prepare(doc.state);
        e.run(doc.state);
        if (redo && !doc.state.history.Undo(doc.state)) Die("undo failed");
        st.ResumeTiming();
        const bool ok = redo ? doc.state.history.Redo(doc.state) : doc.state.history.Undo(doc.state);
        benchmark::DoNotOptimize(doc.state.wave.Samples().data());
        benchmark::ClobberMemory();
        if (!ok) Die("nothing to undo or redo");
    }
}

// Copies `samples` samples between two blocks that are already in memory.
void CopyBench(benchmark::State& st, int64_t samples, bool overlapping) {
    std::vector<int16_t> a(static_cast<size_t>(g_samples) + 1000, 1), b(static_cast<size_t>(g_samples), 2);
    const size_t bytes = static_cast<size_t>(samples) * sizeof(int16_t);
    for (auto _ : st) {
        if (overlapping) std::memmove(a.data() + 1000, a.data(), bytes);
        else std::memcpy(a.data(), b.data(), bytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
}

const char* ModeName(Mode m) { return m == Mode::Off ? "off" : m == Mode::Fresh ? "fresh" : "at_cap"; }

void RegisterAll() {
    auto reg = [](const std::string& name, std::function<void(benchmark::State&)> fn, int iterations) {
        bench::Register(iterations, name, fn);
    };
    const int64_t n = g_samples;
    reg("baseline/memcpy_whole", [n](benchmark::State& st) { CopyBench(st, n, false); }, 20);
    reg("baseline/memmove_whole", [n](benchmark::State& st) { CopyBench(st, n, true); }, 20);
    reg("baseline/memcpy_half", [n](benchmark::State& st) { CopyBench(st, n / 2, false); }, 20);
    reg("baseline/memmove_half", [n](benchmark::State& st) { CopyBench(st, n / 2, true); }, 20);
    for (const Edit& e : Edits()) {
        for (Mode m : {Mode::Off, Mode::Fresh, Mode::AtCap})
            reg(std::string("record/") + e.name + "/" + ModeName(m),
                [&e, m](benchmark::State& st) { RecordBench(st, e, m); }, 8);
        reg(std::string("undo/") + e.name, [&e](benchmark::State& st) { UndoBench(st, e, false); }, 8);
        reg(std::string("redo/") + e.name, [&e](benchmark::State& st) { UndoBench(st, e, true); }, 8);
    }
}

void PrintTable(const RecordingReporter& rep) {
    auto get = [&](const std::string& name) { return rep.Seconds(name); };
    const bench::Table table{50, 8, 2, 6, 2, 1, 0};
    table.Heading("history on vs off (the same edit)", "on", "off", true);
    for (const Edit& e : Edits()) {
        const std::string base = std::string("record/") + e.name + "/";
        table.Row(std::string(e.name) + ", block from fresh memory", get(base + "fresh"), get(base + "off"), 1.3);
        table.Row(std::string(e.name) + ", block reused at the cap", get(base + "at_cap"), get(base + "off"), 1.3);
    }
    table.Heading("what recording adds vs one memcpy of the step", "added", "memcpy", false);
    for (const Edit& e : Edits()) {
        const std::string base = std::string("record/") + e.name + "/";
        // Whole-buffer steps and the Delete at the middle store all or half of the buffer.
        const bool half = std::strstr(e.name, "middle") != nullptr;
        const double copy = get(half ? "baseline/memcpy_half" : "baseline/memcpy_whole");
        table.Row(std::string(e.name) + ", fresh", get(base + "fresh") - get(base + "off"), copy, 0);
        table.Row(std::string(e.name) + ", at the cap", get(base + "at_cap") - get(base + "off"), copy, 0);
    }
    table.Heading("undo / redo vs copying the bytes restored", "history", "copy", true);
    for (const Edit& e : Edits()) {
        const bool half = std::strstr(e.name, "middle") != nullptr;
        const bool moves = std::strstr(e.name, "amplify") == nullptr;
        const std::string ref = std::string("baseline/") + (moves ? "memmove_" : "memcpy_") + (half ? "half" : "whole");
        // Steps inside the buffer exchange their block in place, reading and writing both: about
        // twice a copy. The target is for the steps that hold the whole buffer.
        const double target = half ? 0 : 2.0;
        table.Row(std::string("undo ") + e.name, get(std::string("undo/") + e.name), get(ref), target);
        table.Row(std::string("redo ") + e.name, get(std::string("redo/") + e.name), get(ref), target);
    }
}

// Eight whole-buffer edits (the cap holds five), all undone and redone: the peak resident size
// above the start, where the buffer is already in memory, must stay within the cap.
void PeakMemory() {
    Document& doc = Doc();
    doc.Reset(History::kDefaultCapBytes);
    {
        std::vector<int16_t>().swap(doc.noise);  // out of the picture: only buffer and history
    }
    bench::ResetPeakMemory();
    const int64_t start = bench::StatusKiB("VmRSS:");
    size_t most = 0;
    doc.state.lngSelStart = 1;
    doc.state.lngSelEnd = N();
    for (int k = 0; k < 8; ++k) {
        Amplify(doc.state, k % 2 ? 1.2f : 1.5f);
        Reverse(doc.state);
        most = std::max(most, doc.state.history.StoredBytes());
    }
    while (doc.state.history.Undo(doc.state)) most = std::max(most, doc.state.history.StoredBytes());
    while (doc.state.history.Redo(doc.state)) most = std::max(most, doc.state.history.StoredBytes());
    const int64_t peak = bench::StatusKiB("VmHWM:");
    std::printf("\npeak memory: %.0f MiB above the buffer (history held at most %.0f MiB; cap %.0f MiB)\n",
                static_cast<double>(peak - start) / 1024.0, static_cast<double>(most) / (1 << 20),
                static_cast<double>(History::kDefaultCapBytes) / (1 << 20));
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::Initialize(argc, argv, g_samples, 4000, 500'000'000)) return 2;
    Doc();  // the noise is made before any timing
    RegisterAll();
    RecordingReporter reporter(RecordingReporter::Keep::Last);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    PeakMemory();
    return 0;
}
