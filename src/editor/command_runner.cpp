// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/command_runner.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "editor/edit_support.h"
#include "wave/parallel.h"

namespace sonvira {

void Edit::State(Touch touch) {
    // A second statement would record a second step for one command.
    if (stated_) throw std::logic_error("a command states what it touches once");
    stated_ = true;
    touch_ = touch;
}

// A cancel during the step's own copy leaves the history as it was: the command has stated
// nothing and written nothing.
void Edit::Record(Touch touch) {
    State(touch);
    try {
        if (touch.IsSplice()) state.history.RecordSplice(state, touch.first, touch.removed, touch.inserted, Reporter());
        else if (touch.resize) state.history.RecordResize(state, touch.first, Reporter());
        else state.history.RecordKeep(state, touch.first, touch.last, Reporter());
    } catch (...) {
        stated_ = false;
        throw;
    }
}

void Edit::RecordExpand(Touch touch, const ExpandUndo& undo) {
    State(touch);
    state.history.RecordExpand(state, undo);
}

void Edit::StretchedTo(const StretchPoint& at) { state.history.NoteStretchedTo(at); }

const SampleBuffer* Edit::TakeWhole(Touch touch, size_t newSize, SampleBuffer& out) {
    // A splice's step holds only its removed run; the rest moves in place.
    if (touch.IsSplice()) {
        Record(touch);
        return nullptr;
    }
    State(touch);
    try {
        return touch.resize ? state.history.TakeResize(state, touch.first, newSize, out, Reporter())
                            : state.history.TakeKeep(state, touch.first, touch.last, out, Reporter());
    } catch (...) {
        stated_ = false;
        throw;
    }
}

edit_detail::Between Edit::Reporter() {
    return [this](int64_t done, int64_t total) { progress.Advance(done, total); };
}

namespace {

// Map goes through its run in pieces that stay in cache: the command's pass over the samples and
// the copy into a new block are one pass through memory, and a long pass reports between pieces.
// MapEach reports between rounds of pieces (ForEachRound), which run at once.
constexpr int64_t kPiece = 16384;

}  // namespace

void Edit::Map(int64_t first, int64_t last, const SampleOp& op) { MapRuns(first, last, op, false); }

void Edit::MapEach(int64_t first, int64_t last, const SampleOp& op) { MapRuns(first, last, op, true); }

// One pass for both: serially a round is one piece, run on the command's thread; on all cores a
// round's pieces run at once. The pieces hold whole values of the held type: their bounds lie on
// the grid of kPiece units, an even number.
void Edit::MapRuns(int64_t first, int64_t last, const SampleOp& op, bool allCores) {
    const int64_t round = allCores ? 0 : kPiece;
    edit_detail::RequireBlock(state.wave, first, last);
    const int64_t k = state.wave.UnitsPerValue();
    SampleBuffer fresh;
    const auto* old = TakeWhole(Touch::Keep(static_cast<int32_t>(first), static_cast<int32_t>(last)),
                                state.wave.ValueCount(), fresh);
    first = (first - 1) * k + 1;
    last *= k;
    const int64_t total = last - first + 1;
    if (!old) {
        const std::span<int16_t> run = std::span<int16_t>(state.wave.MutableUnits())
                                           .subspan(static_cast<size_t>(first - 1), static_cast<size_t>(total));
        ForEachRound(
            total, Reporter(),
            [&](int64_t b, int64_t e) { op(run.subspan(static_cast<size_t>(b), static_cast<size_t>(e - b)), b); },
            kPiece, round);
        return;
    }
    const auto at = [old](int64_t i) { return old->begin() + static_cast<std::ptrdiff_t>(i); };
    fresh.insert(fresh.end(), old->begin(), at(first - 1));
    const size_t start = fresh.size();
    const int16_t* const from = old->data() + (first - 1);
    // Each piece is copied and mapped while it is in the cache.
    AppendInRounds(
        fresh, total, 1, Reporter(),
        [&](int64_t b, int64_t e) {
            int16_t* const to = fresh.data() + start;
            std::memcpy(to + b, from + b, static_cast<size_t>(e - b) * sizeof(int16_t));
            op(std::span<int16_t>(to + b, static_cast<size_t>(e - b)), b);
        },
        kPiece, round);
    fresh.insert(fresh.end(), at(last), old->end());
    state.wave.ReplaceSamples(std::move(fresh));
}

void Edit::Rebuild(int64_t newSize, const FillFrom& fill) {
    SampleBuffer fresh;
    const SampleBuffer* old = TakeWhole(Touch::ResizeFrom(1), static_cast<size_t>(newSize), fresh);
    // Without the whole-buffer path the old samples stay in place until the new block replaces
    // them, so a stop part-way has written nothing.
    const int16_t* const from = old ? old->data() : state.wave.Units().data();
    AppendInRounds(fresh, newSize, state.wave.UnitsPerValue(), Reporter(),
                   [&](int64_t b, int64_t e) { fill(from, fresh.data(), b, e); });
    state.wave.ReplaceSamples(std::move(fresh));
}

void Edit::Reformat(const SampleFormat& to, const std::function<void(const SampleBuffer&, SampleBuffer&)>& fill) {
    const int64_t n = state.wave.DLen();
    const int64_t from = state.wave.UnitsPerValue(), k = to.UnitsPerValue();
    SampleBuffer fresh;
    // The room is asked for in values of the old format.
    const SampleBuffer* old = TakeWhole(Touch::ResizeFrom(1), static_cast<size_t>((n * k + from - 1) / from), fresh);
    if (!old) old = &state.wave.Units();  // the step holds a copy: the buffer is read in place
    fill(*old, fresh);
    state.wave.ReplaceSamples(std::move(fresh), to);
}

void Edit::Rearrange(Touch touch, std::span<const Piece> given) {
    // The pieces count values; the buffer holds k units of each, moved as they stand.
    const int64_t k = state.wave.UnitsPerValue();
    std::vector<Piece> scaled;
    if (k > 1) {
        scaled.assign(given.begin(), given.end());
        for (Piece& p : scaled) p.from *= k, p.count *= k, p.width *= k;
    }
    const std::span<const Piece> pieces = k > 1 ? std::span<const Piece>(scaled) : given;
    int64_t newSize = 0;
    for (const Piece& p : pieces) newSize += p.count;
    SampleBuffer fresh;
    if (const auto* old = TakeWhole(touch, static_cast<size_t>(newSize / k), fresh)) {
        int64_t done = 0;
        for (const Piece& p : pieces) {
            const int64_t base = done;
            done += p.count;
            const size_t start = fresh.size();
            // A reversed run goes by frames; the others by samples.
            const int64_t w = p.kind == Piece::Reversed ? p.width : 1;
            const int64_t units = p.count / w;
            const int16_t* const from = old->data() + p.from;
            progress.Advance(base, newSize);
            AppendInRounds(
                fresh, units, w,
                [&](int64_t r, int64_t) {
                    if (r > 0) progress.Advance(base + r * w, newSize);
                },
                [&](int64_t b, int64_t e) {
                    int16_t* const to = fresh.data() + start;
                    if (p.kind == Piece::Copy)
                        std::memcpy(to + b, from + b, static_cast<size_t>(e - b) * sizeof(int16_t));
                    else if (p.kind == Piece::Reversed)
                        edit_detail::ReverseFramesCopy(from, units, w, to, b, e);
                },
                std::max<int64_t>(1, kParallelBlock / w));
        }
        state.wave.ReplaceSamples(std::move(fresh));
        return;
    }
    RearrangeInPlace(pieces, newSize);
}

void Edit::RearrangeInPlace(std::span<const Piece> pieces, int64_t newSize) {
    // In place: a longer buffer grows first (with zeros), so the runs moving up have their room;
    // those go from the top down, the runs moving down from the bottom up. A stop while they
    // move takes them back and the buffer has its old length again; after them it has its new
    // one: so a step that holds only the changed runs finds everything else whole.
    clsWaveFile& w = state.wave;
    const int64_t k = w.UnitsPerValue();
    const int64_t oldSize = static_cast<int64_t>(w.Units().size());
    if (newSize > oldSize) w.changeSize(static_cast<int32_t>(newSize / k));
    int16_t* base = w.MutableUnits().data();
    std::vector<int64_t> to;
    to.reserve(pieces.size());
    int64_t next = 0;
    for (const Piece& p : pieces) {
        to.push_back(next);
        next += p.count;
    }
    const Piece* const first = pieces.data();
    std::vector<size_t> moved;
    moved.reserve(pieces.size());
    const auto move = [&](size_t i) {
        edit_detail::MoveRunOrBack(base, first[i].from, to[i], first[i].count,
                                   [this, at = to[i], newSize](int64_t done, int64_t) { progress.Advance(at + done, newSize); });
        moved.push_back(i);
    };
    try {
        for (size_t i = pieces.size(); i-- > 0;)
            if (first[i].kind == Piece::Copy && to[i] > first[i].from) move(i);
        for (size_t i = 0; i < pieces.size(); ++i)
            if (first[i].kind == Piece::Copy && to[i] < first[i].from) move(i);
    } catch (...) {
        for (auto i = moved.rbegin(); i != moved.rend(); ++i) edit_detail::MoveRun(base, to[*i], first[*i].from, first[*i].count);
        if (newSize > oldSize) w.changeSize(static_cast<int32_t>(oldSize / k));
        throw;
    }
    if (newSize < oldSize) {
        w.changeSize(static_cast<int32_t>(newSize / k));
        base = w.MutableUnits().data();
    }
    FillPieces(pieces, to, base, newSize);
}

void Edit::FillPieces(std::span<const Piece> pieces, const std::vector<int64_t>& to, int16_t* base, int64_t newSize) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        progress.Advance(to[i], newSize);
        int16_t* const run = base + to[i];
        const Piece& p = pieces[i];
        if (p.kind == Piece::Reversed) {
            edit_detail::ReverseFramesInPlace(run, p.count / p.width, p.width, [&](int64_t done, int64_t) {
                if (done > 0) progress.Advance(to[i] + done * p.width, newSize);
            });
        } else if (p.kind == Piece::Zeros) {
            ForEachRound(p.count, [&](int64_t done, int64_t) {
                if (done > 0) progress.Advance(to[i] + done, newSize);
            }, [run](int64_t b, int64_t e) { std::fill(run + b, run + e, int16_t{0}); });
        }
    }
}

namespace {

// A statement in values as one in units of the buffer, which the journal counts: each value is
// k units.
struct UnitTouch {
    bool resize;
    int64_t first, last, removed, inserted, keepFrom, keepTo;
};
UnitTouch InUnits(const Touch& t, int64_t k) {
    const auto at = [k](int64_t i) { return (i - 1) * k + 1; };
    return {t.resize, at(t.first), int64_t{t.last} * k, t.removed < 0 ? t.removed : t.removed * k,
            t.inserted < 0 ? t.inserted : t.inserted * k, at(t.keepFrom), int64_t{t.keepTo} * k};
}

// The runs of a stated change, from the buffer's lengths before and after it. A statement that
// does not fit the lengths counts as a change of everything from its first sample on.
std::vector<SampleSplice> SplicesOf(const UnitTouch& t, int64_t before, int64_t after) {
    const int64_t first = std::clamp<int64_t>(t.first, 1, std::min(before, after) + 1);
    if (!t.resize) {
        const int64_t last = std::min<int64_t>(t.last, after);
        const int64_t n = std::max<int64_t>(0, last - first + 1);
        return {{first, n, n}};
    }
    if (t.removed >= 0 && t.inserted >= 0 && t.first >= 1 && t.first - 1 + t.removed <= before &&
        after - before == t.inserted - t.removed)
        return {{t.first, t.removed, t.inserted}};
    if (t.keepTo >= t.keepFrom && t.keepFrom >= 1 && t.keepTo <= before && after == t.keepTo - t.keepFrom + 1) {
        std::vector<SampleSplice> runs;
        if (t.keepFrom > 1) runs.push_back({1, t.keepFrom - 1, 0});
        if (t.keepTo < before) runs.push_back({t.keepTo + 1, before - t.keepTo, 0});
        return runs;
    }
    return {{first, before - first + 1, after - first + 1}};
}

}  // namespace

namespace {

// The bar shows the whole command: the body's reports fill its first part, and the journal's copy
// of what the body wrote (when there is a journal) the rest.
class PhaseProgress final : public Progress {
public:
    PhaseProgress(Progress& whole, double bodyShare) : whole_(whole), share_(bodyShare) {}
    // The journal's part starts.
    void Next() {
        base_ = share_;
        share_ = 1.0 - share_;
    }

protected:
    bool Report(int64_t done, int64_t total) override {
        constexpr int64_t kScale = int64_t{1} << 30;
        try {
            if (base_ == 0.0 && share_ == 1.0) {
                whole_.Advance(done, total);
            } else {
                const double f = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
                whole_.Advance(static_cast<int64_t>((base_ + share_ * f) * kScale), kScale);
            }
        } catch (const Error& e) {
            if (e.Number() != kErrCancel) throw;
            return false;
        }
        return true;
    }

private:
    Progress& whole_;
    double base_ = 0.0, share_;
};

// In units of the buffer, as the journal keeps them.
SampleChange ChangeOf(const Edit& edit, int64_t lengthBefore, int16_t channelsBefore) {
    const EditorState& state = edit.state;
    const auto len = static_cast<int64_t>(state.wave.Units().size());
    const UnitTouch t = InUnits(edit.Touched(), state.wave.UnitsPerValue());
    SampleChange c;
    c.resize = t.resize;
    c.first = std::clamp<int64_t>(t.first, 1, len + 1);
    c.last = c.resize ? len : std::min<int64_t>(t.last, len);
    c.oldLength = lengthBefore;
    c.oldChannels = channelsBefore;
    // A new channel count starts the journal over from a copy, under an origin that says it.
    c.restart = state.wave.GetNoOfChannels() != channelsBefore;
    return c;
}

// The journal learns the change while the command can still be cancelled: its copy reports.
void Journal(Edit& edit, PhaseProgress& phases, int64_t lengthBefore, int16_t channelsBefore) {
    EditorState& state = edit.state;
    if (!state.onSamplesChanged || !edit.Stated() || !state.wave.HasSamples()) return;
    SampleChange c = ChangeOf(edit, lengthBefore, channelsBefore);
    c.splices = SplicesOf(InUnits(edit.Touched(), state.wave.UnitsPerValue()), lengthBefore,
                          static_cast<int64_t>(state.wave.Units().size()));
    phases.Next();
    c.between = [&phases](int64_t done, int64_t total) { phases.Advance(done, total); };
    c.command = edit.Replay();
    state.onSamplesChanged(c);
}

// A cancelled command leaves the document as it was: its step, if it has one, gives back the
// samples it has written so far. Without a step (no room for one) they stay, and the journal
// learns them as they stand.
void AfterCancel(Edit& edit, bool wasChanged, int64_t lengthBefore, int16_t channelsBefore,
                 const std::function<void()>& onCancel) {
    EditorState& state = edit.state;
    if (!edit.Stated() || state.history.RevertCommand(state)) {
        state.blnChanged = wasChanged;
        if (onCancel) onCancel();
    } else if (state.onSamplesChanged && state.wave.HasSamples()) {
        SampleChange c = ChangeOf(edit, lengthBefore, channelsBefore);
        c.splices = {{c.first, c.resize ? lengthBefore - c.first + 1 : c.last - c.first + 1, c.last - c.first + 1}};
        state.onSamplesChanged(c);
    }
}

}  // namespace

namespace {

// The one place that sets what a command leaves as the selection (SelectionAfter).
void LeaveSelection(Edit& edit, EditorState::Range found, EditorState::Range frames, int64_t lengthBefore) {
    EditorState& state = edit.state;
    if (state.lngSelStart != found.start || state.lngSelEnd != found.end)
        throw std::logic_error("a command leaves its selection through Edit::Select or LeaveSelection");
    EditorState::Range r = found;
    if (edit.SelectionRule() == SelectionAfter::Frames) r = frames;
    else if (edit.SelectionRule() == SelectionAfter::Placed) r = edit.PlacedSelection();
    state.lngSelStart = r.start;
    state.lngSelEnd = r.end;
    if (edit.SelectionRule() == SelectionAfter::AsFound && state.wave.HasSamples() &&
        static_cast<int64_t>(state.wave.Samples().size()) < lengthBefore)
        edit_detail::KeepSelectionInside(state);
}

}  // namespace

void RunCommand(EditorState& state, Progress& progress, const std::function<void(Edit&)>& body,
                RedrawErrors redrawErrors) {
    const bool wasChanged = state.blnChanged;
    const auto lengthBefore = static_cast<int64_t>(state.wave.Units().size());
    const int16_t channelsBefore = state.wave.GetNoOfChannels();
    const uint64_t before = state.wave.Stamp();
    state.blnChanged = true;
    PhaseProgress phases(progress, state.onSamplesChanged ? 0.5 : 1.0);
    Edit edit(state, phases);
    edit.replay_ = {ReplayableCommand::None, 0, state.lngSelStart, state.lngSelEnd, state.intEditChannel};
    const EditorState::Range found{state.lngSelStart, state.lngSelEnd}, frames = state.FrameSelection();
    try {
        body(edit);
        if (!edit.Skipped()) LeaveSelection(edit, found, frames, lengthBefore);
        // The last point to stop at before the journal: a body that writes in place without
        // reporting is put back from its step like one cancelled part-way.
        if (!edit.Skipped()) {
            phases.Advance(1, 1);
            Journal(edit, phases, lengthBefore, channelsBefore);
        }
    } catch (const Error& e) {
        if (e.Number() == kErrCancel) AfterCancel(edit, wasChanged, lengthBefore, channelsBefore, edit.onCancel_);
        else if (e.Number() == kErrTooLong && !edit.Stated()) state.blnChanged = wasChanged;  // refused before it began
        throw;
    }
    if (edit.Skipped()) return;
    // The selection the command left is the one Redo gives back.
    state.history.NoteCommandEnd(state);
    // The redraw reads the block maxima of what the command wrote only.
    if (edit.Stated()) {
        const Touch& t = edit.Touched();
        if (t.resize) state.peaks.ChangedFrom(t.first);
        else state.peaks.Changed(t.first, t.last);
    }
    state.peaks.Accept(state.wave, before);
    try {
        state.Redraw();
    } catch (const Error&) {
        if (redrawErrors == RedrawErrors::Propagate) throw;
    }
}

namespace {

NoProgress gNoProgress;
thread_local Progress* tProgress = &gNoProgress;

}  // namespace

Progress& CurrentProgress() { return *tProgress; }

ProgressScope::ProgressScope(Progress& progress)
    : previous_(std::exchange(tProgress, &progress)),
      previousIo_(SetIoReport([&progress](int64_t done, int64_t total) { progress.Advance(done, total); })) {}

ProgressScope::~ProgressScope() {
    tProgress = previous_;
    SetIoReport(std::move(previousIo_));
}

void RunCommand(EditorState& state, const std::function<void(Edit&)>& body, RedrawErrors redrawErrors) {
    RunCommand(state, CurrentProgress(), body, redrawErrors);
}

namespace {

// The block maxima learn what the step wrote, so the redraw reads only that.
void NoteStepWritten(EditorState& state, uint64_t before) {
    const History::Written& w = state.history.LastWritten();
    if (w.resize) state.peaks.ChangedFrom(w.first);
    else state.peaks.Changed(w.first, w.last);
    state.peaks.Accept(state.wave, before);
}

void NoteExchange(EditorState& state, SampleChange::Origin origin, int64_t lengthBefore, int16_t channelsBefore) {
    if (!state.onSamplesChanged || !state.wave.HasSamples()) return;
    const History::Written& x = state.history.LastWrittenUnits();
    const int64_t len = static_cast<int64_t>(state.wave.Units().size());
    SampleChange c;
    c.origin = origin;
    c.resize = x.resize;
    c.first = std::clamp<int64_t>(x.first, 1, len + 1);
    c.last = x.resize ? len : std::min<int64_t>(x.last, len);
    c.oldLength = lengthBefore;
    c.oldChannels = channelsBefore;
    c.restart = state.wave.GetNoOfChannels() != channelsBefore;
    state.onSamplesChanged(c);
}

// Undo and Redo stop before their step starts, while a step comes back from the spill file and
// between the rounds of an Expand step (the history reports them); another exchange in memory
// cannot stop part-way.
bool Exchange(EditorState& state, bool (History::*step)(EditorState&), SampleChange::Origin origin) {
    CurrentProgress().Advance(0, 1);
    const uint64_t before = state.wave.Stamp();
    const auto lengthBefore = static_cast<int64_t>(state.wave.Units().size());
    const int16_t channelsBefore = state.wave.GetNoOfChannels();
    if (!(state.history.*step)(state)) return false;
    NoteStepWritten(state, before);
    NoteExchange(state, origin, lengthBefore, channelsBefore);
    state.Redraw();
    return true;
}

}  // namespace

bool Undo(EditorState& state) { return Exchange(state, &History::Undo, SampleChange::Undo); }

bool Redo(EditorState& state) { return Exchange(state, &History::Redo, SampleChange::Redo); }

}  // namespace sonvira
