// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/peak_cache.h"

#include <algorithm>
#include <limits>

#include "wave/parallel.h"

namespace sonvira {

namespace {

int16_t MaxOfRun(const int16_t* p, int64_t n) {
    int16_t m = std::numeric_limits<int16_t>::min();
    for (int64_t i = 0; i < n; ++i) m = p[i] > m ? p[i] : m;
    return m;
}

// Widens `r` by every C-th value of p[0..n).
void WidenByStrided(PeakCache::Range& r, const int16_t* p, int64_t n, int C) {
    int16_t lo = r.min, hi = r.max;
    for (int64_t i = 0; i < n; i += C) {
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
    r = {lo, hi};
}

constexpr PeakCache::Range kEmptyRange{std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::min()};

// The lowest and highest value of each of C channels among p[0, n), whose first value is of
// channel `first`, into out[0, C). The values are taken a run of W = lo.size() at a time (W a
// multiple of C), each place of the run kept apart, so that the loop goes over whole vectors;
// the places are then folded into their channels.
void ChannelRanges(const int16_t* p, int64_t n, int C, int first, std::vector<int16_t>& lo, std::vector<int16_t>& hi,
                   PeakCache::Range* out) {
    const auto W = static_cast<int64_t>(lo.size());
    int16_t* const l = lo.data();
    int16_t* const h = hi.data();
    std::fill(l, l + W, kEmptyRange.min);
    std::fill(h, h + W, kEmptyRange.max);
    int64_t i = 0;
    for (; i + W <= n; i += W)
        for (int64_t j = 0; j < W; ++j) {
            const int16_t v = p[i + j];
            l[j] = v < l[j] ? v : l[j];
            h[j] = v > h[j] ? v : h[j];
        }
    for (int64_t j = 0; i + j < n; ++j) {
        const int16_t v = p[i + j];
        l[j] = v < l[j] ? v : l[j];
        h[j] = v > h[j] ? v : h[j];
    }
    std::fill(out, out + C, kEmptyRange);
    for (int64_t j = 0, c = first; j < W; ++j, c = c + 1 == C ? 0 : c + 1) {
        out[c].min = std::min(out[c].min, l[j]);
        out[c].max = std::max(out[c].max, h[j]);
    }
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
    const auto n = static_cast<int64_t>(wave.Samples().size());
    int64_t from = 0, to = 0;
    if (!maxima_.Stale(stamp, n, from, to)) return;
    const int64_t blocks = (n + kBlock - 1) / kBlock;
    max_.resize(static_cast<size_t>(blocks));
    const int64_t b0 = from / kBlock, b1 = std::min(blocks, (to + kBlock - 1) / kBlock);
    const int16_t* const p = wave.Samples().data();
    if (b1 > b0)
        ForEachRange(b1 - b0, [&](int64_t b, int64_t e) {
            for (int64_t k = b0 + b; k < b0 + e; ++k)
                max_[static_cast<size_t>(k)] = MaxOfRun(p + k * kBlock, std::min(kBlock, n - k * kBlock));
        }, 16);
    maxima_.Made(stamp, n);
}

void PeakCache::RefreshLanes(const clsWaveFile& wave) {
    const uint64_t stamp = wave.Stamp();
    const auto n = static_cast<int64_t>(wave.Samples().size());
    const int C = std::max<int>(wave.GetNoOfChannels(), 1);
    int64_t from = 0, to = 0;
    if (!lanesFresh_.Stale(stamp, n, from, to) && C == lanesChannels_) return;
    if (C != lanesChannels_) from = 0, to = n;
    lanesChannels_ = C;
    const int64_t blocks = (n + kLaneBlock - 1) / kLaneBlock;
    lanes_.resize(static_cast<size_t>(blocks * C * 2));
    const int64_t b0 = from / kLaneBlock, b1 = std::min(blocks, (to + kLaneBlock - 1) / kLaneBlock);
    const int16_t* const p = wave.Samples().data();
    // A block's channel of offset i is (k * kLaneBlock + i) % C: blocks need not start on a frame.
    // Runs of some 64 values, whole frames, fill a vector register or two.
    const size_t run = static_cast<size_t>(C) * static_cast<size_t>(std::max(1, 64 / C));
    if (b1 > b0)
        ForEachRange(b1 - b0, [&](int64_t b, int64_t e) {
            std::vector<int16_t> lo(run), hi(run);
            std::vector<Range> ranges(static_cast<size_t>(C));
            for (int64_t k = b0 + b; k < b0 + e; ++k) {
                const int64_t start = k * kLaneBlock, count = std::min(kLaneBlock, n - start);
                ChannelRanges(p + start, count, C, static_cast<int>(start % C), lo, hi, ranges.data());
                for (int c = 0; c < C; ++c) {
                    lanes_[static_cast<size_t>(2 * (k * C + c))] = ranges[static_cast<size_t>(c)].min;
                    lanes_[static_cast<size_t>(2 * (k * C + c) + 1)] = ranges[static_cast<size_t>(c)].max;
                }
            }
        }, 64);
    lanesFresh_.Made(stamp, n);
}

int16_t PeakCache::Max(const clsWaveFile& wave, int64_t a, int64_t b) {
    Refresh(wave);
    const int16_t* const p = wave.Samples().data();
    a = std::clamp<int64_t>(a, 0, maxima_.size);
    b = std::clamp<int64_t>(b, a, maxima_.size);
    const int64_t ka = (a + kBlock - 1) / kBlock, kb = b / kBlock;  // the whole blocks inside
    if (ka >= kb) return MaxOfRun(p + a, b - a);
    const int16_t head = MaxOfRun(p + a, ka * kBlock - a);
    const int16_t tail = MaxOfRun(p + kb * kBlock, b - kb * kBlock);
    const int16_t mid = MaxOfRun(max_.data() + ka, kb - ka);
    return std::max({head, mid, tail});
}

PeakCache::Range PeakCache::ChannelRange(const clsWaveFile& wave, int channel, int64_t a, int64_t b) {
    RefreshLanes(wave);
    const int C = lanesChannels_;
    if (channel < 0 || channel >= C) return kEmptyRange;
    const int64_t n = lanesFresh_.size;
    // Samples [sa, sb) of the channel's values.
    const int64_t sa = std::clamp<int64_t>(a, 0, n / C) * C + channel;
    const int64_t sb = std::clamp<int64_t>(b, 0, n / C) * C;
    Range r = kEmptyRange;
    if (sa >= sb) return r;
    const int16_t* const p = wave.Samples().data();
    const int64_t ka = (sa + kLaneBlock - 1) / kLaneBlock, kb = sb / kLaneBlock;  // the whole blocks inside
    if (ka >= kb) {
        WidenByStrided(r, p + sa, sb - sa, C);
        return r;
    }
    WidenByStrided(r, p + sa, ka * kLaneBlock - sa, C);
    for (int64_t k = ka; k < kb; ++k) {
        r.min = std::min(r.min, lanes_[static_cast<size_t>(2 * (k * C + channel))]);
        r.max = std::max(r.max, lanes_[static_cast<size_t>(2 * (k * C + channel) + 1)]);
    }
    const int64_t tail = kb * kLaneBlock, first = tail + ((channel - tail) % C + C) % C;
    if (first < sb) WidenByStrided(r, p + first, sb - first, C);
    return r;
}

}  // namespace sonvira
