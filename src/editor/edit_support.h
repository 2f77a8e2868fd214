// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the edit commands: checked block access to the samples and the whole-number
// roundings of their hot loops. Every block is validated once, so the loops that use it give
// exactly what per-sample GetD/PutD would, without a check per sample.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "editor/editor_state.h"
#include "wave/error.h"
#include "wave/numeric.h"
#include "wave/parallel.h"
#include "wave/wave_file.h"

namespace sonvira::edit_detail {

// Paste's and Add File's step between two rates, rounded(larger / smaller); `what` names the
// other sound ("the clipboard", "the added file") in the error for rates too far apart.
inline int64_t RateStep(double ratio, Text what) {
    if (!(std::nearbyint(ratio) <= 32767.0))
        throw Error(kErrOverflow, Message("The sample rates of %1 and the file are too far apart (more than %2 times)",
                                          std::move(what), 32767));
    return CInt(ratio);
}

// A report between the rounds of a long pass: (done, total) of the pass; may throw the cancel
// error, which ends the pass there.
using Between = RoundReport;

// Frame j of `frames` frames of w values at `from`: the frames' order reversed, each frame's
// values kept in order. Stereo frames go as one 32-bit word.
inline void ReverseFramesCopy(const int16_t* from, int64_t frames, int64_t w, int16_t* to, int64_t b, int64_t e) {
    if (w == 1) {
        std::reverse_copy(from + (frames - e), from + (frames - b), to + b);
    } else if (w == 2) {
        for (int64_t j = b; j < e; ++j) std::memcpy(to + 2 * j, from + 2 * (frames - 1 - j), 2 * sizeof(int16_t));
    } else {
        const auto bytes = static_cast<size_t>(w) * sizeof(int16_t);
        for (int64_t j = b; j < e; ++j) std::memcpy(to + w * j, from + w * (frames - 1 - j), bytes);
    }
}

// The frames of run[0..frames * w) reversed in place, each frame's values kept in order, on all
// cores in rounds (the pairs that trade places are split between blocks), `between` before each.
inline void ReverseFramesInPlace(int16_t* run, int64_t frames, int64_t w, const Between& between = {}) {
    const int64_t block = std::max<int64_t>(1, kParallelBlock / w);
    ForEachRound(
        frames / 2, between,
        [run, frames, w](int64_t b, int64_t e) {
            if (w == 1) {
                for (int64_t i = b; i < e; ++i) std::swap(run[i], run[frames - 1 - i]);
                return;
            }
            if (w == 2) {
                // A stereo frame trades places as one 32-bit word, as in ReverseFramesCopy.
                for (int64_t i = b; i < e; ++i) {
                    uint32_t front, back;
                    std::memcpy(&front, run + 2 * i, sizeof front);
                    std::memcpy(&back, run + 2 * (frames - 1 - i), sizeof back);
                    std::memcpy(run + 2 * i, &back, sizeof back);
                    std::memcpy(run + 2 * (frames - 1 - i), &front, sizeof front);
                }
                return;
            }
            for (int64_t i = b; i < e; ++i) std::swap_ranges(run + w * i, run + w * (i + 1), run + w * (frames - 1 - i));
        },
        block);
}

// std::memmove of n samples from `src` to `dst`, on all cores. Apart, the blocks copy at once; a
// distance of many blocks goes in stretches no longer than it, the far one first, each apart. A
// shorter distance d cuts the run into chunks of at least d that move at once: moving up, the d
// samples at a chunk's start that the chunk below overwrites are set aside first and written
// last (moving down, those at its end). Without memory for them it is one memmove.
inline void MoveStretch(int16_t* dst, const int16_t* src, int64_t n) {
    const int64_t d = dst > src ? dst - src : src - dst;
    const auto copy = [](int16_t* to, const int16_t* from, int64_t count) {
        ForEachRange(count, [=](int64_t b, int64_t e) {
            std::memcpy(to + b, from + b, static_cast<size_t>(e - b) * sizeof(int16_t));
        });
    };
    const auto bytes = [](int64_t count) { return static_cast<size_t>(count) * sizeof(int16_t); };
    constexpr int64_t kChunk = 4 * kParallelBlock;
    if (n <= 0 || d == 0) return;
    if (d >= n) return copy(dst, src, n);
    const bool up = dst > src;
    if (d >= kChunk) {
        for (int64_t done = 0; done < n; done += d) {
            const int64_t m = std::min(d, n - done), at = up ? n - done - m : done;
            copy(dst + at, src + at, m);
        }
        return;
    }
    // The last chunk takes the remainder, so every chunk holds at least kChunk > d samples.
    const int64_t chunks = n / kChunk;
    std::vector<int16_t> aside;
    try {
        if (chunks >= 2) aside.resize(static_cast<size_t>((chunks - 1) * d));
    } catch (const std::bad_alloc&) {
        aside.clear();
    }
    if (aside.empty()) {
        std::memmove(dst, src, bytes(n));
        return;
    }
    const auto start = [](int64_t i) { return i * kChunk; };
    const auto end = [n, chunks](int64_t i) { return i == chunks - 1 ? n : (i + 1) * kChunk; };
    int16_t* const kept = aside.data();
    // Moving up chunk i > 0 keeps its first d samples, moving down chunk i < chunks - 1 its last d.
    ForEachRange(chunks - 1, [&](int64_t b, int64_t e) {
        for (int64_t k = b; k < e; ++k) {
            const int64_t at = up ? start(k + 1) : end(k) - d;
            std::memcpy(kept + k * d, src + at, bytes(d));
        }
    }, 1);
    ForEachRange(chunks, [&](int64_t b, int64_t e) {
        for (int64_t i = b; i < e; ++i) {
            const int64_t lo = start(i), hi = end(i);
            if (up && i > 0) {
                std::memmove(dst + lo + d, src + lo + d, bytes(hi - lo - d));
                std::memcpy(dst + lo, kept + (i - 1) * d, bytes(d));
            } else if (!up && i < chunks - 1) {
                std::memmove(dst + lo, src + lo, bytes(hi - lo - d));
                std::memcpy(dst + hi - d, kept + i * d, bytes(d));
            } else {
                std::memmove(dst + lo, src + lo, bytes(hi - lo));
            }
        }
    }, 1);
}

// std::memmove of `count` samples from p + from to p + to, in stretches of a round each with
// `between` before each: moving up the top stretch goes first, moving down the bottom one, so
// that no stretch overwrites a source still to be moved. Each stretch moves on all cores.
inline void MoveRun(int16_t* p, int64_t from, int64_t to, int64_t count, const Between& between = {}) {
    if (count <= 0 || to == from) return;
    const int64_t stretch = RoundOf();
    for (int64_t done = 0; done < count;) {
        if (between) between(done, count);
        const int64_t n = std::min(stretch, count - done);
        const int64_t at = to > from ? count - done - n : done;
        MoveStretch(p + to + at, p + from + at, n);
        done += n;
    }
}

// MoveRun that a stop at a report (the error `between` throws) takes back: the stretches moved
// go back before the error goes on, so that the run stands where it stood. What the move wrote
// outside the run's old place keeps what was moved there.
inline void MoveRunOrBack(int16_t* p, int64_t from, int64_t to, int64_t count, const Between& between) {
    int64_t moved = 0;
    try {
        MoveRun(p, from, to, count, [&](int64_t done, int64_t total) {
            moved = done;
            between(done, total);
        });
    } catch (...) {
        if (to > from) MoveRun(p, to + count - moved, from + count - moved, moved);
        else MoveRun(p, to, from, moved);
        throw;
    }
}

// The in-place gathers of Expand and Compress, target t taking what its source held before the
// pass, on all cores. Expand's sources lie at or below their targets and Compress's at or above,
// both rising with the target, so the serial loops (Expand's from the top down, Compress's from
// the bottom up) read only what they have not written yet. Here the targets go in waves whose
// sources all lie outside the wave, so that its blocks never see each other's writes and run at
// once; a wave too short for that runs serially, in the serial loop's order. Every target reads
// what the serial loop reads, so the result is the same to the bit on any number of threads.
//
// Targets lo..hi; run(a, b) is the serial loop over targets a..b; between(done, total) reports between
// waves, and inside a long wave between rounds of its blocks (ForEachRound's size), which go in
// the serial loop's direction: at each report the targets written are those on one side of a
// place.
// `block` targets make one block of a wave.
//
// Downward (Expand): reach(t) is the highest index that any target at or below t reads.
template <class Reach, class Run, class Between>
void GatherDown(int64_t lo, int64_t hi, int64_t block, Reach reach, Run run, Between between) {
    const int64_t minWave = 4 * block;
    for (int64_t t = hi; t >= lo;) {
        between(hi - t, hi - lo + 1);
        const int64_t x = std::max(lo, reach(t) + 1);
        if (t - x + 1 < minWave) {
            const int64_t a = std::max(lo, t - minWave + 1);
            run(a, t);
            t = a - 1;
            continue;
        }
        const int64_t n = t - x + 1, round = RoundOf(block);
        // The wave's blocks lie on a grid from x; its rounds go from the top down.
        for (int64_t top = (n + block - 1) / block * block; top > 0; top -= round) {
            const int64_t bottom = std::max<int64_t>(0, top - round);
            if (top < n) between(hi - (x + top - 1), hi - lo + 1);
            ForEachRange(std::min(n, top) - bottom, [&](int64_t b, int64_t e) { run(x + bottom + b, x + bottom + e - 1); },
                         block);
        }
        t = x - 1;
    }
}

// Upward (Compress): reach(t) is the lowest index that any target at or above t reads.
template <class Reach, class Run, class Between>
void GatherUp(int64_t lo, int64_t hi, int64_t block, Reach reach, Run run, Between between) {
    const int64_t minWave = 4 * block;
    for (int64_t t = lo; t <= hi;) {
        between(t - lo, hi - lo + 1);
        const int64_t y = std::min(hi, reach(t) - 1);
        if (y - t + 1 < minWave) {
            const int64_t b = std::min(hi, t + minWave - 1);
            run(t, b);
            t = b + 1;
            continue;
        }
        const int64_t n = y - t + 1, round = RoundOf(block);
        for (int64_t bottom = 0; bottom < n; bottom += round) {
            if (bottom > 0) between(t + bottom - lo, hi - lo + 1);
            ForEachRange(std::min(n - bottom, round), [&](int64_t b, int64_t e) { run(t + bottom + b, t + bottom + e - 1); },
                         block);
        }
        t = y + 1;
    }
}

// Out-of-range error unless 1 <= first <= last <= DLen.
inline void RequireBlock(const clsWaveFile& wave, int64_t first, int64_t last) {
    if (first < 1 || last < first || last > wave.DLen()) ThrowOutOfRange();
}

// Values first..last of the held type T, as RequireBlock checks them.
template <class T>
std::span<T> ValueBlock(clsWaveFile& wave, int64_t first, int64_t last) {
    RequireBlock(wave, first, last);
    return std::span<T>(reinterpret_cast<T*>(wave.MutableUnits().data()) + (first - 1), static_cast<size_t>(last - first + 1));
}

// Samples first..last (1-based, inclusive) of a 16-bit document as one block; out-of-range
// error unless 1 <= first <= last <= DLen.
inline std::span<int16_t> Block(clsWaveFile& wave, int64_t first, int64_t last) {
    if (first < 1 || last < first || last > wave.DLen()) ThrowOutOfRange();
    return std::span<int16_t>(wave.MutableSamples())
        .subspan(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// Dividing by a power of two and multiplying by its inverse give the same double, so the hot
// loops may take the cheaper one.
inline bool IsPowerOfTwo(double f) {
    int exp = 0;
    return std::frexp(f, &exp) == 0.5;
}

// 1 / f as a whole number when that is exact (f = 1, 1/2, 1/4 ...), else 0.
inline int64_t WholeInverse(double f) {
    int exp = 0;
    if (std::frexp(f, &exp) != 0.5 || exp > 1 || exp < -40) return 0;
    return int64_t{1} << (1 - exp);
}

// rounded(v / 2), halves to even: 3 -> 2, 5 -> 2, -3 -> -2, -1 -> 0.
constexpr int32_t HalfEven(int32_t v) {
    const int32_t q = v >> 1;  // floor
    return q + (v & q & 1);
}

// rounded(a / b) for a >= 0, b >= 1, halves to even; the same as rounding the double quotient,
// whose error is far below the distance of any non-tie from a half.
constexpr int64_t QuotientEven(int64_t a, int64_t b) {
    const int64_t q = a / b, r2 = 2 * (a % b);
    return q + (r2 > b || (r2 == b && (q & 1)));
}

// rounded(x), halves to even, for |x| < 2^51: adding 1.5 * 2^52 leaves a spacing of exactly 1,
// so the addition itself rounds. Bit for bit std::nearbyint there, but it vectorises.
inline double RoundSmall(double x) {
    constexpr double kMagic = 6755399441055744.0;
    return (x + kMagic) - kMagic;
}

// The largest selection for which Expand may take e = f n in single precision: float(f n) must
// round as f n itself does, or the stretch would not meet the moved rest. A power-of-two factor
// only scales n, so the product is exact while n fits the 24-bit significand. Otherwise f is the
// float nearest p / q: the fraction of p n / q lies at least 1 / (2q) from a half, the float
// factor moves f n off it by up to f n |f - p/q| / (p/q), and the rounding to single precision
// by half a unit in the last place, at most P 2^-25 below a power of two P. The largest P at
// which both stay within the margin bounds f n, so n <= P q / p.
inline constexpr int64_t kSignificandLimit = int64_t{1} << 24;

constexpr int64_t SingleLimit(int64_t p, int64_t q) {
    if (q == 1 && (p & (p - 1)) == 0) return kSignificandLimit;
    const double exact = static_cast<double>(p) / static_cast<double>(q);
    const auto f = static_cast<double>(static_cast<float>(exact));
    const double drift = (f > exact ? f - exact : exact - f) / exact;
    for (int k = 24; k > 0; --k) {
        const auto P = static_cast<double>(int64_t{1} << k);
        if (P * 0x1p-25 + P * drift <= 0.5 / static_cast<double>(q)) return (int64_t{1} << k) * q / p;
    }
    return 0;
}
static_assert(SingleLimit(4, 3) == 1572864 && SingleLimit(2, 1) == kSignificandLimit);

inline constexpr float kFourThirds = static_cast<float>(4.0 / 3.0);

// Compress's arithmetic over positions (samples in mono, frames otherwise): the selection S..E of
// L positions keeps count + 1 of them, the buffer becomes newLen long, the rest from E on moves
// down s places, and the selection ends at selEnd.
struct CompressPlan {
    int64_t count, newLen, s, selEnd;
};
inline CompressPlan PlanCompress(int64_t S, int64_t E, int64_t L, float sngFactor) {
    const double d = static_cast<double>(E - S), f = sngFactor;
    const int64_t newLen = CLng(static_cast<double>(L) - (1.0 - f) * d);
    return {CLng(f * d), newLen, L - newLen, CLng(f * d + static_cast<double>(S))};
}

// Expand's arithmetic over positions: the buffer grows to newLen (shift places after the
// selection), e = f n, and the stretch's targets run down from top for `steps` steps; those
// inside the new buffer are lo..hi.
struct ExpandPlan {
    int64_t newLen, shift;
    double e;
    int64_t top, steps;
    int64_t lo, hi;
    int64_t S;
    double f;

    // The position whose sample target `target` (lo..hi) takes: the one rule of every pass
    // over the stretch (the stretch itself, its markers, its undo), so that they never
    // disagree. Step t = top - target of the loop from the top down.
    int64_t Source(int64_t target) const {
        const double j = e - static_cast<double>(top - target);
        // Dividing by a power of two and multiplying by its inverse give the same double.
        const double scaled = byInverse_ ? j * inv_ : j / f;
        const auto src = static_cast<int64_t>(RoundSmall(scaled + static_cast<double>(S)));
        return std::min(src, target);  // only the double-precision case can be above
    }

    bool byInverse_;
    double inv_;
};
inline ExpandPlan PlanExpand(int64_t S, int64_t E, int64_t L, float sngFactor) {
    const int64_t n = E - S + 1;
    const double f = sngFactor;
    const int64_t newLen = CLng(static_cast<double>(L) + (f - 1.0) * static_cast<double>(n));
    // Beyond SingleLimit a single-precision e is too coarse for the stretch to meet the moved
    // rest; there e stays in double precision and the targets are held to one run. Factors
    // other than the commands' own keep the significand's limit.
    const bool single = n <= (sngFactor == kFourThirds ? SingleLimit(4, 3) : kSignificandLimit);
    const double e = single ? static_cast<double>(static_cast<float>(f * static_cast<double>(n)))
                            : f * static_cast<double>(n);
    // The targets rounded(S + e - t) are rounded(S + e) - t while e's fraction is not a half,
    // which holds at the single-precision sizes. In double precision it can be a half; there
    // the run starts where the position after the selection now stands, one place per step.
    const int64_t top =
        single ? static_cast<int64_t>(RoundSmall(static_cast<double>(S) + e)) : E + 1 + (newLen - L);
    const int64_t steps = static_cast<int64_t>(std::floor(e)) + 1;
    // Only the first step can lie past the new end, when the selection ends the file.
    return {newLen, newLen - L, e, top, steps, std::max(S, top - (steps - 1)), std::min(top, newLen),
            S, f, IsPowerOfTwo(f), 1.0 / f};
}

// Room for a buffer of n samples, made before a command records its step, so that its growth
// cannot fail once it has begun.
inline void ReserveFor(clsWaveFile& wave, int64_t n) {
    try {
        wave.MutableSamples().reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    } catch (const std::length_error&) {
        ThrowOutOfMemory();
    }
}

// Every command works on a selection inside the buffer: 1 <= S <= E <= DLen.
inline void RequireSelection(const EditorState& state) {
    if (state.lngSelStart < 1 || state.lngSelEnd < state.lngSelStart ||
        state.lngSelEnd > state.wave.DLen())
        ThrowOutOfRange();
}

// A shorter buffer brings a selection that now reaches past its end back to the last sample
// (the first value of the last frame, for its start, in a file of two or more channels).
inline void KeepSelectionInside(EditorState& state) {
    const int32_t L = state.wave.DLen();
    const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
    state.lngSelStart = std::min(state.lngSelStart, L - (L - 1) % C);
    state.lngSelEnd = std::min(state.lngSelEnd, L);
}

// Files of two or more channels take the frame rules of edit_frames.h.
inline bool ByFrames(const EditorState& state) { return state.wave.GetNoOfChannels() >= 2; }

// Fade's gain at index i of a selection of n samples: g = |(e^q - 1) / (e - 1) - in| in single
// precision, q = (n - i) / n, one library exp each.
//
// Fill gives the same floats with one exp per block of kBlock gains. Within a block e^q is the
// block's first exp times r^k, r = e^(-1/n), from a table of powers made once: a product within
// a relative 1.5e-12 of the exact e^q (k <= 1023 roundings of r^k, r's own error, one product)
// and so of the library's exp, so x = |ratio - in| lies within 5e-12 of the library's x (e^q
// <= e, the ratio divides by e - 1 > 1). When x - kMargin and x + kMargin round to the same
// float, every value between does (rounding is monotone), the library's x among them: that
// float is the gain. Only a gain whose x lies within kMargin of a rounding boundary, a few in a
// million where the gains are near 1 and all of them near 0 (below some 1e-4), takes its own exp.
class FadeCurve {
public:
    FadeCurve(int32_t n, int16_t in) : n_(n), in_(in) {
        // e must come from the same exp as e^q, or the gain at q = 1 would not be exactly 1; an
        // opaque argument keeps the compiler from folding it to a value of its own.
        volatile double one = 1.0;
        e1_ = std::exp(one);
        inverse_ = 1.0 / (e1_ - 1.0);
        const double r = std::exp(-1.0 / static_cast<double>(n));
        powers_[0] = 1.0;
        for (size_t k = 1; k < kBlock; ++k) powers_[k] = powers_[k - 1] * r;
    }

    float At(int64_t i) const {
        const double q = static_cast<double>(n_ - i) / n_;
        const double ratio = (std::exp(q) - 1.0) / (e1_ - 1.0);
        return static_cast<float>(std::fabs(ratio - in_));
    }

    // out[k] = At(first + k) for k < count.
    void Fill(int64_t first, float* out, int64_t count) const {
        for (int64_t b = 0; b < count; b += static_cast<int64_t>(kBlock)) {
            const auto m = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kBlock), count - b));
            const double base = std::exp(static_cast<double>(n_ - (first + b)) / n_);
            float* const g = out + b;
            bool unsure[kBlock];
            for (size_t k = 0; k < m; ++k) {
                const double x = std::fabs((base * powers_[k] - 1.0) * inverse_ - in_);
                const float lo = static_cast<float>(x - kMargin), hi = static_cast<float>(x + kMargin);
                g[k] = lo;
                unsure[k] = lo != hi;
            }
            for (size_t k = 0; k < m; ++k)
                if (unsure[k]) g[k] = At(first + b + static_cast<int64_t>(k));
        }
    }

private:
    static constexpr size_t kBlock = 1024;
    static constexpr double kMargin = 2e-11;

    int32_t n_;
    int16_t in_;
    double e1_;
    double inverse_;
    std::array<double, kBlock> powers_;
};

}  // namespace sonvira::edit_detail
