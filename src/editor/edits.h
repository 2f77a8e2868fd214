// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command that works on the samples, as the window's and the CLI's handlers call them.
// Each sample-changing command runs through the command runner (command_runner.h), which sets
// blnChanged first, records its undo step from what the command states it touches and redraws
// once at its end; the command works through GetD/PutD/DLen/changeSize (or blocks checked
// once, with the same result). Whatever can fail is checked before the first write,
// so an error (out of range 9 for a selection outside 1..DLen, overflow 6) leaves the samples
// as they were. After every command the selection lies inside 1..DLen.

#include <cstdint>
#include <string>

#include "editor/editor_state.h"

namespace sonvira {

// The selection into the clipboard, with the interleaved rate; then onPasteAvailable.
void Copy(EditorState& state);
void Cut(EditorState& state);
// Deleting the whole buffer leaves one sample of 0 and the selection 1..1.
void Delete(EditorState& state);

// Mix, Insert or Overwrite (kPasteMix ...); out-of-range error for any other value.
void SetPasteMode(EditorState& state, uint8_t mode);
// Does nothing but set blnChanged while the clipboard is empty. Overflow error, before any
// write, when the rate step does not fit 16 bits.
void Paste(EditorState& state);

// Mixes the WAV file at `path` into the whole open file. The caller has shown its dialog
// (and set blnChanged before it); a file the reader rejects changes no sample and returns false
// (its message shown), and an error from reading goes to the caller. True when it mixed.
bool AddFile(EditorState& state, const std::string& path);

// Amplify by 1.2f, 1.5f or 2.0f; Fade with 1 (in) or 0 (out).
void Amplify(EditorState& state, float sngFactor);
void Fade(EditorState& state, int16_t intFadeIn);

void Reverse(EditorState& state);
// Compress to 0.25f, 0.5f, 0.75f; Expand by float(4.0 / 3.0), 2.0f, 4.0f. Both move lngSelEnd.
void Compress(EditorState& state, float sngFactor);
void Expand(EditorState& state, float sngFactor);

}  // namespace sonvira
