// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Markers in the editor: the commands that add, rename and delete them (undoable steps that set
// blnChanged), and the moves the sample-changing commands give them so that every marker stays
// on the sound it marked. Positions are frames from 0 (the wave object's MarkerSet).

#include <cstdint>
#include <optional>
#include <string>

#include "editor/edit_support.h"
#include "editor/editor_state.h"

namespace sonvira {

// Adds a marker at `frame` (0..frames, the end included) after any already there. Out-of-range
// error without a file or for a frame past the end.
void AddMarker(EditorState& state, int64_t frame, const std::string& name);
// Renames / deletes marker `index` of the ordered list; out-of-range error for no such marker.
void RenameMarker(EditorState& state, size_t index, const std::string& name);
void DeleteMarker(EditorState& state, size_t index);
// Deletes every marker at `frame`; an error naming the frame when there is none.
void DeleteMarkersAt(EditorState& state, int64_t frame);
// Adds a marker at the selection's first frame, named by its number in the list.
void AddMarkerAtSelection(EditorState& state);
// Moves the selection's start to the next / previous marker (the end along when it would fall
// before it) and redraws; false, nothing changed, when there is none.
bool GoToNextMarker(EditorState& state);
bool GoToPreviousMarker(EditorState& state);
// The first marker's frame after / the last one before `frame`, if any.
std::optional<int64_t> NextMarker(const EditorState& state, int64_t frame);
std::optional<int64_t> PreviousMarker(const EditorState& state, int64_t frame);
// The frame of sample index `index` (1-based) and the first sample of frame `frame`.
int64_t FrameOfIndex(const EditorState& state, int32_t index);
int32_t IndexOfFrame(const EditorState& state, int64_t frame);

// The moves, over frame positions counted from 1 as the commands count them (samples in mono,
// frames otherwise), so that each is written with the command's own arithmetic.
namespace marker_moves {

// Positions first..first + count - 1 are removed with their markers, later ones move back.
void Remove(MarkerSet& set, int64_t first, int64_t count);
// Positions at `from` or later move by `by`.
void Shift(MarkerSet& set, int64_t from, int64_t by);
// Positions first..last are mirrored.
void Mirror(MarkerSet& set, int64_t first, int64_t last);
// Only positions first..last are kept, moved to start at 1.
void Keep(MarkerSet& set, int64_t first, int64_t last);
// Compress and Expand of S..E: a marker inside goes to the first place that takes its sound
// (or the next sound kept), later ones move by the length change.
void Compress(MarkerSet& set, int64_t S, int64_t E, const edit_detail::CompressPlan& plan, float f);
void Expand(MarkerSet& set, int64_t S, int64_t E, const edit_detail::ExpandPlan& plan);

}  // namespace marker_moves

}  // namespace sonvira
