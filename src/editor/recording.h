// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A take of a recording as the document sees it: the frames that arrive are shown in the file at
// once (before the selection's start, the samples after it moving on), and when the take ends
// they become one command, so that one Undo takes the whole take away.

#include <cstdint>
#include <span>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira {

class DocumentJournal;

class RecordingTake {
public:
    // Starts at the start of the selection (its frame's first value); the document must hold
    // samples. Out-of-range error without them.
    explicit RecordingTake(EditorState& state);
    // A take that was neither finished nor abandoned is abandoned.
    ~RecordingTake();
    RecordingTake(const RecordingTake&) = delete;
    RecordingTake& operator=(const RecordingTake&) = delete;

    // Shows `units` (values of the document's format as its buffer holds them, two 16-bit
    // units to a 4-byte value; whole frames of the file's channels, a partial frame waits) after
    // those already recorded, with no undo step yet. Out of memory, or a file that would pass
    // 2^31-1 values, as an Error: nothing of them is added, what came before stays.
    void Append(std::span<const int16_t> units);
    // The take goes to `journal` (none: it reaches the journal only as the command at its end).
    void JournalTo(DocumentJournal* journal) { journal_ = journal; }
    // Writes what was recorded since the last call to the journal, so that a kill loses no more
    // of the take than came after it.
    void Journal();
    // Frames recorded so far.
    int64_t Frames() const { return recorded_ / channels_; }
    int32_t Position() const { return position_; }

    // Ends the take: one command through the runner inserts the recorded frames where the take
    // began and selects them; the file is then changed. A take of no frames changes nothing.
    // Without the memory for that, the take stays as it is shown, without an undo step, and the
    // journal is told. Returns the frames inserted.
    int64_t Finish();
    // Ends the take without keeping it: the samples are as they were before it began.
    void Abandon();
    bool Active() const { return active_; }

private:
    void RemoveShown(std::vector<int16_t>* into);
    void KeepAsShown(int64_t n);

    EditorState& state_;
    int32_t position_;   // 1-based index of the take's first value
    int32_t channels_;
    int64_t unitsPerValue_;
    int64_t recorded_ = 0;  // whole-frame values shown in the file
    std::vector<int16_t> partial_;  // units
    bool active_ = true;
    DocumentJournal* journal_ = nullptr;
    int64_t journaled_ = 0;  // values of the take the journal has
};

}  // namespace sonvira
