// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording meter apart from any toolkit: where each channel's peak and RMS stand on the
// meter's scale, a peak mark that holds for a moment, and a clip mark that stays for the take.

#include <span>
#include <vector>

#include "wave/sound_input.h"

namespace sonvira {

// The scale runs linearly in dB from kMeterFloorDb (and anything quieter) to 0 dBFS.
inline constexpr double kMeterFloorDb = -60.0;
// 0 at the floor or below (silence too), 1 at full scale.
double MeterFraction(double db);

// Where the bar changes colour: green below the first, yellow up to the second, red above.
inline constexpr double kMeterYellowDb = -12.0;
inline constexpr double kMeterRedDb = -3.0;

class LevelMeter {
public:
    struct Channel {
        double peakDb;  // the last block's
        double rmsDb;
        double heldDb;  // the highest peak of the last kHoldSeconds
        bool clipped;   // a value at full scale since the take began
    };
    static constexpr double kHoldSeconds = 1.5;

    // Of values of `format`, full scale as its own.
    explicit LevelMeter(int channels, SampleFormat format = {});
    // A new block of interleaved frames, `seconds` after the block before, as 16-bit units of
    // the format's values (as the document holds them). A block without frames (the device had
    // nothing yet) leaves the levels as they were.
    void Update(std::span<const int16_t> units, double seconds);
    const std::vector<Channel>& Channels() const { return channels_; }

private:
    std::vector<Channel> channels_;
    std::vector<double> heldFor_;  // seconds each held peak has stood
    SampleFormat format_;
};

}  // namespace sonvira
