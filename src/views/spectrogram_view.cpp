// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/spectrogram_view.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <type_traits>

#include "views/lanes.h"

namespace sonvira {

namespace {

// The lanes' caption boxes, as the waveform lanes place them.
constexpr float kNameLeft = 60.0f, kNameTop = 30.0f, kNameClear = 330.0f;
constexpr Rgb kLabelBack{16, 16, 16};
constexpr Rgb kSelectionTint{90, 90, 230};

int ChannelsOf(const EditorState& state) { return std::max<int>(state.wave.GetNoOfChannels(), 1); }

uint32_t Argb(Rgb c) { return 0xff000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

const std::array<uint32_t, 256>& ByteColours() {
    static const std::array<uint32_t, 256> lut = [] {
        std::array<uint32_t, 256> t{};
        for (int q = 0; q < 256; ++q) t[static_cast<size_t>(q)] = Argb(SpectrogramColour(LevelOfByte(static_cast<uint8_t>(q))));
        return t;
    }();
    return lut;
}

// The bins that one pixel row stands for, top row first.
struct RowBins {
    size_t lo, hi;
};
std::vector<RowBins> BinsOfRows(int rows, const FrequencyAxis& axis, double binHz, size_t bins) {
    std::vector<RowBins> out(static_cast<size_t>(rows));
    const auto clampBin = [bins](double k) { return static_cast<size_t>(std::clamp(k, 0.0, static_cast<double>(bins - 1))); };
    for (int y = 0; y < rows; ++y) {
        const double top = axis.FromUnit(1.0 - static_cast<double>(y) / rows);
        const double bottom = axis.FromUnit(1.0 - static_cast<double>(y + 1) / rows);
        const double lo = std::ceil(bottom / binHz), hi = std::floor(top / binHz);
        // A row between two bins takes the nearer.
        if (lo > hi) out[static_cast<size_t>(y)] = {clampBin(std::round((top + bottom) / 2 / binHz)), 0};
        else out[static_cast<size_t>(y)] = {clampBin(lo), clampBin(hi)};
        if (out[static_cast<size_t>(y)].hi < out[static_cast<size_t>(y)].lo) out[static_cast<size_t>(y)].hi = out[static_cast<size_t>(y)].lo;
    }
    return out;
}

// The levels of one pixel column: the loudest of the level's columns it covers, else what a
// coarser or finer level holds at its middle; null when nothing is made yet.
const uint8_t* PixelLevels(const SpectrogramCache& cache, int channel, int level, int64_t a, int64_t b,
                           std::vector<uint8_t>& scratch) {
    const int64_t c0 = a >> level, c1 = std::max(c0, (b - 1) >> level);
    const uint8_t* first = cache.Column(channel, level, c0);
    if (first && c1 == c0) return first;
    bool whole = first != nullptr;
    if (whole) {
        scratch.assign(first, first + cache.Bins());
        for (int64_t c = c0 + 1; c <= c1 && whole; ++c) {
            const uint8_t* p = cache.Column(channel, level, c);
            if (!p) whole = false;
            else for (size_t k = 0; k < scratch.size(); ++k) scratch[k] = std::max(scratch[k], p[k]);
        }
        if (whole) return scratch.data();
    }
    const int64_t middle = (a + b) / 2;
    for (int d : {1, 2, 3, 4, 5, 6, -1, -2, -3}) {
        const int l = level + d;
        if (l < 0 || l > 40) continue;
        if (const uint8_t* p = cache.Column(channel, l, middle >> l)) return p;
    }
    return nullptr;
}

}  // namespace

Rgb SpectrogramColour(float db) {
    struct Stop {
        float at;
        Rgb colour;
    };
    static constexpr Stop kStops[] = {{0.0f, {0, 0, 0}},        {0.2f, {20, 10, 90}},   {0.45f, {130, 20, 140}},
                                      {0.7f, {235, 80, 40}},    {0.88f, {255, 190, 30}}, {1.0f, {255, 255, 210}}};
    const float t = std::clamp((db - kSpectrogramFloorDb) / (kSpectrogramTopDb - kSpectrogramFloorDb), 0.0f, 1.0f);
    size_t i = 1;
    while (i + 1 < std::size(kStops) && kStops[i].at < t) ++i;
    const Stop& a = kStops[i - 1];
    const Stop& b = kStops[i];
    const float u = (t - a.at) / (b.at - a.at);
    auto mix = [u](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * u)); };
    return {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b)};
}

FrequencyAxis SpectrogramAxis(int32_t rate, int32_t frameSize, bool logarithmic) {
    FrequencyAxis a;
    a.logarithmic = logarithmic;
    a.hi = std::max(rate / 2.0, 1.0);
    a.lo = logarithmic ? std::min(std::max(static_cast<double>(rate) / frameSize, 10.0), a.hi / 10) : 0.0;
    return a;
}

AnyFrames FramesOfState(const EditorState& state) {
    const SampleFormat& format = state.wave.Format();
    // 16-bit values read against 32767, as the analyser reads them.
    const double full = format.type == SampleType::kInt16 ? 32767.0 : format.FullScale();
    return state.wave.VisitValues([&](auto values) -> AnyFrames {
        using T = std::remove_const_t<typename decltype(values)::element_type>;
        return FrameValues<T>{values, ChannelsOf(state), full};
    });
}

int SpectrogramLevel(int64_t frames, int columns) {
    const int64_t perPixel = std::max<int64_t>(1, frames / std::max(columns, 1));
    return std::bit_width(static_cast<uint64_t>(perPixel)) - 1;
}

std::vector<uint32_t> LanePicture(const SpectrogramCache& cache, int channel, int64_t first, int64_t count,
                                  int columns, int rows, const FrequencyAxis& axis, double binHz,
                                  std::vector<SpectrogramCache::Wanted>& missing) {
    std::vector<uint32_t> pixels(static_cast<size_t>(columns) * static_cast<size_t>(rows), Argb(kSpectrogramPending));
    const int level = SpectrogramLevel(count, columns);
    missing.push_back({channel, level, first >> level, (first + count - 1) >> level});
    const std::vector<RowBins> rowBins = BinsOfRows(rows, axis, binHz, cache.Bins());
    const auto& lut = ByteColours();
    std::vector<uint8_t> scratch;
    for (int x = 0; x < columns; ++x) {
        const FrameSpan f = ColumnFrames(x, columns, count);
        const uint8_t* levels = PixelLevels(cache, channel, level, first + f.first, first + f.first + f.count, scratch);
        if (!levels) continue;
        for (int y = 0; y < rows; ++y) {
            const RowBins r = rowBins[static_cast<size_t>(y)];
            const uint8_t q = *std::max_element(levels + r.lo, levels + r.hi + 1);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)] = lut[q];
        }
    }
    return pixels;
}

namespace {

void TintSelection(std::vector<uint32_t>& pixels, int columns, int rows, int x0, int x1) {
    const uint32_t tint = Argb(kSelectionTint);
    for (int y = 0; y < rows; ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, columns); ++x) {
            uint32_t& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
            // A quarter of the tint over three quarters of the level, channel by channel.
            p = 0xff000000u | ((((p & 0xfcfcfcu) >> 2) * 3 + ((tint & 0xfcfcfcu) >> 2)) & 0xffffffu);
        }
}

// "500 Hz", "2.5 kHz".
std::string HzText(const std::string& label) {
    return label.back() == 'k' ? label.substr(0, label.size() - 1) + " kHz" : label + " Hz";
}

void DrawFrequencyLabels(Canvas& view, const FrequencyAxis& axis, float laneTop, float clear, float laneHeight) {
    constexpr float kLabelHeight = 200.0f, kGap = 20.0f;
    std::vector<GridLine> grid = FrequencyGrid(axis);
    // The decades of a logarithmic axis first, the lines between them where there is room.
    auto decade = [&](const GridLine& g) { return axis.logarithmic && std::fabs(std::log10(g.value) - std::round(std::log10(g.value))) < 1e-9; };
    std::stable_partition(grid.begin(), grid.end(), decade);
    std::vector<float> placed;
    for (const GridLine& g : grid) {
        if (g.label.empty()) continue;
        const auto y = static_cast<float>(laneTop + (1.0 - axis.ToUnit(g.value)) * laneHeight);
        if (y - kLabelHeight / 2 < laneTop + clear || y > laneTop + laneHeight - 120.0f) continue;
        if (std::any_of(placed.begin(), placed.end(), [&](float p) { return std::fabs(p - y) < kLabelHeight + kGap; })) continue;
        placed.push_back(y);
        view.MoveTo(0.0f, y);
        view.LineTo(45.0f, y, kLaneLabel);
        const std::string text = HzText(g.label);
        view.FillRect(60.0f, y - kLabelHeight / 2, 110.0f * static_cast<float>(text.size()), kLabelHeight, kLabelBack);
        view.Text(70.0f, y - kLabelHeight / 2, kLaneLabel, text);
    }
}

// The colour map from its floor to its top, with their levels, at the top right of the first lane.
void DrawLegend(Canvas& view, float laneTop) {
    constexpr float kBarWidth = 1800.0f, kBarHeight = 120.0f, kMargin = 90.0f;
    const float x = view.Width() - kBarWidth - kMargin, y = laneTop + kMargin;
    if (x < 2000.0f) return;  // no room beside the names and labels
    std::vector<uint32_t> bar(256);
    for (int i = 0; i < 256; ++i)
        bar[static_cast<size_t>(i)] = Argb(SpectrogramColour(kSpectrogramFloorDb + (kSpectrogramTopDb - kSpectrogramFloorDb) * static_cast<float>(i) / 255.0f));
    view.FillRect(x - 60.0f, y - 45.0f, kBarWidth + 120.0f, kBarHeight + 300.0f, kLabelBack);
    view.Pixels(x, y, kBarWidth, kBarHeight, bar.data(), 256, 1);
    view.Text(x, y + kBarHeight + 15.0f, kLaneLabel, std::to_string(static_cast<int>(kSpectrogramFloorDb)));
    view.Text(x + kBarWidth / 2 - 150.0f, y + kBarHeight + 15.0f, kLaneLabel, std::to_string(static_cast<int>((kSpectrogramFloorDb + kSpectrogramTopDb) / 2)));
    view.Text(x + kBarWidth - 420.0f, y + kBarHeight + 15.0f, kLaneLabel, "0 dB");
}

}  // namespace

void DrawSpectrogram(const EditorState& state, SpectrogramCache& cache, Canvas& view, const SpectrogramLook& look) {
    view.Clear();
    if (!state.wave.HasSamples()) return;
    cache.Use(FramesOfState(state), state.wave.Stamp(), look.frameSize);
    const int C = ChannelsOf(state);
    const FrameSpan span = ShownFrames(state, look.shown);
    const float W = view.Width(), H = view.Height(), laneH = (H - look.top) / static_cast<float>(C);
    const int32_t rate = std::max(state.wave.SamplesPerSecond(), 1);
    const FrequencyAxis axis = SpectrogramAxis(rate, cache.FrameSize(), look.logarithmic);
    const double binHz = static_cast<double>(rate) / cache.FrameSize();
    const EditorState::Range sel = state.FrameSelection();
    const int64_t selFirst = (sel.start - 1) / C, selLast = (sel.end - 1) / C;
    std::vector<SpectrogramCache::Wanted> missing;
    for (int c = 0; c < C && span.count > 0; ++c) {
        const float top = look.top + laneH * static_cast<float>(c);
        const int r0 = static_cast<int>(std::lround(top / H * look.rows));
        const int r1 = static_cast<int>(std::lround((top + laneH) / H * look.rows));
        if (r1 <= r0) continue;
        std::vector<uint32_t> pixels = LanePicture(cache, c, span.first, span.count, look.columns, r1 - r0, axis, binHz, missing);
        if (!look.magnified && sel.start >= 1 && selLast > selFirst) {
            const double perFrame = look.columns / static_cast<double>(span.count);
            TintSelection(pixels, look.columns, r1 - r0, static_cast<int>(std::floor((selFirst - span.first) * perFrame)),
                          static_cast<int>(std::ceil((selLast + 1 - span.first) * perFrame)));
        }
        const float y0 = static_cast<float>(r0) * H / look.rows, y1 = static_cast<float>(r1) * H / look.rows;
        view.Pixels(0.0f, y0, W, y1 - y0, pixels.data(), look.columns, r1 - r0);
        if (c > 0) {
            view.MoveTo(0.0f, top);
            view.LineTo(W, top, kLaneSeparator);
        }
        DrawFrequencyLabels(view, axis, top, look.magnified ? 0.0f : kNameClear, laneH);
        if (!look.magnified)
            view.Text(kNameLeft, top + kNameTop, state.intEditChannel == c + 1 ? kLaneChosenLabel : kLaneLabel, LaneName(c, C));
    }
    if (!look.magnified) DrawLegend(view, look.top);
    if (!look.magnified && sel.start >= 1 && selLast == selFirst)
        if (const auto x = LaneX(selFirst, span, W)) {
            view.MoveTo(*x, look.top);
            view.LineTo(*x, H, kLaneClick);
        }
    for (const Marker& m : state.wave.Markers().points)
        if (const auto x = LaneX(m.frame, span, W)) view.Mark(*x, kMarkerColour, m.name);
    cache.Want(missing, look.magnified ? 1 : 0);
}

}  // namespace sonvira
