// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/level_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonvira {

double MeterFraction(double db) {
    if (std::isnan(db) || db <= kMeterFloorDb) return 0.0;
    // At -15 dB this gives 1 - 15 / 60 = 0.75.
    return std::min(1.0, 1.0 - db / kMeterFloorDb);
}

LevelMeter::LevelMeter(int channels, SampleFormat format) : format_(format) {
    const double silent = -std::numeric_limits<double>::infinity();
    channels_.assign(static_cast<size_t>(std::max(channels, 1)), {silent, silent, silent, false});
    heldFor_.assign(channels_.size(), 0.0);
}

void LevelMeter::Update(std::span<const int16_t> units, double seconds) {
    const int count = static_cast<int>(channels_.size());
    if (units.size() / static_cast<size_t>(format_.UnitsPerValue()) < channels_.size()) {
        for (double& held : heldFor_) held += seconds;
        return;
    }
    const std::vector<ChannelLevel> levels = VisitType(format_.type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const std::span<const T> values(reinterpret_cast<const T*>(units.data()), units.size() * 2 / sizeof(T));
        return MeasureLevels<T>(values, count, format_);
    });
    for (size_t c = 0; c < channels_.size(); ++c) {
        Channel& m = channels_[c];
        m.peakDb = levels[c].peakDb;
        m.rmsDb = levels[c].rmsDb;
        m.clipped |= levels[c].clipped;
        heldFor_[c] += seconds;
        if (m.peakDb >= m.heldDb || heldFor_[c] > kHoldSeconds) {
            m.heldDb = m.peakDb;
            heldFor_[c] = 0.0;
        }
    }
}

}  // namespace sonvira
