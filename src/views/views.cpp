// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/views.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "wave/numeric.h"
#include "wave/parallel.h"
#include "wave/sample_reading.h"

namespace sonvira {

namespace {

// The lowest finite value of p[0..n), or the highest value of T when there is none. A plain
// reduction the compiler turns into packed compares.
template <class T>
T MinOfRun(const T* p, size_t n) {
    T m = std::numeric_limits<T>::max();
    for (size_t i = 0; i < n; ++i) m = p[i] < m && IsFiniteValue(p[i]) ? p[i] : m;
    return m;
}

// The lowest value on all cores: the lowest of each block's. Only a file without a positive
// sample needs it; the peaks come from the block maxima (wave/peak_cache.h).
template <class T>
T MinOf(const T* p, size_t n) {
    constexpr size_t kBlock = size_t{1} << 18;
    if (n <= kBlock) return MinOfRun(p, n);
    std::vector<T> of((n + kBlock - 1) / kBlock);
    ForEachRange(static_cast<int64_t>(of.size()), [&](int64_t b, int64_t e) {
        for (auto k = static_cast<size_t>(b); k < static_cast<size_t>(e); ++k)
            of[k] = MinOfRun(p + k * kBlock, std::min(kBlock, n - k * kBlock));
    }, 1);
    return MinOfRun(of.data(), of.size());
}

// (halfHeight / peak) in single precision. A peak of 0 has no scale of its own: all zeros
// give a flat line at the centre, and negative samples are scaled by their largest magnitude
// so that they stay in the view. Values count as their 16-bit reading.
template <class T>
float VerticalScale(double halfHeight, int16_t peak, const T* p, size_t n, int bits) {
    if (peak != 0) return static_cast<float>(halfHeight / peak);
    const int16_t low = Reading16(MinOf(p, n), bits);
    if (low == 0) return 0.0f;
    return static_cast<float>(halfHeight / -static_cast<double>(low));
}

// One plot of values p[0..n) at x = d / sx for d = 1, 1 + k, ... with y = H / 2 + sy * s - 1,
// s the 16-bit reading of the value; NaN and infinities are left out (the line joins the
// points beside them). `colourAt(d)` gives the colour of the segment ending at the d-th sample.
template <typename T, typename ColourAt>
void Plot(Canvas& view, const T* p, int32_t n, float sy, int bits, ColourAt colourAt) {
    const float W = view.Width();
    const float H = view.Height();
    const float sx = static_cast<float>(static_cast<double>(n) / static_cast<double>(W));
    const double halfH = static_cast<double>(H) / 2.0;
    const int64_t k = PlotStep(n);
    for (int64_t d = 1; d <= n; d += k) {
        if (!IsFiniteValue(p[d - 1])) continue;
        const double s = Reading16(p[d - 1], bits);
        const auto x = static_cast<float>(static_cast<double>(d) / static_cast<double>(sx));
        const auto y = static_cast<float>(halfH + static_cast<double>(sy) * s - 1.0);
        view.LineTo(x, y, colourAt(d));
    }
}

// A largest value as the peak cache gives it, read as 16 bits.
int16_t PeakReading(const clsWaveFile& wave, double max) {
    return wave.VisitValues([&](auto values) -> int16_t {
        using T = typename decltype(values)::value_type;
        if constexpr (std::is_same_v<T, float>) return Reading16(static_cast<float>(max));
        else return Reading16(static_cast<T>(max), wave.Format().bits);
    });
}

// Full scale plots against the largest sample value instead of the peak.
constexpr int16_t kFullScalePeak = 32767;

}  // namespace

std::string FormatNumber(double value) {
    if (!std::isfinite(value)) ThrowOverflow();
    char buf[32];
    // Shortest "%.15g" form; to_chars never looks at the locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

std::string FormatTime(double seconds) {
    if (!std::isfinite(seconds)) ThrowOverflow();
    const double hours = std::floor(seconds / 3600.0);
    // Wider than the 16-bit hours of the layout, so ten hours and more still show; the bound
    // keeps h * 3600 exact in a double.
    if (!(std::fabs(hours) <= 0x1p40)) ThrowOverflow();
    const auto h = static_cast<int64_t>(hours);
    double r = seconds - static_cast<double>(h * 3600);
    const auto m = static_cast<int64_t>(std::floor(r / 60.0));
    r = r - static_cast<double>(m * 60);
    const double s = RoundHalfEven(r * 1000.0) / 1000.0;
    return std::to_string(h) + ":" + std::to_string(m) + ":" + FormatNumber(s);
}

int32_t PlotStep(int32_t count) {
    const auto k = static_cast<int32_t>(RoundHalfEven(static_cast<double>(count) / 20000.0));
    return k == 0 ? 1 : k;
}

int16_t WavePeak(const EditorState& state) {
    return PeakReading(state.wave, state.peaks.Max(state.wave, 0, state.wave.DLen()));
}

std::vector<LevelTick> LevelScale(float height, float minGap) {
    static constexpr int kLevels[] = {0, -3, -6, -12, -18, -24, -30, -36, -42, -48, -60, -72, -84};
    const double halfH = static_cast<double>(height) / 2.0;
    std::vector<LevelTick> ticks;
    double last = std::numeric_limits<double>::infinity();
    for (int db : kLevels) {
        // The plot's own place of a sample at this level: H / 2 + sy * s - 1 with sy = (H / 2) / 32767.
        const double offset = halfH * std::pow(10.0, db / 20.0);
        if (offset < minGap) break;
        if (last - offset < minGap) continue;
        last = offset;
        ticks.push_back({db, static_cast<float>(halfH - offset - 1.0), static_cast<float>(halfH + offset - 1.0)});
    }
    return ticks;
}

void DrawWave(const EditorState& state, Canvas& picWave, Canvas& picSel, LabelSink& labels) {
    DrawWave(state, picWave, picSel, labels, {}, false);
}

void DrawWave(const EditorState& state, Canvas& picWave, Canvas& picSel, LabelSink& labels, VisibleRange shown,
              bool fullScale) {
    const clsWaveFile& wave = state.wave;
    const int32_t L = wave.DLen();
    const int16_t channels = wave.GetNoOfChannels();
    const double rate = wave.GetSampleRate();
    const int32_t S = state.lngSelStart;
    const int32_t E = state.lngSelEnd;

    // Both peaks from the block maxima: the part before the selection, the selection and the
    // part after it (each clamped to the buffer).
    const int64_t a = std::clamp<int64_t>(static_cast<int64_t>(S) - 1, 0, L);
    const int64_t b = std::clamp<int64_t>(E, a, L);
    PeakCache& peaks = state.peaks;
    const double selMax = peaks.Max(wave, a, b);
    const int16_t selPeak = PeakReading(wave, selMax);
    const int16_t peak = PeakReading(wave, std::max({peaks.Max(wave, 0, a), selMax, peaks.Max(wave, b, L)}));

    labels.SetCaption(kViewLabels[kLabelMonoStereo].name, channels == 1   ? "Mono"
                                                      : channels == 2 ? "Stereo"
                                                                      : std::to_string(channels) + " Channels");
    labels.SetCaption(kViewLabels[kLabelSampleRate].name, "Sample Rate: " + FormatNumber(rate / channels));
    labels.SetCaption(kViewLabels[kLabelBitsPerSample].name, "Bits per Sample: " + std::to_string(wave.GetBitsPerSample()) +
                                                                 (wave.Format().IsFloat() ? " (float)" : ""));
    DrawWaveView(state, picWave, labels, shown, fullScale ? kFullScalePeak : peak);

    // A marker stands at the first sample of its frame, where the plot puts that sample.
    const int64_t C = std::max<int16_t>(channels, 1);
    const auto& markers = wave.Markers().points;
    for (const Marker& m : markers) {
        const double d = static_cast<double>(m.frame * C + 1);
        picWave.Mark(static_cast<float>(d * picWave.Width() / L), kMarkerColour, m.name);
    }

    picSel.Clear();
    const int32_t n = CheckedAdd32(CheckedAdd32(E, -static_cast<int64_t>(S)), 1);
    if (n <= 1) return;
    for (const Marker& m : markers) {
        const int64_t first = m.frame * C + 1;
        if (first < S || first > E) continue;
        const double d = static_cast<double>(first - S + 1);
        picSel.Mark(static_cast<float>(d * picSel.Width() / n), kMarkerColour, m.name);
    }
    labels.SetCaption(kViewLabels[kLabelSelStart].name, FormatTime(S / rate));
    labels.SetCaption(kViewLabels[kLabelSelEnd].name, FormatTime(E / rate));
    labels.SetCaption(kViewLabels[kLabelSelMid].name, FormatTime(CheckedAdd32(E, S) / rate / 2.0));
    if (S < 1 || E > L) ThrowOutOfRange();
    wave.VisitValues([&](auto values) {
        const auto* const data = values.data();
        const int bits = wave.Format().bits;
        const float sy = VerticalScale(picSel.Height() / 2.0, fullScale ? kFullScalePeak : selPeak, data + (S - 1),
                                       static_cast<size_t>(n), bits);
        Plot(picSel, data + (S - 1), n, sy, bits, [](int64_t) { return kLightCyan; });
    });
}

void DrawWaveView(const EditorState& state, Canvas& picWave, LabelSink& labels, VisibleRange shown, int16_t peak) {
    const clsWaveFile& wave = state.wave;
    const int32_t L = wave.DLen();
    const double rate = wave.GetSampleRate();
    const int32_t S = state.lngSelStart;
    const int32_t E = state.lngSelEnd;
    const bool whole = IsWhole(shown, L);
    // The whole file keeps the layout's start caption; a zoomed view names its own edges.
    const int64_t first = whole ? 1 : std::clamp<int64_t>(shown.first, 1, L);
    const int64_t count = whole ? L : std::clamp<int64_t>(shown.count, 1, L - first + 1);
    if (whole) {
        labels.SetCaption(kViewLabels[kLabelEnd].name, FormatTime(L / rate));
        labels.SetCaption(kViewLabels[kLabelMid].name, FormatTime(L / rate / 2.0));
    } else {
        labels.SetCaption(kViewLabels[kLabelStart].name, FormatTime(static_cast<double>(first - 1) / rate));
        labels.SetCaption(kViewLabels[kLabelMid].name,
                          FormatTime((static_cast<double>(first - 1) + static_cast<double>(count) / 2.0) / rate));
        labels.SetCaption(kViewLabels[kLabelEnd].name, FormatTime(static_cast<double>(first - 1 + count) / rate));
    }

    picWave.Clear();
    // The scale is the whole file's, so that the height stays while scrolling.
    wave.VisitValues([&](auto values) {
        const auto* const data = values.data();
        const int bits = wave.Format().bits;
        const float sy = VerticalScale(picWave.Height() / 2.0, peak, data, static_cast<size_t>(L), bits);
        // The colour of a segment is that of the index it ends at: blue past the start up to the
        // end, green elsewhere.
        const int64_t offset = first - 1;
        Plot(picWave, data + offset, static_cast<int32_t>(count), sy, bits, [&](int64_t d) {
            const int64_t i = d + offset;
            return i > S && i <= E ? kBlue : kGreen;
        });
    });
}

CursorPlaces PlaybackCursor(const EditorState& state, int64_t index, float waveWidth, float selWidth,
                            VisibleRange shown) {
    CursorPlaces at;
    if (!state.wave.HasSamples()) return at;
    const int32_t L = state.wave.DLen();
    if (index < 1 || index > L) return at;
    // The plots' own arithmetic: sample d of n at d / (n / W).
    auto place = [](int64_t d, int64_t n, float W) {
        const auto sx = static_cast<float>(static_cast<double>(n) / static_cast<double>(W));
        return static_cast<float>(static_cast<double>(d) / static_cast<double>(sx));
    };
    if (IsWhole(shown, L)) at.wave = place(index, L, waveWidth);
    else if (index >= shown.first && index < int64_t{shown.first} + shown.count)
        at.wave = place(index - shown.first + 1, shown.count, waveWidth);
    const int64_t S = state.lngSelStart, E = state.lngSelEnd;
    if (E - S >= 1 && S >= 1 && E <= L && index >= S && index <= E) at.sel = place(index - S + 1, E - S + 1, selWidth);
    return at;
}

}  // namespace sonvira
