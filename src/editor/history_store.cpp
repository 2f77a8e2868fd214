// SPDX-License-Identifier: GPL-3.0-or-later
// The storage of the history's steps: the exchange of a step's block with the buffer, and the
// spill file's side (steps written out, read back and traded through it within the budget).
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/editor_state.h"
#include "editor/history.h"
#include "editor/edit_support.h"
#include "editor/history_blocks.h"

namespace sonvira {

using namespace history_blocks;

namespace {

void SwapBlock(int16_t* a, int16_t* b, size_t n) { std::swap_ranges(a, a + n, b); }

// Between pieces of a step's way to or from disk in Undo and Redo: the command's watcher hears
// how far it is and may stop it (the cancel error), before anything of the history has changed.
void ReportPiece(uint64_t done, uint64_t total) {
    CurrentProgress().Advance(static_cast<int64_t>(done), static_cast<int64_t>(total));
}

}  // namespace

bool History::RecordOnDisk(EditorState& state, bool resize, int64_t first, int64_t count, const CopyReport& report,
                           int64_t other) {
    if (!Spilling() || count <= 0) return false;
    if (!spill_) {
        try {
            spill_ = std::make_unique<SpillFile>(spillFolder_);
        } catch (const std::exception&) {
            return false;
        }
    }
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(int16_t);
    const uint64_t fresh = spill_->NewBlocks(bytes);
    if (fresh > 0 && !budget_->TryCharge(fresh)) return false;
    Step s;
    s.resize = resize;
    s.first = first;
    s.other = other;
    s.length = static_cast<int64_t>(state.wave.Samples().size());
    s.selStart = state.lngSelStart;
    s.selEnd = state.lngSelEnd;
    std::string why;
    bool ok = false;
    try {
        HoldSide(s, state);
        const SpillFile::PieceReport pieces = [&report](uint64_t done, uint64_t total) {
            if (report) report(static_cast<int64_t>(done), static_cast<int64_t>(total));
        };
        ok = spill_->Write(state.wave.Samples().data() + (first - 1), static_cast<size_t>(bytes), nullptr, 0, s.disk,
                           why, pieces);
    } catch (...) {
        // Stopped before the command wrote anything: no step, and the redo steps come back.
        budget_->Refund(fresh);
        RestoreAside();
        Tell(state);
        throw;
    }
    if (!ok) {
        budget_->Refund(fresh);
        return false;
    }
    diskStored_ += fresh;
    s.onDisk = true;
    s.inRoom = fresh == 0;
    steps_.push_back(std::move(s));
    pos_ = steps_.size();
    awaitingEnd_ = true;
    Tell(state);
    return true;
}

History::Outcome History::Exchange(EditorState& state, size_t& index) {
    if (steps_[index].onDisk && steps_[index].disk.bytes > cap_)
        return !steps_[index].resize ? ExchangeOnDisk(state, index)
               : steps_[index].expand ? Outcome::Failed
                                      : ExchangeRunOnDisk(state, index);
    if (RunTooLarge(state.wave.Samples(), steps_[index])) return ExchangeRunOnDisk(state, index);
    if (steps_[index].onDisk && !Load(index)) return Outcome::Failed;
    if (steps_[index].expand) return ExchangeExpand(state, steps_[index]);
    if (steps_[index].other >= 0) return ExchangeSplice(state, index);
    Step* s = &steps_[index];
    Block& buf = state.wave.MutableSamples();
    const size_t base = static_cast<size_t>(s->first) - 1;
    const size_t held = s->data.size() + s->extra.size();
    // A buffer that does not fit the step was changed behind the history's back: nothing in
    // it can be trusted any more.
    const bool fits = s->resize ? (!buf.empty() && buf.size() >= base && base + held == static_cast<size_t>(s->length))
                                : (buf.size() == static_cast<size_t>(s->length) && base + held <= buf.size());
    if (!fits) {
        Forget();
        return Outcome::Failed;
    }
    const auto oldLength = static_cast<int64_t>(buf.size());
    written_ = {s->resize, s->first, static_cast<int64_t>(base + held)};
    Outcome o = Outcome::Done;
    bool done = false;
    if (base == 0 && s->extra.empty() && held == static_cast<size_t>(s->length)) {
        // The step holds the whole buffer: the two blocks change places. The buffer's block may
        // be larger than the step's; it must fit under the cap.
        const size_t mine = BytesOf(s->data);
        // A change of size has no copy in place to fall back on, and the buffer's slack from
        // growing counts against the cap: a trade that fits without the slack must not cost the
        // redo steps.
        if (s->resize && BytesOf(buf) > mine && stored_ + BytesOf(buf) - mine > cap_) buf.shrink_to_fit();
        const size_t theirs = BytesOf(buf);
        if (theirs <= mine || MakeRoom(theirs - mine, index)) {
            s = &steps_[index];
            s->data.swap(buf);
            stored_ = stored_ - mine + theirs;
            done = true;
        }
    }
    if (!done) {
        if (s->resize) {
            o = ExchangeTail(buf, index);
            if (o == Outcome::Failed) return o;
        } else {
            SwapBlock(s->data.data(), buf.data() + base, s->data.size());
        }
    }
    s = &steps_[index];
    s->length = oldLength;
    TradeSides(state, *s);
    return o;
}

bool History::Respace(Block& buf, size_t base, size_t from, size_t to) {
    const size_t len = buf.size();
    if (len < base + from) return false;
    const size_t rest = len - base - from;
    try {
        if (to > from) buf.resize(len - from + to);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto b = static_cast<int64_t>(base);
    edit_detail::MoveRun(buf.data(), b + static_cast<int64_t>(from), b + static_cast<int64_t>(to),
                         static_cast<int64_t>(rest));
    if (to < from) buf.resize(len - from + to);
    return true;
}

History::Outcome History::ExchangeSplice(EditorState& state, size_t& index) {
    Step* s = &steps_[index];
    Block& buf = state.wave.MutableSamples();
    const size_t base = static_cast<size_t>(s->first) - 1;
    const size_t held = s->data.size();
    const auto other = static_cast<size_t>(s->other);
    if (!s->extra.empty() || buf.size() < base + other || buf.size() - other + held != static_cast<size_t>(s->length)) {
        Forget();
        return Outcome::Failed;
    }
    const auto oldLength = static_cast<int64_t>(buf.size());
    // The buffer's run goes into a block of its own before anything moves, so that a failure
    // changes nothing; without room for it the step is spent once the buffer is back.
    const size_t mine = s->Bytes();
    const size_t need = other * sizeof(int16_t);
    const bool keep = need <= mine || MakeRoom(need - mine, index);
    s = &steps_[index];
    Block taken;
    try {
        if (keep && other > 0) {
            taken = NewBlock(other);
            taken.assign(buf.begin() + static_cast<ptrdiff_t>(base), buf.begin() + static_cast<ptrdiff_t>(base + other));
        }
    } catch (const std::bad_alloc&) {
        return Outcome::Failed;
    }
    if (!Respace(buf, base, other, held)) return Outcome::Failed;
    std::copy(s->data.begin(), s->data.end(), buf.begin() + static_cast<ptrdiff_t>(base));
    s->data.swap(taken);
    Release(taken);
    stored_ = stored_ - mine + s->Bytes();
    s->other = static_cast<int64_t>(held);
    s->length = oldLength;
    written_ = {true, s->first, static_cast<int64_t>(buf.size())};
    TradeSides(state, *s);
    return keep ? Outcome::Done : Outcome::Lost;
}

bool History::RunTooLarge(const Block& buf, const Step& s) const {
    if (!s.resize || s.expand || !Spilling()) return false;
    const size_t base = static_cast<size_t>(s.first) - 1;
    const size_t other = s.other >= 0 ? static_cast<size_t>(s.other) : buf.size() - std::min(base, buf.size());
    const size_t held = s.onDisk ? s.disk.bytes / sizeof(int16_t) : s.data.size() + s.extra.size();
    return std::max(other, held) * sizeof(int16_t) > cap_;
}

History::Outcome History::ExchangeRunOnDisk(EditorState& state, size_t index) {
    Step& s = steps_[index];
    Block& buf = state.wave.MutableSamples();
    const size_t base = static_cast<size_t>(s.first) - 1;
    const auto held = static_cast<size_t>(s.onDisk ? s.disk.bytes / sizeof(int16_t) : s.data.size() + s.extra.size());
    // A step of the whole tail holds what follows its first sample; a splice step only its run.
    const size_t other = s.other >= 0 ? static_cast<size_t>(s.other) : buf.size() - std::min(base, buf.size());
    if (buf.size() < base + other || buf.size() - other + held != static_cast<size_t>(s.length)) {
        Forget();
        return Outcome::Failed;
    }
    const auto oldLength = static_cast<int64_t>(buf.size());
    // The buffer's run goes to the file first, in pieces that may stop: nothing has changed yet.
    // Without room on disk for it the step is spent once the buffer is back.
    SpillFile::Extent to;
    uint64_t fresh = 0;
    const bool keep = WriteRun(buf.data() + base, other, to, fresh);
    const auto giveBack = [&] {
        if (keep && other > 0) {
            spill_->Free(to);
            budget_->Refund(fresh);
        }
    };
    if (!Respace(buf, base, other, held)) {
        giveBack();
        return Outcome::Failed;
    }
    // A stop or a failure while the step's run is read puts the buffer back as it was, from the
    // copy of its run just written; without that copy the read cannot stop.
    std::string why;
    bool read = true, back = true;
    try {
        if (s.onDisk) read = spill_->Read(s.disk, buf.data() + base, why, keep || other == 0 ? ReportPiece : nullptr);
        else PutHeld(s, buf.data() + base);
    } catch (...) {
        back = Respace(buf, base, held, other) && (other == 0 || spill_->Read(to, buf.data() + base, why));
        giveBack();
        if (!back) Forget();
        throw;
    }
    if (!read) {
        back = keep && Respace(buf, base, held, other) && (other == 0 || spill_->Read(to, buf.data() + base, why));
        giveBack();
        NoteDropped(kUnwritableText);
        if (!back) Forget();
        else DropUnreadable(index);
        return Outcome::Failed;
    }
    HoldWritten(s, keep && other > 0, to, fresh);
    if (s.other >= 0) s.other = static_cast<int64_t>(held);
    s.length = oldLength;
    written_ = {true, s.first, static_cast<int64_t>(buf.size())};
    TradeSides(state, s);
    return keep ? Outcome::Done : Outcome::Lost;
}

void History::PutHeld(const Step& s, int16_t* at) {
    std::copy(s.data.begin(), s.data.end(), at);
    std::copy(s.extra.begin(), s.extra.end(), at + s.data.size());
}

bool History::WriteRun(const int16_t* run, size_t count, SpillFile::Extent& to, uint64_t& fresh) {
    if (count == 0) return true;
    if (!spill_) {
        try {
            spill_ = std::make_unique<SpillFile>(spillFolder_);
        } catch (const std::exception&) {
            return false;
        }
    }
    fresh = spill_->NewBlocks(count * sizeof(int16_t));
    if (fresh > 0 && !budget_->TryCharge(fresh)) return false;
    std::string why;
    bool ok = false;
    try {
        ok = spill_->Write(run, count * sizeof(int16_t), nullptr, 0, to, why, ReportPiece);
    } catch (...) {
        budget_->Refund(fresh);
        throw;
    }
    if (!ok) budget_->Refund(fresh);
    return ok;
}

bool History::PutSpliceBack(Block& buf, const Step& s) {
    const size_t base = static_cast<size_t>(s.first) - 1;
    const auto held = static_cast<size_t>(s.onDisk ? s.disk.bytes / sizeof(int16_t) : s.data.size());
    const auto before = static_cast<size_t>(s.length);
    // The buffer stands as before the command's moves (they undo themselves when stopped), or
    // as after them; either way what follows the run is whole.
    size_t other = held;
    if (buf.size() != before) {
        other = static_cast<size_t>(s.other);
        if (buf.size() < base + other || buf.size() - other + held != before) return false;
    }
    if (!Respace(buf, base, other, held)) return false;
    std::string why;
    if (s.onDisk) return spill_->Read(s.disk, buf.data() + base, why);
    std::copy(s.data.begin(), s.data.end(), buf.begin() + static_cast<ptrdiff_t>(base));
    return true;
}

History::Outcome History::ExchangeOnDisk(EditorState& state, size_t index) {
    Step& s = steps_[index];
    Block& buf = state.wave.MutableSamples();
    const size_t base = static_cast<size_t>(s.first) - 1;
    const size_t held = static_cast<size_t>(s.disk.bytes / sizeof(int16_t));
    if (buf.size() != static_cast<size_t>(s.length) || base + held > buf.size()) {
        Forget();
        return Outcome::Failed;
    }
    // The buffer's samples trade places with the step's through the file, as two steps do: a
    // cancel puts the buffer's back from the copy just written.
    const SpillFile::Extent from = s.disk;
    SpillFile::Extent to;
    std::string why;
    const uint64_t fresh = spill_->NewBlocks(from.bytes);
    auto t = SpillFile::Traded::Unwritten;
    if (fresh == 0 || budget_->TryCharge(fresh)) {
        try {
            t = spill_->TradeInto(from, buf.data() + base, to, why, ReportPiece);
        } catch (...) {
            budget_->Refund(fresh);
            throw;
        }
        if (t != SpillFile::Traded::Done) budget_->Refund(fresh);
    }
    const bool inPlace = t == SpillFile::Traded::Unwritten;
    if (inPlace) t = spill_->Trade(from, buf.data() + base, why, ReportPiece);
    if (t == SpillFile::Traded::Broken) {
        NoteDropped(kUnwritableText);
        Forget();
        return Outcome::Failed;
    }
    if (t != SpillFile::Traded::Done) {
        NoteDropped(kUnwritableText);
        DropUnreadable(index);
        return Outcome::Failed;
    }
    if (!inPlace) {
        diskStored_ += fresh;
        const uint64_t old = spill_->KeepAsRoom(from);
        budget_->Refund(old);
        diskStored_ -= old;
        s.disk = to;
    }
    written_ = {false, s.first, static_cast<int64_t>(base + held)};
    TradeSides(state, s);
    return Outcome::Done;
}

void History::TradeSides(EditorState& state, Step& s) {
    // The step keeps the selection of the side it now holds, as the command left it when that
    // is known.
    const int32_t toStart = s.selStart, toEnd = s.selEnd;
    s.selStart = s.otherKnown ? s.otherSelStart : state.lngSelStart;
    s.selEnd = s.otherKnown ? s.otherSelEnd : state.lngSelEnd;
    s.otherSelStart = state.lngSelStart = toStart;
    s.otherSelEnd = state.lngSelEnd = toEnd;
    s.otherKnown = true;
    SwapSide(s, state);
    awaitingEnd_ = false;
}

History::Outcome History::ExchangeExpand(EditorState& state, Step& s) {
    const ExpandUndo& u = *s.expand;
    const size_t len = state.wave.Samples().size();
    if (len != static_cast<size_t>(s.applied ? u.newL : u.L) || s.data.size() != static_cast<size_t>(u.KeptCount())) {
        Forget();
        return Outcome::Failed;
    }
    // Both ways report between their rounds; a cancel leaves the buffer, and the step, as they
    // were.
    if (s.applied) {
        UndoExpand(state.wave, u, s.data, u.Finished(),
                   [](int64_t done, int64_t total) { CurrentProgress().Advance(done, total); });
    } else {
        StretchPoint at = u.Untouched();
        try {
            ExpandSamples(state.wave, u, [&at](const StretchPoint& now, int64_t done, int64_t total) {
                at = now;
                CurrentProgress().Advance(done, total);
            });
        } catch (const Error& e) {
            if (e.Number() != kErrCancel) return Outcome::Failed;  // no room to grow: nothing moved
            // Only what the stretch has moved and written goes back, as for a cancelled Expand.
            UndoExpand(state.wave, u, s.data, at);
            throw;
        }
    }
    s.applied = !s.applied;
    s.length = static_cast<int64_t>(len);
    written_ = {true, u.FirstValue(), static_cast<int64_t>(state.wave.Samples().size())};
    TradeSides(state, s);
    return Outcome::Done;
}

bool History::ReserveTail(Block& buf, size_t& index, TailRoom& room) {
    Step* s = &steps_[index];
    const size_t base = static_cast<size_t>(s->first) - 1;
    const size_t d = s->data.size();
    const size_t x = s->extra.size();
    const size_t other = d + x;
    const size_t cur = buf.size() - base;
    try {
        if (other > cur && buf.capacity() < base + other) buf.reserve(base + other);
        if (cur > other) {
            const size_t k = cur - other;
            if (x == 0 && s->data.capacity() - d >= k) {
                room.intoData = true;
            } else if (s->extra.capacity() - x < k) {
                const size_t more = (x + k - s->extra.capacity()) * sizeof(int16_t);
                if (MakeRoom(more, index)) {
                    s = &steps_[index];
                    room.grown.reserve(x + k);
                } else {
                    room.keepTail = false;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

History::Outcome History::ExchangeTail(Block& buf, size_t& index) {
    Step* s = &steps_[index];
    const size_t base = static_cast<size_t>(s->first) - 1;
    const size_t d = s->data.size();
    const size_t x = s->extra.size();
    const size_t other = d + x;            // the stored tail
    const size_t cur = buf.size() - base;  // the buffer's tail
    const size_t m = std::min(cur, other);
    const size_t bytesBefore = s->Bytes();

    // Every allocation comes before the first sample moves, so a failure changes nothing.
    TailRoom room;
    if (!ReserveTail(buf, index, room)) return Outcome::Failed;
    s = &steps_[index];
    Block& grown = room.grown;
    const bool intoData = room.intoData, keepTail = room.keepTail;

    int16_t* at = buf.data() + base;
    const size_t m1 = std::min(m, d);
    SwapBlock(s->data.data(), at, m1);
    if (m > d) SwapBlock(s->extra.data(), at + d, m - d);

    if (other > cur) {
        // The buffer grows back: the rest of the stored tail goes on its end.
        if (m < d) buf.insert(buf.end(), s->data.begin() + static_cast<ptrdiff_t>(m), s->data.end());
        buf.insert(buf.end(), s->extra.begin() + static_cast<ptrdiff_t>(m > d ? m - d : 0), s->extra.end());
        if (m <= d) {
            s->data.resize(m);  // the allocation stays: the longer tail comes back into it
            Release(s->extra);
        } else {
            s->extra.resize(m - d);
        }
    } else if (cur > other) {
        // The buffer shrinks: its surplus joins the stored tail.
        const auto from = buf.begin() + static_cast<ptrdiff_t>(base + other);
        if (intoData) {
            s->data.insert(s->data.end(), from, buf.end());
        } else if (keepTail) {
            if (grown.capacity() == 0) {
                s->extra.insert(s->extra.end(), from, buf.end());
            } else {
                grown.assign(s->extra.begin(), s->extra.end());
                grown.insert(grown.end(), from, buf.end());
                s->extra.swap(grown);
            }
        }
        buf.resize(base + other);
    }
    stored_ = stored_ - bytesBefore + s->Bytes();
    return keepTail ? Outcome::Done : Outcome::Lost;
}

bool History::MakeRoom(size_t bytes, size_t& keep) {
    while (stored_ + bytes > cap_)
        if (!EvictOldest(keep, false) && !EvictFarthest(keep)) return false;
    return true;
}

bool History::EvictOldest(size_t& keep, bool keepBlock) {
    if (pos_ == 0 || keep == 0) return false;
    size_t v = 0;
    if (Spilling()) {
        while (v < pos_ && (v == keep || steps_[v].Bytes() == 0)) ++v;
        if (v == pos_) return false;
        if (SpillStep(v, keep, true, keepBlock)) return true;
        if (keep != kNone && keep < v) return false;
    }
    for (size_t k = 0; k <= v; ++k) {
        DropFront(keepBlock && k == v);
        if (keep != kNone) --keep;
    }
    NoteDropped(kDroppedText);
    return true;
}

bool History::EvictFarthest(size_t& keep) {
    if (pos_ >= steps_.size() || keep == steps_.size() - 1) return false;
    size_t v = steps_.size() - 1;
    if (Spilling()) {
        while (v >= pos_ && (v == keep || steps_[v].Bytes() == 0)) {
            if (v == pos_) return false;
            --v;
        }
        if (SpillStep(v, keep, false, false)) return true;
        if (keep != kNone && keep > v) return false;
    }
    while (steps_.size() > v) DropBack(false);
    NoteDropped(kDroppedText);
    return true;
}

History::SpillResult History::WriteOut(Step& s, bool keepBlock) {
    const size_t bytes = (s.data.size() + s.extra.size()) * sizeof(int16_t);
    if (bytes > 0) {
        if (!spill_) {
            try {
                spill_ = std::make_unique<SpillFile>(spillFolder_);
            } catch (const std::exception&) {
                return SpillResult::Unwritable;
            }
        }
        // Into the room when it has the size (charged already), else new blocks.
        const uint64_t blocks = spill_->NewBlocks(bytes);
        if (blocks > 0 && !budget_->TryCharge(blocks) && !(DropRoom() && budget_->TryCharge(blocks)))
            return SpillResult::NoRoom;
        SpillFile::Extent at;
        std::string why;
        if (!spill_->Write(s.data.data(), s.data.size() * sizeof(int16_t), s.extra.data(),
                           s.extra.size() * sizeof(int16_t), at, why)) {
            budget_->Refund(blocks);
            return SpillResult::Unwritable;
        }
        diskStored_ += blocks;
        s.onDisk = true;
        s.disk = at;
    }
    // (Without samples only an allocation was left, a tail that shrank to nothing.)
    stored_ -= s.Bytes();
    if (keepBlock && s.data.capacity() > spare_.capacity()) {
        ReleaseSpare();
        spare_.swap(s.data);
        stored_ += BytesOf(spare_);
    }
    Release(s.data);
    Release(s.extra);
    return SpillResult::Done;
}

bool History::SpillStep(size_t& v, size_t& keep, bool undoSide, bool keepBlock) {
    for (;;) {
        const SpillResult w = WriteOut(steps_[v], keepBlock);
        if (w == SpillResult::Done) return true;
        if (w == SpillResult::Unwritable) {
            NoteDropped(kUnwritableText);
            return false;
        }
        NoteDropped(kDroppedText);
        // The steps beyond v on its side are on disk: each one dropped gives its blocks back.
        if (undoSide && v > 0 && keep != 0) {
            DropFront(false);
            --v;
            if (keep != kNone) --keep;
        } else if (!undoSide && steps_.size() - 1 > v && keep != steps_.size() - 1) {
            DropBack(false);
        } else {
            return false;
        }
    }
}

bool History::EvictAside() {
    if (aside_.empty()) return false;
    if (!Spilling()) {
        DropAsideBack(true);
        return true;
    }
    // Spilled rather than dropped, so that a cancel still brings them all back; the farthest
    // first, and only those dropped for which the disk has no room.
    size_t v = aside_.size();
    while (v > 0 && aside_[v - 1].Bytes() == 0) --v;
    if (v == 0) return false;
    --v;
    for (;;) {
        if (WriteOut(aside_[v], true) == SpillResult::Done) return true;
        if (aside_.size() - 1 == v) break;
        DropAsideBack(false);
    }
    DropAsideBack(true);
    return true;
}

bool History::Load(size_t& index) {
    const Step& s = steps_[index];
    const auto n = static_cast<size_t>(s.disk.bytes / sizeof(int16_t));
    if (stored_ + s.disk.bytes > cap_ && s.disk.bytes <= cap_) {
        // Room is made by spilling another step; one of the same size trades places with this
        // one through the file, in its own block (a chain of whole-buffer edits of one length).
        const size_t v = FirstVictim(index);
        if (v != kNone && steps_[v].extra.empty() && steps_[v].data.size() == n) return LoadByTrade(index, v);
    }
    return LoadByRead(index);
}

// A failure part-way leaves both steps partly traded: they go, and with them the history; the
// buffer is not touched.
bool History::LoadByTrade(size_t& index, size_t v) {
    Step& s = steps_[index];
    Step& victim = steps_[v];
    const SpillFile::Extent from = s.disk;
    SpillFile::Extent to = from;
    std::string why;
    // Through other blocks of the file when the budget has them or the last trade left them:
    // this step's extent stays whole to the end, so a cancel costs at most a read of what the
    // victim's block took in. Else in place.
    const uint64_t fresh = spill_->NewBlocks(from.bytes);
    auto t = SpillFile::Traded::Unwritten;
    if (fresh == 0 || budget_->TryCharge(fresh)) {
        try {
            t = spill_->TradeInto(from, victim.data.data(), to, why, ReportPiece);
        } catch (...) {
            budget_->Refund(fresh);
            throw;
        }
        if (t == SpillFile::Traded::Done) diskStored_ += fresh;
        else budget_->Refund(fresh);
    }
    if (t == SpillFile::Traded::Unwritten) t = spill_->Trade(from, victim.data.data(), why, ReportPiece);
    if (t != SpillFile::Traded::Done) {
        NoteDropped(kUnwritableText);
        if (t == SpillFile::Traded::Unread) return DropUnreadable(index);
        DropAll();
        return false;
    }
    // From here on nothing stops: the steps change places.
    if (to.offset != from.offset) {
        const uint64_t old = spill_->KeepAsRoom(from);
        budget_->Refund(old);
        diskStored_ -= old;
    }
    stored_ -= victim.Bytes();
    s.data.swap(victim.data);
    Release(victim.extra);
    victim.onDisk = true;
    victim.disk = to;
    s.onDisk = false;
    s.disk = {};
    stored_ += s.Bytes();
    MakeRoom(0, index);
    return true;
}

bool History::LoadByRead(size_t& index) {
    Step& s = steps_[index];
    const auto n = static_cast<size_t>(s.disk.bytes / sizeof(int16_t));
    std::string why;
    Block b;
    // A step the cap has since become too small for can no longer be exchanged in memory.
    const bool fits = s.disk.bytes <= cap_;
    try {
        if (fits) {
            b = NewBlock(n);
            b.resize(n);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A cancel while it is read only drops the new block.
    if (!fits || !spill_->Read(s.disk, b.data(), why, ReportPiece)) {
        NoteDropped(fits ? kUnwritableText : kDroppedText);
        return DropUnreadable(index);
    }
    SpillFile::Extent at;
    uint64_t fresh = 0;
    Step* const put = SpillForLoad(index, n, at, fresh);
    // From here on nothing stops.
    if (put) {
        diskStored_ += fresh;
        stored_ -= put->Bytes();
        Release(put->data);
        Release(put->extra);
        put->onDisk = true;
        put->disk = at;
    }
    // The step's blocks stay the file's for the next step to go there; data and extra come back
    // as one block: the split only ever saved a reallocation.
    const uint64_t old = spill_->KeepAsRoom(s.disk);
    budget_->Refund(old);
    diskStored_ -= old;
    s.onDisk = false;
    s.disk = {};
    if (spill_->LiveBytes() == 0) DropRoom();
    s.data.swap(b);
    stored_ += s.Bytes();
    // Back under the cap by spilling others, into the room this step left on disk.
    MakeRoom(0, index);
    return true;
}

// When one step spilled makes room for the one coming back, it goes to the file now, in pieces,
// while that step's extent stays whole: a cancel only gives its new blocks back. Short of budget
// for them, or when it takes more, MakeRoom spills after the step has come back.
History::Step* History::SpillForLoad(size_t index, size_t n, SpillFile::Extent& at, uint64_t& fresh) {
    const size_t v = stored_ + n * sizeof(int16_t) > cap_ ? FirstVictim(index) : kNone;
    if (v == kNone) return nullptr;
    Step& victim = steps_[v];
    const size_t dataBytes = victim.data.size() * sizeof(int16_t), extraBytes = victim.extra.size() * sizeof(int16_t);
    fresh = spill_->NewBlocks(dataBytes + extraBytes);
    if (dataBytes + extraBytes == 0 || stored_ - victim.Bytes() + n * sizeof(int16_t) > cap_ ||
        (fresh > 0 && !budget_->TryCharge(fresh)))
        return nullptr;
    bool ok = false;
    std::string why;
    try {
        ok = spill_->Write(victim.data.data(), dataBytes, victim.extra.data(), extraBytes, at, why, ReportPiece);
    } catch (...) {
        budget_->Refund(fresh);
        throw;
    }
    if (ok) return &victim;
    budget_->Refund(fresh);
    return nullptr;
}

bool History::DropUnreadable(size_t index) {
    // The step's samples are gone, and with them every step beyond it on its side.
    if (index < pos_) {
        for (size_t k = 0; k <= index; ++k) DropFront(false);
    } else {
        while (steps_.size() > index) DropBack(false);
    }
    return false;
}

size_t History::FirstVictim(size_t keep) const {
    for (size_t v = 0; v < pos_; ++v)
        if (v != keep && steps_[v].Bytes() > 0) return v;
    for (size_t v = steps_.size(); v-- > pos_;)
        if (v != keep && steps_[v].Bytes() > 0) return v;
    return kNone;
}

void History::FreeDisk(Step& step) {
    if (!step.onDisk) return;
    const uint64_t blocks = SpillFile::Blocks(step.disk.bytes);
    spill_->Free(step.disk);
    budget_->Refund(blocks);
    diskStored_ -= blocks;
    step.onDisk = false;
    step.disk = {};
    // Without steps on disk there is nothing left to trade with.
    if (spill_->LiveBytes() == 0) DropRoom();
}

void History::UnrecordDisk(Step& step) {
    if (!step.onDisk || !step.inRoom) return FreeDisk(step);
    const uint64_t old = spill_->KeepAsRoom(step.disk);
    budget_->Refund(old);
    diskStored_ -= old;
    step.onDisk = false;
    step.disk = {};
}

bool History::DropRoom() {
    const uint64_t bytes = spill_ ? spill_->DropRoom() : 0;
    budget_->Refund(bytes);
    diskStored_ -= bytes;
    return bytes > 0;
}

void History::ForgetDisk() {
    // Every step on disk goes at once with the file.
    if (budget_) budget_->Refund(diskStored_);
    diskStored_ = 0;
    spill_.reset();
}

void History::SpillTo(std::string folder, std::shared_ptr<DiskBudget> budget) {
    // Steps in the old file cannot follow into a new one.
    if (SpilledCount() > 0) DropAll();
    ForgetDisk();
    spillFolder_ = std::move(folder);
    budget_ = budget ? std::move(budget) : std::make_shared<DiskBudget>(spillFolder_);
}

size_t History::SpilledCount() const {
    size_t n = 0;
    for (const Step& st : steps_) n += st.onDisk ? 1 : 0;
    for (const Step& st : aside_) n += st.onDisk ? 1 : 0;
    return n;
}
}  // namespace sonvira
