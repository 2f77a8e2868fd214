// Amplify, Fade, Reverse, Compress and Expand.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/edit_frames.h"
#include "editor/edit_support.h"
#include "editor/edits.h"
#include "editor/expand_undo.h"
#include "editor/marker_edits.h"
#include "wave/numeric.h"
#include "wave/parallel.h"

namespace sonvira {

using edit_detail::Block;
using edit_detail::RoundSmall;

namespace {

// The stretch by a whole factor F of the places S + mLo..S + mHi: place S + m takes the sample
// at rounded(S + m / F), as the loop from the top down does in place. The sources repeat a
// pattern of 2F places that moves on by two samples; its phase follows the parity of S,
// through the halves that go to even. Each period reads its sources (three at most) before
// it writes: they lie below every place written so far. No place reads above
// S + m / F + 3 (kPatternReach).
template <int F, int Odd>
void StretchByPattern(int16_t* p, int64_t S, int64_t mLo, int64_t mHi) {
    constexpr int P = 2 * F;
    static constexpr auto offset = [] {
        std::array<int, P> o{};
        for (int r = 0; r < P; ++r)
            o[static_cast<size_t>(r)] = static_cast<int>(edit_detail::QuotientEven(Odd * F + r, F) - Odd);
        return o;
    }();
    auto one = [&](int64_t m) { p[S + m] = p[edit_detail::QuotientEven(S * F + m, F)]; };
    // The whole periods inside mLo..mHi, bLo..bHi; the places around them one at a time.
    const int64_t bHi = (mHi + 1) / P - 1, bLo = (mLo + P - 1) / P;
    if (bLo > bHi) {
        for (int64_t m = mHi; m >= mLo; --m) one(m);
        return;
    }
    for (int64_t m = mHi; m >= (bHi + 1) * P; --m) one(m);
    int16_t* const at = p + S;
    // Whole periods go through small arrays, so that the compiler moves them as wide words.
    // The fourth sample read always lies inside the stretch, below what is written.
    for (int64_t b = bHi; b >= bLo; --b) {
        int16_t v[4], out[P];
        std::memcpy(v, at + 2 * b, sizeof v);
        for (int r = 0; r < P; ++r) out[r] = v[offset[static_cast<size_t>(r)]];
        std::memcpy(at + P * b, out, sizeof out);
    }
    for (int64_t m = bLo * P - 1; m >= mLo; --m) one(m);
}

constexpr int64_t kPatternReach = 3;

template <int F>
void StretchByPattern(int16_t* p, int64_t S, int64_t mLo, int64_t mHi) {
    if (S % 2) StretchByPattern<F, 1>(p, S, mLo, mHi);
    else StretchByPattern<F, 0>(p, S, mLo, mHi);
}

// The whole factors that stretch by a repeating pattern (StretchByPattern), else 0.
int WholeStretch(float f) { return f == 2.0f ? 2 : f == 4.0f ? 4 : 0; }

void AmplifyBody(Edit& edit, float sngFactor) {
    EditorState& state = edit.state;
    clsWaveFile& w = state.wave;
    // Amplify carries on past a failing step: a read or write outside the buffer skips just
    // that index, so only the selection's part inside the buffer is written.
    const auto [S, E] = state.FrameSelection();
    const int64_t first = std::max<int64_t>(S, 1);
    const int64_t last = std::min<int64_t>(E, w.HasSamples() ? w.DLen() : 0);
    if (first <= last) {
        const double f = sngFactor;
        auto amplify = [f](std::span<int16_t> piece, int64_t) {
            for (int16_t& v : piece) {
                const double r = RoundSmall(static_cast<double>(v) * f);  // the product is exact
                // A product that does not fit is an overflow: that sample keeps its value.
                v = (r >= -32768.0 && r <= 32767.0) ? static_cast<int16_t>(r) : v;
            }
        };
        edit.MapEach(first, last, OnChosenChannel(state, first, amplify));
    }
}

void FadeBody(Edit& edit, int16_t intFadeIn) {
    EditorState& state = edit.state;
    if (intFadeIn != 0 && intFadeIn != 1) ThrowOutOfRange();
    edit_detail::RequireSelection(state);
    const auto [S, E] = state.FrameSelection();
    const edit_detail::FadeCurve curve(E - S + 1, intFadeIn);
    auto fade = [&curve](std::span<int16_t> piece, int64_t at) {
        constexpr size_t kRun = 4096;
        float g[kRun];
        for (size_t k0 = 0; k0 < piece.size(); k0 += kRun) {
            const size_t count = std::min(kRun, piece.size() - k0);
            curve.Fill(at + static_cast<int64_t>(k0), g, static_cast<int64_t>(count));
            // 0 <= g <= 1, so the exact product always rounds into range.
            int16_t* v = piece.data() + k0;
            for (size_t k = 0; k < count; ++k) v[k] = static_cast<int16_t>(RoundSmall(static_cast<double>(v[k]) * g[k]));
        }
    };
    edit.MapEach(S, E, OnChosenChannel(state, S, fade));
}

void ReverseBody(Edit& edit) {
    EditorState& state = edit.state;
    edit_detail::RequireSelection(state);
    if (edit_detail::ByFrames(state)) return frame_edits::Reverse(edit);
    const int32_t S = state.lngSelStart, E = state.lngSelEnd;
    // The pairwise exchange from both ends, which in place is std::reverse.
    edit.Rearrange(Touch::Keep(S, E), {Piece::Copied(0, S - 1), Piece::ReversedRun(S - 1, E - S + 1),
                                       Piece::Copied(E, state.wave.DLen() - E)});
    marker_moves::Mirror(state.wave.MutableMarkers(), S, E);
}

void CompressBody(Edit& edit, float sngFactor) {
    EditorState& state = edit.state;
    if (!(sngFactor > 0.0f && sngFactor <= 1.0f)) ThrowOutOfRange();
    edit_detail::RequireSelection(state);
    if (edit_detail::ByFrames(state)) return frame_edits::Compress(edit, sngFactor);
    clsWaveFile& w = state.wave;
    const int64_t S = state.lngSelStart;
    const int64_t E = state.lngSelEnd;
    const int64_t L = w.DLen();
    const double f = sngFactor;
    const edit_detail::CompressPlan plan = edit_detail::PlanCompress(S, E, L, sngFactor);
    const int64_t count = plan.count, newLen = plan.newLen, s = plan.s, selEnd = plan.selEnd;
    // From E on the old samples only move down s places; E itself may be written before it
    // moves, so it counts among the replaced.
    edit.Record(Touch::Splice(static_cast<int32_t>(S), E - S + 1, E - s - S + 1));
    marker_moves::Compress(w.MutableMarkers(), S, E, plan, sngFactor);

    auto a = Block(w, 1, L);
    int16_t* const p = a.data() - 1;  // 1-based
    // Every read sees the buffer as it stood before the command. The selection's writes run
    // behind their sources and end at E at the latest, so only E itself needs keeping.
    const int16_t oldE = p[E];
    const int64_t m = edit_detail::WholeInverse(f);
    auto source = [&](int64_t i) {
        return m ? S + m * i : static_cast<int64_t>(RoundSmall(static_cast<double>(i) / f + static_cast<double>(S)));
    };
    edit_detail::GatherUp(
        0, count, kParallelBlock, [&](int64_t i) { return source(i) - S; },
        [&](int64_t i0, int64_t i1) {
            for (int64_t i = i0; i <= i1; ++i) {
                const int64_t src = source(i);
                // Sources past the end only fill places that the move below replaces or cuts off.
                p[S + i] = src <= L ? p[src] : int16_t{0};
            }
        },
        [&](int64_t done, int64_t total) { edit.progress.Advance(done, total); });
    // The rest, from E on, moves down s places; ascending, that is exactly memmove.
    edit_detail::MoveRunOrBack(p, E, E - s, L - E + 1,
                               [&](int64_t done, int64_t total) { edit.progress.Advance(done, total); });
    p[E - s] = oldE;
    w.changeSize(static_cast<int32_t>(newLen));
    state.lngSelEnd = static_cast<int32_t>(selEnd);
    edit_detail::KeepSelectionInside(state);
}

void ExpandBody(Edit& edit, float sngFactor) {
    EditorState& state = edit.state;
    if (!(sngFactor >= 1.0f && std::isfinite(sngFactor))) ThrowOutOfRange();
    edit_detail::RequireSelection(state);
    if (edit_detail::ByFrames(state)) return frame_edits::Expand(edit, sngFactor);
    clsWaveFile& w = state.wave;
    const int64_t S = state.lngSelStart;
    const int64_t E = state.lngSelEnd;
    const int64_t L = w.DLen();
    w.CheckLength(static_cast<double>(L) + (static_cast<double>(sngFactor) - 1.0) * static_cast<double>(E - S + 1));
    const edit_detail::ExpandPlan plan = edit_detail::PlanExpand(S, E, L, sngFactor);
    const int64_t newLen = plan.newLen, shift = plan.shift;
    // The stretch writes up to `top` at most, and the rest after the selection only moves up.
    const int64_t changedTo = std::min(newLen, std::max(E + shift, plan.top));
    // The step cannot follow a stretch that stops for want of memory part-way.
    edit_detail::ReserveFor(w, CheckedAdd32(L, shift));
    const std::optional<ExpandUndo> undo = PlanExpandUndo(w, state.lngSelStart, state.lngSelEnd, sngFactor);
    edit.RecordExpand(Touch::Splice(static_cast<int32_t>(S), changedTo - S + 1 - shift, changedTo - S + 1), *undo);
    marker_moves::Expand(w.MutableMarkers(), S, E, plan);
    edit_detail::StretchSamples(w, S, E, sngFactor, [&](const StretchPoint& at, int64_t done, int64_t total) {
        edit.StretchedTo(at);
        edit.progress.Advance(done, total);
    });
    edit.StretchedTo(undo->Finished());
    state.lngSelEnd = static_cast<int32_t>(plan.hi);
}

}  // namespace

namespace edit_detail {

void StretchSamples(clsWaveFile& w, int64_t S, int64_t E, float sngFactor, const StretchReport& report) {
    const int64_t L = w.DLen();
    const ExpandPlan plan = PlanExpand(S, E, L, sngFactor);
    const int64_t newLen = plan.newLen, shift = plan.shift, top = plan.top, steps = plan.steps;
    w.changeSize(static_cast<int32_t>(newLen));

    auto a = Block(w, 1, newLen);
    int16_t* const p = a.data() - 1;  // 1-based
    // The rest after the selection moves up; descending, that is exactly memmove.
    const int64_t rest = L - E, total = rest + std::max<int64_t>(0, plan.hi - plan.lo + 1);
    MoveRun(p, E + 1, E + 1 + shift, rest, [&](int64_t done, int64_t) {
        report({L + 1 - done, plan.hi + 1}, done, total);  // the top stretch moves first
    });
    const auto stretched = [&](int64_t done, int64_t) { report({E + 1, plan.hi - done + 1}, rest + done, total); };

    const int whole = WholeStretch(sngFactor);
    if (whole && top == S + steps - 1) {
        // Whole e: target S + m takes the source rounded(S + m / f), m = e down to 0, not past
        // the new end.
        const int64_t mMax = std::min<int64_t>(steps - 1, newLen - S);
        auto reach = [whole](int64_t m) { return m / whole + kPatternReach; };
        auto run = [&](int64_t m0, int64_t m1) {
            if (whole == 2) StretchByPattern<2>(p, S, m0, m1);
            else StretchByPattern<4>(p, S, m0, m1);
        };
        GatherDown(0, mMax, kParallelBlock, reach, run, stretched);
        return;
    }
    GatherDown(
        plan.lo, plan.hi, kParallelBlock, [&plan](int64_t target) { return plan.Source(target); },
        [&](int64_t t0, int64_t t1) {
            for (int64_t target = t1; target >= t0; --target) p[target] = p[plan.Source(target)];
        },
        stretched);
}

}  // namespace edit_detail

void Amplify(EditorState& state, float sngFactor) {
    // Outside the buffer nothing is written, and an error of the redraw ends the command quietly
    // too.
    RunCommand(state, [sngFactor](Edit& edit) { AmplifyBody(edit, sngFactor); }, RedrawErrors::EndQuietly);
}

void Fade(EditorState& state, int16_t intFadeIn) {
    RunCommand(state, [intFadeIn](Edit& edit) { FadeBody(edit, intFadeIn); });
}

void Reverse(EditorState& state) { RunCommand(state, ReverseBody); }

void Compress(EditorState& state, float sngFactor) {
    RunCommand(state, [sngFactor](Edit& edit) { CompressBody(edit, sngFactor); });
}

void Expand(EditorState& state, float sngFactor) {
    RunCommand(state, [sngFactor](Edit& edit) { ExpandBody(edit, sngFactor); });
}

}  // namespace sonvira
