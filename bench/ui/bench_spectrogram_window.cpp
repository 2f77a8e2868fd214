// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram in the window, on a 1-hour stereo file: from View > Spectrogram to the last
// piece drawn (the window's redraws as pieces arrive included), then zoom and scroll redraws
// from the cache, each beside the same redraw of the waveform lanes in the same run.
//
//   bench_spectrogram_window FOLDER    (writes a 635 MB file there and removes it)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/spectrogram_display.h"
#include "ui/wave_view.h"

using namespace sonvira;

namespace {

// An hour of 44.1 kHz stereo: a sweep on the left, a tone switching on and off on the right.
void WriteHour(const std::string& path) {
    const uint32_t frames = 3600u * 44100u, bytes = frames * 4u;
    std::ofstream f(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4), put32(36 + bytes), f.write("WAVEfmt ", 8), put32(16), put16(1), put16(2);
    put32(44100), put32(44100 * 4), put16(4), put16(16), f.write("data", 4), put32(bytes);
    std::vector<int16_t> block(2 * 44100);
    for (uint32_t s = 0; s < 3600; ++s) {
        for (uint32_t i = 0; i < 44100; ++i) {
            const double t = s + i / 44100.0;
            block[2 * i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (200 + 5 * (s % 600)) * t));
            block[2 * i + 1] = static_cast<int16_t>(s % 2 ? 0 : 9000 * std::sin(2 * M_PI * 440 * t));
        }
        f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    }
}

// The median time of `redraw` over rounds of `ranges`, in ms.
double Redraws(frmMain& w, const std::vector<VisibleRange>& ranges) {
    std::vector<double> t;
    for (int round = 0; round < 7; ++round)
        for (const VisibleRange& r : ranges) {
            QElapsedTimer clock;
            clock.start();
            w.Show(r);
            t.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return std::fprintf(stderr, "usage: bench_spectrogram_window FOLDER\n"), 2;
    const std::string path = (std::filesystem::path(argv[1]) / "hour.wav").string();
    WriteHour(path);
    test::FakeServices services;
    services.openAnswers.push_back(QString::fromStdString(path));
    AppFolders folders;
    folders.playFile = QString::fromStdString(path + ".play.wav");
    auto w = std::make_unique<frmMain>(services, nullptr, folders);
    w->resize(1920, 1080);
    w->show();
    (void)QTest::qWaitForWindowExposed(w.get());
    w->MenuItem("mnuOpen")->trigger();
    const int32_t L = w->State().wave.DLen();
    // Whole, a half, a quarter, and the quarter scrolled on: two zoom levels and a scroll.
    const std::vector<VisibleRange> ranges{{}, {L / 4 + 1, L / 2}, {L / 4 + 1, L / 4}, {L / 2 + 1, L / 4}};
    for (const VisibleRange& r : ranges) w->Show(r);
    const double lanes = Redraws(*w, ranges);
    QElapsedTimer clock;
    clock.start();
    w->Show({});
    w->MenuItem("mnuSpectrogram")->trigger();
    (void)QTest::qWaitFor([&] { return !w->SpectrogramView().Busy(); }, 60000);
    const double first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(100);  // the redraw after the last piece
    for (const VisibleRange& r : ranges) {
        w->Show(r);
        (void)QTest::qWaitFor([&] { return !w->SpectrogramView().Busy(); }, 60000);
    }
    const double cached = Redraws(*w, ranges);
    std::printf("spectrogram in a %d x %d window (picWave %d x %d), 1-hour stereo file, frame %d\n", w->width(),
                w->height(), w->PicWave()->width(), w->PicWave()->height(), w->SpectrogramView().FrameSize());
    std::printf("  View > Spectrogram to the last piece made      %8.1f ms\n", first);
    std::printf("  zoom/scroll redraw from the cache (median)     %8.2f ms   (waveform lanes, same ranges: %.2f ms)\n",
                cached, lanes);
    w->MenuItem("mnuSpectrogram")->trigger();  // off again: the settings stay as they were
    w.reset();
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".play.wav");
    return 0;
}
