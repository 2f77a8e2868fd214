// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel lanes: each channel drawn in a band of its own, top to bottom in channel order,
// positive values up. A pixel column that holds several frames shows their lowest and highest
// value (from the peak cache); zoomed in, the frames' values are joined points.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "views/canvas.h"
#include "wave/peak_cache.h"

namespace sonvira {

inline constexpr Rgb kLaneCentre{70, 70, 70};
inline constexpr Rgb kLaneSeparator{110, 110, 110};
inline constexpr Rgb kLaneSelection{0, 0, 112};
inline constexpr Rgb kLaneLabel{220, 220, 220};
inline constexpr Rgb kLaneChosenLabel{255, 255, 0};
// The trace of a channel the commands leave alone while another is chosen.
inline constexpr Rgb kLaneResting{0, 110, 0};
// The frame a click left, where Play starts.
inline constexpr Rgb kLaneClick{200, 200, 200};

// The frames a view shows: first (0-based) and how many.
struct FrameSpan {
    int64_t first = 0;
    int64_t count = 0;
};
// The frames of `shown` (a range of samples) in a file of `state`; the whole file for {1, 0}.
FrameSpan ShownFrames(const EditorState& state, VisibleRange shown);

// The frames of column c of `columns` across `frames`: [c * F / W, (c + 1) * F / W), but at
// least the one frame the column's left edge falls in, so that a view wider than the frames
// repeats each frame over its columns.
FrameSpan ColumnFrames(int64_t column, int64_t columns, int64_t frames);

// The lowest and highest value of channel `channel` (0-based) in each of `columns` columns
// across `span`: what a lane draws, and what `print lanes` prints.
std::vector<PeakCache::Range> LaneColumns(const EditorState& state, int channel, FrameSpan span, int columns);

// The caption of a lane: "L" and "R" for two channels, else "1".."C".
std::string LaneName(int channel, int channels);

// The lane that height y (twips, from the top of a view `height` high) lies in, for `lanes`
// lanes; empty outside the view.
// The lanes fill the view below `top` twips (the time ruler's strip).
std::optional<int> LaneAt(float y, float height, int lanes, float top = 0.0f);
// Whether (x, y) lies on the caption of its lane, where a Ctrl+click chooses the channel.
bool OnLaneName(float x, float y, float height, int lanes, float top = 0.0f);

struct LaneOptions {
    VisibleRange shown;        // the samples shown; {1, 0}: the whole file
    int columns = 0;           // the view's pixel columns (at least 1)
    bool fitLevel = false;     // scale to the file's largest magnitude, else full scale
    bool magnified = false;    // the selection view: one colour, no selection shading
    float top = 0.0f;          // twips at the top left to what lies over the view
};

// Draws every channel of the file into `view` as lanes: the selection shaded over every lane,
// the traces, centre lines, separators and names (the chosen channel's in its own colour, the
// others' traces dimmed while one is chosen), the markers through all lanes. Nothing but a
// clear without a file.
void DrawLanes(const EditorState& state, Canvas& view, const LaneOptions& options);

// Where frame `frame` (0-based) stands in a view `width` twips wide showing `span`: the middle
// of its place. Empty outside the span. The playback cursor and the markers of the lanes.
std::optional<float> LaneX(int64_t frame, FrameSpan span, float width);

}  // namespace sonvira
