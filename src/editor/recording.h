#pragma once
// A take of a recording as the document sees it: the frames that arrive are shown in the file at
// once (before the selection's start, the samples after it moving on), and when the take ends
// they become one command, so that one Undo takes the whole take away.

#include <cstdint>
#include <span>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira {

class RecordingTake {
public:
    // Starts at the start of the selection (its frame's first value); the document must hold
    // samples. Out-of-range error without them.
    explicit RecordingTake(EditorState& state);
    // A take that was neither finished nor abandoned is abandoned.
    ~RecordingTake();
    RecordingTake(const RecordingTake&) = delete;
    RecordingTake& operator=(const RecordingTake&) = delete;

    // Shows `values` (whole frames of the file's channels; a partial frame waits) after those
    // already recorded, with no undo step yet. Out of memory, or a file that would pass
    // 2^31-1 values, as an Error: nothing of `values` is added, what came before stays.
    void Append(std::span<const int16_t> values);
    // Frames recorded so far.
    int64_t Frames() const { return recorded_ / channels_; }
    int32_t Position() const { return position_; }

    // Ends the take: one command through the runner inserts the recorded frames where the take
    // began and selects them; the file is then changed. A take of no frames changes nothing.
    // Returns the frames inserted.
    int64_t Finish();
    // Ends the take without keeping it: the samples are as they were before it began.
    void Abandon();
    bool Active() const { return active_; }

private:
    void RemoveShown(std::vector<int16_t>* into);

    EditorState& state_;
    int32_t position_;   // 1-based index of the take's first value
    int32_t channels_;
    int64_t recorded_ = 0;  // whole-frame values shown in the file
    std::vector<int16_t> partial_;
    bool active_ = true;
};

}  // namespace sonvira
