// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Convert: the document's samples in another format, as one undoable step.

#include <optional>
#include <string>

#include "editor/editor_state.h"
#include "wave/sample_format.h"

namespace sonvira {

// "int16", "int24", "int32", "float32", "uint8": the format a word names; nullopt for another.
std::optional<SampleFormat> FormatOfWord(const std::string& word);

// Every value converted to `to` (sample_format.h: integers widened by exact shifts, narrowed by
// rounding half to even and clamping; floats to integers rounded x * 2^(B-1), clamped; integers
// to floats v / 2^(B-1); an 8-bit document's values are its 16-bit ones). Save then writes the
// new format. Nothing happens in a document of that format already; out-of-range error, nothing
// changed, without samples.
void ConvertFormat(EditorState& state, const SampleFormat& to);

}  // namespace sonvira
