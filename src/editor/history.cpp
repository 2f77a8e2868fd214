#include "editor/history.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/editor_state.h"
#include "wave/large_buffer.h"
#include "wave/parallel.h"

namespace sonvira {

namespace {

using Block = SampleBuffer;

constexpr size_t kNone = std::numeric_limits<size_t>::max();

// A step whose range leaves out at most 1/32 of its own size stores the whole buffer instead:
// a few more samples buy an undo that trades two blocks instead of copying either.
bool NearlyWhole(int64_t outside, int64_t count) { return outside <= count / 32; }

size_t BytesOf(const Block& b) { return b.capacity() * sizeof(int16_t); }

void Release(Block& b) { Block().swap(b); }

// An empty block that can take `count` samples without reallocating. Large blocks ask for
// transparent huge pages before their first touch: a copy into fresh 4 KiB pages spends most of
// its time in page faults.
Block NewBlock(size_t count) {
    Block b;
    ReserveLarge(b, count);
    return b;
}

// A block kept from a dropped step is worth reusing when it is not much larger than needed.
bool Reusable(const Block& b, size_t count) {
    return count > 0 && b.capacity() >= count && b.capacity() - count <= count / 8 + 4096;
}

void SwapBlock(int16_t* a, int16_t* b, size_t n) { std::swap_ranges(a, a + n, b); }

// Between pieces of a step's way to or from disk in Undo and Redo: the command's watcher hears
// how far it is and may stop it (the cancel error), before anything of the history has changed.
void ReportPiece(uint64_t done, uint64_t total) {
    CurrentProgress().Advance(static_cast<int64_t>(done), static_cast<int64_t>(total));
}

// Appends count samples from `from` to `to` (its room reserved) in rounds on all cores, with
// `report` before each.
void CopyInRounds(Block& to, const int16_t* from, int64_t count, const History::CopyReport& report) {
    const size_t start = to.size();
    AppendInRounds(to, count, 1, report, [&](int64_t b, int64_t e) {
        std::memcpy(to.data() + start + b, from + b, static_cast<size_t>(e - b) * sizeof(int16_t));
    });
}

}  // namespace

namespace {

// The stored range of a step, widened as RecordKeep and RecordResize document: {first, count}.
struct Range {
    int64_t first;
    int64_t count;
};

Range KeepRange(int64_t len, int32_t first, int32_t last) {
    int64_t f = std::clamp<int64_t>(first, 1, len + 1);
    int64_t l = std::min<int64_t>(last, len);
    if (f <= l && NearlyWhole((f - 1) + (len - l), l - f + 1)) {
        f = 1;
        l = len;
    }
    return {f, std::max<int64_t>(0, l - f + 1)};
}

Range ResizeRange(int64_t len, int32_t first) {
    int64_t f = std::clamp<int64_t>(first, 1, len + 1);
    if (f <= len && NearlyWhole(f - 1, len - f + 1)) f = 1;
    return {f, len - f + 1};
}

}  // namespace

History::History() = default;
History::~History() { ForgetDisk(); }

void History::RecordKeep(EditorState& state, int32_t first, int32_t last, const CopyReport& report) {
    if (!state.wave.HasSamples()) return;
    const Range r = KeepRange(static_cast<int64_t>(state.wave.Samples().size()), first, last);
    Record(state, false, r.first, r.count, report);
}

void History::RecordResize(EditorState& state, int32_t first, const CopyReport& report) {
    if (!state.wave.HasSamples()) return;
    const Range r = ResizeRange(static_cast<int64_t>(state.wave.Samples().size()), first);
    Record(state, true, r.first, r.count, report);
}

const Block* History::TakeKeep(EditorState& state, int32_t first, int32_t last, Block& out,
                               const CopyReport& report) {
    if (!state.wave.HasSamples()) return nullptr;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const Range r = KeepRange(len, first, last);
    if (r.count == len && Take(state, false, static_cast<size_t>(len), out)) return &steps_.back().data;
    Record(state, false, r.first, r.count, report);
    return nullptr;
}

const Block* History::TakeResize(EditorState& state, int32_t first, size_t newSize, Block& out,
                                 const CopyReport& report) {
    if (!state.wave.HasSamples()) return nullptr;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const Range r = ResizeRange(len, first);
    if (r.count == len && Take(state, true, newSize, out)) return &steps_.back().data;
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
        s.markers = state.wave.Markers();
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

void History::Record(EditorState& state, bool resize, int64_t first, int64_t count, const CopyReport& report) {
    const auto n = static_cast<size_t>(count);
    const size_t bytes = n * sizeof(int16_t);
    SetRedoAside();
    if (bytes > cap_) {
        // Beyond memory altogether: a step that keeps the length goes straight to the spill file
        // when the budget has room for it.
        if (!resize && cap_ > 0 && RecordOnDisk(state, first, count, report)) return;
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
    s.length = static_cast<int64_t>(src.size());
    s.selStart = state.lngSelStart;
    s.selEnd = state.lngSelEnd;
    try {
        s.markers = state.wave.Markers();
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
    if (cap_ == 0 || bytes > cap_) return RecordResize(state, static_cast<int32_t>(how.FirstValue()));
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
        s.markers = state.wave.Markers();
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

bool History::RecordOnDisk(EditorState& state, int64_t first, int64_t count, const CopyReport& report) {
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
    s.first = first;
    s.length = static_cast<int64_t>(state.wave.Samples().size());
    s.selStart = state.lngSelStart;
    s.selEnd = state.lngSelEnd;
    std::string why;
    bool ok = false;
    try {
        s.markers = state.wave.Markers();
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
    steps_.push_back(std::move(s));
    pos_ = steps_.size();
    awaitingEnd_ = true;
    Tell(state);
    return true;
}

void History::NoteCommandEnd(const EditorState& state) {
    DropAside();
    if (!awaitingEnd_) return;
    awaitingEnd_ = false;
    if (pos_ == 0 || pos_ != steps_.size()) return;
    Step& s = steps_[pos_ - 1];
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
    // recorded there (beyond the memory cap), and keeps the length.
    if (s.onDisk) {
        std::string why;
        if (buf.size() < base + s.disk.bytes / sizeof(int16_t) || !spill_->Read(s.disk, buf.data() + base, why))
            return false;
        FreeDisk(s);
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
    stored_ -= bytes;
    steps_.pop_back();
    pos_ = steps_.size();
    awaitingEnd_ = false;
    RestoreAside();
    return true;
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

History::Outcome History::Exchange(EditorState& state, size_t& index) {
    if (steps_[index].onDisk && steps_[index].disk.bytes > cap_ && !steps_[index].resize)
        return ExchangeOnDisk(state, index);
    if (steps_[index].onDisk && !Load(index)) return Outcome::Failed;
    if (steps_[index].expand) return ExchangeExpand(state, steps_[index]);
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
        const size_t mine = BytesOf(s->data), theirs = BytesOf(buf);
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
    std::swap(s.markers, state.wave.MutableMarkers());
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
    Block grown;
    bool intoData = false;
    bool keepTail = true;
    try {
        if (other > cur && buf.capacity() < base + other) buf.reserve(base + other);
        if (cur > other) {
            const size_t k = cur - other;
            if (x == 0 && s->data.capacity() - d >= k) {
                intoData = true;
            } else if (s->extra.capacity() - x < k) {
                const size_t more = (x + k - s->extra.capacity()) * sizeof(int16_t);
                if (MakeRoom(more, index)) {
                    s = &steps_[index];
                    grown.reserve(x + k);
                } else {
                    keepTail = false;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return Outcome::Failed;
    }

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
    Step& s = steps_[index];
    const auto n = static_cast<size_t>(s.disk.bytes / sizeof(int16_t));
    std::string why;
    if (stored_ + s.disk.bytes > cap_ && s.disk.bytes <= cap_) {
        // Room is made by spilling another step; one of the same size trades places with this
        // one through the file, in its own block (a chain of whole-buffer edits of one length).
        // A failure part-way leaves both steps partly traded: they go, and with them the
        // history; the buffer is not touched.
        const size_t v = FirstVictim(index);
        if (v != kNone && steps_[v].extra.empty() && steps_[v].data.size() == n) {
            Step& victim = steps_[v];
            const SpillFile::Extent from = s.disk;
            SpillFile::Extent to = from;
            // Through other blocks of the file when the budget has them or the last trade left
            // them: this step's extent stays whole to the end, so a cancel costs at most a read
            // of what the victim's block took in. Else in place.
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
    }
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
    // When one step spilled makes room for this one, it goes to the file now, in pieces, while
    // this step's extent stays whole: a cancel only gives its new blocks back. Short of budget
    // for them, or when it takes more, MakeRoom spills after the step has come back.
    Step* put = nullptr;
    SpillFile::Extent at;
    uint64_t fresh = 0;
    if (const size_t v = stored_ + n * sizeof(int16_t) > cap_ ? FirstVictim(index) : kNone; v != kNone) {
        Step& victim = steps_[v];
        const size_t dataBytes = victim.data.size() * sizeof(int16_t), extraBytes = victim.extra.size() * sizeof(int16_t);
        fresh = spill_->NewBlocks(dataBytes + extraBytes);
        if (dataBytes + extraBytes > 0 && stored_ - victim.Bytes() + n * sizeof(int16_t) <= cap_ &&
            (fresh == 0 || budget_->TryCharge(fresh))) {
            bool ok = false;
            try {
                ok = spill_->Write(victim.data.data(), dataBytes, victim.extra.data(), extraBytes, at, why, ReportPiece);
            } catch (...) {
                budget_->Refund(fresh);
                throw;
            }
            if (ok) put = &victim;
            else budget_->Refund(fresh);
        }
    }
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

void History::NoteDropped(const char* why) {
    if (!dropped_) dropped_ = why;
}

void History::Tell(const EditorState& state) {
    if (dropped_ && !told_) {
        told_ = true;
        state.messages->ShowNote(dropped_);
    }
    dropped_ = nullptr;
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

void History::Retire(Step& step, bool keepBlock) {
    FreeDisk(step);
    stored_ -= step.Bytes();
    if (keepBlock && step.data.capacity() > spare_.capacity()) {
        ReleaseSpare();
        spare_.swap(step.data);
        stored_ += BytesOf(spare_);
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
