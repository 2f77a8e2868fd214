// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/save_as_format.h"

#include "editor/convert_format.h"
#include "editor/document.h"

namespace sonvira {

void SaveAsDocumentIn(EditorState& state, const std::string& path, const SampleFormat& format,
                      bool overwriteConverted) {
    if (state.wave.Format() == format) return SaveAsDocument(state, path, overwriteConverted);
    const bool wasChanged = state.blnChanged;
    ConvertFormat(state, format);
    try {
        SaveAsDocument(state, path, overwriteConverted);
    } catch (...) {
        state.history.Undo(state);
        state.blnChanged = wasChanged;
        throw;
    }
}

}  // namespace sonvira
