// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/history.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/editor_state.h"
#include "editor/history_blocks.h"
#include "wave/parallel.h"

namespace sonvira {

using namespace history_blocks;

namespace {

// A step whose range leaves out at most 1/32 of its own size stores the whole buffer instead:
// a few more samples buy an undo that trades two blocks instead of copying either.
bool NearlyWhole(int64_t outside, int64_t count) { return outside <= count / 32; }

// A block kept from a dropped step is worth reusing when it is not much larger than needed.
bool Reusable(const Block& b, size_t count) {
    return count > 0 && b.capacity() >= count && b.capacity() - count <= count / 8 + 4096;
}

// Appends count samples from `from` to `to` (its room reserved) in rounds on all cores, with
// `report` before each.
void CopyInRounds(Block& to, const int16_t* from, int64_t count, const History::CopyReport& report) {
    const size_t start = to.size();
    AppendInRounds(to, count, 1, report, [&](int64_t b, int64_t e) {
        std::memcpy(to.data() + start + b, from + b, static_cast<size_t>(e - b) * sizeof(int16_t));
    });
}

// The stored range of a step, widened as RecordKeep and RecordResize document: {first, count}.
struct Range {
    int64_t first;
    int64_t count;
};

Range KeepRange(int64_t len, int64_t first, int64_t last) {
    int64_t f = std::clamp<int64_t>(first, 1, len + 1);
    int64_t l = std::min<int64_t>(last, len);
    if (f <= l && NearlyWhole((f - 1) + (len - l), l - f + 1)) {
        f = 1;
        l = len;
    }
    return {f, std::max<int64_t>(0, l - f + 1)};
}

Range ResizeRange(int64_t len, int64_t first) {
    int64_t f = std::clamp<int64_t>(first, 1, len + 1);
    if (f <= len && NearlyWhole(f - 1, len - f + 1)) f = 1;
    return {f, len - f + 1};
}

// A value index as the index of its first unit: the steps hold units (sample_format.h).
int64_t FirstUnit(const EditorState& state, int64_t first) { return (first - 1) * state.wave.UnitsPerValue() + 1; }
int64_t Units(const EditorState& state, int64_t values) { return values * state.wave.UnitsPerValue(); }

}  // namespace

History::History() = default;

History::Written History::LastWritten() const {
    const int64_t k = writtenPer_;
    return {written_.resize, (written_.first - 1) / k + 1, written_.last / k};
}
History::~History() { ForgetDisk(); }

void History::RecordKeep(EditorState& state, int32_t first, int32_t last, const CopyReport& report) {
    if (!state.wave.HasSamples()) return;
    const Range r = KeepRange(static_cast<int64_t>(state.wave.Units().size()), FirstUnit(state, first),
                              Units(state, last));
    Record(state, false, r.first, r.count, report);
}

void History::RecordResize(EditorState& state, int32_t first, const CopyReport& report) {
    if (!state.wave.HasSamples()) return;
    const Range r = ResizeRange(static_cast<int64_t>(state.wave.Units().size()), FirstUnit(state, first));
    Record(state, true, r.first, r.count, report);
}

void History::RecordSplice(EditorState& state, int32_t first, int64_t removed, int64_t inserted,
                           const CopyReport& report) {
    if (!state.wave.HasSamples()) return;
    const auto len = static_cast<int64_t>(state.wave.DLen());
    // A statement that does not fit the buffer keeps everything from its first sample on.
    if (first < 1 || removed < 0 || inserted < 0 || first - 1 + removed > len) return RecordResize(state, first, report);
    Record(state, true, FirstUnit(state, first), Units(state, removed), report, Units(state, inserted));
}

const Block* History::TakeKeep(EditorState& state, int32_t first, int32_t last, Block& out,
                               const CopyReport& report) {
    if (!state.wave.HasSamples()) return nullptr;
    const auto len = static_cast<int64_t>(state.wave.Units().size());
    const Range r = KeepRange(len, FirstUnit(state, first), Units(state, last));
    if (r.count == len && Take(state, false, static_cast<size_t>(len), out)) return &steps_.back().data;
    Record(state, false, r.first, r.count, report);
    return nullptr;
}

const Block* History::TakeResize(EditorState& state, int32_t first, size_t newSize, Block& out,
                                 const CopyReport& report) {
    if (!state.wave.HasSamples()) return nullptr;
    const auto len = static_cast<int64_t>(state.wave.Units().size());
    const Range r = ResizeRange(len, FirstUnit(state, first));
    if (r.count == len && Take(state, true, static_cast<size_t>(Units(state, static_cast<int64_t>(newSize))), out))
        return &steps_.back().data;
    Record(state, true, r.first, r.count, report);
    return nullptr;
}

bool History::Take(EditorState& state, bool resize, size_t newSize, Block& out) {
    Block& buf = state.wave.MutableSamples();
    const size_t n = buf.size();
    // The step is counted by the block it holds, so only a block about the step's size is taken
    // as it is; a step above the cap is Record's to refuse.
    if (newSize == 0 || n * sizeof(int16_t) > cap_ || !Reusable(buf, n)) return false;
    const size_t bytes = BytesOf(buf);
    if (bytes > cap_) return false;
    SetRedoAside();
    // The redo steps go first, then the oldest; the block of a dropped step may take the
    // command's result.
    size_t none = kNone;
    while (stored_ - BytesOf(spare_) + bytes > cap_) {
        if (!EvictAside() && !EvictOldest(none, true)) break;
    }
    try {
        if (Reusable(spare_, newSize)) {
            stored_ -= BytesOf(spare_);
            out.swap(spare_);
            out.clear();
        } else {
            ReleaseSpare();
            out = NewBlock(newSize);
        }
        Step s;
        s.resize = resize;
        s.first = 1;
        s.length = static_cast<int64_t>(n);
        s.selStart = state.lngSelStart;
        s.selEnd = state.lngSelEnd;
        HoldSide(s, state);
        steps_.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
        Release(out);
        Tell(state);
        return false;
    }
    Step& s = steps_.back();
    s.data.swap(buf);
    stored_ += s.Bytes();
    pos_ = steps_.size();
    awaitingEnd_ = true;
    Tell(state);
    return true;
}

void History::Record(EditorState& state, bool resize, int64_t first, int64_t count, const CopyReport& report,
                     int64_t other) {
    const auto n = static_cast<size_t>(count);
    const size_t bytes = n * sizeof(int16_t);
    SetRedoAside();
    if (bytes > cap_) {
        // Beyond memory altogether: the step goes straight to the spill file when the budget
        // has room for it.
        if (cap_ > 0 && RecordOnDisk(state, resize, first, count, report, other)) return;
        // The command still runs; only its step cannot be kept, and with it goes every way
        // back to an earlier state. A cap of 0 keeps no history by intent: nothing to tell.
        return KeepNothing(state, cap_ > 0);
    }
    // The redo steps go first, then the oldest; the block of a dropped or spilled step is taken
    // over when it fits.
    size_t none = kNone;
    while (!Reusable(spare_, n)) {
        ReleaseSpare();
        if (stored_ + bytes <= cap_) break;
        if (!EvictAside() && !EvictOldest(none, true)) break;
    }
    const Block& src = state.wave.Samples();
    Step s;
    s.resize = resize;
    s.first = first;
    s.other = other;
    s.length = static_cast<int64_t>(src.size());
    s.selStart = state.lngSelStart;
    s.selEnd = state.lngSelEnd;
    try {
        HoldSide(s, state);
        if (Reusable(spare_, n)) {
            stored_ -= BytesOf(spare_);
            s.data.swap(spare_);
            s.data.clear();
        } else {
            s.data = NewBlock(n);
        }
    } catch (const std::bad_alloc&) {
        return KeepNothing(state);
    }
    try {
        CopyInRounds(s.data, src.data() + (first - 1), count, report);
    } catch (...) {
        // Stopped before the command wrote anything: no step, and the redo steps come back.
        RestoreAside();
        Tell(state);
        throw;
    }
    try {
        const size_t held = s.Bytes();
        steps_.push_back(std::move(s));
        stored_ += held;
    } catch (const std::bad_alloc&) {
        return KeepNothing(state);
    }
    pos_ = steps_.size();
    awaitingEnd_ = true;
    Tell(state);
}

void History::RecordExpand(EditorState& state, const ExpandUndo& how) {
    if (!state.wave.HasSamples()) return;
    const auto n = static_cast<size_t>(how.KeptCount());
    const size_t bytes = n * sizeof(int16_t);
    // The plan counts units; RecordResize takes the value they start.
    if (cap_ == 0 || bytes > cap_)
        return RecordResize(state, static_cast<int32_t>((how.FirstValue() - 1) / state.wave.UnitsPerValue() + 1));
    SetRedoAside();
    ReleaseSpare();
    size_t none = kNone;
    while (stored_ + bytes > cap_)
        if (!EvictAside() && !EvictOldest(none, false)) break;
    Step s;
    s.resize = true;
    s.first = how.FirstValue();
    s.length = how.L;
    s.selStart = state.lngSelStart;
    s.selEnd = state.lngSelEnd;
    s.stretched = how.Untouched();
    try {
        HoldSide(s, state);
        s.data.resize(n);
        CopyKept(how, state.wave, s.data.data());
        s.expand = how;
        const size_t held = s.Bytes();
        steps_.push_back(std::move(s));
        stored_ += held;
    } catch (const std::bad_alloc&) {
        return KeepNothing(state);
    }
    pos_ = steps_.size();
    awaitingEnd_ = true;
    Tell(state);
}

void History::NoteStretchedTo(const StretchPoint& at) {
    if (awaitingEnd_ && pos_ > 0 && pos_ == steps_.size() && steps_.back().expand) steps_.back().stretched = at;
}

void History::NoteCommandEnd(const EditorState& state) {
    DropAside();
    if (!awaitingEnd_) return;
    awaitingEnd_ = false;
    if (pos_ == 0 || pos_ != steps_.size()) return;
    Step& s = steps_[pos_ - 1];
    // A command that did not change the length as it stated leaves a step that cannot be undone.
    const auto held = static_cast<int64_t>(s.onDisk ? s.disk.bytes / sizeof(int16_t) : s.data.size());
    if (s.other >= 0 && !s.expand &&
        static_cast<int64_t>(state.wave.Samples().size()) != s.length - held + s.other)
        return Forget();
    s.otherSelStart = state.lngSelStart;
    s.otherSelEnd = state.lngSelEnd;
    s.otherKnown = true;
}

bool History::RevertCommand(EditorState& state) {
    if (!awaitingEnd_ || pos_ == 0 || pos_ != steps_.size()) return false;
    Step& s = steps_.back();
    const size_t bytes = s.Bytes();
    Block& buf = state.wave.MutableSamples();
    const auto base = static_cast<size_t>(s.first) - 1;
    // Nothing spills between a step's recording and its command's end: a step on disk was
    // recorded there (beyond the memory cap).
    if (s.other >= 0) {
        if (!PutSpliceBack(buf, s)) return false;
        UnrecordDisk(s);
    } else if (s.onDisk) {
        std::string why;
        if (s.resize && !Respace(buf, base, buf.size() - base, s.disk.bytes / sizeof(int16_t))) return false;
        if (buf.size() < base + s.disk.bytes / sizeof(int16_t) || !spill_->Read(s.disk, buf.data() + base, why))
            return false;
        UnrecordDisk(s);
    } else if (s.expand) {
        // Only what the command has moved and written goes back.
        UndoExpand(state.wave, *s.expand, s.data, s.stretched);
    } else if (buf.empty() || (base == 0 && s.extra.empty() && s.data.size() == static_cast<size_t>(s.length))) {
        // The step took the buffer's block (Take), or holds the whole buffer as it was: its block
        // becomes the buffer again, uncopied.
        buf.swap(s.data);
    } else {
        // Back to the old length, then the stored samples over their place, on all cores.
        if (s.resize) buf.resize(base + s.data.size());
        int16_t* const to = buf.data() + base;
        const int16_t* const from = s.data.data();
        ForEachRange(static_cast<int64_t>(s.data.size()), [to, from](int64_t b, int64_t e) {
            std::memcpy(to + b, from + b, static_cast<size_t>(e - b) * sizeof(int16_t));
        });
    }
    state.lngSelStart = s.selStart;
    state.lngSelEnd = s.selEnd;
    state.wave.MutableMarkers() = std::move(s.markers);
    state.wave.SetChannelCount(s.channels);
    state.wave.MutableFormat() = s.format;
    stored_ -= bytes;
    steps_.pop_back();
    pos_ = steps_.size();
    awaitingEnd_ = false;
    RestoreAside();
    return true;
}

void History::HoldSide(Step& s, const EditorState& state) {
    s.markers = state.wave.Markers();
    s.channels = state.wave.GetNoOfChannels();
    s.format = state.wave.Format();
}

void History::SwapSide(Step& s, EditorState& state) {
    std::swap(s.markers, state.wave.MutableMarkers());
    const int16_t channels = state.wave.GetNoOfChannels();
    state.wave.SetChannelCount(s.channels);
    s.channels = channels;
    s.format = std::exchange(state.wave.MutableFormat(), s.format);
    if (state.intEditChannel > state.wave.GetNoOfChannels()) state.intEditChannel = 0;
}

void History::RestoreAside() {
    if (!aside_.empty() && pos_ == asideAt_) {
        // Back where the redo steps were set aside: they follow again, and so does a saved
        // state among those that are left.
        const size_t kept = aside_.size();
        for (Step& a : aside_) steps_.push_back(std::move(a));
        aside_.clear();
        if (savedBeforeAside_ <= static_cast<int64_t>(pos_ + kept)) saved_ = savedBeforeAside_;
        savedBeforeAside_ = -1;
    }
    DropAside();
    ReleaseSpare();
}

bool History::Undo(EditorState& state) {
    DropAside();
    if (!CanUndo()) return false;
    size_t j = pos_ - 1;
    const Outcome o = Exchange(state, j);
    if (o == Outcome::Failed) {
        Tell(state);
        return false;
    }
    pos_ = j;
    writtenPer_ = state.wave.UnitsPerValue();
    // Without room for the redo data the step is spent, and so is every step after it.
    if (o == Outcome::Lost) {
        NoteDropped(kDroppedText);
        DiscardRedo(false);
    }
    Finish(state);
    Tell(state);
    return true;
}

bool History::Redo(EditorState& state) {
    DropAside();
    if (!CanRedo()) return false;
    size_t j = pos_;
    const Outcome o = Exchange(state, j);
    if (o == Outcome::Failed) {
        Tell(state);
        return false;
    }
    pos_ = j + 1;
    writtenPer_ = state.wave.UnitsPerValue();
    if (o == Outcome::Lost) {
        NoteDropped(kDroppedText);
        for (size_t k = 0; k <= j; ++k) DropFront(false);
    }
    Finish(state);
    Tell(state);
    return true;
}

void History::Finish(EditorState& state) {
    state.blnChanged = !(saved_ >= 0 && static_cast<size_t>(saved_) == pos_);
}

void History::NoteDropped(const char* why) {
    if (!dropped_) dropped_ = why;
}

void History::Tell(const EditorState& state) {
    if (dropped_ && !told_) {
        told_ = true;
        state.messages->ShowNote(Message(dropped_));
    }
    dropped_ = nullptr;
}

void History::Retire(Step& step, bool keepBlock) {
    FreeDisk(step);
    stored_ -= step.Bytes();
    if (keepBlock && step.data.capacity() > spare_.capacity()) {
        ReleaseSpare();
        spare_.swap(step.data);
        stored_ += BytesOf(spare_);
    }
}

void History::HoldWritten(Step& s, bool written, const SpillFile::Extent& to, uint64_t fresh) {
    FreeDisk(s);
    stored_ -= s.Bytes();
    Release(s.data);
    Release(s.extra);
    if (written) {
        diskStored_ += fresh;
        s.onDisk = true;
        s.disk = to;
    }
}

void History::ReleaseSpare() {
    stored_ -= BytesOf(spare_);
    Release(spare_);
}

void History::DropFront(bool keepBlock) {
    Retire(steps_.front(), keepBlock);
    steps_.pop_front();
    --pos_;
    if (saved_ >= 0) --saved_;  // the saved state was the one before the dropped step: gone
    if (!aside_.empty()) {
        --asideAt_;
        if (savedBeforeAside_ >= 0) --savedBeforeAside_;
    }
}

void History::Forget() {
    DropAll();
    saved_ = -1;
}

void History::KeepNothing(EditorState& state, bool note) {
    if (note) NoteDropped(kDroppedText);
    Forget();
    Tell(state);
}

void History::DropBack(bool keepBlock) {
    if (saved_ == static_cast<int64_t>(steps_.size())) saved_ = -1;
    Retire(steps_.back(), keepBlock);
    steps_.pop_back();
}

void History::DiscardRedo(bool keepBlock) {
    while (pos_ < steps_.size()) DropBack(keepBlock);
}

void History::SetRedoAside() {
    // Left over from a command that recorded a step and never ended: not this one's to keep.
    if (!aside_.empty() && (awaitingEnd_ || pos_ != asideAt_)) DropAside();
    if (pos_ == steps_.size()) return;
    if (aside_.empty()) {
        asideAt_ = pos_;
        savedBeforeAside_ = saved_;
    }
    while (pos_ < steps_.size()) {
        aside_.push_back(std::move(steps_[pos_]));
        steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(pos_));
    }
    // Meanwhile the saved state is reachable only if it is not among them.
    if (saved_ > static_cast<int64_t>(pos_)) saved_ = -1;
}

void History::DropAsideBack(bool keepBlock) {
    Retire(aside_.back(), keepBlock);
    aside_.pop_back();
}

void History::DropAside() {
    while (!aside_.empty()) DropAsideBack(false);
    savedBeforeAside_ = -1;
}

void History::DropAll() {
    saved_ = saved_ == static_cast<int64_t>(pos_) ? 0 : -1;
    steps_.clear();
    aside_.clear();
    ForgetDisk();
    savedBeforeAside_ = -1;
    Release(spare_);
    pos_ = 0;
    stored_ = 0;
    awaitingEnd_ = false;
}

void History::Clear() {
    steps_.clear();
    aside_.clear();
    ForgetDisk();
    // A new document: its first drop is told again.
    told_ = false;
    dropped_ = nullptr;
    savedBeforeAside_ = -1;
    Release(spare_);
    pos_ = 0;
    saved_ = 0;
    stored_ = 0;
    awaitingEnd_ = false;
}

void History::MarkSaved() {
    DropAside();
    saved_ = static_cast<int64_t>(pos_);
}

void History::SetCapBytes(size_t bytes) {
    DropAside();
    cap_ = bytes;
    size_t none = kNone;
    MakeRoom(0, none);
}
}  // namespace sonvira
