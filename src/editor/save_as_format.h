// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Save As in a format of the user's choice.

#include <string>

#include "editor/editor_state.h"
#include "wave/sample_format.h"

namespace sonvira {

// Save As in `format`: the document is converted to it first, as one undoable step
// (ConvertFormat), then saved to `path` as SaveAsDocument saves it. So the window shows what the
// new file holds, Save writes that format again, and Undo gives back the values as they were
// before (the document then differs from its file). A save that fails takes the conversion back:
// the document is as it was.
void SaveAsDocumentIn(EditorState& state, const std::string& path, const SampleFormat& format,
                      bool overwriteConverted = false);

}  // namespace sonvira
