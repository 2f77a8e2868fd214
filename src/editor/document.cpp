#include "editor/document.h"

#include <stdexcept>

namespace sonvira {

bool OpenDocument(EditorState& state, const std::string& path) {
    // Read into an object of its own: a file refused or unreadable halfway leaves the open
    // document whole, selection, history and unsaved changes included.
    clsWaveFile loaded;
    if (!loaded.OpenFile(path, *state.messages)) return false;
    state.wave = std::move(loaded);
    state.lngSelStart = 1;
    state.lngSelEnd = 1;
    state.history.Clear();
    state.Redraw();
    state.blnChanged = false;
    return true;
}

void SaveDocument(EditorState& state, clsWaveFile::IfChanged ifChanged, bool overwriteConverted) {
    if (!overwriteConverted) {
        const std::string loss = state.wave.OverwriteLoss();
        if (!loss.empty()) throw std::runtime_error(loss);
    }
    state.wave.SaveFile(ifChanged);
    state.blnChanged = false;
    state.history.MarkSaved();
}

void SaveDocument(EditorState& state, const std::string& path, bool overwriteConverted) {
    if (path.empty()) throw Error(kErrPathNotFound, "Cannot write: no file name given");
    if (!overwriteConverted) {
        const std::string loss = state.wave.OverwriteLoss(path);
        if (!loss.empty()) throw std::runtime_error(loss);
    }
    state.wave.SaveFile(path);
    state.blnChanged = false;
    state.history.MarkSaved();
}

}  // namespace sonvira
