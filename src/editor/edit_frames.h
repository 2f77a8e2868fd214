// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reverse, Compress, Expand, Paste and Add File, written once over frames of any width (mono is
// a frame of one value): the index rules run over frame numbers, so that every value stays in
// its channel. A file whose data ends in part of a frame keeps that part after its last whole
// frame; these edits never make one. A selection that holds no whole frame changes nothing.
//
// Each is a command body (command_runner.h): it states what it touches, then writes; the
// caller has checked the selection.

#include <cstdint>

#include "editor/command_runner.h"
#include "editor/editor_state.h"

namespace sonvira::frame_edits {

void Reverse(Edit& edit);
void Compress(Edit& edit, float sngFactor);
void Expand(Edit& edit, float sngFactor);
// The clipboard holds two values or more.
void Paste(Edit& edit);
void AddFile(Edit& edit, const clsWaveFile& added);

}  // namespace sonvira::frame_edits
