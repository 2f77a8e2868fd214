// SPDX-License-Identifier: GPL-3.0-or-later
// The recording meter: its scale, the peak mark that holds and then falls to the level of the
// moment, the clip mark that stays, and blocks without frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "views/level_meter.h"

namespace sonvira {
namespace {

// A stereo block: the left channel a square wave of `left`, the right one of `right`.
std::vector<int16_t> Block(int16_t left, int16_t right, int frames = 100) {
    std::vector<int16_t> v;
    for (int f = 0; f < frames; ++f) {
        const int sign = f % 2 ? -1 : 1;
        v.push_back(static_cast<int16_t>(sign * left));
        v.push_back(static_cast<int16_t>(sign * right));
    }
    return v;
}

TEST(LevelMeter, Scale) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double db, fraction;
    } cases[] = {{-inf, 0}, {std::nan(""), 0}, {-90, 0}, {-60, 0}, {-30, 0.5}, {-6, 0.9}, {0, 1}, {3, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MeterFraction(c.db), c.fraction) << c.db;
}

TEST(LevelMeter, HeldPeakFallsBackAfterItsTime) {
    LevelMeter meter(2);
    EXPECT_TRUE(std::isinf(meter.Channels()[0].peakDb)) << "silent before the first block";
    meter.Update(Block(16384, 0), 0.25);
    const double loud = 20 * std::log10(16384 / 32767.0);
    EXPECT_NEAR(meter.Channels()[0].peakDb, loud, 1e-9);
    EXPECT_NEAR(meter.Channels()[0].rmsDb, loud, 1e-9) << "a square wave's RMS is its peak";
    EXPECT_TRUE(std::isinf(meter.Channels()[1].peakDb)) << "channels apart";

    const double quiet = 20 * std::log10(1024 / 32767.0);
    double t = 0;
    // Steps that add up exactly.
    for (; t + 0.25 <= LevelMeter::kHoldSeconds; t += 0.25) {
        meter.Update(Block(1024, 0), 0.25);
        ASSERT_NEAR(meter.Channels()[0].peakDb, quiet, 1e-9);
        ASSERT_NEAR(meter.Channels()[0].heldDb, loud, 1e-9) << "held at " << t;
    }
    meter.Update({}, 0.25);  // nothing arrived
    EXPECT_NEAR(meter.Channels()[0].peakDb, quiet, 1e-9) << "a block without frames keeps the levels";
    meter.Update(Block(1024, 0), 0.05);
    EXPECT_NEAR(meter.Channels()[0].heldDb, quiet, 1e-9) << "the hold is over";
    meter.Update(Block(2048, 0), 0.05);
    EXPECT_NEAR(meter.Channels()[0].heldDb, 20 * std::log10(2048 / 32767.0), 1e-9) << "a higher peak rises at once";
}

TEST(LevelMeter, ClipStaysForTheTake) {
    LevelMeter meter(2);
    meter.Update(Block(1000, 32767), 0.05);
    meter.Update(Block(1000, 1000), 0.05);
    EXPECT_FALSE(meter.Channels()[0].clipped);
    EXPECT_TRUE(meter.Channels()[1].clipped);
    LevelMeter mono(1);
    mono.Update(std::vector<int16_t>{0, -32768, 5}, 0.05);
    EXPECT_TRUE(mono.Channels()[0].clipped);
}

}  // namespace
}  // namespace sonvira
