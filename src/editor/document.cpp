#include "editor/document.h"

namespace sonvira {

bool OpenDocument(EditorState& state, const std::string& path) {
    const bool loaded = state.wave.OpenFile(path, *state.messages);
    state.lngSelStart = 1;
    state.lngSelEnd = 1;
    if (loaded) {
        state.history.Clear();
        state.Redraw();
    }
    state.blnChanged = false;
    return loaded;
}

void SaveDocument(EditorState& state, const std::string& path) {
    state.wave.SaveFile(path);
    state.blnChanged = false;
    state.history.MarkSaved();
}

}  // namespace sonvira
