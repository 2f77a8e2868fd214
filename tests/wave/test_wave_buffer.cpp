// SPDX-License-Identifier: GPL-3.0-or-later
// The wave buffer's operations and their errors.

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using test::ErrorOf;

// Drives a wave object in memory with no file behind it. Samples come into being through
// changeSize and are then reached with PutD and GetD, while ErrorOf turns a thrown error into a
// number to compare. Before the first changeSize the format getters answer 0, but length and
// sample access are refused.
TEST(WaveBuffer, NewObjectHasNoSamples) {
    clsWaveFile w;
    EXPECT_EQ(w.GetSampleRate(), 0);
    EXPECT_EQ(w.GetNoOfChannels(), 0);
    EXPECT_EQ(w.GetBitsPerSample(), 0);
    EXPECT_EQ(ErrorOf([&] { w.DLen(); }), kErrOutOfRange);
    EXPECT_EQ(ErrorOf([&] { w.GetD(1); }), kErrOutOfRange);
    EXPECT_EQ(ErrorOf([&] { w.PutD(1, 5); }), kErrOutOfRange);
}

TEST(WaveBuffer, IndexCheckAcceptsExactlyOneToDLen) {
    clsWaveFile w;
    w.changeSize(10);
    for (int32_t i = 1; i <= 10; ++i) w.PutD(i, static_cast<int16_t>(i * 100));
    EXPECT_EQ(w.GetD(1), 100);
    EXPECT_EQ(w.GetD(10), 1000);
    // The extremes of the type would expose index arithmetic that wraps around.
    for (int32_t bad : {0, 11, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(ErrorOf([&] { w.GetD(bad); }), kErrOutOfRange) << bad;
        EXPECT_EQ(ErrorOf([&] { w.PutD(bad, 1); }), kErrOutOfRange) << bad;
    }
}

TEST(WaveBuffer, ChangeSizeKeepsPrefixAndPadsWithZeros) {
    clsWaveFile w;
    w.changeSize(10);
    for (int32_t i = 1; i <= 10; ++i) w.PutD(i, static_cast<int16_t>(i));
    w.changeSize(15);
    ASSERT_EQ(w.DLen(), 15);
    for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(w.GetD(i), i);
    for (int32_t i = 11; i <= 15; ++i) EXPECT_EQ(w.GetD(i), 0);
    w.changeSize(5);
    ASSERT_EQ(w.DLen(), 5);
    EXPECT_EQ(w.GetD(5), 5);
    EXPECT_EQ(ErrorOf([&] { w.changeSize(0); }), kErrOutOfRange);
    EXPECT_EQ(ErrorOf([&] { w.changeSize(-3); }), kErrOutOfRange);
    // A refused size must leave the length and the samples as they were.
    EXPECT_EQ(w.DLen(), 5);
    EXPECT_EQ(w.GetD(3), 3);
}

}  // namespace
}  // namespace sonvira
