// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/lanes.h"

#include <algorithm>
#include <cmath>

#include "wave/sample_reading.h"

namespace sonvira {

namespace {

// The caption's box at the top-left corner of each lane, in twips.
constexpr float kNameLeft = 60.0f, kNameTop = 30.0f, kNameWidth = 300.0f, kNameHeight = 270.0f;

int ChannelsOf(const EditorState& state) { return std::max<int>(state.wave.GetNoOfChannels(), 1); }

// The selection as frames [first, last] (0-based), when it spans more than one frame.
std::optional<std::pair<int64_t, int64_t>> SelectedFrames(const EditorState& state, int C) {
    const EditorState::Range r = state.FrameSelection();
    if (r.start < 1 || r.end < r.start || r.end - r.start + 1 <= C) return std::nullopt;
    return std::pair<int64_t, int64_t>{(r.start - 1) / C, (r.end - 1) / C};
}

// Half a lane's height per unit of value: full scale, or the file's largest magnitude.
// Full scale is the format's own: 2^(B-1), or 1.0 for floats.
double ValueScale(const EditorState& state, double halfLane, bool fitLevel) {
    const double full = halfLane / state.wave.Format().FullScale();
    if (!fitLevel) return full;
    const int C = ChannelsOf(state);
    const int64_t frames = state.wave.DLen() / C;
    double peak = 0;
    for (int c = 0; c < C; ++c) {
        const PeakCache::Range r = state.peaks.ChannelRange(state.wave, c, 0, frames);
        if (!r.Empty()) peak = std::max({peak, -r.min, r.max});
    }
    return peak > 0 ? halfLane / peak : full;
}

struct LanePlace {
    float top, centre, height;
};

LanePlace PlaceOf(int lane, int lanes, float height, float top) {
    const float h = (height - top) / static_cast<float>(lanes);
    return {top + h * static_cast<float>(lane), top + h * (static_cast<float>(lane) + 0.5f), h};
}

struct TraceColours {
    Rgb plain, selected;
};

// One lane's trace as min/max columns, each column drawn up or down in turn so that the joins
// follow the envelope.
void DrawColumns(const EditorState& state, Canvas& view, int channel, FrameSpan span, int columns, LanePlace lane,
                 double scale, TraceColours colours, std::optional<std::pair<int64_t, int64_t>> sel) {
    const std::vector<PeakCache::Range> cols = LaneColumns(state, channel, span, columns);
    const float W = view.Width(), px = W / static_cast<float>(columns);
    for (int c = 0; c < columns; ++c) {
        const PeakCache::Range r = cols[static_cast<size_t>(c)];
        if (r.Empty()) continue;  // a column of NaN and infinities only
        const FrameSpan f = ColumnFrames(c, columns, span.count);
        const int64_t a = span.first + f.first, b = a + f.count - 1;
        const Rgb colour = sel && a <= sel->second && b >= sel->first ? colours.selected : colours.plain;
        const float x = (static_cast<float>(c) + 0.5f) * px;
        const auto top = static_cast<float>(lane.centre - r.max * scale);
        // A flat column still shows as a pixel.
        const float bottom = std::max(static_cast<float>(lane.centre - r.min * scale), top + px);
        const bool up = c % 2 == 1;
        if (c == 0) view.MoveTo(x, up ? bottom : top);
        view.LineTo(x, up ? bottom : top, colour);
        view.LineTo(x, up ? top : bottom, colour);
    }
}

// Zoomed in: the frames' values joined.
void DrawPoints(const EditorState& state, Canvas& view, int channel, FrameSpan span, LanePlace lane, double scale,
                TraceColours colours, std::optional<std::pair<int64_t, int64_t>> sel) {
    const int C = ChannelsOf(state);
    const float W = view.Width();
    state.wave.VisitValues([&](auto values) {
        bool first = true;
        for (int64_t i = 0; i < span.count; ++i) {
            const int64_t frame = span.first + i;
            const auto v = values[static_cast<size_t>(frame * C + channel)];
            if (!IsFiniteValue(v)) continue;  // the line joins the values beside it
            const auto x = static_cast<float>((static_cast<double>(i) + 0.5) * W / static_cast<double>(span.count));
            const auto y = static_cast<float>(lane.centre - static_cast<double>(v) * scale);
            const Rgb colour = sel && frame >= sel->first && frame <= sel->second ? colours.selected : colours.plain;
            if (first) view.MoveTo(span.count == 1 ? 0.0f : x, y);
            first = false;
            view.LineTo(span.count == 1 ? W : x, y, colour);
        }
    });
}

void DrawFrame(const EditorState& state, Canvas& view, const LaneOptions& o, int lanes) {
    const float W = view.Width(), H = view.Height();
    for (int lane = 0; lane < lanes; ++lane) {
        const LanePlace place = PlaceOf(lane, lanes, H, o.top);
        view.MoveTo(0.0f, place.centre);
        view.LineTo(W, place.centre, kLaneCentre);
        if (lane > 0) {
            view.MoveTo(0.0f, place.top);
            view.LineTo(W, place.top, kLaneSeparator);
        }
        if (o.magnified) continue;
        const bool chosen = state.intEditChannel == lane + 1;
        view.Text(kNameLeft, place.top + kNameTop, chosen ? kLaneChosenLabel : kLaneLabel, LaneName(lane, lanes));
    }
}

}  // namespace

FrameSpan ShownFrames(const EditorState& state, VisibleRange shown) {
    if (!state.wave.HasSamples()) return {};
    const int C = ChannelsOf(state);
    const int32_t L = state.wave.DLen();
    const int64_t total = L / C;
    if (IsWhole(shown, L)) return {0, total};
    const int64_t first = std::clamp<int64_t>((shown.first - 1) / C, 0, std::max<int64_t>(total - 1, 0));
    const int64_t count = std::clamp<int64_t>((ShownCount(shown, L) + C - 1) / C, 1, total - first);
    return {first, count};
}

FrameSpan ColumnFrames(int64_t column, int64_t columns, int64_t frames) {
    const int64_t a = column * frames / columns;
    const int64_t b = std::max(a + 1, (column + 1) * frames / columns);
    return {a, std::min(b, frames) - a};
}

std::vector<PeakCache::Range> LaneColumns(const EditorState& state, int channel, FrameSpan span, int columns) {
    std::vector<PeakCache::Range> out(static_cast<size_t>(std::max(columns, 0)));
    for (int c = 0; c < columns; ++c) {
        const FrameSpan f = ColumnFrames(c, columns, span.count);
        const int64_t a = span.first + f.first;
        out[static_cast<size_t>(c)] = state.peaks.ChannelRange(state.wave, channel, a, a + f.count);
    }
    return out;
}

std::string LaneName(int channel, int channels) {
    if (channels == 2) return channel == 0 ? "L" : "R";
    return std::to_string(channel + 1);
}

std::optional<int> LaneAt(float y, float height, int lanes, float top) {
    if (lanes < 1 || !(y >= top && y < height)) return std::nullopt;
    return std::min(lanes - 1, static_cast<int>((y - top) / ((height - top) / static_cast<float>(lanes))));
}

bool OnLaneName(float x, float y, float height, int lanes, float top) {
    const std::optional<int> lane = LaneAt(y, height, lanes, top);
    if (!lane) return false;
    const float laneTop = PlaceOf(*lane, lanes, height, top).top;
    return x >= 0.0f && x < kNameLeft + kNameWidth && y - laneTop < kNameTop + kNameHeight;
}

std::optional<float> LaneX(int64_t frame, FrameSpan span, float width) {
    if (span.count < 1 || frame < span.first || frame >= span.first + span.count) return std::nullopt;
    return static_cast<float>((static_cast<double>(frame - span.first) + 0.5) * width / static_cast<double>(span.count));
}

void DrawLanes(const EditorState& state, Canvas& view, const LaneOptions& o) {
    view.Clear();
    if (!state.wave.HasSamples()) return;
    const int C = ChannelsOf(state);
    const FrameSpan span = ShownFrames(state, o.shown);
    const int columns = std::max(o.columns, 1);
    const float W = view.Width(), H = view.Height();
    const auto sel = o.magnified ? std::nullopt : SelectedFrames(state, C);
    if (sel && span.count > 0) {
        const double perFrame = W / static_cast<double>(span.count);
        const double x0 = std::max(0.0, static_cast<double>(sel->first - span.first) * perFrame);
        const double x1 = std::min<double>(W, static_cast<double>(sel->second + 1 - span.first) * perFrame);
        if (x1 > x0) view.FillRect(static_cast<float>(x0), o.top, static_cast<float>(x1 - x0), H - o.top, kLaneSelection);
    }
    DrawFrame(state, view, o, C);
    const double scale = ValueScale(state, (H - o.top) / static_cast<double>(C) / 2.0, o.fitLevel);
    for (int c = 0; c < C && span.count > 0; ++c) {
        const bool resting = state.intEditChannel != 0 && state.intEditChannel != c + 1;
        TraceColours colours{resting ? kLaneResting : kGreen, resting ? kLaneResting : kLightCyan};
        if (o.magnified) colours = {kLightCyan, kLightCyan};
        const LanePlace place = PlaceOf(c, C, H, o.top);
        if (span.count > columns) DrawColumns(state, view, c, span, columns, place, scale, colours, sel);
        else DrawPoints(state, view, c, span, place, scale, colours, sel);
    }
    // Where a click left a frame to play from.
    const EditorState::Range r = state.FrameSelection();
    if (!o.magnified && !sel && r.start >= 1) {
        if (const auto x = LaneX((r.start - 1) / C, span, W)) {
            view.MoveTo(*x, o.top);
            view.LineTo(*x, H, kLaneClick);
        }
    }
    for (const Marker& m : state.wave.Markers().points)
        if (const auto x = LaneX(m.frame, span, W)) view.Mark(*x, kMarkerColour, m.name);
}

}  // namespace sonvira
