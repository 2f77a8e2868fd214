#pragma once
// The largest sample of each block of a buffer, so that a redraw finds the peaks of the file and
// of the selection by reading the block maxima and only the samples that changed since the last
// redraw. Whoever writes samples takes the buffer's stamp before, says which samples it wrote
// (Changed, ChangedFrom) and then Accept()s; a buffer whose stamp is not the accepted one was
// written by someone who did not say where, and is read whole again. Either way the peaks are those of the samples as they
// stand.

#include <cstdint>
#include <vector>

#include "wave/wave_file.h"

namespace sonvira {

class PeakCache {
public:
    static constexpr int64_t kBlock = 4096;

    // Samples first..last (1-based) were written; the length stayed.
    void Changed(int64_t first, int64_t last);
    // Samples from `first` (1-based) on were written and the length may have changed.
    void ChangedFrom(int64_t first);
    // The writes said since the buffer had stamp `before` are all there were: when the maxima
    // were known up to `before`, they are now known up to the present stamp.
    void Accept(const clsWaveFile& wave, uint64_t before);

    // The largest of samples [a, b) (0-based) of `wave`, the lowest sample value when the range
    // is empty.
    int16_t Max(const clsWaveFile& wave, int64_t a, int64_t b);

private:
    void Refresh(const clsWaveFile& wave);

    std::vector<int16_t> max_;      // of block k: samples [k * kBlock, (k + 1) * kBlock)
    int64_t size_ = -1;             // of the buffer the maxima were made from
    uint64_t madeAt_ = 0;           // its stamp then
    uint64_t accepted_ = 0;         // the stamp the changes below lead to
    int64_t dirtyFrom_ = INT64_MAX; // the changed samples, 0-based [dirtyFrom_, dirtyTo_)
    int64_t dirtyTo_ = 0;
};

}  // namespace sonvira
