// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram of a 1-hour stereo file at 1920 x 800 pixels: the first full picture (from the
// first draw, which finds nothing and asks for every piece, until the draw after the last piece
// on all cores), redraws from the cache, and a zoom by two that is ready at once (the coarser
// level stands in). Beside them, measured in the same run: FFTW's transforms of the same count
// and size alone on all cores, and a copy of the samples' bytes.
//
//   bench_spectrogram [--minutes=N] [--frame=N]

#include <fftw3.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "editor/editor_state.h"
#include "views/spectrogram_view.h"

namespace {

using namespace sonvira;
using Clock = std::chrono::steady_clock;

// Keeps a checksum of the pictures, so that nothing is optimised away and no rasteriser is measured.
class PictureCanvas final : public Canvas {
public:
    float Width() const override { return 28800.0f; }  // 1920 pixels at 15 twips
    float Height() const override { return 12000.0f; }
    void Clear() override {}
    void LineTo(float, float, Rgb) override {}
    void Pixels(float, float, float, float, const uint32_t* p, int columns, int rows) override {
        sum += p[static_cast<size_t>(columns) * static_cast<size_t>(rows) / 2];
        pending = pending || p[static_cast<size_t>(columns) * static_cast<size_t>(rows) / 3] == 0xff383838u;
    }
    uint64_t sum = 0;
    bool pending = false;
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

// `count` transforms of `n` points on all cores, each thread on a buffer of its own.
double TransformsAlone(int64_t count, int n) {
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    const double ms = Ms([&] {
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, count, 256), [&](const tbb::blocked_range<int64_t>& r) {
            std::vector<float> a(static_cast<size_t>(n) + 16, 1.0f);
            float* buf = fftwf_alloc_real(static_cast<size_t>(n));
            fftwf_complex* o = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
            for (int64_t i = r.begin(); i < r.end(); ++i) {
                std::memcpy(buf, a.data() + (i & 15), sizeof(float) * static_cast<size_t>(n));
                fftwf_execute_dft_r2c(plan, buf, o);
            }
            fftwf_free(buf);
            fftwf_free(o);
        });
    });
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int minutes = 60, frame = kSpectrogramDefaultFrame;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--minutes=", 10) == 0) minutes = std::max(1, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--frame=", 8) == 0) frame = std::atoi(argv[i] + 8);
    }
    if (!ValidSpectrogramFrame(frame)) return std::fprintf(stderr, "--frame must be a power of two 256..8192\n"), 2;
    const int64_t frames = int64_t{44100} * 60 * minutes;
    EditorState state;
    SampleBuffer samples(static_cast<size_t>(frames * 2));
    for (int64_t f = 0; f < frames; ++f) {
        samples[static_cast<size_t>(2 * f)] = static_cast<int16_t>(12000.0 * std::sin(f * (0.01 + 1e-9 * f)));
        samples[static_cast<size_t>(2 * f + 1)] = static_cast<int16_t>((f * 7919) % 20001 - 10000);
    }
    state.wave.Restore("", {}, 44100, 16, 2, {}, {}, "", std::move(samples));
    SpectrogramCache cache;
    PictureCanvas view;
    SpectrogramLook look{.shown = {}, .columns = 1920, .rows = 800, .top = 0, .logarithmic = false, .frameSize = frame};
    double firstDraw = 0;
    const double full = Ms([&] {
        firstDraw = Ms([&] { DrawSpectrogram(state, cache, view, look); });
        cache.Wait();
        view.pending = false;
        DrawSpectrogram(state, cache, view, look);
    });
    const bool whole = !view.pending;
    const double redraw = Median([&] { DrawSpectrogram(state, cache, view, look); }, 21);
    look.logarithmic = true;
    const double logRedraw = Median([&] { DrawSpectrogram(state, cache, view, look); }, 21);
    // Zoomed by two around the middle: the first draw, before any piece of its own level.
    look.shown = {static_cast<int32_t>(frames / 2 + 1), static_cast<int32_t>(frames)};
    const double zoomed = Ms([&] { DrawSpectrogram(state, cache, view, look); });
    cache.Stop();
    const int64_t transforms = 2 * std::max<int64_t>(1, frames / (frame / 2));
    const double alone = TransformsAlone(transforms, frame);
    std::vector<int16_t> copy(static_cast<size_t>(frames * 2));
    const double memcpyMs = Ms([&] { std::memcpy(copy.data(), state.wave.Samples().data(), copy.size() * 2); });
    std::printf("spectrogram of %d min stereo, frame %d, 1920 x 800 pixels, %u threads (checksum %llu)\n", minutes,
                frame, std::thread::hardware_concurrency(), static_cast<unsigned long long>(view.sum + copy[12345]));
    std::printf("  first full picture                     %8.1f ms%s (first draw %.2f ms)\n", full,
                whole ? "" : " (NOT whole)", firstDraw);
    std::printf("    baseline: %lld transforms alone   %8.1f ms; memcpy of the samples %.1f ms\n",
                static_cast<long long>(transforms), alone, memcpyMs);
    std::printf("  redraw from the cache, linear axis     %8.2f ms\n", redraw);
    std::printf("  redraw from the cache, log axis        %8.2f ms\n", logRedraw);
    std::printf("  zoomed by two, first draw              %8.2f ms\n", zoomed);
    return 0;
}
