#pragma once
// Open and save as the document sees them: the state changes that go with reading and writing.

#include <string>

#include "editor/editor_state.h"

namespace sonvira {

// Reads `path` into the state's wave object. On success: selection 1..1, a new empty history,
// no unsaved changes, then the redraw. On a rejection ("Invalid File" already shown) the state
// is unchanged, and so it is for errors (a file that cannot be opened or read), which go to
// the caller.
bool OpenDocument(EditorState& state, const std::string& path);

// Writes the document to the path it was read from; then no unsaved changes, and the history's
// saved point is here. On an error nothing changes but the header's size field. A file that
// another program wrote since it was opened is the error kErrFileChanged unless `ifChanged`
// says Replace. Writing 16-bit samples over the converted file they were read from (24-bit,
// float ...) fails with the wave object's OverwriteLoss sentence unless `overwriteConverted`
// says the user agreed.
void SaveDocument(EditorState& state, clsWaveFile::IfChanged ifChanged = clsWaveFile::IfChanged::Refuse,
                  bool overwriteConverted = false);
// The same to `path` (Save As); an empty path is an error, never the opened file.
void SaveDocument(EditorState& state, const std::string& path, bool overwriteConverted = false);

}  // namespace sonvira
