#pragma once
// The index rules of Reverse, Compress, Expand, Paste and Add File for files of two or more
// channels: the same rules as in mono, applied to frame numbers, so that every value stays in
// its channel. A file whose data ends in part of a frame keeps that part after its last whole
// frame; these edits never make one. A selection that holds no whole frame changes nothing.
//
// Each records its undo step and writes; the caller has set blnChanged, checked the selection
// and snapped it to whole frames, and redraws afterwards.

#include <cstdint>

#include "editor/editor_state.h"

namespace sonvira::frame_edits {

void Reverse(EditorState& state);
void Compress(EditorState& state, float sngFactor);
void Expand(EditorState& state, float sngFactor);
// The clipboard holds two values or more.
void Paste(EditorState& state);
void AddFile(EditorState& state, const clsWaveFile& added);

}  // namespace sonvira::frame_edits
