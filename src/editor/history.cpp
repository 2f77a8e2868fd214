#include "editor/history.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "editor/editor_state.h"

namespace sonvira {

namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

void SwapBlock(int16_t* a, int16_t* b, size_t n) { std::swap_ranges(a, a + n, b); }

void Release(std::vector<int16_t>& v) { std::vector<int16_t>().swap(v); }

}  // namespace

void History::RecordKeep(EditorState& state, int32_t first, int32_t last) {
    if (!state.wave.HasSamples()) return;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int64_t f = std::clamp<int64_t>(first, 1, len + 1);
    const int64_t l = std::min<int64_t>(last, len);
    Record(state, false, f, std::max<int64_t>(0, l - f + 1));
}

void History::RecordResize(EditorState& state, int32_t first) {
    if (!state.wave.HasSamples()) return;
    const auto len = static_cast<int64_t>(state.wave.Samples().size());
    const int64_t f = std::clamp<int64_t>(first, 1, len + 1);
    Record(state, true, f, len - f + 1);
}

void History::Record(EditorState& state, bool resize, int64_t first, int64_t count) {
    DiscardRedo();
    const size_t bytes = static_cast<size_t>(count) * sizeof(int16_t);
    if (bytes > cap_) {
        // The command still runs; only its step cannot be kept, and with it goes every way
        // back to an earlier state.
        DropAll();
        saved_ = -1;
        return;
    }
    size_t none = kNone;
    MakeRoom(bytes, none);  // always enough once the redo steps are gone
    const std::vector<int16_t>& src = state.wave.Samples();
    Step s;
    s.resize = resize;
    s.first = static_cast<int32_t>(first);
    s.length = static_cast<int32_t>(src.size());
    s.selStart = state.lngSelStart;
    s.selEnd = state.lngSelEnd;
    try {
        const auto from = src.begin() + (first - 1);
        s.data.assign(from, from + count);
    } catch (const std::bad_alloc&) {
        DropAll();
        saved_ = -1;
        return;
    }
    stored_ += s.Bytes();
    steps_.push_back(std::move(s));
    pos_ = steps_.size();
}

bool History::Undo(EditorState& state) {
    if (!CanUndo()) return false;
    size_t j = pos_ - 1;
    const Outcome o = Exchange(state, j);
    if (o == Outcome::Failed) return false;
    pos_ = j;
    // Without room for the redo data the step is gone, and so is every step after it.
    if (o == Outcome::Lost) DiscardRedo();
    Finish(state);
    return true;
}

bool History::Redo(EditorState& state) {
    if (!CanRedo()) return false;
    size_t j = pos_;
    const Outcome o = Exchange(state, j);
    if (o == Outcome::Failed) return false;
    pos_ = j + 1;
    if (o == Outcome::Lost)
        for (size_t k = 0; k <= j; ++k) DropFront();
    Finish(state);
    return true;
}

void History::Finish(EditorState& state) {
    state.blnChanged = !(saved_ >= 0 && static_cast<size_t>(saved_) == pos_);
    state.Redraw();
}

History::Outcome History::Exchange(EditorState& state, size_t& index) {
    Step& s = steps_[index];
    std::vector<int16_t>& buf = state.wave.MutableSamples();
    const size_t base = static_cast<size_t>(s.first) - 1;
    const size_t held = s.data.size() + s.extra.size();
    // A buffer that does not fit the step was changed behind the history's back: nothing
    // here can be trusted any more.
    const bool fits = s.resize ? (!buf.empty() && buf.size() >= base && base + held == static_cast<size_t>(s.length))
                               : (buf.size() == static_cast<size_t>(s.length) && base + held <= buf.size());
    if (!fits) {
        DropAll();
        saved_ = -1;
        return Outcome::Failed;
    }
    Outcome o = Outcome::Done;
    if (s.resize) {
        o = ExchangeTail(buf, index);
        if (o == Outcome::Failed) return o;
    } else {
        SwapBlock(s.data.data(), buf.data() + base, s.data.size());
    }
    Step& t = steps_[index];  // MakeRoom may have dropped steps before it
    std::swap(t.selStart, state.lngSelStart);
    std::swap(t.selEnd, state.lngSelEnd);
    return o;
}

History::Outcome History::ExchangeTail(std::vector<int16_t>& buf, size_t& index) {
    Step* s = &steps_[index];
    const size_t base = static_cast<size_t>(s->first) - 1;
    const size_t d = s->data.size();
    const size_t x = s->extra.size();
    const size_t other = d + x;        // the stored tail
    const size_t cur = buf.size() - base;  // the buffer's tail
    const size_t m = std::min(cur, other);
    const size_t bytesBefore = s->Bytes();

    // Every allocation comes before the first sample moves, so a failure changes nothing.
    std::vector<int16_t> grown;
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
            if (!grown.capacity()) {
                s->extra.insert(s->extra.end(), from, buf.end());
            } else {
                grown.assign(s->extra.begin(), s->extra.end());
                grown.insert(grown.end(), from, buf.end());
                s->extra.swap(grown);
            }
        }
        buf.resize(base + other);
    }
    s->length = static_cast<int32_t>(base + cur);
    stored_ = stored_ - bytesBefore + s->Bytes();
    return keepTail ? Outcome::Done : Outcome::Lost;
}

bool History::MakeRoom(size_t bytes, size_t& keep) {
    while (stored_ + bytes > cap_) {
        if (pos_ > 0 && keep != 0) {
            DropFront();
            if (keep != kNone) --keep;
        } else if (pos_ < steps_.size() && keep != steps_.size() - 1) {
            DropBack();
        } else {
            return false;
        }
    }
    return true;
}

void History::DropFront() {
    stored_ -= steps_.front().Bytes();
    steps_.pop_front();
    --pos_;
    if (saved_ >= 0) --saved_;  // the saved state was the one before the dropped step: gone
}

void History::DropBack() {
    if (saved_ == static_cast<int64_t>(steps_.size())) saved_ = -1;
    stored_ -= steps_.back().Bytes();
    steps_.pop_back();
}

void History::DiscardRedo() {
    while (pos_ < steps_.size()) DropBack();
}

void History::DropAll() {
    saved_ = saved_ == static_cast<int64_t>(pos_) ? 0 : -1;
    steps_.clear();
    pos_ = 0;
    stored_ = 0;
}

void History::Clear() {
    steps_.clear();
    pos_ = 0;
    saved_ = 0;
    stored_ = 0;
}

void History::MarkSaved() { saved_ = static_cast<int64_t>(pos_); }

void History::SetCapBytes(size_t bytes) {
    cap_ = bytes;
    size_t none = kNone;
    MakeRoom(0, none);
}

}  // namespace sonvira
