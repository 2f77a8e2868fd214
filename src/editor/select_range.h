// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A selection typed as two texts (Select Range, `select`): each a number or a time.

#include <cstdint>
#include <optional>
#include <string>

#include "editor/editor_state.h"
#include "wave/wave_file.h"

namespace sonvira {

struct TypedRange {
    int32_t start = 0, end = 0;  // sample indices, 1 <= start <= end <= DLen when accepted
    bool accepted = false;
    std::string error;  // why not, for the user
    Text why;           // the same, by key, for the window
};

// Whether `text` has the form of a bound, before any file is known: empty, or why not.
std::string CheckBoundText(const std::string& text);

// Reads the two bounds against `wave`. Digits alone are a sample number (1-based, interleaved as
// the samples are stored); anything else is a time as ParseTimeText reads it (h:m:s.mmm, m:s, s
// with a point). A start time is the first sample of the frame at that time, an end time the
// last sample before it, so 0:0:1 to 0:0:2 is exactly one second.
// With `frames` digits alone are a frame number instead (1-based; frame n is samples
// (n-1)C+1..nC), as the window counts time; the refusals then count frames too.
TypedRange ParseTypedRange(const std::string& start, const std::string& end, const clsWaveFile& wave,
                           bool frames = false);

// The keys' selection. Each leaves whole frames in a file of two or more channels and a
// selection inside 1..DLen; nothing changes without a file.
// Ctrl+A: the whole file.
void SelectAll(EditorState& state);
// Shift+arrows, Shift+Home/End: the moving edge goes `delta` samples on (negative: back),
// stopping at the file's ends; the other edge stays. `movingStart` says which edge moves and
// follows it when the moving edge passes the other.
void MoveSelectionEdge(EditorState& state, int64_t delta, bool& movingStart);
// Left/Right: one frame, `delta` samples on from the start (delta < 0) or the end (delta > 0).
void CollapseSelection(EditorState& state, int64_t delta);

// Snap to Zero Crossings: how far an edge may move, in seconds either way.
inline constexpr double kZeroCrossingReach = 0.010;
// The frame (0-based) within kZeroCrossingReach of `frame` nearest to it where the signal
// crosses zero: in mono the quieter sample of two neighbours of opposite sign (or a zero); with
// two or more channels the frame whose values' magnitudes sum least, the nearest of equals.
// `frame` itself when mono has no crossing there. Only frames from..to are looked at.
int64_t NearestZeroCrossing(const clsWaveFile& wave, int64_t frame, int64_t from = 0, int64_t to = INT64_MAX);
// Moves the selection's start and end (or only the one that `start` / `end` names) to their
// nearest zero crossings, whole frames. Neither passes the middle of the selection (one edge
// alone: the other edge), so that a short selection keeps two edges instead of collapsing into
// the one quietest frame both can reach.
void SnapToZeroCrossings(EditorState& state, bool start = true, bool end = true);

}  // namespace sonvira
