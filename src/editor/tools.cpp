// SPDX-License-Identifier: GPL-3.0-or-later
// Normalize, Gain, Trim to Selection, Silence Selection, Insert Silence and the statistics.

#include "editor/tools.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/edit_support.h"
#include "editor/marker_edits.h"
#include "editor/time_text.h"
#include "editor/value_rules.h"
#include "wave/numeric.h"
#include "wave/parallel.h"

namespace sonvira {

using edit_detail::Block;
using edit_detail::RoundSmall;

// Halves go to even under the default rounding mode: 0.25 becomes 0.2.
double RoundToTenthDb(double db) { return std::nearbyint(db * 10.0) / 10.0; }

// The range counts samples from 1 and includes both ends, hence the "first - 1" wherever it turns
// into an offset.
SampleRange WholeFrameSelection(const EditorState& state) {
    edit_detail::RequireSelection(state);
    const EditorState::Range r = state.FrameSelection();
    return {r.start, r.end};
}

namespace {

// rounded(v * f) clamped to the 16-bit range, in the form that vectorises.
inline int16_t ScaleSample(int16_t v, double f) {
    // Clamped while still a double, because converting a value the integer type can't hold is
    // undefined. 20000 at a factor of 2 gives 40000 and is stored as 32767.
    const double r = RoundSmall(static_cast<double>(v) * f);
    return static_cast<int16_t>(static_cast<int32_t>(std::clamp(r, -32768.0, 32767.0)));
}

// The samples a factor leaves in range: lo..hi. The rounding is monotone in v, so the bounds
// are found by bisection with the very arithmetic of ScaleSample, and counting the clamped
// samples becomes a comparison of 16-bit values.
struct Unclamped {
    int16_t lo = -32768, hi = 32767;
    // Needs a factor that isn't negative, or the rounding would not rise with v. For f = 2 the
    // bounds are -16384 and 16383, since 16384 * 2 is one above the range.
    explicit Unclamped(double f) {
        const auto fits = [f](int32_t v) {
            const double r = RoundSmall(static_cast<double>(v) * f);
            return r >= -32768.0 && r <= 32767.0;
        };
        int32_t a = -32768, b = 0;  // lowest that fits lies in a..b (0 always fits)
        while (a < b) {
            const int32_t m = a + (b - a) / 2;
            if (fits(m)) b = m;
            else a = m + 1;
        }
        lo = static_cast<int16_t>(a);
        a = 0, b = 32767;  // highest that fits lies in a..b
        while (a < b) {
            // This midpoint rounds up where the one above rounds down. With a and b adjacent,
            // rounding down would give m = a, and a fit would leave the bounds unchanged forever.
            const int32_t m = b - (b - a) / 2;
            if (fits(m)) a = m;
            else b = m - 1;
        }
        hi = static_cast<int16_t>(a);
    }
    int64_t Count(std::span<const int16_t> piece) const {
        uint32_t n = 0;
        // A bitwise or of two comparisons keeps the loop free of branches. The 32-bit count is
        // wide enough because sample positions themselves fit in an int32_t.
        for (int16_t v : piece) n += static_cast<uint32_t>((v < lo) | (v > hi));
        return n;
    }
};

// Scales a block in cache-sized pieces; returns how many samples were clamped.
int64_t ScaleBlock(std::span<int16_t> block, double f, const Unclamped& range) {
    constexpr size_t kPiece = 16384;
    int64_t clamped = 0;
    for (size_t at = 0; at < block.size(); at += kPiece) {
        const auto piece = block.subspan(at, std::min(kPiece, block.size() - at));
        // Counted before scaling, as the bounds apply to the original values. Both passes run over
        // the same 32 KiB piece while it is still in the cache.
        clamped += range.Count(piece);
        for (int16_t& v : piece) v = ScaleSample(v, f);
    }
    return clamped;
}

// The largest magnitude in the block, on all cores in rounds with `between` before each: the
// maximum does not depend on the order of the blocks.
int32_t PeakMagnitude(std::span<const int16_t> block, const edit_detail::Between& between) {
    std::atomic<int32_t> peak{0};
    ForEachRound(static_cast<int64_t>(block.size()), between, [&](int64_t b, int64_t e) {
        // Kept in 32 bits because the magnitude of -32768 is 32768, which an int16_t can't hold.
        // Starting from 0 makes a silent or empty block give a peak of 0.
        int32_t lo = 0, hi = 0;
        for (const int16_t v : block.subspan(static_cast<size_t>(b), static_cast<size_t>(e - b))) {
            lo = std::min<int32_t>(lo, v);
            hi = std::max<int32_t>(hi, v);
        }
        const int32_t m = std::max(-lo, hi);
        // A failed exchange reloads `seen`, so the loop ends once this maximum is stored or
        // another thread has stored one at least as large.
        for (int32_t seen = peak.load(); m > seen && !peak.compare_exchange_weak(seen, m);) {
        }
    });
    return peak.load();
}

// Runs `op` over the range as a command that keeps the length, and leaves the selection on its
// frames. Returns what op returned summed over its pieces. `op` works value by value on the piece
// it is given, so the pieces run on all cores and the result is the same on any number. `op` is
// generic over the held type: op(std::span<T>) returns an int64_t.
template <class Op>
int64_t ApplyInRange(Edit& edit, SampleRange r, Op op) {
    std::atomic<int64_t> total{0};
    edit.MapValues(r.first, r.last, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return OnChosenChannelOf<T>(edit.state, r.first, [&](std::span<T> piece, int64_t) {
            total.fetch_add(op(piece), std::memory_order_relaxed);
        });
    });
    edit.LeaveSelection(SelectionAfter::Frames);
    return total.load();
}

// The largest magnitude of a wider document's values in the range (NaN and infinities left
// out), on the chosen channel or all.
double WidePeak(const EditorState& state, SampleRange r) {
    double peak = 0;
    state.wave.VisitValues([&](auto v) {
        using T = typename decltype(v)::value_type;
        ForChosenValuesOf<T>(state, r.first, r.last, [&peak](T x) {
            const double m = std::fabs(static_cast<double>(x));
            if (std::isfinite(m)) peak = std::max(peak, m);
        });
    });
    return peak;
}

// Normalize and Gain on a wider document: every value scaled by f, clamped to an integer range
// (floats not); returns the clamped values, or the floats left beyond full scale.
int64_t ScaleWide(Edit& edit, SampleRange r, double f) {
    const SampleFormat fmt = edit.state.wave.Format();
    return ApplyInRange(edit, r, [f, fmt](auto piece) {
        int64_t beyond = 0;
        for (auto& v : piece) {
            beyond += value_rules::ScaledBeyond(v, f, fmt);
            v = value_rules::Scaled(v, f, fmt);
        }
        return beyond;
    });
}

// The limits are a negative floor and a ceiling of 0 dB or more, as the keys write them.
void RequireLevel(double db, double lo, double hi, bool gain) {
    if (!(db >= lo && db <= hi))
        throw Error(kErrOutOfRange,
                    gain ? Message("The gain must lie between -%1 and +%2 dB", -static_cast<int>(lo), static_cast<int>(hi))
                         : Message("The peak level must lie between -%1 and %2 dB", -static_cast<int>(lo),
                                   static_cast<int>(hi)));
}

// 20 dB gives a factor of 10, and 6 dB gives about 1.995.
double GainFactor(double db) { return std::pow(10.0, RoundToTenthDb(db) / 20.0); }

// The level as the journal names it: RoundToTenthDb(tenths / 10.0) is RoundToTenthDb(db).
float TenthsOfDb(double db) { return static_cast<float>(std::nearbyint(db * 10.0)); }

}  // namespace

void Normalize(EditorState& state, double db) {
    RunCommand(state, [db](Edit& edit) {
        EditorState& state = edit.state;
        RequireLevel(RoundToTenthDb(db), kNormalizeMinDb, kNormalizeMaxDb, false);
        const SampleRange r = WholeFrameSelection(state);
        edit.Replayable(ReplayableCommand::Normalize, TenthsOfDb(db));
        if (state.wave.Format().type != SampleType::kInt16) {
            const double peak = WidePeak(state, r);
            const SampleFormat& fmt = state.wave.Format();
            const double top = fmt.IsFloat() ? 1.0 : static_cast<double>(fmt.MaxValue());
            const double target = top * std::pow(10.0, RoundToTenthDb(db) / 20.0);
            ScaleWide(edit, r, peak > 0 ? target / peak : 1.0);
            return;
        }
        int32_t peak = 0;
        if (ChosenChannel(state)) ForChosenValues(state, r.first, r.last, [&peak](int16_t v) { peak = std::max(peak, std::abs(int32_t{v})); });
        else peak = PeakMagnitude(Block(state.wave, r.first, r.last),
                                  [&edit](int64_t done, int64_t total) { edit.progress.Advance(done, total); });
        const double target = kFullScale * std::pow(10.0, RoundToTenthDb(db) / 20.0);
        // |v| <= peak, so |v * f| <= target <= 32767: no sample can leave the range.
        const double f = peak > 0 ? target / peak : 1.0;
        ApplyInRange(edit, r, [f](auto piece) {
            if constexpr (std::is_same_v<typename decltype(piece)::value_type, int16_t>)
                for (int16_t& v : piece) v = ScaleSample(v, f);
            return int64_t{0};
        });
    });
}

int64_t Gain(EditorState& state, double db) {
    int64_t clamped = 0;
    RunCommand(state, [db, &clamped](Edit& edit) {
        EditorState& state = edit.state;
        RequireLevel(RoundToTenthDb(db), kGainMinDb, kGainMaxDb, true);
        const SampleRange r = WholeFrameSelection(state);
        edit.Replayable(ReplayableCommand::Gain, TenthsOfDb(db));
        const double f = GainFactor(db);
        if (state.wave.Format().type != SampleType::kInt16) {
            const int64_t own = ChosenChannel(state) ? CountGainClamps(state, db) : 0;
            clamped = ScaleWide(edit, r, f);
            if (ChosenChannel(state)) clamped = own;
            return;
        }
        const Unclamped range(f);
        // On one channel the pieces' counts include the others: count that channel's alone.
        const int64_t own = ChosenChannel(state) ? CountGainClamps(state, db) : 0;
        clamped = ApplyInRange(edit, r, [f, &range](auto piece) {
            if constexpr (std::is_same_v<typename decltype(piece)::value_type, int16_t>) return ScaleBlock(piece, f, range);
            else return int64_t{0};
        });
        if (ChosenChannel(state)) clamped = own;
    });
    return clamped;
}

int64_t CountGainClamps(const EditorState& state, double db) {
    RequireLevel(RoundToTenthDb(db), kGainMinDb, kGainMaxDb, true);
    const SampleRange r = WholeFrameSelection(state);
    if (state.wave.Format().type != SampleType::kInt16) {
        const double f = GainFactor(db);
        const SampleFormat fmt = state.wave.Format();
        int64_t n = 0;
        state.wave.VisitValues([&](auto v) {
            using T = typename decltype(v)::value_type;
            ForChosenValuesOf<T>(state, r.first, r.last, [&](T x) { n += value_rules::ScaledBeyond(x, f, fmt); });
        });
        return n;
    }
    const Unclamped range(GainFactor(db));
    if (ChosenChannel(state)) {
        int64_t n = 0;
        ForChosenValues(state, r.first, r.last, [&](int16_t v) { n += (v < range.lo) | (v > range.hi); });
        return n;
    }
    return range.Count(std::span<const int16_t>(state.wave.Samples()).subspan(static_cast<size_t>(r.first - 1),
                                                                              static_cast<size_t>(r.Count())));
}

void TrimToSelection(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        EditorState& state = edit.state;
        const SampleRange r = WholeFrameSelection(state);
        const int32_t n = r.Count();
        edit.Rearrange(Touch::KeepOnly(r.first, r.last), {Piece::Copied(r.first - 1, n)});
        const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
        marker_moves::Keep(state.wave.MutableMarkers(), (r.first - 1) / C + 1, r.last / C);
        edit.Select(1, n);
    });
}

void SilenceSelection(EditorState& state) {
    RunCommand(state, [](Edit& edit) {
        ApplyInRange(edit, WholeFrameSelection(edit.state), [](auto piece) {
            std::fill(piece.begin(), piece.end(), typename decltype(piece)::value_type{0});
            return int64_t{0};
        });
        edit.Replayable(ReplayableCommand::Silence);
    });
}

void InsertSilence(EditorState& state, int64_t frames) {
    RunCommand(state, [frames](Edit& edit) {
        EditorState& state = edit.state;
        if (frames < 1) throw Error(kErrOutOfRange, Message("The silence must last at least one frame"));
        const SampleRange r = WholeFrameSelection(state);
        const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
        const int32_t L = state.wave.DLen();
        state.wave.CheckLength(static_cast<double>(L) + static_cast<double>(frames) * C);
        const int32_t n = static_cast<int32_t>(frames) * C;
        const int32_t P = r.first;
        edit.Rearrange(Touch::Splice(P, 0, n),
                       {Piece::Copied(0, P - 1), Piece::ZeroRun(n), Piece::Copied(P - 1, L - P + 1)});
        marker_moves::Shift(state.wave.MutableMarkers(), (P - 1) / C + 1, frames);
        edit.Select(P, P + n - 1);
    });
}

}  // namespace sonvira
