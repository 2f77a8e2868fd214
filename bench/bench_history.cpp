// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the undo history on a long buffer (100 million samples by default), with baselines
// measured in the same run:
//   - recording: the same edit with the history off (cap 0) and on, the step's block taken from
//     fresh memory (the first edits after an open) and reused from a dropped step (a history
//     that has reached its cap), beside one memcpy of the bytes the step stores;
//   - Undo and Redo of a whole-buffer Amplify, a Delete of the first 1000 samples and an
//     Insert-paste of 1000 samples at the start, and of two edits in the middle of the buffer
//     (an Amplify of its middle half, a Delete of 1000 samples at its middle), each beside
//     std::memcpy / std::memmove of the bytes it restores;
//   - peak memory of a run of whole-buffer edits, undone and redone, above the buffer;
//   - the history past memory: ten whole-buffer steps of a 1-hour stereo file (--spill-samples,
//     635 MB) under the memory cap, how many are kept, and each Undo and Redo from the spill
//     file beside a plain write and a read of the same bytes to and from a file in the same
//     folder, with the peak memory above the buffer (--spill-dir, default the cache folder);
//     for each, the longest time without a report and, cancelled at its second, middle and last
//     reports, the time from the refused report to the end; then the same for a step read back
//     beside the write of one of another length.
// Every iteration starts from the same noise, restored outside the timing.
//
//   - one whole-buffer step of a 3-hour stereo file (--over-cap-samples, 0 for none), larger
//     than the memory cap: kept in the spill file alone, its Undo and Redo watched and cancelled.
//
//   bench_history [--samples=N] [--spill-samples=N] [--over-cap-samples=N] [--spill-dir=DIR]
//                 [benchmark flags]

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/edits.h"
#include "editor/spill_file.h"

const char* const sonvira::bench::kProgram = "bench_history";

namespace {

using namespace sonvira;
using bench::Die;
using bench::RecordingReporter;

int64_t g_samples = 100'000'000;
int64_t g_spillSamples = 3600LL * 44100 * 2;  // one hour of 16-bit stereo
std::string g_spillDir;
int64_t g_overCapSamples = 3 * 3600LL * 44100 * 2;  // three hours of 16-bit stereo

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

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A plain write (with the page cache, no sync, as the spill file writes) and a read into fresh
// memory of `bytes`, to and from a file in `dir`: the floor of a step to and from disk.
std::pair<double, double> PlainWriteRead(const std::string& dir, const SampleBuffer& data) {
    const std::string path = dir + "/bench-floor.tmp";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Die("cannot create " + path);
    ::unlink(path.c_str());
    const size_t bytes = data.size() * sizeof(int16_t);
    auto all = [&](auto op, char* p) {
        for (size_t done = 0; done < bytes;) {
            const ssize_t n = op(fd, p + done, std::min<size_t>(bytes - done, size_t{1} << 30), static_cast<off_t>(done));
            if (n <= 0) Die("plain write or read failed");
            done += static_cast<size_t>(n);
        }
    };
    double t = Now();
    all([](int f, char* p, size_t n, off_t o) { return ::pwrite(f, p, n, o); },
        reinterpret_cast<char*>(const_cast<int16_t*>(data.data())));
    const double write = Now() - t;
    t = Now();
    SampleBuffer back(data.size());
    all([](int f, char* p, size_t n, off_t o) { return ::pread(f, p, n, o); }, reinterpret_cast<char*>(back.data()));
    const double read = Now() - t;
    ::close(fd);
    if (back != data) Die("the plain read gave other bytes");
    return {write, read};
}

// The reports of one Undo or Redo: the longest time without one, and (`stopAt` > 0) a cancel at
// that report, timed to the end of the command.
class Watch final : public Progress {
public:
    explicit Watch(int stopAt) : stopAt_(stopAt) {}
    void Start() { start_ = last_ = Now(); }
    void End() {
        end_ = Now();
        longest = std::max(longest, end_ - last_);
    }
    double Seconds() const { return end_ - start_; }
    double AfterStop() const { return end_ - stopped_; }
    double longest = 0;
    int reports = 0;
    bool cancelled = false;

protected:
    bool Report(int64_t, int64_t) override {
        const double t = Now();
        longest = std::max(longest, t - last_);
        last_ = t;
        if (++reports != stopAt_) return true;
        stopped_ = t;
        return false;
    }

private:
    int stopAt_;
    double start_ = 0, last_ = 0, end_ = 0, stopped_ = 0;
};

// Ten whole-buffer edits of a 1-hour stereo file under the default memory cap, spilled; then
// every Undo and Redo, timed one by one.
void SpillBench() {
    std::vector<int16_t>().swap(Doc().noise);  // the other benchmarks' document is done with
    const std::string dir = g_spillDir.empty() ? HistoryCacheFolder() : g_spillDir;
    if (dir.empty()) Die("no cache folder: give --spill-dir");
    {
        SpillFile probe(dir);  // makes the folder
    }
    EditorState state;
    bench::LoadStereoNoise(state.wave, g_spillSamples);
    const auto n = static_cast<int32_t>(g_spillSamples);
    const double mb = static_cast<double>(g_spillSamples) * 2 / 1e6;
    auto budget = std::make_shared<DiskBudget>(dir);
    state.history.SpillTo(dir, budget);
    const auto [plainWrite, plainRead] = PlainWriteRead(dir, state.wave.Samples());
    std::printf("\nhistory past memory: %d whole-buffer steps of %.0f MB (%.2f h of stereo), memory cap %.0f MiB, "
                "disk limit %.2f GiB in %s\n",
                10, mb, static_cast<double>(g_spillSamples) / 44100 / 2 / 3600,
                static_cast<double>(History::kDefaultCapBytes) / (1 << 20),
                static_cast<double>(budget->Limit()) / (1 << 30), dir.c_str());
    std::printf("  floor: plain write %.3f s, plain read into fresh memory %.3f s (%.2f GB/s)\n", plainWrite,
                plainRead, mb / 1e3 / plainRead);
    bench::ResetPeakMemory();
    const int64_t start = bench::StatusKiB("VmRSS:");
    std::vector<double> record;
    for (int k = 0; k < 10; ++k) {
        state.lngSelStart = 1;
        state.lngSelEnd = n;
        const double t = Now();
        if (k % 3 == 2) Reverse(state);
        else Amplify(state, k % 2 ? 1.2f : 1.5f);
        record.push_back(Now() - t);
    }
    const size_t kept = state.history.UndoCount();
    std::printf("  kept %zu of 10 steps (%zu on disk, %.2f GiB; %.0f MiB in memory)%s\n", kept,
                state.history.SpilledCount(), static_cast<double>(state.history.DiskBytes()) / (1 << 30),
                static_cast<double>(state.history.StoredBytes()) / (1 << 20), kept >= 10 ? "  ok" : "  MISSED (>= 10)");
    std::printf("  edit with its step spilled: median %.3f s, slowest %.3f s\n",
                [&] { auto r = record; std::sort(r.begin(), r.end()); return r[r.size() / 2]; }(),
                *std::max_element(record.begin(), record.end()));
    // Every Undo and Redo watched: the longest time without a report (from the start to the
    // first, between two, from the last to the end). Before each step from disk, the same step
    // is cancelled at its first report, half way, and at its last two (the last one leaves the
    // most to put back), timed from the report that stops it to the end of the command; the
    // history must be as before.
    // `limit` steps (all when negative); the cancels need the reports of a step, given and then
    // learnt from each step from disk.
    auto walk = [&](bool redo, const char* what, int limit, int reports) {
        std::vector<double> fromDisk, inMemory, gaps, cancelled;
        std::vector<double> worstAt(4, 0);
        auto step = [&](Watch& w) {
            ProgressScope scope(w);
            w.Start();
            bool ok = false;
            try {
                ok = redo ? Redo(state) : Undo(state);
            } catch (const Error& e) {
                if (e.Number() != kErrCancel) throw;
                w.cancelled = true;
            }
            w.End();
            return ok;
        };
        auto record = [&](const Watch& w) {
            // A whole-buffer step in memory trades blocks in microseconds; one from disk is read.
            if (w.Seconds() <= 0.01) {
                inMemory.push_back(w.Seconds());
                return;
            }
            fromDisk.push_back(w.Seconds());
            gaps.push_back(w.longest);
            reports = w.reports;
        };
        // False when the step ended all the same (it was in memory).
        auto cancels = [&] {
            const int at[4] = {2, std::max(2, reports / 2), std::max(2, reports - 1), reports};
            for (int i = 0; i < 4; ++i) {
                const size_t undos = state.history.UndoCount(), spilled = state.history.SpilledCount();
                const uint64_t disk = state.history.DiskBytes();
                Watch w(at[i]);
                if (step(w) || !w.cancelled) {
                    record(w);
                    return false;
                }
                if (state.history.UndoCount() != undos || state.history.SpilledCount() != spilled ||
                    state.history.DiskBytes() != disk)
                    Die("a cancelled step changed the history");
                cancelled.push_back(w.AfterStop());
                worstAt[i] = std::max(worstAt[i], w.AfterStop());
            }
            return true;
        };
        for (int taken = 0; taken != limit && (redo ? state.history.CanRedo() : state.history.CanUndo()); ++taken) {
            // The cancels start once a step from disk has told how many reports it makes.
            if (reports > 0 && !cancels()) continue;
            Watch w(-1);
            if (!step(w)) Die(std::string(redo ? "redo" : "undo") + " failed");
            record(w);
        }
        std::printf("  %s one by one:", what);
        for (double t : fromDisk) std::printf(" %.3f", t);
        std::printf(" s\n");
        std::sort(fromDisk.begin(), fromDisk.end());
        if (fromDisk.empty()) {
            std::printf("  %s: none came from disk\n", what);
            return;
        }
        const double worst = fromDisk.back();
        std::printf("  %s of a %.0f MB step from disk (%zu of them): median %.3f s, slowest %.3f s = %.2fx the "
                    "plain write + read (%.3f s); target <= 1.5 s%s\n",
                    what, mb, fromDisk.size(), fromDisk[fromDisk.size() / 2], worst,
                    worst / (plainWrite + plainRead), plainWrite + plainRead, worst <= 1.5 ? "  ok" : "  OVER");
        std::sort(gaps.begin(), gaps.end());
        std::printf("  %s from disk, longest time without a report (%d reports a step): median %.3f s, "
                    "slowest %.3f s\n",
                    what, reports, gaps[gaps.size() / 2], gaps.back());
        if (!cancelled.empty()) {
            std::sort(cancelled.begin(), cancelled.end());
            const double stop = cancelled.back() + gaps.back();
            std::printf("  %s cancelled (%zu times): from the stopping report to the end median %.3f s, slowest %.3f s "
                        "(at report 2 / half way / last but one / last: %.3f / %.3f / %.3f / %.3f s); a cancel "
                        "waits at most the longest gap more: %.3f s; target <= 0.1 s%s\n",
                        what, cancelled.size(), cancelled[cancelled.size() / 2], cancelled.back(), worstAt[0],
                        worstAt[1], worstAt[2], worstAt[3], stop, stop <= 0.1 ? "  ok" : "  OVER");
        }
        if (!inMemory.empty())
            std::printf("  %s in memory (%zu): slowest %.3f s\n", what, inMemory.size(),
                        *std::max_element(inMemory.begin(), inMemory.end()));
    };
    // The reports of a trade: a write and a read of the step's pieces, and the runner's own. The
    // first trade of the run is cancelled too: it gives new blocks back, later ones the room.
    const auto pieces = [](uint64_t bytes) {
        return static_cast<int>((bytes + SpillFile::pieceBytes - 1) / SpillFile::pieceBytes);
    };
    const int tradeReports = 1 + 2 * pieces(static_cast<uint64_t>(n) * 2);
    walk(false, "undo", -1, tradeReports);
    walk(true, "redo", -1, tradeReports);
    std::printf("  peak memory %.0f MiB above the buffer (memory cap %.0f MiB)\n",
                static_cast<double>(bench::StatusKiB("VmHWM:") - start) / 1024.0,
                static_cast<double>(History::kDefaultCapBytes) / (1 << 20));
    // A step of another length than the one in memory: read back into a new block while that one
    // goes to the file (a Delete of the first 1000 samples, then an Amplify of all).
    state.lngSelStart = 1;
    state.lngSelEnd = 1000;
    Delete(state);
    state.lngSelStart = 1;
    state.lngSelEnd = n - 1000;
    Amplify(state, 1.5f);
    if (!Undo(state)) Die("undo failed");
    const int readAndWrite = 1 + pieces(static_cast<uint64_t>(n) * 2) + pieces(static_cast<uint64_t>(n - 1000) * 2);
    walk(false, "undo, read back beside a write of another length", 1, readAndWrite);
    if (!Redo(state)) Die("redo failed");
    walk(true, "redo, read back beside a write of another length", 1, readAndWrite);
    // The step read back is one block over the cap until the other has gone to the file.
    std::printf("  peak memory with the steps of another length %.0f MiB above the buffer\n",
                static_cast<double>(bench::StatusKiB("VmHWM:") - start) / 1024.0);
}

// One whole-buffer step larger than the memory cap (--over-cap-samples, a 3-hour stereo file):
// kept in the spill file alone, the edit timed beside the same edit with the history off; Undo
// and Redo watched, and cancelled at their second, middle and last reports.
void OverCapBench() {
    if (g_overCapSamples == 0) return;
    const std::string dir = g_spillDir.empty() ? HistoryCacheFolder() : g_spillDir;
    EditorState state;
    bench::LoadStereoNoise(state.wave, g_overCapSamples);
    const auto n = static_cast<int32_t>(g_overCapSamples);
    const double mb = static_cast<double>(g_overCapSamples) * 2 / 1e6;
    state.lngSelStart = 1;
    state.lngSelEnd = n;
    state.history.SetCapBytes(0);
    double t = Now();
    Amplify(state, 1.2f);
    const double off = Now() - t;
    state.history.Clear();
    state.history.SetCapBytes(History::kDefaultCapBytes);
    state.history.SpillTo(dir, std::make_shared<DiskBudget>(dir));
    t = Now();
    Amplify(state, 1.5f);
    const double on = Now() - t;
    std::printf("\na step over the memory cap: %.0f MB (%.2f h of stereo), kept %zu (%zu on disk)%s\n", mb,
                static_cast<double>(g_overCapSamples) / 44100 / 2 / 3600, state.history.UndoCount(),
                state.history.SpilledCount(), state.history.UndoCount() == 1 ? "  ok" : "  DROPPED");
    std::printf("  amplify of all: %.3f s with its step written to the file, %.3f s with the history off\n", on, off);
    if (state.history.UndoCount() != 1) return;
    for (const bool redo : {false, true}) {
        const char* what = redo ? "redo" : "undo";
        auto run = [&](Watch& w) {
            ProgressScope scope(w);
            w.Start();
            try {
                if (!(redo ? Redo(state) : Undo(state))) Die(std::string(what) + " failed");
            } catch (const Error& e) {
                if (e.Number() != kErrCancel) throw;
                w.cancelled = true;
            }
            w.End();
        };
        Watch first(-1);
        // The reports of the step: a write and a read of its pieces, and the runner's own.
        const int reports = 1 + 2 * static_cast<int>((g_overCapSamples * 2 + SpillFile::pieceBytes - 1) / SpillFile::pieceBytes);
        double worst = 0;
        for (const int at : {2, reports / 2, reports - 1, reports}) {
            Watch w(at);
            run(w);
            if (!w.cancelled) Die(std::string("the ") + what + " was not cancelled");
            worst = std::max(worst, w.AfterStop());
        }
        run(first);
        std::printf("  %s: %.3f s, longest time without a report %.3f s (%d reports); cancelled at report 2 / half "
                    "way / the last two: slowest %.3f s from the refused report to the end\n",
                    what, first.Seconds(), first.longest, first.reports, worst);
    }
}

int main(int argc, char** argv) {
    if (!bench::Initialize(argc, argv, g_samples, 4000, 500'000'000, [](const char* a) {
            if (std::strncmp(a, "--spill-samples=", 16) == 0) {
                g_spillSamples = std::atoll(a + 16);
                if (g_spillSamples < 4000 || g_spillSamples > 1'000'000'000) Die("--spill-samples must be 4000..1e9");
                return true;
            }
            if (std::strncmp(a, "--over-cap-samples=", 19) == 0) {
                g_overCapSamples = std::atoll(a + 19);
                if (g_overCapSamples < 0 || g_overCapSamples > 2'000'000'000) Die("--over-cap-samples must be 0..2e9");
                return true;
            }
            if (std::strncmp(a, "--spill-dir=", 12) == 0) {
                g_spillDir = a + 12;
                return true;
            }
            return false;
        }))
        return 2;
    Doc();  // the noise is made before any timing
    RegisterAll();
    RecordingReporter reporter(RecordingReporter::Keep::Last);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    PeakMemory();
    SpillBench();
    OverCapBench();
    return 0;
}
