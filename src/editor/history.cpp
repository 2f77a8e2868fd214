#include "editor/history.h"

#include "editor/editor_state.h"

namespace sonvira {

// Placeholder until the history is built: records nothing.
void History::RecordKeep(EditorState&, int32_t, int32_t) {}
void History::RecordResize(EditorState&, int32_t) {}
bool History::CanUndo() const { return false; }
bool History::CanRedo() const { return false; }
bool History::Undo(EditorState&) { return false; }
bool History::Redo(EditorState&) { return false; }
void History::Clear() {}
void History::MarkSaved() {}

}  // namespace sonvira
