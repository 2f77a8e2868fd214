// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/edit_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "editor/edit_support.h"
#include "editor/expand_undo.h"
#include "editor/marker_edits.h"
#include "editor/value_rules.h"
#include "wave/numeric.h"
#include "wave/parallel.h"

namespace sonvira::frame_edits {

namespace {

using edit_detail::HalfEven;
using edit_detail::QuotientEven;
using edit_detail::RoundSmall;

// The width of a frame: fixed at compile time for mono and stereo, so that moving a frame is
// one word; any other count of channels at run time.
template <int K>
struct Width {
    static constexpr int kFixed = K;
    int64_t c;
    constexpr int64_t n() const {
        if constexpr (K > 0) return K;
        else return c;
    }
};

template <class Fn>
void WithWidth(int64_t C, Fn fn) {
    if (C == 1) fn(Width<1>{1});
    else if (C == 2) fn(Width<2>{2});
    else fn(Width<0>{C});
}

// Frame k (1-based) of a buffer starting at p.
template <class W>
int16_t* FrameAt(int16_t* p, W w, int64_t k) {
    return p + (k - 1) * w.n();
}

// Frames never overlap in part: a fixed width copies value by value, which the compiler keeps in
// registers (mono is one plain assignment).
template <class W>
void CopyFrame(W w, int16_t* to, const int16_t* from) {
    if constexpr (W::kFixed > 0) {
        for (int c = 0; c < W::kFixed; ++c) to[c] = from[c];
    } else {
        std::memmove(to, from, static_cast<size_t>(w.n()) * sizeof(int16_t));
    }
}

// The whole frames the selection touches, clamped to the file's whole frames; none when the
// selection lies in the part frame at the end.
struct Span {
    int64_t C;       // channels
    int64_t L;       // values
    int64_t whole;   // whole frames
    int64_t first;   // frame of lngSelStart
    int64_t last;    // frame of lngSelEnd, at most `whole`
    bool Empty() const { return first > last; }
    int64_t FirstValue() const { return (first - 1) * C + 1; }
};

Span SelectedFrames(const EditorState& state) {
    Span s;
    s.C = state.wave.GetNoOfChannels();
    s.L = state.wave.DLen();
    s.whole = s.L / s.C;
    s.first = (state.lngSelStart - 1) / s.C + 1;
    s.last = std::min<int64_t>((state.lngSelEnd - 1) / s.C + 1, s.whole);
    return s;
}

// A command that finds no whole frame to work on still leaves its (empty) undo step.
void RecordNothing(Edit& edit) {
    edit.Record(Touch::Keep(edit.state.lngSelStart, edit.state.lngSelStart - 1));
}

// In a buffer grown or moved up from `whole` frames, the values of the old part frame that
// were left behind below the moved data, at frame whole + 1: mono reads zeros past its old
// end there, and so do these frames.
void ClearLeftTail(clsWaveFile& w, const Span& s, int64_t firstMoved) {
    const int64_t r = s.L - s.whole * s.C;
    if (r > 0 && s.whole + 1 < firstMoved) {
        int16_t* p = w.MutableSamples().data() + s.whole * s.C;
        std::fill(p, p + r, int16_t{0});
    }
}

// The stretch by a whole factor F of the frames S + mLo..S + mHi: frame S + m takes frame
// rounded(S + m / F), as the loop from the top down does in place. The sources repeat a pattern
// of 2F frames that moves on by two frames; its phase follows the parity of S, through the
// halves that go to even. Each period reads its sources (three at most) before it writes: they
// lie below every frame written so far. No frame read lies above S + m / F + 3 (kPatternReach).
// `p` is 1-based: frame k starts at p + k C.
template <int F, int Odd, class W>
void StretchByPattern(W w, int16_t* p, int64_t S, int64_t mLo, int64_t mHi) {
    constexpr int P = 2 * F;
    static constexpr auto offset = [] {
        std::array<int, P> o{};
        for (int r = 0; r < P; ++r)
            o[static_cast<size_t>(r)] = static_cast<int>(edit_detail::QuotientEven(Odd * F + r, F) - Odd);
        return o;
    }();
    const int64_t C = w.n();
    auto one = [&](int64_t m) { CopyFrame(w, p + (S + m) * C, p + edit_detail::QuotientEven(S * F + m, F) * C); };
    // The whole periods inside mLo..mHi, bLo..bHi; the frames around them one at a time. A width
    // known only at run time takes them one at a time throughout.
    const int64_t bHi = (mHi + 1) / P - 1, bLo = (mLo + P - 1) / P;
    if (bLo > bHi || W::kFixed == 0) {
        for (int64_t m = mHi; m >= mLo; --m) one(m);
        return;
    }
    constexpr int K = std::max(W::kFixed, 1);
    for (int64_t m = mHi; m >= (bHi + 1) * P; --m) one(m);
    int16_t* const at = p + S * K;
    // Whole periods go through small arrays, so that the compiler moves them as wide words.
    // The fourth frame read always lies inside the stretch, below what is written.
    for (int64_t b = bHi; b >= bLo; --b) {
        int16_t v[4 * K], out[P * K];
        std::memcpy(v, at + 2 * b * K, sizeof v);
        for (int r = 0; r < P; ++r)
            std::memcpy(out + r * K, v + offset[static_cast<size_t>(r)] * K, K * sizeof(int16_t));
        std::memcpy(at + P * b * K, out, sizeof out);
    }
    for (int64_t m = bLo * P - 1; m >= mLo; --m) one(m);
}

constexpr int64_t kPatternReach = 3;

template <int F, class W>
void StretchByPattern(W w, int16_t* p, int64_t S, int64_t mLo, int64_t mHi) {
    if (S % 2) StretchByPattern<F, 1>(w, p, S, mLo, mHi);
    else StretchByPattern<F, 0>(w, p, S, mLo, mHi);
}

// Frames moved in place by memmove, on all cores where the distance allows, `between` the
// stretches.
void MoveFrames(int16_t* p, int64_t C, int64_t fromFrame, int64_t toFrame, int64_t values,
                const edit_detail::Between& between = {}) {
    edit_detail::MoveRun(p, (fromFrame - 1) * C, (toFrame - 1) * C, values, between);
}

}  // namespace

void Reverse(Edit& edit) {
    EditorState& state = edit.state;
    const Span s = SelectedFrames(state);
    if (s.Empty()) return RecordNothing(edit);
    // The frames reversed, the channels kept in each.
    const int64_t from = s.FirstValue() - 1, to = s.last * s.C;
    edit.Rearrange(Touch::Keep(static_cast<int32_t>(from + 1), static_cast<int32_t>(to)),
                   {Piece::Copied(0, from), Piece::ReversedRun(from, to - from, s.C), Piece::Copied(to, s.L - to)});
    marker_moves::Mirror(state.wave.MutableMarkers(), s.first, s.last);
}

void Compress(Edit& edit, float sngFactor) {
    EditorState& state = edit.state;
    const Span sp = SelectedFrames(state);
    if (sp.Empty()) return RecordNothing(edit);
    clsWaveFile& wave = state.wave;
    const int64_t S = sp.first, E = sp.last, Lf = sp.whole, C = sp.C;
    const double f = sngFactor;
    const edit_detail::CompressPlan plan = edit_detail::PlanCompress(S, E, Lf, sngFactor);
    const int64_t count = plan.count, newLenF = plan.newLen, s = plan.s, selEndF = plan.selEnd;
    // The values move as units: a frame of C values is U of them.
    const int64_t k = wave.UnitsPerValue(), U = C * k;
    std::vector<int16_t> oldE(static_cast<size_t>(U));
    // From frame E on the old values only move down s frames, and E counts among the replaced.
    edit.Record(Touch::Splice(static_cast<int32_t>(sp.FirstValue()), (E - S + 1) * C, (E - s - S + 1) * C));
    marker_moves::Compress(wave.MutableMarkers(), S, E, plan, sngFactor);

    const int64_t block = std::max<int64_t>(1, kParallelBlock / U);
    WithWidth(U, [&](auto w) {
        int16_t* p = wave.MutableSamples().data();
        // The selection's writes run behind their sources and end at frame E at
        // the latest, so only E itself needs keeping.
        CopyFrame(w, oldE.data(), FrameAt(p, w, E));
        // Dividing by 1/2 or 1/4 is multiplying by a whole number.
        const int64_t m = edit_detail::WholeInverse(f);
        auto source = [&](int64_t i) {
            return m ? S + m * i : static_cast<int64_t>(RoundSmall(static_cast<double>(i) / f + static_cast<double>(S)));
        };
        edit_detail::GatherUp(
            0, count, block, [&](int64_t i) { return source(i) - S; },
            [&](int64_t i0, int64_t i1) {
                for (int64_t i = i0; i <= i1; ++i) {
                    const int64_t src = source(i);
                    int16_t* to = FrameAt(p, w, S + i);
                    const int16_t* from = p + (src - 1) * w.n();
                    // Sources past the last whole frame only fill places that the move replaces or
                    // cuts off. Written as one select, so that the loop vectorises.
                    for (int64_t c = 0; c < w.n(); ++c) to[c] = src <= Lf ? from[c] : int16_t{0};
                }
            },
            [&](int64_t done, int64_t total) { edit.progress.Advance(done, total); });
        // Frames E.. and any part frame after them move down s frames.
        edit_detail::MoveRunOrBack(p, (E - 1) * U, (E - s - 1) * U, (sp.L - (E - 1) * C) * k,
                                   [&](int64_t done, int64_t total) { edit.progress.Advance(done, total); });
        CopyFrame(w, FrameAt(p, w, E - s), oldE.data());
    });
    wave.changeSize(static_cast<int32_t>(sp.L - s * C));
    edit.Select(state.lngSelStart, static_cast<int32_t>(std::min(selEndF, newLenF) * C));
}

void Expand(Edit& edit, float sngFactor) {
    EditorState& state = edit.state;
    const Span sp = SelectedFrames(state);
    if (sp.Empty()) return RecordNothing(edit);
    clsWaveFile& wave = state.wave;
    const int64_t S = sp.first, E = sp.last, Lf = sp.whole, C = sp.C;
    const double grown = std::nearbyint(static_cast<double>(Lf) + (static_cast<double>(sngFactor) - 1.0) * static_cast<double>(E - S + 1));
    wave.CheckLength(static_cast<double>(sp.L) + (grown - static_cast<double>(Lf)) * static_cast<double>(C));
    const edit_detail::ExpandPlan plan = edit_detail::PlanExpand(S, E, Lf, sngFactor);
    const int64_t shift = plan.shift;
    const auto newL = static_cast<int32_t>(sp.L + shift * C);
    // The stretch writes frames up to `top` at most; the rest only moves up.
    const int64_t changedTo = std::min<int64_t>(newL, std::max(E + shift, plan.top) * C);
    edit_detail::ReserveFor(wave, int64_t{newL} * wave.UnitsPerValue());
    const std::optional<ExpandUndo> undo = PlanExpandUndo(wave, state.lngSelStart, state.lngSelEnd, sngFactor);
    edit.RecordExpand(Touch::Splice(static_cast<int32_t>(sp.FirstValue()), changedTo - sp.FirstValue() + 1 - shift * C,
                                    changedTo - sp.FirstValue() + 1),
                      *undo);
    marker_moves::Expand(wave.MutableMarkers(), S, E, plan);
    StretchFrames(wave, S, E, sngFactor, [&](const StretchPoint& at, int64_t done, int64_t total) {
        edit.StretchedTo(at);
        edit.progress.Advance(done, total);
    });
    edit.StretchedTo(undo->Finished());
    edit.Select(state.lngSelStart, static_cast<int32_t>(plan.hi * C));
}

void StretchFrames(clsWaveFile& wave, int64_t S, int64_t E, float sngFactor, const StretchReport& report) {
    // Over units, as the undo step counts them: a frame of C values is C k units.
    const int64_t k = wave.UnitsPerValue();
    Span sp;
    sp.C = wave.GetNoOfChannels() * k;
    sp.L = static_cast<int64_t>(wave.Units().size());
    sp.whole = sp.L / sp.C;
    const int64_t C = sp.C;
    const edit_detail::ExpandPlan plan = edit_detail::PlanExpand(S, E, sp.whole, sngFactor);
    const int64_t newLenF = plan.newLen, shift = plan.shift, top = plan.top, steps = plan.steps;
    wave.changeSize(CheckedAdd32(sp.L / k, shift * C / k));
    const int64_t block = std::max<int64_t>(1, kParallelBlock / C);
    WithWidth(C, [&](auto w) {
        int16_t* p = wave.MutableSamples().data();
        // Frames after the selection and any part frame after them move up.
        const int64_t rest = sp.L - E * C, total = rest + std::max<int64_t>(0, plan.hi - plan.lo + 1);
        MoveFrames(p, C, E + 1, E + 1 + shift, rest, [&](int64_t done, int64_t) {
            report({sp.L + 1 - done, plan.hi + 1}, done, total);  // the top stretch moves first
        });
        ClearLeftTail(wave, sp, E + 1 + shift);
        const auto stretched = [&](int64_t done, int64_t) {
            report({E * C + 1, plan.hi - done + 1}, rest + done, total);
        };
        if ((sngFactor == 2.0f || sngFactor == 4.0f) && top == S + steps - 1) {
            // Whole e: frame S + m takes frame rounded(S + m / f), m from e down, not past the
            // new end; the same rounding in whole numbers.
            const int64_t mMax = std::min(steps - 1, newLenF - S);
            const int64_t F = sngFactor == 2.0f ? 2 : 4;
            int16_t* const p1 = p - C;  // 1-based frames
            edit_detail::GatherDown(
                0, mMax, block, [F](int64_t m) { return m / F + kPatternReach; },
                [&](int64_t m0, int64_t m1) {
                    if (F == 2) StretchByPattern<2>(w, p1, S, m0, m1);
                    else StretchByPattern<4>(w, p1, S, m0, m1);
                },
                stretched);
            return;
        }
        edit_detail::GatherDown(
            plan.lo, plan.hi, block, [&plan](int64_t target) { return plan.Source(target); },
            [&](int64_t t0, int64_t t1) {
                for (int64_t target = t1; target >= t0; --target)
                    CopyFrame(w, FrameAt(p, w, target), FrameAt(p, w, plan.Source(target)));
            },
            stretched);
    });
}

namespace {

// The rates of a paste: the open file's and the clipboard's per channel, and the step between them.
struct PasteRates {
    double file, clip;
    bool stretching;  // the open file's rate is at least the clipboard's
    int64_t d;        // rate step, 1..32767
};

// One value of format `from` as a value of `to`, by the conversion rules (sample_format.h).
template <class T, class S>
T Converted(S x, const SampleFormat& from, const SampleFormat& to) {
    if constexpr (std::is_same_v<S, T>)
        if (from.FullScale() == to.FullScale()) return x;
    return FromDouble<T>(ConvertValue(static_cast<double>(x), from, to), to);
}

// The values of a source frame of K channels as the open file's C channels: as they are when
// the counts agree, a mono value in every channel, else the rounded mean of the frame (floats:
// the mean in double).
template <class T>
void MapFrame(const T* in, int64_t K, T* out, int64_t C) {
    if (K == C) {
        std::memcpy(out, in, static_cast<size_t>(C) * sizeof(T));
        return;
    }
    T v = in[0];
    if (K > 1) {
        if constexpr (std::is_same_v<T, float>) {
            double sum = 0;
            for (int64_t c = 0; c < K; ++c) sum += in[c];
            v = static_cast<float>(sum / static_cast<double>(K));
        } else {
            int64_t sum = 0;
            for (int64_t c = 0; c < K; ++c) sum += in[c];
            v = static_cast<T>(MeanHalfEven(sum, K));
        }
    }
    std::fill(out, out + C, v);
}

// `frames` source frames of K channels at `in`, of format `from`, as frames of C channels of the
// open file's format T: each value converted, then the frame mapped, into `out` once, before
// any write. Null (nothing to do) when the source is already as the file holds it.
template <class T>
const T* AsFileFrames(const int16_t* units, const SampleFormat& from, int64_t K, const SampleFormat& to, int64_t C,
                      int64_t frames, std::vector<T>& out) {
    if (K == C && from.type == to.type && from.FullScale() == to.FullScale())
        return reinterpret_cast<const T*>(units);
    try {
        out.resize(static_cast<size_t>(frames * C));
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    VisitType(from.type, [&](auto tag) {
        using S = typename decltype(tag)::type;
        const S* in = reinterpret_cast<const S*>(units);
        std::vector<T> frame(static_cast<size_t>(K));
        for (int64_t k = 0; k < frames; ++k) {
            for (int64_t c = 0; c < K; ++c) frame[static_cast<size_t>(c)] = Converted<T>(in[k * K + c], from, to);
            MapFrame(frame.data(), K, out.data() + k * C, C);
        }
    });
    return out.data();
}

// What the paste mode does before the clipboard is written, with its record: Mix halves every
// value, Insert moves the frames from the selection's end up, Overwrite only writes.
void PrepareMode(Edit& edit, const Span& sp, int64_t S, int64_t E, int64_t ubF, const PasteRates& r) {
    EditorState& state = edit.state;
    clsWaveFile& wave = state.wave;
    const int64_t C = sp.C, d = r.d;
    switch (state.bytPasteMode) {
    case kPasteMix:
        // Every value halved, rounding to even: the mix's first pass.
        edit.MapValues(1, sp.L, [](auto tag) {
            using T = typename decltype(tag)::type;
            return std::function<void(std::span<T>, int64_t)>([](std::span<T> piece, int64_t) {
                for (T& v : piece) v = value_rules::Halved(v);
            });
        });
        return;
    case kPasteInsert: {
        const double grown = static_cast<double>(ubF) / r.clip * r.file;
        wave.CheckLength(static_cast<double>(sp.L) + std::nearbyint(grown) * static_cast<double>(C));
        const int64_t g = CLng(grown);
        const auto newL = static_cast<int32_t>(sp.L + g * C);
        const int64_t t = E + g;
        // The clipboard's frames end at S + d * ubF at the latest, and the old values follow
        // unchanged after them and after the moved frames' new place.
        const int64_t changedTo = std::min<int64_t>(newL, std::max(t - 1, S + d * ubF) * C);
        const int64_t first = (S - 1) * C + 1;
        // Frames from the selection's end, and any part frame after them, move up g frames; the
        // values left below them read zeros past the old whole frames, as past the old end.
        const int64_t moved = (E - 1) * C, kept = std::min((t - 1) * C, sp.whole * C);
        edit.Rearrange(Touch::Splice(static_cast<int32_t>(first), changedTo - first + 1 - g * C, changedTo - first + 1),
                       {Piece::Copied(0, kept), Piece::ZeroRun((t - 1) * C - kept), Piece::Copied(moved, sp.L - moved)});
        marker_moves::Shift(wave.MutableMarkers(), E, g);
        return;
    }
    case kPasteOverwrite: {
        const int64_t lastF = r.stretching ? S + d * ubF - 1 : (1 + (ubF - 1) / d * d) / d + S;
        edit.Record(Touch::Keep(static_cast<int32_t>((S - 1) * C + 1),
                                static_cast<int32_t>(std::min(lastF, sp.whole) * C)));
        return;
    }
    default:
        ThrowOutOfRange();
    }
}

// Writes the clipboard's frames from frame S as the rates say, plain or mixed onto the halved
// buffer. The stop test comes first in each pass and ends the whole loop.
template <class T, class W>
void WriteClip(W w, Edit& edit, const T* clip, int64_t S, int64_t ubF, const PasteRates& r, bool mix) {
    clsWaveFile& wave = edit.state.wave;
    const SampleFormat fmt = wave.Format();
    const int64_t C = w.n(), d = r.d;
    T* p = reinterpret_cast<T*>(wave.MutableUnits().data());
    const int64_t frames = wave.DLen() / C;
    auto put = [&](int64_t target, int64_t k) {
        T* to = p + (target - 1) * C;
        const T* from = clip + (k - 1) * C;
        // rounded(c / 2 + h); only the top of the range can be left, and the value stays there.
        for (int64_t c = 0; c < w.n(); ++c) to[c] = mix ? value_rules::MixedOnto(from[c], to[c], fmt) : from[c];
    };
    // A long clipboard reports between rounds of frames.
    const int64_t round = std::max<int64_t>(1, RoundOf() / C);
    if (r.stretching) {
        const int64_t passes = d * ubF - 1;
        for (int64_t i = 1; i <= passes; ++i) {
            if (S + i > frames) break;
            if (i % round == 0) edit.progress.Advance(i, passes);
            put(S + i, i / d + 1);
        }
    } else {
        for (int64_t i = 1; i <= ubF; i += d) {
            if (i > (frames - S) * d) break;  // i / d + S > frames, exactly
            if ((i / d) % round == 0) edit.progress.Advance(i, ubF);
            put(i / d + S, i);
        }
    }
}

}  // namespace

void Paste(Edit& edit) {
    EditorState& state = edit.state;
    clsWaveFile& wave = state.wave;
    const int64_t C = wave.GetNoOfChannels();
    // The start clipboard has no channel count; one filled without it counts as mono.
    const int64_t K = std::max<int64_t>(state.intClipChannels, 1);
    const int64_t ubF = state.ClipUpper() / K;
    PasteRates r;
    r.file = wave.SamplesPerSecond();
    r.clip = static_cast<double>(state.lngClipRate) / static_cast<double>(K);
    if (!(r.clip > 0) || !(r.file > 0)) ThrowOverflow();
    r.stretching = r.file >= r.clip;
    r.d = edit_detail::RateStep(r.stretching ? r.file / r.clip : r.clip / r.file, Message("the clipboard"));
    const Span sp = SelectedFrames(state);
    if (sp.whole < 1) return RecordNothing(edit);
    const int64_t S = std::min(sp.first, sp.whole), E = std::max(sp.last, S);
    // Everything that can fail is worked out before the first write. The clipboard's values
    // start at its unit k, k units each, so that they are aligned for their type.
    VisitType(wave.Format().type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        std::vector<T> mapped;
        const int64_t k = state.clipFormat.UnitsPerValue();
        const T* clip = AsFileFrames<T>(state.intClip.data() + k, state.clipFormat, K, wave.Format(), C, ubF, mapped);
        PrepareMode(edit, sp, S, E, ubF, r);
        const bool mix = state.bytPasteMode == kPasteMix;
        WithWidth(C, [&](auto w) { WriteClip<T>(w, edit, clip, S, ubF, r, mix); });
    });
}

void AddFile(Edit& edit, const clsWaveFile& added) {
    EditorState& state = edit.state;
    clsWaveFile& wave = state.wave;
    const int64_t C = wave.GetNoOfChannels();
    const int64_t K = added.GetNoOfChannels();
    const int64_t L = wave.DLen();
    const int64_t Lf = L / C;
    const int64_t Mf = added.DLen() / K;
    const double F = wave.SamplesPerSecond(), A = added.SamplesPerSecond();
    const bool thinning = F < A;
    const int64_t d = edit_detail::RateStep(thinning ? A / F : F / A, Message("the added file"));
    // The run-out test is monotone in the frame number: frames 1..mixed are mixed, the rest of
    // the file only halved.
    const int64_t mixed = std::clamp<int64_t>(thinning ? Mf / d : Mf * d - 1, 0, Lf);
    // Each frame is mixed from its own source frame alone, so the pieces go on all cores; a piece
    // may start or end inside a frame. The added values come in the file's format first.
    edit.MapValues(1, L, [&](auto tag) {
        using T = typename decltype(tag)::type;
        auto converted = std::make_shared<std::vector<T>>();
        const T* in = AsFileFrames<T>(added.Units().data(), added.Format(), K, wave.Format(), K, Mf, *converted);
        return std::function<void(std::span<T>, int64_t)>([=](std::span<T> piece, int64_t at) {
            const int64_t end = at + static_cast<int64_t>(piece.size());
            const auto out = [&piece, at](int64_t v) -> T& { return piece[static_cast<size_t>(v - at)]; };
            std::vector<T> frame(K == C ? 0 : static_cast<size_t>(C));
            int64_t v = at;
            for (int64_t i = at / C + 1; i <= mixed && v < end; ++i) {
                int64_t k = thinning ? i * d : QuotientEven(i + 1, d);
                if (k == 0) k = 1;  // d >= 4 rounds the first frames to 0: take the first frame
                const T* source = in + (k - 1) * K;
                if (K != C) {
                    MapFrame(source, K, frame.data(), C);
                    source = frame.data();
                }
                for (int64_t c = v - (i - 1) * C; c < C && v < end; ++c, ++v) out(v) = value_rules::Added(source[c], out(v));
            }
            for (; v < end; ++v) out(v) = value_rules::Halved(out(v));
            (void)converted;  // kept alive with the pass
        });
    });
}

}  // namespace sonvira::frame_edits
