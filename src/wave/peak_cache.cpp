/*
 * Finds the largest sample of a range from stored block maxima, which each query first brings up
 * to date. Reported writes widen a single dirty range and the accepted stamp vouches for it. If
 * the stamps link up, only the blocks that range touches are reread, otherwise the whole buffer
 * is; then the range is emptied.
 */
#include "wave/peak_cache.h"

#include <algorithm>
#include <limits>

#include "wave/parallel.h"

namespace sonvira {

namespace {

// An empty run gives -32768, which cannot beat a real sample, so empty heads and tails need no
// special case.
int16_t MaxOfRun(const int16_t* p, int64_t n) {
    int16_t m = std::numeric_limits<int16_t>::min();
    for (int64_t i = 0; i < n; ++i) m = p[i] > m ? p[i] : m;
    return m;
}

}  // namespace

void PeakCache::Changed(int64_t first, int64_t last) {
    if (last < first) return;
    // From 1-based inclusive to 0-based half-open: 4097..4097 becomes [4096, 4097), which lies in
    // block 1.
    dirtyFrom_ = std::min(dirtyFrom_, std::max<int64_t>(first - 1, 0));
    dirtyTo_ = std::max(dirtyTo_, last);
}

void PeakCache::ChangedFrom(int64_t first) {
    dirtyFrom_ = std::min(dirtyFrom_, std::max<int64_t>(first - 1, 0));
    dirtyTo_ = INT64_MAX;
}

void PeakCache::Accept(const clsWaveFile& wave, uint64_t before) {
    accepted_ = before == accepted_ ? wave.Stamp() : 0;
}

void PeakCache::Refresh(const clsWaveFile& wave) {
    const uint64_t stamp = wave.Stamp();
    const auto n = static_cast<int64_t>(wave.Samples().size());
    if (stamp == madeAt_ && n == size_) return;
    // Only a buffer whose every write was said, since maxima of the same buffer, is refreshed
    // in part; anything else is read whole.
    const bool known = stamp == accepted_ && madeAt_ != 0 && size_ >= 0;
    int64_t from = 0, to = n;
    if (known) {
        // Clamping also keeps the INT64_MAX of ChangedFrom out of the rounding-up addition below.
        from = std::min(dirtyFrom_, n);
        to = std::min(dirtyTo_, n);
        // A new length changes the last block of the old length and every block after it.
        if (size_ != n) {
            from = std::min({from, size_, n});
            to = n;
        }
    }
    const int64_t blocks = (n + kBlock - 1) / kBlock;
    max_.resize(static_cast<size_t>(blocks));
    // Rounded outwards to whole blocks: [5000, 9000) gives b0 = 1 and b1 = 3, so blocks 1 and 2
    // are reread.
    const int64_t b0 = from / kBlock, b1 = std::min(blocks, (to + kBlock - 1) / kBlock);
    const int16_t* const p = wave.Samples().data();
    if (b1 > b0)
        ForEachRange(b1 - b0, [&](int64_t b, int64_t e) {
            for (int64_t k = b0 + b; k < b0 + e; ++k)
                max_[static_cast<size_t>(k)] = MaxOfRun(p + k * kBlock, std::min(kBlock, n - k * kBlock));
        }, 16);
    size_ = n;
    madeAt_ = stamp;
    accepted_ = stamp;
    dirtyFrom_ = INT64_MAX;
    dirtyTo_ = 0;
}

int16_t PeakCache::Max(const clsWaveFile& wave, int64_t a, int64_t b) {
    Refresh(wave);
    const int16_t* const p = wave.Samples().data();
    a = std::clamp<int64_t>(a, 0, size_);
    b = std::clamp<int64_t>(b, a, size_);
    // For [5000, 13000), ka = 2 and kb = 3: block 2 comes from the cache, 5000..8191 and
    // 12288..12999 are read directly.
    const int64_t ka = (a + kBlock - 1) / kBlock, kb = b / kBlock;  // the whole blocks inside
    if (ka >= kb) return MaxOfRun(p + a, b - a);
    const int16_t head = MaxOfRun(p + a, ka * kBlock - a);
    const int16_t tail = MaxOfRun(p + kb * kBlock, b - kb * kBlock);
    const int16_t mid = MaxOfRun(max_.data() + ka, kb - ka);
    return std::max({head, mid, tail});
}

}  // namespace sonvira
