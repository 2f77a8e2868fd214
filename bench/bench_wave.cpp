// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of the wave object against plain baselines measured in the same run:
// opening and saving a large 16-bit file (also with a progress report, whose flush runs on a
// thread of its own, and cancelled during that flush: the time from the press to the end of the
// save), opening an 8-bit file (bounded by the serial single-precision mean), opening a 24-bit
// file (converted to 16 bits as it is read), the peak memory of an open, and the cost of
// GetD/PutD.
//
//   bench_wave [--samples=N] [benchmark flags]
//
// N defaults to 100 million. The files go to a folder under TMPDIR (or /tmp), written once and
// read from the page cache. The table at the end sets each figure beside its baseline.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <exception>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "wave/error.h"
#include "wave/fd_io.h"
#include "wave/file_io.h"
#include "wave/io_progress.h"
#include "wave/message_sink.h"
#include "wave/wave_file.h"

const char* const sonvira::bench::kProgram = "bench_wave";

namespace {

using sonvira::clsWaveFile;
namespace bench = sonvira::bench;
using bench::Die;
using Figure = bench::RecordingReporter::Figure;

int64_t g_samples = 100'000'000;

struct Files {
    std::filesystem::path dir;
    std::string wave16, wave8, wave24, out16, outPlain;
};
Files g_files;

void PutLe(std::vector<uint8_t>& b, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Header44(int bits, int64_t dataBytes) {
    std::vector<uint8_t> h{'R', 'I', 'F', 'F'};
    PutLe(h, static_cast<uint32_t>(36 + dataBytes), 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(h, 16, 4);
    PutLe(h, 1, 2);
    PutLe(h, 1, 2);
    PutLe(h, 44100, 4);
    PutLe(h, 44100 * bits / 8, 4);
    PutLe(h, bits / 8, 2);
    PutLe(h, bits, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    PutLe(h, static_cast<uint32_t>(dataBytes), 4);
    return h;
}

void WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, std::min<size_t>(size, 1u << 30));
        if (put <= 0) Die("write failed");
        p += put;
        size -= static_cast<size_t>(put);
    }
}

// Noise-like content: a constant file would let the page cache or the CPU take shortcuts.
void MakeFile(const std::string& path, int bits) {
    const int64_t bytes = g_samples * (bits / 8);
    const std::vector<uint8_t> header = Header44(bits, bytes);
    std::vector<uint8_t> body(static_cast<size_t>(bytes));
    uint32_t x = 12345;
    for (auto& b : body) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Die("cannot create " + path);
    WriteAll(fd, header.data(), header.size());
    WriteAll(fd, body.data(), body.size());
    ::close(fd);
}

// Reads the 44-byte header and then the sample bytes into fresh memory with plain block reads,
// the same two reads the loader makes: the floor of any loader. (Reading the whole file from
// offset 0 in one block measured some 25% slower here, an alignment effect of the copy.)
std::vector<uint8_t> PlainRead(const std::string& path, uint8_t (&header)[44]) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) Die("cannot open " + path);
    if (::pread(fd, header, sizeof header, 0) != sizeof header) Die("read failed");
    std::vector<uint8_t> buf(static_cast<size_t>(::lseek(fd, 0, SEEK_END)) - sizeof header);
    size_t done = 0;
    while (done < buf.size()) {
        const ssize_t got = ::pread(fd, buf.data() + done, std::min<size_t>(buf.size() - done, 1u << 30),
                                    static_cast<off_t>(sizeof header + done));
        if (got <= 0) Die("read failed");
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return buf;
}

void PlainWrite(const std::string& path, const void* header, size_t headerSize, const void* data, size_t size, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Die("cannot create " + path);
    WriteAll(fd, header, headerSize);
    WriteAll(fd, data, size);
    if (sync && ::fsync(fd) != 0) Die("fsync failed");
    ::close(fd);
}

void Load(clsWaveFile& w, const std::string& path) {
    sonvira::NullMessageSink sink;
    if (!w.OpenFile(path, sink)) Die("rejected " + path);
}

// --- opening and saving a 16-bit file ---

void Open16(benchmark::State& state) {
    for (auto _ : state) {
        clsWaveFile w;
        Load(w, g_files.wave16);
        benchmark::DoNotOptimize(w.Samples().data());
    }
    state.SetBytesProcessed(state.iterations() * g_samples * 2);
}

void Open16PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t header[44];
        auto buf = PlainRead(g_files.wave16, header);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * g_samples * 2);
}

void Save16(benchmark::State& state) {
    clsWaveFile w;
    Load(w, g_files.wave16);
    for (auto _ : state) w.SaveFile(g_files.out16);
    state.SetBytesProcessed(state.iterations() * g_samples * 2);
}

// As the window's Save runs: a report is watching, so the flush runs on a thread of its own.
void Save16Watched(benchmark::State& state) {
    clsWaveFile w;
    Load(w, g_files.wave16);
    const sonvira::IoReport previous = sonvira::SetIoReport([](int64_t, int64_t) {});
    for (auto _ : state) w.SaveFile(g_files.out16);
    sonvira::SetIoReport(previous);
    state.SetBytesProcessed(state.iterations() * g_samples * 2);
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<int64_t> g_flushStartNs{0}, g_syncStartNs{0}, g_flushEndNs{0};
std::atomic<bool> g_pressed{false}, g_cancelSeen{false};

// The file's flush lasts until the save has seen the press (a second at most), then syncs: the
// press lands inside the flush however busy the machine is, where a short flush on an idle disk
// would otherwise end before the save's next look at its report.
int TimedFlush(int fd, sonvira::SyncKind kind) {
    if (kind != sonvira::SyncKind::File) return sonvira::SyncToDiskNow(fd, kind);
    g_flushStartNs = NowNs();
    const int64_t giveUp = NowNs() + 1'000'000'000;
    while (!(g_pressed && g_cancelSeen) && NowNs() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_syncStartNs = NowNs();
    const int rc = sonvira::SyncToDiskNow(fd, kind);
    g_flushEndNs = NowNs();
    return rc;
}

// Save over an existing file, with Cancel pressed 20 ms into the flush (by another thread, as
// the window's does): how long from the press to the end of the save, how long the abandoned
// sync ran on, and that the old file stayed.
void Save16CancelInFlush(benchmark::State& state) {
    clsWaveFile w;
    Load(w, g_files.wave16);
    w.SaveFile(g_files.out16);
    ::sync();
    struct stat before {};
    ::stat(g_files.out16.c_str(), &before);
    const sonvira::SyncHook previousSync = sonvira::SetSyncHook(&TimedFlush);
    g_pressed = g_cancelSeen = true;  // until a run waits for its press
    double pressToEnd = 0, flush = 0, worst = 0;
    int during = 0;
    for (auto _ : state) {
        g_flushStartNs = 0;
        g_syncStartNs = 0;
        g_flushEndNs = 0;
        g_pressed = false;
        g_cancelSeen = false;
        std::atomic<bool> cancel{false};
        std::atomic<int64_t> pressNs{0};
        std::thread presser([&] {
            while (g_flushStartNs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pressNs = NowNs();
            cancel = true;
            g_pressed = true;
        });
        const sonvira::IoReport previous = sonvira::SetIoReport([&](int64_t, int64_t) {
            if (!cancel) return;
            g_cancelSeen = true;
            sonvira::ThrowCancel();
        });

        bool cancelled = false;
        try {
            w.SaveFile(g_files.out16);
        } catch (const sonvira::Error& e) {
            cancelled = e.Number() == sonvira::kErrCancel;
        }
        const int64_t endNs = NowNs();
        sonvira::SetIoReport(previous);
        presser.join();
        state.PauseTiming();
        const int64_t flushEnd = g_flushEndNs;
        if (cancelled && (flushEnd == 0 || flushEnd > endNs)) ++during;
        const double ms = static_cast<double>(endNs - pressNs) / 1e6;
        pressToEnd += ms;
        worst = std::max(worst, ms);
        sonvira::WaitForAbandonedWrites();
        flush += static_cast<double>(g_flushEndNs - g_syncStartNs) / 1e6;
        struct stat after {};
        ::stat(g_files.out16.c_str(), &after);
        if (!cancelled || after.st_ino != before.st_ino || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            Die("the cancelled save replaced the file");
        state.ResumeTiming();
    }
    sonvira::SetSyncHook(previousSync);
    const auto n = static_cast<double>(state.iterations());
    state.counters["press_to_end_ms"] = pressToEnd / n;
    state.counters["worst_ms"] = worst;
    state.counters["flush_ms"] = flush / n;
    state.counters["during_flush"] = during;
    state.counters["runs"] = n;
}

void Save16PlainWrite(benchmark::State& state, bool sync) {
    uint8_t header[44];
    const auto buf = PlainRead(g_files.wave16, header);
    for (auto _ : state) PlainWrite(g_files.outPlain, header, sizeof header, buf.data(), buf.size(), sync);
    state.SetBytesProcessed(state.iterations() * g_samples * 2);
}

// --- opening an 8-bit file against the bare single-precision mean ---

void Open8(benchmark::State& state) {
    for (auto _ : state) {
        clsWaveFile w;
        Load(w, g_files.wave8);
        benchmark::DoNotOptimize(w.Samples().data());
    }
    state.counters["samples_per_s"] = bench::PerSecond(g_samples);
}

// Only the serial chain: per byte one table look-up of its scaled value over the count, one
// double addition, one rounding to single precision. The bytes are already in memory.
void Open8MeanOnly(benchmark::State& state) {
    uint8_t header[44];
    const auto buf = PlainRead(g_files.wave8, header);
    const uint8_t* bytes = buf.data();
    const auto n = static_cast<size_t>(g_samples);
    double quotient[256];
    for (int b = 0; b < 256; ++b) quotient[b] = std::floor((b - 128) / 127.0 * 32767.0) / static_cast<double>(n);
    for (auto _ : state) {
        float m = 0.0f;
        for (size_t i = 0; i < n; ++i) m = static_cast<float>(static_cast<double>(m) + quotient[bytes[i]]);
        benchmark::DoNotOptimize(m);
    }
    state.counters["samples_per_s"] = bench::PerSecond(g_samples);
}

// --- opening a 24-bit file: read and converted in blocks, against reading its bytes alone ---

void Open24(benchmark::State& state) {
    for (auto _ : state) {
        clsWaveFile w;
        Load(w, g_files.wave24);
        benchmark::DoNotOptimize(w.Samples().data());
    }
    state.SetBytesProcessed(state.iterations() * g_samples * 3);
}

void Open24PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t header[44];
        auto buf = PlainRead(g_files.wave24, header);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * g_samples * 3);
}

// --- peak memory of an open ---

// The object holds a file as large as the one it opens. Allowed on top of what is resident
// then: the new samples and the file's sample bytes once (the old samples are already counted).
void PeakMemory(benchmark::State& state, int bits) {
    const std::string& path = bits == 16 ? g_files.wave16 : g_files.wave8;
    const double sampleBytes = static_cast<double>(g_samples) * (bits / 8);
    const double budget = static_cast<double>(g_samples) * 2 + sampleBytes;
    double peak = 0;
    for (auto _ : state) {
        clsWaveFile w;
        Load(w, path);
        bench::ResetPeakMemory();
        const int64_t before = bench::StatusKiB("VmRSS:");
        Load(w, path);
        const int64_t hwm = bench::StatusKiB("VmHWM:");
        if (before < 0 || hwm < 0) {
            state.SkipWithError("no VmRSS/VmHWM in /proc/self/status");
            return;
        }
        peak = std::max(peak, static_cast<double>(hwm - before) * 1024.0);
    }
    state.counters["extra_MiB"] = peak / (1 << 20);
    state.counters["budget_MiB"] = budget / (1 << 20);
}

// --- GetD / PutD against a plain array ---

void SumGetD(benchmark::State& state) {
    clsWaveFile w;
    w.changeSize(static_cast<int32_t>(g_samples));
    for (auto _ : state) {
        int64_t sum = 0;
        const int32_t n = w.DLen();
        for (int32_t i = 1; i <= n; ++i) sum += w.GetD(i);
        benchmark::DoNotOptimize(sum);
    }
}

void SumArray(benchmark::State& state) {
    std::vector<int16_t> a(static_cast<size_t>(g_samples));
    for (auto _ : state) {
        int64_t sum = 0;
        const int16_t* p = a.data();
        const auto n = static_cast<int32_t>(a.size());
        for (int32_t i = 1; i <= n; ++i) sum += p[i - 1];
        benchmark::DoNotOptimize(sum);
    }
}

// The same loop kept element by element: what the index check itself costs.
[[gnu::optimize("no-tree-vectorize")]] void SumArrayScalar(benchmark::State& state) {
    std::vector<int16_t> a(static_cast<size_t>(g_samples));
    for (auto _ : state) {
        int64_t sum = 0;
        const int16_t* p = a.data();
        const auto n = static_cast<int32_t>(a.size());
        for (int32_t i = 1; i <= n; ++i) sum += p[i - 1];
        benchmark::DoNotOptimize(sum);
    }
}

void FillPutD(benchmark::State& state) {
    clsWaveFile w;
    w.changeSize(static_cast<int32_t>(g_samples));
    for (auto _ : state) {
        const int32_t n = w.DLen();
        for (int32_t i = 1; i <= n; ++i) w.PutD(i, static_cast<int16_t>(i));
        benchmark::DoNotOptimize(w.Samples().data());
    }
}

void FillArray(benchmark::State& state) {
    std::vector<int16_t> a(static_cast<size_t>(g_samples));
    for (auto _ : state) {
        int16_t* p = a.data();
        const auto n = static_cast<int32_t>(a.size());
        for (int32_t i = 1; i <= n; ++i) p[i - 1] = static_cast<int16_t>(i);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
}

// --- the files go on every way out: the end, Die (exit), an error, a signal ---

// Fixed before any handler runs; the handler only unlinks, which a signal may do.
std::vector<std::string> g_cleanup;

void RemoveFiles() {
    for (const std::string& p : g_cleanup) ::unlink(p.c_str());
    if (!g_files.dir.empty()) ::rmdir(g_files.dir.c_str());
}

void OnSignal(int sig) {
    RemoveFiles();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void RemoveFilesOnEveryExit() {
    g_cleanup = {g_files.wave16, g_files.wave8, g_files.wave24, g_files.out16, g_files.outPlain};
    std::atexit(RemoveFiles);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, OnSignal);
    std::set_terminate([] {
        RemoveFiles();
        std::abort();
    });
}

// --- the side-by-side table ---

void PrintTable(const bench::RecordingReporter& rep) {
    auto get = [&](const std::string& name) { return rep.Find(name); };
    const bench::Table table{34, 10, 1, 8, 3, 1, 8};
    table.Heading("measure (sonvira vs baseline)", "sonvira", "baseline", true);
    auto row = [&](const char* what, const char* ours, const char* base, double target) {
        table.Row(what, rep.Seconds(ours), rep.Seconds(base), target);
    };
    row("open 16-bit vs plain read", "open16/sonvira", "open16/plain_read", 2.0);
    row("save 16-bit vs write+fsync", "save16/sonvira", "save16/plain_write_fsync", 1.3);
    row("save 16-bit vs write (no fsync)", "save16/sonvira", "save16/plain_write", 0);
    row("save 16-bit watched vs write+fsync", "save16/sonvira_watched", "save16/plain_write_fsync", 1.3);
    row("open 8-bit vs mean loop alone", "open8/sonvira", "open8/mean_only", 1.3);
    row("open 24-bit vs plain read", "open24/sonvira", "open24/plain_read", 0);
    row("GetD sum vs array sum", "getd/sum", "array/sum", 2.0);
    row("GetD sum vs scalar array sum", "getd/sum", "array/sum_scalar", 0);
    row("PutD fill vs array fill", "putd/fill", "array/fill", 2.0);
    for (const char* name : {"open8/sonvira", "open8/mean_only"})
        if (const Figure* f = get(name)) std::printf("%-34s %.3g samples/s\n", name, g_samples / f->seconds);
    for (const char* name : {"peak_memory/open16", "peak_memory/open8"}) {
        const Figure* f = get(name);
        if (!f || !f->counters.count("extra_MiB")) continue;
        const double extra = f->counters.at("extra_MiB").value;
        const double budget = f->counters.at("budget_MiB").value;
        std::printf("%-34s %8.1f MiB above the old file, budget %.1f MiB: %s\n", name, extra, budget,
                    extra <= budget * 1.02 ? "ok" : "OVER");
    }
    if (const Figure* f = get("save16/cancel_in_flush")) {
        const auto& c = f->counters;
        std::printf("%-34s %.1f ms from the press to the end (worst %.1f ms, target 100), the flush ran %.0f ms; "
                    "%.0f of %.0f pressed during the flush\n",
                    "save 16-bit cancelled in its flush", c.at("press_to_end_ms").value, c.at("worst_ms").value,
                    c.at("flush_ms").value, c.at("during_flush").value, c.at("runs").value);
    }
    std::printf("(%lld samples; files in %s)\n", static_cast<long long>(g_samples), g_files.dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::Initialize(argc, argv, g_samples, 1, 1'000'000'000)) return 2;

    std::string tmpl = (std::filesystem::temp_directory_path() / "sonvira-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) Die("cannot create a temporary folder");
    g_files.dir = tmpl;
    g_files.wave16 = (g_files.dir / "in16.wav").string();
    g_files.wave8 = (g_files.dir / "in8.wav").string();
    g_files.wave24 = (g_files.dir / "in24.wav").string();
    g_files.out16 = (g_files.dir / "out16.wav").string();
    g_files.outPlain = (g_files.dir / "out_plain.wav").string();
    RemoveFilesOnEveryExit();
    MakeFile(g_files.wave16, 16);
    MakeFile(g_files.wave8, 8);
    MakeFile(g_files.wave24, 24);
    ::sync();  // later fsyncs should pay for their own data only

    using bench::Register;
    Register(5, "open16/plain_read", Open16PlainRead);
    Register(5, "open16/sonvira", Open16);
    Register(3, "save16/plain_write", Save16PlainWrite, false);
    Register(3, "save16/plain_write_fsync", Save16PlainWrite, true);
    Register(3, "save16/sonvira", Save16);
    Register(3, "save16/sonvira_watched", Save16Watched);
    Register(3, "save16/cancel_in_flush", Save16CancelInFlush);
    Register(5, "open8/mean_only", Open8MeanOnly);
    Register(5, "open8/sonvira", Open8);
    Register(3, "open24/plain_read", Open24PlainRead);
    Register(3, "open24/sonvira", Open24);
    Register(1, "peak_memory/open16", PeakMemory, 16);
    Register(1, "peak_memory/open8", PeakMemory, 8);
    Register(10, "array/sum", SumArray);
    Register(10, "array/sum_scalar", SumArrayScalar);
    Register(10, "getd/sum", SumGetD);
    Register(10, "array/fill", FillArray);
    Register(10, "putd/fill", FillPutD);

    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter);
    return 0;
}
