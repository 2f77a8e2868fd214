#pragma once
// Undo and redo of the sample-changing commands. Every such command records one step before its
// first write, naming the samples it is about to change; Undo and Redo restore them bit for bit.

#include <cstdint>
#include <vector>

namespace sonvira {

class EditorState;

class History {
public:
    // Before a command that keeps the length writes samples first..last (inclusive, 1-based).
    void RecordKeep(EditorState& state, int32_t first, int32_t last);
    // Before a command that changes the length writes anything at first or above; the samples
    // first..DLen (the old end) are stored.
    void RecordResize(EditorState& state, int32_t first);

    bool CanUndo() const;
    bool CanRedo() const;
    // Restore the state before / after the step; false when there is none. Both set
    // blnChanged by whether the document is back at its last opened or saved state.
    bool Undo(EditorState& state);
    bool Redo(EditorState& state);

    // Open: a new, empty history whose current state is the saved one.
    void Clear();
    // Save / Save As: the current state becomes the saved one.
    void MarkSaved();
};

}  // namespace sonvira
