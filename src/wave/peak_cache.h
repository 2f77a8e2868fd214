// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The largest sample of each block of a buffer, so that a redraw finds the peaks of the file and
// of the selection by reading the block maxima and only the samples that changed since the last
// redraw. Whoever writes samples takes the buffer's stamp before, says which samples it wrote
// (Changed, ChangedFrom) and then Accept()s; a buffer whose stamp is not the accepted one was
// written by someone who did not say where, and is read whole again. Either way the peaks are those of the samples as they
// stand. The same holds for each channel's lowest and highest value per smaller block, which
// the channel lanes draw from. The values are the document's own, of any held type, given as
// doubles (exact for every type); NaN and infinities are left out.

#include <cstdint>
#include <vector>

#include "wave/wave_file.h"

namespace sonvira {

class PeakCache {
public:
    static constexpr int64_t kBlock = 4096;
    // The blocks of the channel ranges: small, so that a pixel column's ragged ends stay cheap.
    static constexpr int64_t kLaneBlock = 512;

    // Samples first..last (1-based) were written; the length stayed.
    void Changed(int64_t first, int64_t last);
    // Samples from `first` (1-based) on were written and the length may have changed.
    void ChangedFrom(int64_t first);
    // The writes said since the buffer had stamp `before` are all there were: when the maxima
    // were known up to `before`, they are now known up to the present stamp.
    void Accept(const clsWaveFile& wave, uint64_t before);

    // The largest of values [a, b) (0-based) of `wave`; the lowest value of its format (minus
    // infinity for floats) when the range holds none.
    double Max(const clsWaveFile& wave, int64_t a, int64_t b);

    // The lowest and highest value of channel `channel` (0-based) among frames [a, b) (0-based)
    // of `wave`; {highest, lowest} of its format ({inf, -inf} for floats) when the range holds
    // none.
    struct Range {
        double min, max;
        bool Empty() const { return min > max; }
        bool operator==(const Range&) const = default;
    };
    Range ChannelRange(const clsWaveFile& wave, int channel, int64_t a, int64_t b);

private:
    // What one table was made from, and which samples were said to change since.
    struct Freshness {
        int64_t size = -1;              // of the buffer the table was made from
        uint64_t madeAt = 0;            // its stamp then
        uint64_t accepted = 0;          // the stamp the changes below lead to
        int64_t dirtyFrom = INT64_MAX;  // the changed samples, 0-based [dirtyFrom, dirtyTo)
        int64_t dirtyTo = 0;
        // The samples [from, to) to read again for a buffer of n samples with `stamp`; false
        // when the table is up to date.
        bool Stale(uint64_t stamp, int64_t n, int64_t& from, int64_t& to) const;
        void Made(uint64_t stamp, int64_t n);
    };
    void Refresh(const clsWaveFile& wave);
    void RefreshLanes(const clsWaveFile& wave);

    std::vector<double> max_;  // of block k: values [k * kBlock, (k + 1) * kBlock)
    Freshness maxima_;
    SampleType madeFor_ = SampleType::kInt16;  // the held type the tables were made from
    // Of lane block k and channel c: value 2 * (k * C + c) the lowest, + 1 the highest, held as
    // the document holds its values (16-bit units, two to a 4-byte value), a hundredth of the
    // samples' memory.
    std::vector<int16_t> lanes_;
    int lanesChannels_ = 0;
    SampleType lanesFor_ = SampleType::kInt16;
    Freshness lanesFresh_;
};

}  // namespace sonvira
