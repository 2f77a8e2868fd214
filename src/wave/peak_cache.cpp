// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/peak_cache.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <limits>

#include "wave/parallel.h"

namespace sonvira {

namespace {

// The largest finite value of p[0..n), minus infinity for none. Integers by a plain reduction
// the compiler turns into packed compares.
template <class T>
double MaxOfRun(const T* p, int64_t n) {
    if constexpr (std::is_floating_point_v<T>) {
        constexpr T kInf = std::numeric_limits<T>::infinity();
        T m = -kInf;
        for (int64_t i = 0; i < n; ++i) m = p[i] > m && p[i] < kInf ? p[i] : m;
        return m;
    } else {
        if (n <= 0) return -std::numeric_limits<double>::infinity();
        T m = std::numeric_limits<T>::min();
        for (int64_t i = 0; i < n; ++i) m = p[i] > m ? p[i] : m;
        return m;
    }
}

// Widens `r` by every C-th value of p[0..n), compared in the held type (integers as the
// 16-bit loop always did) and joined to `r` once.
template <class T>
void WidenByStrided(PeakCache::Range& r, const T* p, int64_t n, int C) {
    if (n <= 0) return;
    T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
    bool any = !std::is_floating_point_v<T>;
    for (int64_t i = 0; i < n; i += C) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(p[i])) continue;
            any = true;
        }
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
    if (!any) return;
    r.min = std::min(r.min, static_cast<double>(lo));
    r.max = std::max(r.max, static_cast<double>(hi));
}

constexpr PeakCache::Range kNone{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

// What an empty range reads as: the ends of the format's range, for integers.
PeakCache::Range EmptyOf(const SampleFormat& f) {
    if (f.IsFloat()) return kNone;
    return {static_cast<double>(f.MaxValue()), static_cast<double>(f.MinValue())};
}

// The lowest and highest finite value of each of C channels among p[0, n), whose first value is
// of channel `first`, into out[2c] and out[2c + 1]; a channel with none gets the type's highest
// and lowest (for floats the infinities), which read as empty and change no range they join.
// The values are taken a run of W = lo.size() at a time (W a multiple of C), each place of the
// run kept apart, so that the loop goes over whole vectors; the places are then folded into
// their channels. A float's NaN fails both compares and its infinities one each.
template <class T>
void ChannelRanges(const T* p, int64_t n, int C, int64_t first, std::vector<T>& lo, std::vector<T>& hi, T* out) {
    constexpr bool kFloat = std::is_floating_point_v<T>;
    constexpr T kLow = kFloat ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::lowest();
    constexpr T kHigh = kFloat ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::max();
    const auto W = static_cast<int64_t>(lo.size());
    T* const l = lo.data();
    T* const h = hi.data();
    std::fill(l, l + W, kHigh);
    std::fill(h, h + W, kLow);
    const auto widen = [&](int64_t j, T v) {
        l[j] = v < l[j] && (!kFloat || v > kLow) ? v : l[j];
        h[j] = v > h[j] && (!kFloat || v < kHigh) ? v : h[j];
    };
    int64_t i = 0;
    for (; i + W <= n; i += W)
        for (int64_t j = 0; j < W; ++j) widen(j, p[i + j]);
    for (int64_t j = 0; i + j < n; ++j) widen(j, p[i + j]);
    for (int c = 0; c < C; ++c) out[2 * c] = kHigh, out[2 * c + 1] = kLow;
    for (int64_t j = 0, c = first; j < W; ++j, c = c + 1 == C ? 0 : c + 1) {
        out[2 * c] = std::min(out[2 * c], l[j]);
        out[2 * c + 1] = std::max(out[2 * c + 1], h[j]);
    }
}

int64_t ValuesOf(const clsWaveFile& wave) {
    return wave.HasSamples() ? wave.DLen() : 0;
}

}  // namespace

void PeakCache::Changed(int64_t first, int64_t last) {
    if (last < first) return;
    for (Freshness* f : {&maxima_, &lanesFresh_}) {
        f->dirtyFrom = std::min(f->dirtyFrom, std::max<int64_t>(first - 1, 0));
        f->dirtyTo = std::max(f->dirtyTo, last);
    }
}

void PeakCache::ChangedFrom(int64_t first) {
    for (Freshness* f : {&maxima_, &lanesFresh_}) {
        f->dirtyFrom = std::min(f->dirtyFrom, std::max<int64_t>(first - 1, 0));
        f->dirtyTo = INT64_MAX;
    }
}

void PeakCache::Accept(const clsWaveFile& wave, uint64_t before) {
    for (Freshness* f : {&maxima_, &lanesFresh_}) f->accepted = before == f->accepted ? wave.Stamp() : 0;
}

bool PeakCache::Freshness::Stale(uint64_t stamp, int64_t n, int64_t& from, int64_t& to) const {
    if (stamp == madeAt && n == size) return false;
    // Only a buffer whose every write was said, since a table of the same buffer, is refreshed
    // in part; anything else is read whole.
    const bool known = stamp == accepted && madeAt != 0 && size >= 0;
    from = 0, to = n;
    if (known) {
        from = std::min(dirtyFrom, n);
        to = std::min(dirtyTo, n);
        // A new length changes the last block of the old length and every block after it.
        if (size != n) {
            from = std::min({from, size, n});
            to = n;
        }
    }
    return true;
}

void PeakCache::Freshness::Made(uint64_t stamp, int64_t n) {
    size = n;
    madeAt = stamp;
    accepted = stamp;
    dirtyFrom = INT64_MAX;
    dirtyTo = 0;
}

void PeakCache::Refresh(const clsWaveFile& wave) {
    const uint64_t stamp = wave.Stamp();
    const int64_t n = ValuesOf(wave);
    int64_t from = 0, to = 0;
    if (!maxima_.Stale(stamp, n, from, to) && wave.Format().type == madeFor_) return;
    if (wave.Format().type != madeFor_) from = 0, to = n;
    madeFor_ = wave.Format().type;
    const int64_t blocks = (n + kBlock - 1) / kBlock;
    max_.resize(static_cast<size_t>(blocks));
    const int64_t b0 = from / kBlock, b1 = std::min(blocks, (to + kBlock - 1) / kBlock);
    if (b1 > b0)
        wave.VisitValues([&](auto values) {
            const auto* const p = values.data();
            ForEachRange(b1 - b0, [&](int64_t b, int64_t e) {
                for (int64_t k = b0 + b; k < b0 + e; ++k)
                    max_[static_cast<size_t>(k)] = MaxOfRun(p + k * kBlock, std::min(kBlock, n - k * kBlock));
            }, 16);
        });
    maxima_.Made(stamp, n);
}

void PeakCache::RefreshLanes(const clsWaveFile& wave) {
    const uint64_t stamp = wave.Stamp();
    const int64_t n = ValuesOf(wave);
    const int C = std::max<int>(wave.GetNoOfChannels(), 1);
    const SampleType type = wave.Format().type;
    int64_t from = 0, to = 0;
    if (!lanesFresh_.Stale(stamp, n, from, to) && C == lanesChannels_ && type == lanesFor_) return;
    if (C != lanesChannels_ || type != lanesFor_) from = 0, to = n;
    lanesChannels_ = C;
    lanesFor_ = type;
    const int64_t blocks = (n + kLaneBlock - 1) / kLaneBlock;
    lanes_.resize(static_cast<size_t>(blocks * C * 2 * wave.Format().UnitsPerValue()));
    const int64_t b0 = from / kLaneBlock, b1 = std::min(blocks, (to + kLaneBlock - 1) / kLaneBlock);
    // A block's channel of offset i is (k * kLaneBlock + i) % C: blocks need not start on a frame.
    // Runs of some 64 values, whole frames, fill a few vector registers.
    const size_t run = static_cast<size_t>(C) * static_cast<size_t>(std::max(1, 64 / C));
    if (b1 > b0)
        wave.VisitValues([&](auto values) {
            using T = std::remove_const_t<typename decltype(values)::element_type>;
            const T* const p = values.data();
            T* const lanes = reinterpret_cast<T*>(lanes_.data());
            ForEachRange(b1 - b0, [&](int64_t b, int64_t e) {
                std::vector<T> lo(run), hi(run);
                for (int64_t k = b0 + b; k < b0 + e; ++k) {
                    const int64_t start = k * kLaneBlock, count = std::min(kLaneBlock, n - start);
                    ChannelRanges(p + start, count, C, start % C, lo, hi, lanes + 2 * k * C);
                }
            }, 64);
        });
    lanesFresh_.Made(stamp, n);
}

double PeakCache::Max(const clsWaveFile& wave, int64_t a, int64_t b) {
    Refresh(wave);
    a = std::clamp<int64_t>(a, 0, maxima_.size);
    b = std::clamp<int64_t>(b, a, maxima_.size);
    const int64_t ka = (a + kBlock - 1) / kBlock, kb = b / kBlock;  // the whole blocks inside
    const double m = wave.VisitValues([&](auto values) {
        const auto* const p = values.data();
        if (ka >= kb) return MaxOfRun(p + a, b - a);
        const double head = MaxOfRun(p + a, ka * kBlock - a);
        const double tail = MaxOfRun(p + kb * kBlock, b - kb * kBlock);
        const double mid = MaxOfRun(max_.data() + ka, kb - ka);
        return std::max({head, mid, tail});
    });
    return m == -std::numeric_limits<double>::infinity() ? EmptyOf(wave.Format()).max : m;
}

PeakCache::Range PeakCache::ChannelRange(const clsWaveFile& wave, int channel, int64_t a, int64_t b) {
    RefreshLanes(wave);
    const int C = lanesChannels_;
    const Range empty = EmptyOf(wave.Format());
    if (channel < 0 || channel >= C) return empty;
    const int64_t n = lanesFresh_.size;
    // Values [sa, sb) of the channel's values.
    const int64_t sa = std::clamp<int64_t>(a, 0, n / C) * C + channel;
    const int64_t sb = std::clamp<int64_t>(b, 0, n / C) * C;
    Range r = kNone;
    if (sa >= sb) return empty;
    wave.VisitValues([&](auto values) {
        const auto* const p = values.data();
        const int64_t ka = (sa + kLaneBlock - 1) / kLaneBlock, kb = sb / kLaneBlock;  // the whole blocks inside
        if (ka >= kb) return WidenByStrided(r, p + sa, sb - sa, C);
        WidenByStrided(r, p + sa, ka * kLaneBlock - sa, C);
        const auto* const lanes = reinterpret_cast<const std::remove_cvref_t<decltype(*p)>*>(lanes_.data());
        for (int64_t k = ka; k < kb; ++k) {
            r.min = std::min(r.min, static_cast<double>(lanes[2 * (k * C + channel)]));
            r.max = std::max(r.max, static_cast<double>(lanes[2 * (k * C + channel) + 1]));
        }
        const int64_t tail = kb * kLaneBlock, first = tail + ((channel - tail) % C + C) % C;
        if (first < sb) WidenByStrided(r, p + first, sb - first, C);
    });
    return r.Empty() ? empty : r;
}

}  // namespace sonvira
