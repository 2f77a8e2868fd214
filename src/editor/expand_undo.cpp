// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/expand_undo.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "editor/edit_frames.h"
#include "editor/edit_support.h"
#include "wave/parallel.h"

namespace sonvira {

namespace {

edit_detail::ExpandPlan PlanOf(const ExpandUndo& u) { return edit_detail::PlanExpand(u.S, u.E, u.positions, u.factor); }

}  // namespace

int32_t ExpandUndo::NewSelEnd() const { return static_cast<int32_t>(hi * C); }

std::optional<ExpandUndo> PlanExpandUndo(const clsWaveFile& wave, int32_t selStart, int32_t selEnd, float f) {
    ExpandUndo u;
    u.selStart = selStart;
    u.selEnd = selEnd;
    u.factor = f;
    // Over units: a value of a 4-byte type is two of them, moved together with its frame.
    const int64_t channels = wave.GetNoOfChannels() >= 2 ? wave.GetNoOfChannels() : 1;
    u.C = channels * wave.UnitsPerValue();
    u.L = static_cast<int64_t>(wave.Units().size());
    u.positions = u.L / u.C;
    u.S = (selStart - 1) / channels + 1;
    u.E = std::min<int64_t>((selEnd - 1) / channels + 1, u.positions);
    if (u.S > u.E) return std::nullopt;
    const edit_detail::ExpandPlan plan = PlanOf(u);
    u.newL = u.L + plan.shift * u.C;
    u.lo = plan.lo;
    u.hi = plan.hi;
    u.firstB = u.E * u.C + 1;
    // What the undo cannot find again. In the selection: the places above the last source that
    // the stretch still writes (its top step lands past them). After it: the moved values that the
    // stretch's top step writes over.
    if (plan.lo <= plan.hi) {
        const int64_t lastSource = plan.Source(plan.hi);
        const int64_t a0 = std::max(lastSource + 1, u.S), a1 = std::min(plan.hi, u.E);
        if (a0 <= a1) {
            u.firstA = (a0 - 1) * u.C + 1;
            u.countA = (a1 - a0 + 1) * u.C;
        }
        const int64_t b1 = std::min(u.L, (plan.hi - plan.shift) * u.C);
        u.countB = std::max<int64_t>(0, b1 - u.firstB + 1);
    }
    return u;
}

void CopyKept(const ExpandUndo& u, const clsWaveFile& before, int16_t* out) {
    const int16_t* p = before.Samples().data() - 1;  // 1-based
    std::copy(p + u.firstA, p + u.firstA + u.countA, out);
    std::copy(p + u.firstB, p + u.firstB + u.countB, out + u.countA);
}

void ExpandSamples(clsWaveFile& wave, const ExpandUndo& u, const StretchReport& report) {
    frame_edits::StretchFrames(wave, u.S, u.E, u.factor, report);
}

namespace {

// Every target from ta to tb gives its sample back to its source, ascending: each target whose
// source is k holds old sample k, and a source never lies above its target, so no target is
// overwritten before it is read. K values per position (0: C, known only at run time).
template <int K>
void GiveBack(int16_t* p, int64_t C, const edit_detail::ExpandPlan& plan, int64_t ta, int64_t tb) {
    const int64_t n = K > 0 ? K : C;
    for (int64_t t = ta; t <= tb; ++t) {
        int16_t* to = p + (plan.Source(t) - 1) * n;
        const int16_t* from = p + (t - 1) * n;
        for (int64_t c = 0; c < n; ++c) to[c] = from[c];
    }
}

// Position k takes target S + F (k - S) for k = a..b, ascending: with a whole factor F and a
// whole e, that target's source is k itself (F m / F, no rounding), in Source and in the
// stretch's patterns alike.
template <int K>
void TakeBackEvery(int16_t* p, int64_t C, int64_t S, int64_t F, int64_t a, int64_t b) {
    const int64_t n = K > 0 ? K : C;
    for (int64_t k = a; k <= b; ++k) {
        int16_t* to = p + (k - 1) * n;
        const int16_t* from = p + (S + F * (k - S) - 1) * n;
        for (int64_t c = 0; c < n; ++c) to[c] = from[c];
    }
}

template <class Fn>
void WithValuesPerPosition(int64_t C, Fn fn) {
    if (C == 1) fn(std::integral_constant<int, 1>{});
    else if (C == 2) fn(std::integral_constant<int, 2>{});
    else fn(std::integral_constant<int, 0>{});
}

// The stretch again over targets a..b (descending, on all cores), from sources that hold their
// old samples: what a cancelled Undo puts back of the targets it had overwritten.
template <int K>
void StretchAgain(int16_t* p, int64_t C, const edit_detail::ExpandPlan& plan, int64_t a, int64_t b) {
    const int64_t n = K > 0 ? K : C;
    edit_detail::GatherDown(
        a, b, std::max<int64_t>(1, kParallelBlock / C), [&plan](int64_t t) { return plan.Source(t); },
        [&](int64_t t0, int64_t t1) {
            for (int64_t t = t1; t >= t0; --t) {
                int16_t* to = p + (t - 1) * n;
                const int16_t* from = p + (plan.Source(t) - 1) * n;
                for (int64_t c = 0; c < n; ++c) to[c] = from[c];
            }
        },
        [](int64_t, int64_t) {});
}

}  // namespace

namespace {

// Every old position k0..k1 takes its sample back from its first target, ascending, on all cores
// by blocks; `gathered` hears how many positions are back between blocks.
void GatherOld(int16_t* p, const ExpandUndo& u, const edit_detail::ExpandPlan& plan, int64_t k0, int64_t k1,
               const edit_detail::Between& gathered) {
    const int64_t C = u.C;
    const int64_t block = std::max<int64_t>(1, kParallelBlock / C);
    const int64_t F = u.factor == 2.0f ? 2 : u.factor == 4.0f ? 4 : 0;
    if (F > 0 && plan.top == plan.S + plan.steps - 1) {
        edit_detail::GatherUp(
            k0, k1, block, [&](int64_t k) { return u.S + F * (k - u.S); },
            [&](int64_t a, int64_t b) {
                WithValuesPerPosition(C, [&](auto K) { TakeBackEvery<K()>(p, C, u.S, F, a, b); });
            },
            gathered);
        return;
    }
    const int64_t lastSource = plan.Source(plan.hi);
    // The first target whose source is k or above, from an estimate by the inverse of Source.
    const auto firstTarget = [&plan](int64_t k) {
        const double guess = static_cast<double>(k - plan.S) * plan.f + static_cast<double>(plan.top) - plan.e;
        int64_t t = std::clamp(static_cast<int64_t>(std::floor(guess)), plan.lo, plan.hi);
        while (t > plan.lo && plan.Source(t - 1) >= k) --t;
        while (t < plan.hi && plan.Source(t) < k) ++t;
        return t;
    };
    edit_detail::GatherUp(
        k0, k1, block, firstTarget,
        [&](int64_t a, int64_t b) {
            const int64_t ta = firstTarget(a), tb = b >= lastSource ? plan.hi : firstTarget(b + 1) - 1;
            WithValuesPerPosition(C, [&](auto K) { GiveBack<K()>(p, C, plan, ta, tb); });
        },
        gathered);
}

// How far an undo of Expand had come when it stopped at a report: positions k0..gatheredTo - 1
// hold their old samples again, and the lowest `moved` values of the rest (from value `from`)
// are back down.
struct UndoneTo {
    int64_t k0, k1, from, gatheredTo, moved;
};

// The expanded buffer again after a stopped undo. The moved values go back up first, then the
// targets that the gather or the move wrote over are stretched again from the old samples below
// them.
void ExpandAgain(int16_t* p, const ExpandUndo& u, const edit_detail::ExpandPlan& plan, std::span<const int16_t> kept,
                 const UndoneTo& at) {
    const int64_t C = u.C;
    const int64_t shiftValues = plan.shift * C;
    const bool stretched = plan.lo <= plan.hi;
    if (at.moved > 0) edit_detail::MoveRun(p, at.from - 1, at.from - 1 + shiftValues, at.moved);
    int64_t top = at.gatheredTo - 1;
    if (at.moved > 0) top = std::max(top, (at.from - 1 + std::min(at.moved, shiftValues) - 1) / C + 1);
    top = std::min(top, plan.hi);
    // The top step's few targets whose source lies after the selection (never gathered): its old
    // values are among those kept, or moved up by the shift.
    for (; stretched && top >= at.k0 && plan.Source(top) > at.k1; --top) {
        const int64_t src = (plan.Source(top) - 1) * C + 1;
        for (int64_t c = 0; c < C; ++c) {
            const int64_t v = src + c;
            p[(top - 1) * C + c] = v >= u.firstB && v < u.firstB + u.countB
                                       ? kept[static_cast<size_t>(u.countA + v - u.firstB)]
                                       : p[v - 1 + shiftValues];
        }
    }
    if (stretched && top >= at.k0)
        WithValuesPerPosition(C, [&](auto K) { StretchAgain<K()>(p, C, plan, at.k0, top); });
}

}  // namespace

void UndoExpand(clsWaveFile& wave, const ExpandUndo& u, std::span<const int16_t> kept, const StretchPoint& at,
                const edit_detail::Between& between) {
    const edit_detail::ExpandPlan plan = PlanOf(u);
    const int64_t C = u.C;
    int16_t* const p = wave.MutableSamples().data();  // position k starts at p + (k - 1) C
    const int64_t shiftValues = plan.shift * C;
    const int64_t from = std::max(at.movedFrom, u.firstB + u.countB);
    const int64_t moving = std::max<int64_t>(0, u.L - from + 1);
    const bool stretched = plan.lo <= plan.hi;
    // Old position k is at every target whose source is k, once that target is written (from
    // `at.lowest` up); below, it was never overwritten. Sources rise by at most one a step, so
    // every k from the first source to the last has such targets, all at or above k.
    UndoneTo done{};
    done.k0 = stretched ? std::max({u.S, at.lowest, plan.Source(plan.lo)}) : 1;
    done.k1 = stretched ? std::min(u.E, plan.Source(plan.hi)) : 0;
    done.from = from;
    done.gatheredTo = done.k0;
    const int64_t gathering = std::max<int64_t>(0, done.k1 - done.k0 + 1) * C;
    try {
        if (stretched) {
            GatherOld(p, u, plan, done.k0, done.k1, [&](int64_t n, int64_t total) {
                done.gatheredTo = done.k0 + n;
                if (between) between(n * C, total * C + moving);
            });
            done.gatheredTo = done.k1 + 1;
        }
        // What of the rest has moved goes back down, but for the values the step keeps.
        if (moving > 0)
            edit_detail::MoveRun(p, from - 1 + shiftValues, from - 1, moving, [&](int64_t n, int64_t total) {
                done.moved = n;
                if (between) between(gathering + n, gathering + total);
            });
    } catch (...) {
        // Stopped at a report (no round under way).
        ExpandAgain(p, u, plan, kept, done);
        throw;
    }
    std::copy(kept.begin(), kept.begin() + u.countA, p + (u.firstA - 1));
    std::copy(kept.begin() + u.countA, kept.begin() + u.countA + u.countB, p + (u.firstB - 1));
    wave.changeSize(static_cast<int32_t>(u.L / wave.UnitsPerValue()));
}

}  // namespace sonvira
