// SPDX-License-Identifier: GPL-3.0-or-later
// The window's speed, each figure beside its reference from the same run:
//  - mouse release to repainted views on a 1-hour and a 3-hour stereo file (at most 16 ms),
//    against DrawWave into the recording canvas on the same document and against one plain
//    pass over the hour's samples for its peak (what every redraw read before the block maxima);
//  - the redraw after a whole-file command (every sample read again for the views), at most
//    100 ms, as nothing after a command's samples are written that cannot be cancelled may take;
//  - Play Selection of the whole hour until the window goes on, against writing its playback file;
//  - start to the first painted frmMain, against a bare Qt window of the same size.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ui/frm_main.h"
#include "ui/wave_view.h"
#include "views/recording_canvas.h"
#include "views/views.h"

using namespace sonvira;

namespace {

class NoDialogs final : public UiServices {
public:
    QString path;
    std::optional<QString> GetOpenFileName(QWidget*, const QString&, const QString&) override { return path; }
    std::optional<QString> GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    Answer AskYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::No; }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    void ShowMessage(QWidget*, const QString& text, const QString&) override {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    }
    bool OpenDocument(const QUrl&) override { return false; }
};

// Hours of 44.1 kHz stereo: a tone whose level swells, written once per run.
std::string HourLongStereoFile(uint32_t hours) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("sonvira-bench-" + std::to_string(::getpid()) + "-" + std::to_string(hours) + "h.wav"))
                                 .string();
    const uint32_t frames = hours * 3600u * 44100u, bytes = frames * 4u;
    std::ofstream f(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4), put32(36 + bytes), f.write("WAVEfmt ", 8), put32(16), put16(1), put16(2);
    put32(44100), put32(44100 * 4), put16(4), put16(16), f.write("data", 4), put32(bytes);
    std::vector<int16_t> block(2 * 44100);
    for (uint32_t s = 0; s < hours * 3600; ++s) {
        for (uint32_t i = 0; i < 44100; ++i) {
            const double t = s + i / 44100.0;
            const double v = (0.5 + 0.45 * std::sin(t / 60.0)) * 20000.0 * std::sin(2 * M_PI * 220.0 * t);
            block[2 * i] = block[2 * i + 1] = static_cast<int16_t>(v);
        }
        f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    }
    // On the disk before any figure: reading pages the kernel is still writing back takes some
    // ten times longer, which no user opening a file meets.
    f.close();
    if (FILE* written = std::fopen(path.c_str(), "rb")) {
        ::fsync(::fileno(written));
        std::fclose(written);
    }
    return path;
}

struct Document {
    NoDialogs services;
    std::unique_ptr<frmMain> window;
    std::string path;
    explicit Document(uint32_t hours) {
        path = HourLongStereoFile(hours);
        services.path = QString::fromStdString(path);
        AppFolders folders;
        folders.playFile = QString::fromStdString(path + ".play.wav");
        window = std::make_unique<frmMain>(services, nullptr, folders);
        window->show();
        window->Open();
        QCoreApplication::processEvents();
    }
    ~Document() {
        window.reset();
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".play.wav");
    }
};

// The 1-hour file in a window that journals its unsaved work and spills its history, as the
// installed program does; the level dialogs answer -1 dB.
struct LevelAnswers final : UiServices {
    NoDialogs base;
    std::optional<QString> GetOpenFileName(QWidget* o, const QString& f, const QString& n) override {
        return base.GetOpenFileName(o, f, n);
    }
    std::optional<QString> GetSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    Answer AskYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::No; }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    void ShowMessage(QWidget* o, const QString& t, const QString& title) override { base.ShowMessage(o, t, title); }
    bool OpenDocument(const QUrl&) override { return false; }
    std::optional<double> AskLevel(QWidget*, const LevelRequest&) override { return -1.0; }
};

struct JournaledDocument {
    LevelAnswers services;
    std::unique_ptr<frmMain> window;
    std::string path;
    std::filesystem::path folder;
    JournaledDocument() {
        path = HourLongStereoFile(1);
        folder = std::filesystem::path(path + ".folders");
        std::filesystem::create_directories(folder / "journal");
        std::filesystem::create_directories(folder / "cache");
        services.base.path = QString::fromStdString(path);
        AppFolders folders;
        folders.playFile = QString::fromStdString((folder / "play.wav").string());
        folders.recoveryFolder = QString::fromStdString((folder / "journal").string());
        folders.historyFolder = QString::fromStdString((folder / "cache").string());
        window = std::make_unique<frmMain>(services, nullptr, folders);
        window->show();
        QCoreApplication::processEvents();
    }
    ~JournaledDocument() {
        window.reset();
        std::filesystem::remove(path);
        std::filesystem::remove_all(folder);
    }
    void Settle() {
        if (DocumentJournal* j = window->Journal()) j->Flush();
        window->PicWave()->repaint();
        window->PicSel()->repaint();
        QCoreApplication::processEvents();
    }
};

// Made on first use; gone before the application object is.
std::unique_ptr<Document> g_doc, g_doc3;
std::unique_ptr<JournaledDocument> g_journaled;
JournaledDocument& JDoc() {
    if (!g_journaled) g_journaled = std::make_unique<JournaledDocument>();
    return *g_journaled;
}

int64_t StatusKiB(const char* key) {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
    return -1;
}

// Open of the 1-hour file to both views painted.
void BM_OpenToPaintedWaveform(benchmark::State& st) {
    JournaledDocument& d = JDoc();
    for (auto _ : st) {
        d.window->OpenPath(QString::fromStdString(d.path));
        d.Settle();
    }
}

// A whole-file command from its menu item to a window that can be used again, its journal
// written and both views repainted; Undo, untimed, puts the file back for the next run. The
// peak resident size over the runs, against the file's bytes.
void WholeFileCommand(benchmark::State& st, const char* item) {
    JournaledDocument& d = JDoc();
    frmMain& w = *d.window;
    if (!w.State().wave.HasSamples()) {
        w.OpenPath(QString::fromStdString(d.path));
        d.Settle();
    }
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again here
    for (auto _ : st) {
        // The whole file selected as a drag across the view does, so that the commands' states follow.
        w.PicWaveMouseDown(MouseButton::Left, 0.0f);
        w.PicWaveMouseUp(MouseButton::Left, 1e6f);
        if (w.State().lngSelEnd != w.State().wave.DLen() || !w.MenuItem(item)->isEnabled()) {
            st.SkipWithError("the whole file is not selected");
            return;
        }
        w.MenuItem(item)->trigger();
        d.Settle();
        st.PauseTiming();
        w.MenuItem(QStringLiteral("mnuUndo"))->trigger();
        d.Settle();
        st.ResumeTiming();
    }
    st.counters["peak_x_file"] = static_cast<double>(StatusKiB("VmHWM:")) * 1024.0 /
                                 static_cast<double>(std::filesystem::file_size(d.path));
}
void BM_Window_Normalize(benchmark::State& st) { WholeFileCommand(st, "mnuNormalize"); }
void BM_Window_Gain(benchmark::State& st) { WholeFileCommand(st, "mnuGain"); }
void BM_Window_Amplify(benchmark::State& st) { WholeFileCommand(st, "mnuAmpBy15"); }
void BM_Window_FadeIn(benchmark::State& st) { WholeFileCommand(st, "mnuIn"); }
Document& Doc() {
    if (!g_doc) g_doc = std::make_unique<Document>(1);
    return *g_doc;
}

void ReleaseToRepaintedViews(benchmark::State& st, frmMain& w) {
    for (auto _ : st) {
        w.PicWaveMouseDown(MouseButton::Left, 2000.0f);
        w.PicWaveMouseUp(MouseButton::Left, 6000.0f);
        w.PicWave()->repaint();
        w.PicSel()->repaint();
    }
    st.counters["samples"] = w.State().wave.DLen();
}

void BM_ReleaseToRepaintedViews(benchmark::State& st) { ReleaseToRepaintedViews(st, *Doc().window); }

void BM_ReleaseToRepaintedViews3h(benchmark::State& st) {
    if (!g_doc3) g_doc3 = std::make_unique<Document>(3);
    ReleaseToRepaintedViews(st, *g_doc3->window);
}

// The same in a window the size of a maximised one on a 1920 x 1080 screen; and a drag of its
// edge: each new size draws both views again at that size.
void BM_ReleaseToRepaintedViewsMaximised(benchmark::State& st) {
    frmMain& w = *Doc().window;
    const QSize natural = w.size();
    w.resize(1920, 1050);
    QCoreApplication::processEvents();
    ReleaseToRepaintedViews(st, w);
    st.counters["viewWidth"] = w.PicWave()->width();
    w.resize(natural);
    QCoreApplication::processEvents();
}

void BM_ResizeToRepaintedViews(benchmark::State& st) {
    frmMain& w = *Doc().window;
    const QSize natural = w.size();
    int step = 0;
    for (auto _ : st) {
        w.resize(1900 + (step & 1) * 20, 1030 + (step & 1) * 20);
        ++step;
        w.PicWave()->repaint();
        w.PicSel()->repaint();
    }
    w.resize(natural);
    QCoreApplication::processEvents();
}

// What the window does after a whole-file command has written its samples: both views drawn
// again from every sample of the hour (the block maxima and the lanes' ranges read anew) and
// painted. It cannot be cancelled, so it must stay short.
void BM_RedrawAfterWholeFileChange(benchmark::State& st) {
    frmMain& w = *Doc().window;
    EditorState& state = w.State();
    const auto n = static_cast<int64_t>(state.wave.Samples().size());
    for (auto _ : st) {
        const uint64_t before = state.wave.Stamp();
        state.wave.MutableSamples();  // a new stamp: the samples changed
        state.peaks.Changed(1, n);
        state.peaks.Accept(state.wave, before);
        state.Redraw();
        w.PicWave()->repaint();
        w.PicSel()->repaint();
    }
}

// The redraw's read before the block maxima: every sample of the hour for its peak.
void BM_PeakPassOverAnHour(benchmark::State& st) {
    const auto& v = Doc().window->State().wave.Samples();
    for (auto _ : st) benchmark::DoNotOptimize(*std::max_element(v.begin(), v.end()));
}

void BM_DrawWaveIntoRecordingCanvas(benchmark::State& st) {
    const EditorState& state = Doc().window->State();
    RecordingCanvas wave, sel;
    RecordingLabels labels;
    for (auto _ : st) {
        DrawWave(state, wave, sel, labels);
        benchmark::DoNotOptimize(wave.Segments().size());
    }
}

// Zoom in, zoom out and scroll of the hour, each to its repainted waveform view, against
// DrawWave of the same range into the recording canvas.
void BM_ZoomScrollRepaint(benchmark::State& st) {
    frmMain& w = *Doc().window;
    const int32_t L = w.State().wave.DLen();
    const VisibleRange range{L / 4, L / 64};
    w.Show(range);
    for (auto _ : st) {
        w.ZoomIn();
        w.PicWave()->repaint();
        w.ZoomOut();
        w.PicWave()->repaint();
        w.Show({w.Shown().first + w.Shown().count / 10, w.Shown().count});
        w.PicWave()->repaint();
    }
    w.FitWholeFile();
    st.counters["repaints"] = benchmark::Counter(3.0 * static_cast<double>(st.iterations()));
}

void BM_DrawWaveOfTheSameRange(benchmark::State& st) {
    const EditorState& state = Doc().window->State();
    const int32_t L = state.wave.DLen();
    RecordingCanvas wave, sel;
    RecordingLabels labels;
    for (auto _ : st) {
        DrawWave(state, wave, sel, labels, {L / 4, L / 64}, false);
        benchmark::DoNotOptimize(wave.Segments().size());
    }
}

// Play Selection of the whole hour until the window goes on (the samples handed over, the
// playback file written behind), against writing that playback file, which the window used to
// wait for.
void BM_PlaySelectionOfAnHour(benchmark::State& st) {
    frmMain& w = *Doc().window;
    w.State().lngSelStart = 1;
    w.State().lngSelEnd = w.State().wave.DLen();
    w.EnableSelectionCommands();
    for (auto _ : st) {
        w.PlaySelection();
        st.PauseTiming();
        w.Player().WaitForPlayFile();
        st.ResumeTiming();
    }
}

void BM_WritePlayFileOfAnHour(benchmark::State& st) {
    const clsWaveFile& wave = Doc().window->State().wave;
    for (auto _ : st) wave.WritePlayFile(1, wave.DLen(), Doc().path + ".play.wav");
}

// Counts the paint events a widget receives.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

template <class MakeWindow>
void TimeToFirstPaint(benchmark::State& st, MakeWindow make) {
    for (auto _ : st) {
        PaintWatch watch;
        QElapsedTimer clock;
        clock.start();
        auto window = make();
        window->installEventFilter(&watch);
        window->show();
        while (!watch.painted && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        st.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        st.ResumeTiming();
    }
}

void BM_StartToFirstPaint_frmMain(benchmark::State& st) {
    NoDialogs services;
    TimeToFirstPaint(st, [&] { return std::make_unique<frmMain>(services, nullptr, AppFolders{}); });
}

void BM_StartToFirstPaint_BareWindow(benchmark::State& st) {
    TimeToFirstPaint(st, [] {
        auto w = std::make_unique<QMainWindow>();
        w->setFixedSize(715, 561);
        return w;
    });
}

BENCHMARK(BM_ReleaseToRepaintedViews)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReleaseToRepaintedViewsMaximised)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ResizeToRepaintedViews)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedrawAfterWholeFileChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PeakPassOverAnHour)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawWaveIntoRecordingCanvas)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZoomScrollRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawWaveOfTheSameRange)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Each run also writes the 635 MB file outside the timing: a fixed count, not a minimum time.
BENCHMARK(BM_PlaySelectionOfAnHour)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_WritePlayFileOfAnHour)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_StartToFirstPaint_frmMain)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StartToFirstPaint_BareWindow)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenToPaintedWaveform)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_Normalize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_Gain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_Amplify)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_FadeIn)->Unit(benchmark::kMillisecond)->Iterations(3);
// Last, so the 3-hour document's 1.9 GB come after the other figures.
BENCHMARK(BM_ReleaseToRepaintedViews3h)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints each figure against its reference once the run is done.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            seconds[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Absolute(const char* what, const std::string& a, double targetMs) {
        if (!seconds.count(a)) return;
        const double ms = seconds[a];  // the benchmarks run in milliseconds
        std::printf("%-52s %6.2f ms (target: at most %.0f ms) %s\n", what, ms, targetMs, ms <= targetMs ? "ok" : "OVER");
    }
    void Ratio(const char* what, const std::string& a, const std::string& b, const char* target) {
        if (seconds.count(a) && seconds.count(b) && seconds[b] > 0)
            std::printf("%-52s %7.3fx %s\n", what, seconds[a] / seconds[b], target);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.Ratio("release to repainted views / DrawWave (recording)", "BM_ReleaseToRepaintedViews",
                   "BM_DrawWaveIntoRecordingCanvas", "(target: at most 2x)");
    reporter.Absolute("release to repainted views, 1 hour", "BM_ReleaseToRepaintedViews", 16);
    reporter.Absolute("release to repainted views, 3 hours", "BM_ReleaseToRepaintedViews3h", 16);
    reporter.Absolute("release to repainted views, maximised, 1 hour", "BM_ReleaseToRepaintedViewsMaximised", 16);
    reporter.Absolute("resize to repainted views, 1 hour", "BM_ResizeToRepaintedViews", 16);
    reporter.Absolute("redraw after a whole-file change, 1 hour", "BM_RedrawAfterWholeFileChange", 100);
    reporter.Ratio("release to repainted views / one peak pass over 1 hour", "BM_ReleaseToRepaintedViews",
                   "BM_PeakPassOverAnHour", "(the redraw's read before the block maxima)");
    reporter.Ratio("Play Selection of 1 hour / writing its playback file", "BM_PlaySelectionOfAnHour",
                   "BM_WritePlayFileOfAnHour", "(was 1x: the window waited for the file)");
    reporter.Ratio("start to first paint: frmMain / bare Qt window", "BM_StartToFirstPaint_frmMain",
                   "BM_StartToFirstPaint_BareWindow", "(reported)");
    reporter.Absolute("open of 1 hour to the painted waveform", "BM_OpenToPaintedWaveform", 500);
    for (const char* c : {"BM_Window_Normalize", "BM_Window_Gain", "BM_Window_Amplify", "BM_Window_FadeIn"})
        reporter.Absolute((std::string(c + 10) + " of 1 hour, to a usable window, journal written").c_str(), c, 1000);
    std::fflush(stdout);
    g_journaled.reset();
    g_doc.reset();
    g_doc3.reset();
    benchmark::Shutdown();
    return 0;
}
