// SPDX-License-Identifier: GPL-3.0-or-later
// The channel lanes' redraw of a 1-hour stereo file at 1920 pixel columns: the first one (which
// reads the whole buffer into the per-channel block ranges), then redraws from those ranges, one
// after a small edit, and a zoomed one, each beside the classic plot's redraw of the same file
// measured in the same run (its peak known, as zooming and scrolling redraw it).
//
//   bench_lanes [--minutes=N]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "views/lanes.h"
#include "views/views.h"

namespace {

using namespace sonvira;
using Clock = std::chrono::steady_clock;

// Counts what is drawn, so that nothing is optimised away and no rasteriser is measured.
class CountingCanvas final : public Canvas {
public:
    float Width() const override { return 28800.0f; }  // 1920 pixels at 15 twips
    float Height() const override { return 6000.0f; }
    void Clear() override {}
    void LineTo(float x, float y, Rgb) override { sum += x + y, ++lines; }
    void MoveTo(float x, float y) override { sum += x - y; }
    double sum = 0;
    long lines = 0;
};

class NoLabels final : public LabelSink {
public:
    void SetCaption(std::string_view, const std::string&) override {}
};

double Ms(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double Median(const std::function<void()>& f, int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(Ms(f));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int minutes = 60;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--minutes=", 10) == 0) minutes = std::max(1, std::atoi(argv[i] + 10));
    const int64_t frames = int64_t{44100} * 60 * minutes;
    EditorState state;
    SampleBuffer samples(static_cast<size_t>(frames * 2));
    for (int64_t f = 0; f < frames; ++f) {
        samples[static_cast<size_t>(2 * f)] = static_cast<int16_t>(12000.0 * std::sin(f * 0.0627));
        samples[static_cast<size_t>(2 * f + 1)] = static_cast<int16_t>((f * 7919) % 20001 - 10000);
    }
    state.wave.Restore("", {}, 44100, 16, 2, {}, {}, "", std::move(samples));
    CountingCanvas view;
    NoLabels labels;
    const LaneOptions whole{.columns = 1920};
    const double cold = Ms([&] { DrawLanes(state, view, whole); });
    const double warm = Median([&] { DrawLanes(state, view, whole); }, 21);
    // A small edit said as the runner says it: only its blocks are read again.
    const double edited = Median([&] {
        const uint64_t before = state.wave.Stamp();
        state.wave.PutD(1000001, 5);
        state.peaks.Changed(1000001, 1000001);
        state.peaks.Accept(state.wave, before);
        DrawLanes(state, view, whole);
    }, 21);
    const LaneOptions zoomed{.shown = {2 * 44100 * 600 + 1, 2 * 44100 * 10}, .columns = 1920};
    const double tenSeconds = Median([&] { DrawLanes(state, view, zoomed); }, 21);
    const int16_t peak = WavePeak(state);
    const double classic = Median([&] { DrawWaveView(state, view, labels, {}, peak); }, 21);
    std::printf("lanes of %d min stereo at 1920 columns (%ld lines drawn, checksum %.0f)\n", minutes, view.lines, view.sum);
    std::printf("  first redraw (reads the whole buffer)   %8.2f ms\n", cold);
    std::printf("  redraw from the block ranges            %8.2f ms   (classic plot, same file: %.2f ms)\n", warm, classic);
    std::printf("  redraw after a one-sample edit          %8.2f ms\n", edited);
    std::printf("  redraw of 10 s zoomed in                %8.2f ms\n", tenSeconds);
    return 0;
}
