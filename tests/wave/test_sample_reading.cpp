// SPDX-License-Identifier: GPL-3.0-or-later
// Held values of every width as the views read them (the 16-bit reading) and as a sound device
// is fed them.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/wav_bytes.h"
#include "wave/play_file.h"
#include "wave/sample_reading.h"

namespace sonvira {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SixteenBitReading, RoundsHalvesToEvenAndClampsAtBothEnds) {
    struct Int {
        int32_t v;
        int bits;
        int16_t want;
    };
    for (const Int& c : std::vector<Int>{
             {0, 24, 0},          {128, 24, 0},       {384, 24, 2},         {-128, 24, 0},      {-384, 24, -2},
             {255, 24, 1},        {8388607, 24, 32767}, {-8388608, 24, -32768}, {32768, 32, 0}, {98304, 32, 2},
             {-98304, 32, -2},    {INT32_MAX, 32, 32767}, {INT32_MIN, 32, -32768}, {2047, 24, 8}})
        EXPECT_EQ(Reading16(c.v, c.bits), c.want) << c.v << " of " << c.bits << " bits";
    struct Flt {
        float x;
        int16_t want;
    };
    for (const Flt& c : std::vector<Flt>{{0.0f, 0},
                                         {0.5f / 32768, 0},
                                         {1.5f / 32768, 2},
                                         {-1.5f / 32768, -2},
                                         {1.0f, 32767},
                                         {-1.0f, -32768},
                                         {2.0f, 32767},
                                         {kNaN, 0},
                                         {kInf, 32767},
                                         {-kInf, -32768}})
        EXPECT_EQ(Reading16(c.x), c.want) << c.x;
    for (int v = -32768; v <= 32767; ++v) ASSERT_EQ(Reading16(static_cast<int16_t>(v), 16), v);
}

TEST(DeviceValues, IntegersReachTheDeviceWholeAndFloatsWithinFullScale) {
    // 24-bit values are exact in 32-bit integers and in floats.
    for (int32_t v : {-8388608, -8388607, -1, 0, 1, 4660, 8388607}) {
        EXPECT_EQ(ToDeviceInt32(v, 24), v * 256);
        EXPECT_EQ(static_cast<double>(ToDeviceFloat(v, 24)) * 8388608.0, v);
    }
    EXPECT_EQ(ToDeviceInt32(INT32_MIN, 32), INT32_MIN);
    EXPECT_EQ(ToDeviceInt32(int16_t{-32768}, 16), INT32_MIN);
    EXPECT_EQ(ToDeviceFloat(int16_t{16384}, 16), 0.5f);
    EXPECT_EQ(ToDeviceInt16(int32_t{384}, 24), 2);

    struct Flt {
        float x;
        float asFloat;
        int32_t asInt32;
        int16_t asInt16;
    };
    for (const Flt& c : std::vector<Flt>{{0.25f, 0.25f, 536870912, 8192},
                                         {1.0f, 1.0f, INT32_MAX, 32767},
                                         {-1.0f, -1.0f, INT32_MIN, -32768},
                                         {1.5f, 1.0f, INT32_MAX, 32767},
                                         {-3.0f, -1.0f, INT32_MIN, -32768},
                                         {kNaN, 0.0f, 0, 0},
                                         {kInf, 0.0f, 0, 0},
                                         {-kInf, 0.0f, 0, 0}}) {
        EXPECT_EQ(ToDeviceFloat(c.x, 32), c.asFloat) << c.x;
        EXPECT_EQ(ToDeviceInt32(c.x, 32), c.asInt32) << c.x;
        EXPECT_EQ(ToDeviceInt16(c.x, 32), c.asInt16) << c.x;
    }
}

TEST(DeviceValues, ABlockIsWrittenInTheFormatAskedFor) {
    const std::vector<int32_t> held = {8388607, -2, 0};
    std::vector<std::byte> out(held.size() * 4);
    ToDevice<int32_t>(held, 24, DeviceSample::Int32, out.data());
    int32_t got[3];
    std::memcpy(got, out.data(), sizeof got);
    EXPECT_EQ(got[0], 8388607 * 256);
    EXPECT_EQ(got[1], -512);
    ToDevice<int32_t>(held, 24, DeviceSample::Int16, out.data());
    int16_t narrow[3];
    std::memcpy(narrow, out.data(), sizeof narrow);
    EXPECT_EQ(narrow[0], 32767);
    EXPECT_EQ(narrow[1], 0);
    const std::vector<float> floats = {kNaN, -0.5f};
    ToDevice<float>(floats, 32, DeviceSample::Float, out.data());
    float f[2];
    std::memcpy(f, out.data(), sizeof f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], -0.5f);
}

// A sound of wider values plays converted as it is sent, and its playback file is the 16-bit
// file a 16-bit reading of the values gives: the header's sizes count 16-bit values.
TEST(WiderSound, PlaysConvertedAndWritesTheSixteenBitPlayFile) {
    PlaySound sound = PlaySound::Growing(5, 2, 48000, SampleFormat::Int(24));
    const std::vector<int32_t> values = {256, -384, 8388607, 128, 7};
    sound.Append(values.data(), 3);
    std::vector<std::byte> out(4 * 4);
    EXPECT_EQ(sound.DeviceFrames(0, 5, DeviceSample::Int32, out.data()), 1);  // one whole frame has arrived
    sound.Append(values.data() + 3, 2);
    EXPECT_EQ(sound.DeviceFrames(1, 5, DeviceSample::Int32, out.data()), 1);
    int32_t second[2];
    std::memcpy(second, out.data(), sizeof second);
    EXPECT_EQ(second[0], 8388607 * 256);
    EXPECT_EQ(second[1], 128 * 256);
    EXPECT_TRUE(sound.Values().empty());  // not 16-bit values

    const test::TempDir dir;
    WritePlayFile(sound, dir.File("play.wav"));
    EXPECT_EQ(test::ReadBytes(dir.File("play.wav")), test::Wav16({1, -2, 32767, 0, 0}, 2, 48000));
}

}  // namespace
}  // namespace sonvira
