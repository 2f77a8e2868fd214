// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the recovery journal on a 1-hour file (44100 Hz mono by default; pass
// --samples=317520000 for stereo), beside the edit itself, measured in the same run:
//   - the edit alone, with no journal;
//   - the same edit journaled: what the journal costs the thread that ran the edit (copying the
//     changed samples into a record; in the window that thread is the command's worker, never
//     the window's own), and the disk work of its writer thread (its write and fdatasync of the
//     record, as the writer times them; beside it the time from the record queued to it synced,
//     which adds the thread's waking), beside a copy of the bytes into new memory and a plain
//     append + fdatasync of the same bytes in the same iteration. Medians: the disk is shared
//     with whatever else runs.
// Edits: an Amplify of 1000 samples in the middle, a Cut of 1000 samples near the start (a
// change of length, written as a run removed), and whole-file edits that the journal names
// instead of copying: Amplify, Gain, Normalize, Silence, and the Undo of a whole-file Amplify.
//
//   bench_journal [--samples=N] [--folder=DIR] [benchmark flags]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/tools.h"
#include "editor/journal.h"
#include "wave/large_buffer.h"

const char* const sonvira::bench::kProgram = "bench_journal";

namespace {

using namespace sonvira;
using bench::Die;
using bench::RecordingReporter;
using Clock = std::chrono::steady_clock;

int64_t g_samples = 158'760'000;  // one hour at 44100 Hz
std::string g_folder;             // where the journal goes: a disk, as the user's state folder

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Document {
    Document() {
        bench::OpenSeedFile(state.wave);
        noise = bench::Noise(static_cast<size_t>(g_samples), -20000, 20000);
    }
    void Reset() {
        SampleBuffer fresh(noise);
        state.wave.MutableSamples().swap(fresh);
        state.lngSelStart = state.lngSelEnd = 1;
        state.history.Clear();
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
    int64_t written;  // samples its journal record would hold as a copy
    std::function<void(EditorState&)> run;
    // Untimed, before `run` (with the journal, when there is one).
    std::function<void(EditorState&)> prepare = {};
};

void WholeFile(EditorState& s) { s.lngSelStart = 1, s.lngSelEnd = N(); }

const std::vector<Edit>& Edits() {
    static const std::vector<Edit> edits = {
        {"amplify_1000_middle", 1000,
         [](EditorState& s) {
             s.lngSelStart = N() / 2, s.lngSelEnd = N() / 2 + 999;
             Amplify(s, 1.5f);
         }},
        {"cut_1000_near_start", 1000,
         [](EditorState& s) {
             s.lngSelStart = 1001, s.lngSelEnd = 2000;
             Cut(s);
         }},
        {"amplify_whole", g_samples,
         [](EditorState& s) {
             WholeFile(s);
             Amplify(s, 1.5f);
         }},
        {"gain_whole", g_samples,
         [](EditorState& s) {
             WholeFile(s);
             Gain(s, 2.5);
         }},
        {"normalize_whole", g_samples,
         [](EditorState& s) {
             WholeFile(s);
             Normalize(s, -1.0);
         }},
        {"silence_whole", g_samples,
         [](EditorState& s) {
             WholeFile(s);
             SilenceSelection(s);
         }},
        {"undo_amplify_whole", g_samples, [](EditorState& s) { Undo(s); },
         [](EditorState& s) {
             WholeFile(s);
             Amplify(s, 1.5f);
         }},
    };
    return edits;
}

bool Whole(const Edit& e) { return e.written == g_samples; }

void EditAlone(benchmark::State& st, const Edit& e) {
    Document& doc = Doc();
    doc.state.onSamplesChanged = nullptr;
    for (auto _ : st) {
        st.PauseTiming();
        doc.Reset();
        if (e.prepare) e.prepare(doc.state);
        st.ResumeTiming();
        e.run(doc.state);
        benchmark::ClobberMemory();
    }
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Appends `bytes` bytes to the open file `fd` and syncs it, as the writer does with a record.
void WriteAndSync(int fd, size_t bytes) {
    static std::vector<char> data;
    data.resize(std::max(data.size(), bytes), 3);
    const char* p = data.data();
    while (bytes > 0) {
        const ssize_t w = ::write(fd, p, bytes);
        if (w <= 0) Die("cannot write the baseline file");
        p += w;
        bytes -= static_cast<size_t>(w);
    }
    if (::fdatasync(fd) != 0) Die("cannot sync the baseline file");
}

// The edit with its journal: the time of the edit on its thread (timed), with the journal's
// share of it and the writer's disk work after it as counters (medians: the disk is shared).
// The disk work is the writer's own write and sync of the record; the latency runs from the
// moment the record is queued (the writer may start on it while the command still ends) to the
// moment it is synced. Beside them, in the same iteration, a plain append + fdatasync of as many
// bytes to a file of its own, before or after the edit by turns: a busy disk slows both alike.
void Journaled(benchmark::State& st, const Edit& e) {
    Document& doc = Doc();
    DocumentJournal journal(g_folder);
    journal.Attach(doc.state);
    double noted = 0;
    Clock::time_point queued{};
    std::vector<double> notes, disks, latencies, plains;
    size_t lastBytes = 0;
    const auto note = doc.state.onSamplesChanged;
    doc.state.onSamplesChanged = [&](const SampleChange& c) {
        const auto t = Clock::now();
        note(c);
        queued = Clock::now();
        noted += Since(t);
    };
    const std::string plainPath = g_folder + "/plain.bin";
    const int plain = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (plain < 0) Die("cannot create " + plainPath);
    // The journal's file and origin exist before the first timed edit, as after a first edit.
    doc.Reset();
    if (e.prepare) e.prepare(doc.state);
    e.run(doc.state);
    journal.Flush();
    for (auto _ : st) {
        st.PauseTiming();
        doc.Reset();
        if (e.prepare) e.prepare(doc.state);
        journal.Flush();
        noted = 0;
        const int64_t before = journal.DiskBytes();
        const double diskBefore = journal.DiskSeconds();
        // Every other iteration the plain write goes first: the first sync after a while also
        // commits whatever else the file system has pending.
        const bool plainFirst = lastBytes > 0 && plains.size() % 2 == 1;
        if (plainFirst) {
            const auto t = Clock::now();
            WriteAndSync(plain, lastBytes);
            plains.push_back(Since(t));
        }
        st.ResumeTiming();
        e.run(doc.state);
        st.PauseTiming();
        notes.push_back(noted);
        journal.Flush();
        latencies.push_back(Since(queued));
        disks.push_back(journal.DiskSeconds() - diskBefore);
        // A compaction rewrites the file: its size then stands for what was written.
        const int64_t after = journal.DiskBytes();
        lastBytes = static_cast<size_t>(after > before ? after - before : after);
        if (!plainFirst) {
            const auto t = Clock::now();
            WriteAndSync(plain, lastBytes);
            plains.push_back(Since(t));
        }
        st.ResumeTiming();
    }
    ::close(plain);
    ::unlink(plainPath.c_str());
    st.counters["note_ms"] = Median(notes) * 1e3;
    st.counters["disk_ms"] = Median(disks) * 1e3;
    st.counters["latency_ms"] = Median(latencies) * 1e3;
    st.counters["plain_ms"] = Median(plains) * 1e3;
    st.counters["journal_MiB"] = static_cast<double>(journal.DiskBytes()) / (1 << 20);
    journal.End();
    doc.state.onSamplesChanged = nullptr;
}

// A copy into new memory, as every record is: on a large block its first touch costs more than
// the copy.
void MemcpyBench(benchmark::State& st, int64_t samples) {
    const std::vector<int16_t> from(static_cast<size_t>(samples), 2);
    for (auto _ : st) {
        std::vector<int16_t> to;
        ReserveLarge(to, from.size());
        to.insert(to.end(), from.begin(), from.end());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void RegisterAll() {
    for (const Edit& e : Edits()) {
        const int iterations = Whole(e) ? 25 : 40;
        bench::Register(iterations, std::string("edit/") + e.name, [&e](benchmark::State& st) { EditAlone(st, e); });
        bench::Register(iterations, std::string("journaled/") + e.name,
                        [&e](benchmark::State& st) { Journaled(st, e); });
    }
    for (int64_t n : {int64_t{1000}, g_samples}) {
        const std::string size = n == g_samples ? "whole" : std::to_string(n);
        bench::Register(n == g_samples ? 6 : 50, "baseline/memcpy_" + size,
                        [n](benchmark::State& st) { MemcpyBench(st, n); });
    }
}

void PrintTable(const RecordingReporter& rep) {
    const bench::Table table{52, 9, 3, 7, 2, 1, 6};
    auto counter = [&rep](const std::string& name, const char* key) {
        const auto* f = rep.Find(name);
        if (!f) return 0.0;
        const auto it = f->counters.find(key);
        return it == f->counters.end() ? 0.0 : static_cast<double>(it->second) / 1e3;
    };
    // The whole-file edits are named: they carry the targets.
    table.Heading("journaled vs the edit alone", "journaled", "alone", true);
    for (const Edit& e : Edits())
        table.Row(e.name, rep.Seconds(std::string("journaled/") + e.name), rep.Seconds(std::string("edit/") + e.name),
                  Whole(e) ? 1.2 : 0);
    table.Heading("the edit's thread: journal's share vs a copy", "journal", "copy", false);
    for (const Edit& e : Edits()) {
        const std::string size = Whole(e) ? "whole" : "1000";
        table.Row(e.name, counter(std::string("journaled/") + e.name, "note_ms"), rep.Seconds("baseline/memcpy_" + size), 0);
    }
    table.Heading("writer thread: disk work vs append + fdatasync", "journal", "plain", true);
    for (const Edit& e : Edits())
        table.Row(e.name, counter(std::string("journaled/") + e.name, "disk_ms"),
                  counter(std::string("journaled/") + e.name, "plain_ms"), 1.3);
    table.Heading("writer: queued to synced vs append + fdatasync", "latency", "plain", false);
    for (const Edit& e : Edits())
        table.Row(e.name, counter(std::string("journaled/") + e.name, "latency_ms"),
                  counter(std::string("journaled/") + e.name, "plain_ms"), 0);
    std::printf("\njournal size after each edit's iterations (MiB):");
    for (const Edit& e : Edits()) std::printf(" %s %.3f", e.name, counter(std::string("journaled/") + e.name, "journal_MiB") * 1e3);
    std::printf("\n\ntargets: the small edits' disk work <= 50 ms; their share of the edit's thread <= 16 ms\n");
    for (const char* name : {"amplify_1000_middle", "cut_1000_near_start"}) {
        const double d = counter(std::string("journaled/") + name, "disk_ms") * 1e3;
        const double n = counter(std::string("journaled/") + name, "note_ms") * 1e3;
        std::printf("%-24s disk %8.3f ms %s   thread %8.3f ms %s\n", name, d, d <= 50 ? "ok" : "OVER", n,
                    n <= 16 ? "ok" : "OVER");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<test::TempDir> temp;
    if (!bench::Initialize(argc, argv, g_samples, 100'000, 500'000'000, [](const char* arg) {
            if (std::strncmp(arg, "--folder=", 9) != 0) return false;
            g_folder = arg + 9;
            return true;
        }))
        return 2;
    if (g_folder.empty()) {
        temp = std::make_unique<test::TempDir>();
        g_folder = temp->File("recovery");
    }
    std::filesystem::create_directories(g_folder);
    Doc();  // the noise is made before any timing
    RegisterAll();
    RecordingReporter reporter(RecordingReporter::Keep::Last);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    return 0;
}
