// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that runs a sample-changing command. A command is a body over an Edit: it checks
// what can fail, states what it touches (Record, Map or Rearrange, once, before its first
// write) and writes. The runner owns the order around it: unsaved changes first, the undo step
// from what the body stated, the end of the command for the history, one redraw. Bodies never
// call the history or the redraw themselves; docs/history.md shows how one is written.
//
// An error thrown by a body ends the command there, without a redraw; every body throws only
// before its first write, so the samples stay as they were. The one error that may come later
// is the cancel error from Progress::Advance: the runner then puts back what the body wrote. A
// long pass reports between rounds of 2^23 samples (ForEachRound), and only where the step
// already holds everything written so far.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "editor/editor_state.h"
#include "editor/expand_undo.h"
#include "wave/error.h"
#include "wave/io_progress.h"

namespace sonvira {

// What a long command reports as it goes, and how it learns to stop. The runner hands one to
// every body and reports Map's pieces itself; a body with a long loop of its own calls Advance
// between pieces of its work.
class Progress {
public:
    virtual ~Progress() = default;
    // `done` of `total` units; the cancel error (32755) when the user asked to stop.
    void Advance(int64_t done, int64_t total) {
        if (!Report(done, total)) ThrowCancel();
    }

protected:
    // False to stop the command.
    virtual bool Report(int64_t done, int64_t total) = 0;
};

// Progress that nobody watches: never stops.
class NoProgress final : public Progress {
protected:
    bool Report(int64_t, int64_t) override { return true; }
};

// The Progress of the command that runs on this thread: what RunCommand without one, Undo,
// Redo and the file reads and writes of Open, Save and Add File report to. NoProgress unless a
// ProgressScope is set (the window's worker sets one for the command it runs, a test one that
// cancels).
Progress& CurrentProgress();

class ProgressScope {
public:
    explicit ProgressScope(Progress& progress);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress* previous_;
    IoReport previousIo_;
};

// The samples a command writes, 1-based: a kept range first..last, or a change of length that
// writes nothing below first.
struct Touch {
    static Touch Keep(int32_t first, int32_t last) { return {false, first, last}; }
    static Touch ResizeFrom(int32_t first) { return {true, first, 0}; }
    // A change of length that replaces the old samples first..first+removed-1 by the new
    // first..first+inserted-1 and moves everything after them along unchanged. The history
    // keeps only the removed run, the journal only the inserted samples. A body that moves the
    // rest itself does so with MoveRunOrBack, so that a stop finds it either not moved or
    // wholly moved.
    static Touch Splice(int32_t first, int64_t removed, int64_t inserted) {
        return {true, first, 0, removed, inserted};
    }
    // The buffer becomes the old samples from..to: ResizeFrom(1) for the history.
    static Touch KeepOnly(int32_t from, int32_t to) { return {true, 1, 0, -1, -1, from, to}; }
    bool IsSplice() const { return resize && removed >= 0 && inserted >= 0; }
    bool resize;
    int32_t first;
    int32_t last;
    int64_t removed = -1, inserted = -1;  // of a Splice
    int32_t keepFrom = 0, keepTo = -1;    // of a KeepOnly
};

// One run of a new layout of the buffer, in the order of the new buffer: `count` samples copied
// from 0-based index `from` of the old buffer, the same run reversed, or zeros. A run reversed by
// frames of `width` values (a whole number of them) keeps each frame's values in order.
struct Piece {
    enum Kind : uint8_t { Copy, Reversed, Zeros };
    static Piece Copied(int64_t from, int64_t count) { return {Copy, from, count}; }
    static Piece ReversedRun(int64_t from, int64_t count, int64_t width = 1) {
        return {Reversed, from, count, width};
    }
    static Piece ZeroRun(int64_t count) { return {Zeros, 0, count}; }
    Kind kind;
    int64_t from;
    int64_t count;
    int64_t width = 1;
};

// A pass over a run of samples: piece of it, and the piece's offset from the run's first sample.
using SampleOp = std::function<void(std::span<int16_t> piece, int64_t offset)>;

enum class RedrawErrors { Propagate, EndQuietly };

// What a command leaves as the selection; the runner sets it once the body has written, before
// the journal and the history read it, so that no body writes the selection itself. Every
// command works on the selection widened to whole frames.
enum class SelectionAfter : uint8_t {
    // The selection as the command found it, brought inside a buffer it shortened: the default, for
    // the commands that do not move frames about the selection (Amplify, Fade, Reverse, the
    // channel tools, Paste, Delete). Inside a frame of a multi-channel file it differs from
    // Frames; the models hold it, so it stays.
    AsFound,
    // The frames the command worked on: the tools that keep the length (Normalize, Gain, Silence).
    Frames,
    // Where the body put it with Edit::Select: what a change of length made or kept, a selection
    // moved with its frames (Insert Silence, Trim, Compress, Expand, a take).
    Placed,
};

class Edit {
public:
    Edit(EditorState& state, Progress& progress) : state(state), progress(progress) {}
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    EditorState& state;
    Progress& progress;

    // The body writes the touched samples in place itself.
    void Record(Touch touch);
    // Expand, whose step computes its way back (expand_undo.h) instead of copying the samples;
    // the body tells how far its stretch has come, so that a cancel puts back only that.
    void RecordExpand(Touch touch, const ExpandUndo& undo);
    void StretchedTo(const StretchPoint& at);
    // Samples first..last go through `op`, the length stays: in place, or copied through `op`
    // into a new block when the undo step takes the whole buffer.
    void Map(int64_t first, int64_t last, const SampleOp& op);
    // The same for an `op` that reads and writes only the piece it is given (and its offset):
    // the pieces run on all cores, with the same result as Map's one after another.
    void MapEach(int64_t first, int64_t last, const SampleOp& op);
    // MapEach over values of the held type: make(std::type_identity<T>) gives the op over
    // pieces of T, std::function<void(std::span<T>, int64_t offset)>.
    template <class Make>
    void MapValues(int64_t first, int64_t last, Make make) {
        VisitType(state.wave.Format().type, [&](auto tag) {
            using T = typename decltype(tag)::type;
            constexpr int64_t k = sizeof(T) / sizeof(int16_t);
            if constexpr (k == 1) {
                MapEach(first, last, make(tag));
            } else {
                auto op = make(tag);
                MapEach(first, last, [&op](std::span<int16_t> units, int64_t offset) {
                    op(std::span<T>(reinterpret_cast<T*>(units.data()), units.size() / k), offset / k);
                });
            }
        });
    }
    // The buffer becomes `pieces` laid end to end. In place the pieces must stay apart: a run
    // that moves reads nothing another moved run writes, and a reversed run stays where it is.
    void Rearrange(Touch touch, std::span<const Piece> pieces);
    void Rearrange(Touch touch, std::initializer_list<Piece> pieces) {
        Rearrange(touch, std::span<const Piece>(pieces.begin(), pieces.size()));
    }
    // The buffer becomes `newSize` new values: fill(old, to, begin, end) writes values
    // begin..end (0-based, end excluded) of the new buffer at `to` from the old buffer, which it
    // only reads, both given as their units (wave_file.h). The pieces run on all cores; the step
    // takes the old buffer whole.
    using FillFrom = std::function<void(const int16_t* old, int16_t* to, int64_t begin, int64_t end)>;
    void Rebuild(int64_t newSize, const FillFrom& fill);
    // The whole buffer becomes values of `to`: fill(old, out) writes them into `out` (empty,
    // with room reserved where it could be) from the old units, which the step holds.
    void Reformat(const SampleFormat& to, const std::function<void(const SampleBuffer& old, SampleBuffer& out)>& fill);
    // The command did nothing after all: no redraw (Paste with an empty clipboard, a file Add
    // File rejected).
    void Skip() { skipped_ = true; }
    // What else a cancel of the command puts back, beside the samples and the selection its
    // step gives back (Cut's clipboard).
    void OnCancel(std::function<void()> restore) { onCancel_ = std::move(restore); }
    // The selection the command leaves (SelectionAfter); AsFound unless the body says otherwise.
    void LeaveSelection(SelectionAfter rule) { selectionAfter_ = rule; }
    // Placed: the command leaves first..last selected.
    void Select(int32_t first, int32_t last) {
        selectionAfter_ = SelectionAfter::Placed;
        placed_ = {first, last};
    }
    SelectionAfter SelectionRule() const { return selectionAfter_; }
    EditorState::Range PlacedSelection() const { return placed_; }

    // The body's result follows from the state before it and `factor` alone.
    void Replayable(ReplayableCommand::Kind kind, float factor = 0) { replay_.kind = kind, replay_.factor = factor; }
    const ReplayableCommand& Replay() const { return replay_; }

    bool Skipped() const { return skipped_; }
    bool Stated() const { return stated_; }
    // What the body said it writes; only when Stated().
    const Touch& Touched() const { return touch_; }

private:
    void State(Touch touch);
    // Progress.Advance as a report between the rounds of a pass.
    std::function<void(int64_t done, int64_t total)> Reporter();
    void MapRuns(int64_t first, int64_t last, const SampleOp& op, bool allCores);
    void RearrangeInPlace(std::span<const Piece> pieces, int64_t newSize);
    // The reversed runs and the zeros of a layout whose copied runs stand in place already.
    void FillPieces(std::span<const Piece> pieces, const std::vector<int64_t>& to, int16_t* base, int64_t newSize);
    // The whole-buffer path: when the step takes the buffer's block, it is returned and `out` has
    // room for `newSize` samples; otherwise the step is recorded as by Record and null returned.
    const SampleBuffer* TakeWhole(Touch touch, size_t newSize, SampleBuffer& out);

    bool stated_ = false;
    Touch touch_{};
    bool skipped_ = false;
    std::function<void()> onCancel_;
    ReplayableCommand replay_;
    SelectionAfter selectionAfter_ = SelectionAfter::AsFound;
    EditorState::Range placed_{1, 1};

    friend void RunCommand(EditorState&, Progress&, const std::function<void(Edit&)>&, RedrawErrors);
};

// Runs one command: sets blnChanged, runs `body`, then ends the command for the history and
// redraws once (unless the body skipped). With EndQuietly an error of the redraw ends the command
// without reaching the caller. Reports to CurrentProgress().
void RunCommand(EditorState& state, const std::function<void(Edit&)>& body,
                RedrawErrors redrawErrors = RedrawErrors::Propagate);
// The same with a watcher of the command's progress.
void RunCommand(EditorState& state, Progress& progress, const std::function<void(Edit&)>& body,
                RedrawErrors redrawErrors = RedrawErrors::Propagate);

// Undo and Redo as commands: the history's step, then one redraw. False (no redraw) when there
// is no step or it could not be taken. A step stops before it starts, while it comes back from
// the spill file, or between the rounds of an Expand step's gather or stretch, with everything as
// before; never part-way through another exchange in memory.
bool Undo(EditorState& state);
bool Redo(EditorState& state);

}  // namespace sonvira
