// SPDX-License-Identifier: GPL-3.0-or-later
// The analyser plot's geometry: the axes, their grid lines and labels, and the curve reduced to
// columns without losing a peak.

#include <gtest/gtest.h>

#include <cmath>

#include "views/analyser_plot.h"

namespace sonvira {
namespace {

// A spectrum with the same level in every bin. A frame of n samples has n / 2 + 1 bins, from 0 Hz
// to half the rate: 4096 gives 2049.
AnalyserResult Flat(int32_t frame, double rate, float level) {
    AnalyserResult r;
    r.frameSize = frame;
    r.binHz = rate / frame;
    r.db.assign(static_cast<size_t>(frame / 2 + 1), level);
    return r;
}

std::string Labels(const std::vector<GridLine>& lines) {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : " ") + l.label;
    return s;
}

TEST(AnalyserPlot, AxesMapBothWays) {
    const AnalyserResult r = Flat(4096, 44100, -50);
    for (bool log : {false, true}) {
        const FrequencyAxis a = FrequencyAxis::For(r, log);
        EXPECT_DOUBLE_EQ(a.hi, 22050);
        // A logarithmic axis cannot start at 0 Hz, so it starts at the first bin above it, here
        // about 10.77 Hz.
        EXPECT_DOUBLE_EQ(a.lo, log ? 44100.0 / 4096 : 0);
        EXPECT_NEAR(a.ToUnit(a.lo), 0, 1e-12);
        EXPECT_NEAR(a.ToUnit(a.hi), 1, 1e-12);
        for (double hz : {50.0, 1000.0, 15000.0}) EXPECT_NEAR(a.FromUnit(a.ToUnit(hz)), hz, 1e-9);
    }
    EXPECT_NEAR(FrequencyAxis::For(r, true).ToUnit(1000) - FrequencyAxis::For(r, true).ToUnit(100),
                FrequencyAxis::For(r, true).ToUnit(10000) - FrequencyAxis::For(r, true).ToUnit(1000), 1e-12)
        << "decades are equally wide";
}

TEST(AnalyserPlot, GridLabels) {
    const AnalyserResult r = Flat(4096, 44100, -50);
    EXPECT_EQ(Labels(FrequencyGrid(FrequencyAxis::For(r, false))), "0 2k 4k 6k 8k 10k 12k 14k 16k 18k 20k 22k");
    // Steps of 1, 2 and 5 in each decade; 10 is absent because it lies below the axis's start of
    // about 10.77 Hz.
    EXPECT_EQ(Labels(FrequencyGrid(FrequencyAxis::For(r, true))), "20 50 100 200 500 1k 2k 5k 10k 20k");
    EXPECT_EQ(Labels(FrequencyGrid(FrequencyAxis::For(Flat(256, 8000, 0), false))), "0 500 1k 1.5k 2k 2.5k 3k 3.5k 4k");
    EXPECT_EQ(Labels(LevelGrid(-140, 0)), "0 -20 -40 -60 -80 -100 -120 -140");
    EXPECT_EQ(FormatHz(1234.5), "1.23k");
    EXPECT_EQ(FormatHz(440), "440");
}

TEST(AnalyserPlot, ColumnsKeepEveryPeak) {
    AnalyserResult r = Flat(65536, 48000, -100);
    // Bin 12345 is at about 9041.7 Hz. A column of this axis covers some 47 bins, so an average
    // would bury the single peak; the column must take the highest. It lands in column 263, whose
    // centre is about 9034 Hz, within one column's width of 34 Hz.
    r.db[12345] = -3;  // one bin, far narrower than a column
    const FrequencyAxis axis = FrequencyAxis::For(r, false);
    const std::vector<float> cols = ColumnLevels(r, axis, 700);
    ASSERT_EQ(cols.size(), 700u);
    const auto peak = std::max_element(cols.begin(), cols.end());
    EXPECT_EQ(*peak, -3.0f);
    EXPECT_NEAR(axis.FromUnit((peak - cols.begin() + 0.5) / 700), r.FrequencyOf(12345), 24000.0 / 700);
    // Columns narrower than a bin (the low end of a logarithmic axis) lie between the bins.
    AnalyserResult ramp = Flat(256, 8000, 0);
    // The levels fall by 1 dB per bin, so the columns drawn between two bins must never rise from
    // left to right; the small allowance covers float rounding.
    for (size_t k = 0; k < ramp.db.size(); ++k) ramp.db[k] = -static_cast<float>(k);
    const std::vector<float> low = ColumnLevels(ramp, FrequencyAxis::For(ramp, true), 2000);
    for (size_t i = 1; i < low.size(); ++i) ASSERT_LE(low[i], low[i - 1] + 1e-4f) << i;
    // Frequencies beyond either end give the last or the first bin, so the index stays within db.
    EXPECT_EQ(NearestBin(ramp, 1e9), ramp.db.size() - 1);
    EXPECT_EQ(NearestBin(ramp, -5), 0u);
}

}  // namespace
}  // namespace sonvira
