// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of the open document: the wave object, the selection, the paste mode, the clipboard
// and the unsaved-changes flag, with the selection rules of the pointer in the waveform view.
// Plain data with no UI: the window and the CLI each own one and wire the callbacks.

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/history.h"
#include "wave/peak_cache.h"
#include "editor/visible_range.h"
#include "wave/message_sink.h"
#include "wave/wave_file.h"

namespace sonvira {

enum class MouseButton { Left, Right, Middle };

enum PasteMode : uint8_t { kPasteMix = 0, kPasteInsert = 1, kPasteOverwrite = 2 };

// One run of a change: the samples at..at+removed-1 (1-based, of the buffer before it) became
// `inserted` new samples at `at`; what follows moved along unchanged.
struct SampleSplice {
    int64_t at = 1;
    int64_t removed = 0;
    int64_t inserted = 0;
    bool operator==(const SampleSplice&) const = default;
};

// The samples one command, Undo or Redo changed: first..last (1-based) with the length kept, or
// everything from first to the new end. Counted in units of the buffer, as the journal keeps
// them (two per value of a 4-byte type, wave_file.h).
// A command whose result follows from the document before it and these fields alone: its
// journal record names it instead of holding its samples, and recovery runs it again.
struct ReplayableCommand {
    enum Kind : uint8_t {
        None = 0, Amplify = 1, Fade = 2, Reverse = 3, Gain = 4, Normalize = 5, Silence = 6,
        SwapLeftRight = 7, LeftToBoth = 8, RightToBoth = 9, MixToMono = 10,
        Last = MixToMono
    };
    Kind kind = None;
    // Amplify's factor; Fade's 1 (in) or 0 (out); Gain's and Normalize's level in tenths of a dB
    // (whole numbers, which a float holds exactly).
    float factor = 0;
    // The selection and the channel choice before the command.
    int32_t selStart = 1, selEnd = 1;
    int16_t channel = 0;
};

struct SampleChange {
    enum Origin : uint8_t { Command = 0, Undo = 1, Redo = 2 };
    Origin origin = Command;
    bool resize = false;
    int64_t first = 1;
    int64_t last = 0;
    // The length and the channel count before the change (0: as after it).
    int64_t oldLength = 0;
    int16_t oldChannels = 0;
    // A command's change as runs in ascending order, apart (the runner fills them from what the
    // body stated); empty after Undo and Redo.
    std::vector<SampleSplice> splices;
    // The document starts over from a copy (a recovery), or its channel count changed: a journal
    // starts from it as its base, with its format as it now stands.
    bool restart = false;
    // A command's change may still be cancelled while the journal copies its samples: called
    // between the rounds of that copy, it may throw the cancel error, which the journal passes
    // on with nothing of the change kept. Empty: the change cannot be stopped.
    std::function<void(int64_t done, int64_t total)> between;
    ReplayableCommand command;
};

class EditorState {
public:
    EditorState();

    clsWaveFile wave;
    int32_t lngSelStart = 1;
    int32_t lngSelEnd = 1;
    uint8_t bytPasteMode = kPasteMix;
    // Value 0 is unused after a Copy; the values of clipFormat follow, UnitsPerValue units each
    // (so value j starts at unit j k, aligned for its type).
    std::vector<int16_t> intClip;
    SampleFormat clipFormat = SampleFormat::Int(16);
    int32_t lngClipRate = 0;
    // Channels of the file the clipboard was copied from; 0 until the first Copy.
    int16_t intClipChannels = 0;
    bool blnChanged = false;
    // The channel the length-keeping commands work on: 0 for all, else 1..channels (1 = left).
    // Commands that change the length always work on whole frames.
    int16_t intEditChannel = 0;
    // Counts the clipboard's replacements, so that a watcher can tell a new one without comparing.
    uint64_t clipGeneration = 0;

    // Undo/redo steps of the sample-changing commands.
    History history;

    // The block maxima of the samples for the redraw's peaks; the runner says what each command
    // wrote (wave/peak_cache.h).
    mutable PeakCache peaks;

    // Asked once at the end of every command (command_runner.h) and after Open: the window and
    // the CLI draw the views (DrawWave).
    std::function<void()> onRedraw;
    // Told by Copy that the clipboard can now be pasted.
    std::function<void()> onPasteAvailable;
    // Told after every command that changed the document and after every Undo and Redo (the
    // window's journal); the CLI sets none.
    std::function<void(const SampleChange&)> onSamplesChanged;
    // Where the reader's "Invalid File" goes (Open, Add File). Never null.
    MessageSink* messages;

    // The values at window load: a new empty wave object, Mix, the start clipboard (indices 0
    // and 1, both 0), rate 0, no channels, selection 1..1, no unsaved changes, an empty history.
    void Initialise();

    // The clipboard's upper index; below 2 means empty.
    int32_t ClipUpper() const {
        return static_cast<int32_t>(intClip.size() / static_cast<size_t>(clipFormat.UnitsPerValue())) - 1;
    }

    // Pointer pressed over the waveform view at X twips, the view W twips wide. Returns false
    // and changes nothing while no file is loaded.
    // `shown` is what the view shows (the whole file unless zoomed): X maps into that range.
    bool PointerPressed(MouseButton button, float X, float W, VisibleRange shown = {});
    // Pointer released. Returns whether the selection counts for the selection commands
    // (at least three samples); false while no file is loaded, with nothing changed.
    bool PointerReleased(MouseButton button, float X, float W, VisibleRange shown = {});
    // In a file of two or more channels, widens the selection to whole frames: the start down
    // to the first value of its frame, the end up to the last value of its frame (at most
    // DLen). Mono, no file, or a selection outside 1..DLen: nothing changes.
    void SnapSelectionToFrames();
    // The selection as SnapSelectionToFrames would leave it, without changing it: what the
    // commands work on, so that a selection set inside a frame still edits whole frames.
    struct Range {
        int32_t start, end;
    };
    Range FrameSelection() const;
    // Where a left-button drag stands at X: the selection its release there would leave (from
    // the press's start, ordered, whole frames), without changing anything. What the view draws
    // while the button is held.
    Range DraggedTo(float X, float W, VisibleRange shown = {}) const;

    // Whether the current selection counts for the selection commands.
    bool SelectionCounts() const { return lngSelEnd - lngSelStart >= 2; }

    // Draws the views (nothing is drawn when no callback is set).
    void Redraw() {
        if (onRedraw) onRedraw();
    }

    // Maps X twips to a sample index by the single-precision ratio DLen / W.
    int32_t PositionToIndex(float X, float W) const;
    // The same over a zoomed view: the ratio is count / W from the range's first sample.
    int32_t PositionToIndex(float X, float W, VisibleRange shown) const;

private:
    NullMessageSink nullSink_;
};

}  // namespace sonvira
