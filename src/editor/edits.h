#pragma once
// Every command that works on the samples, as the window's and the CLI's handlers call them.
// Each sample-changing command sets blnChanged first, records its undo step before its first
// write, works through GetD/PutD/DLen/changeSize and ends with state.Redraw().

#include <cstdint>
#include <string>

#include "editor/editor_state.h"

namespace sonvira {

void Copy(EditorState& state);
void Cut(EditorState& state);
void Delete(EditorState& state);

// Mix, Insert or Overwrite (kPasteMix ...).
void SetPasteMode(EditorState& state, uint8_t mode);
void Paste(EditorState& state);

// Mixes the WAV file at `path` into the whole open file. The caller has shown its dialog
// (and set blnChanged before it); a file the reader rejects changes no sample.
void AddFile(EditorState& state, const std::string& path);

// Amplify by 1.2f, 1.5f or 2.0f; Fade with 1 (in) or 0 (out).
void Amplify(EditorState& state, float sngFactor);
void Fade(EditorState& state, int16_t intFadeIn);

void Reverse(EditorState& state);
// Compress to 0.25f, 0.5f, 0.75f; Expand by float(4.0 / 3.0), 2.0f, 4.0f.
void Compress(EditorState& state, float sngFactor);
void Expand(EditorState& state, float sngFactor);

}  // namespace sonvira
