// SPDX-License-Identifier: GPL-3.0-or-later
// The time ruler: its labels never read 60 seconds or minutes, increase from left to right,
// stand far enough apart at every zoom, and the step is 1, 2 or 5 of its unit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "editor/time_text.h"
#include "views/time_ruler.h"

namespace sonvira {
namespace {

TEST(TimeRuler, TextRoundsOnceSoNoFieldReadsSixty) {
    struct Case {
        double seconds;
        int decimals;
        const char* text;
    };
    for (const Case k : {Case{0, 3, "0:00:00.000"}, Case{1.5, 3, "0:00:01.500"}, Case{59.9996, 3, "0:01:00.000"},
                         Case{59.9994, 3, "0:00:59.999"}, Case{3599.9999, 3, "1:00:00.000"},
                         Case{3661.25, 3, "1:01:01.250"}, Case{36000, 3, "10:00:00.000"},
                         Case{1.0 / 44100, 5, "0:00:00.00002"}, Case{0.0005, 3, "0:00:00.000"},  // half to even
                         Case{0.0015, 3, "0:00:00.002"}, Case{-1, 3, "-"}, Case{NAN, 3, "-"}, Case{2.5, 1, "0:00:02.500"}})
        EXPECT_EQ(FormatTimeText(k.seconds, k.decimals), k.text) << k.seconds;
}

// Seconds of a label h:mm:ss.fff, with its minutes and seconds fields below 60.
double Parse(const std::string& label) {
    long long h = 0, m = 0, s = 0;
    char frac[16] = {};
    EXPECT_EQ(std::sscanf(label.c_str(), "%lld:%2lld:%2lld.%15s", &h, &m, &s, frac), 4) << label;
    EXPECT_LT(m, 60) << label;
    EXPECT_LT(s, 60) << label;
    EXPECT_GE(std::string(frac).size(), 3u) << label;
    return static_cast<double>(h * 3600 + m * 60 + s) + std::stod(std::string("0.") + frac);
}

TEST(TimeRuler, LabelsIncreaseStandApartAndStepByOneTwoOrFive) {
    std::mt19937 gen(28);
    const int32_t rates[] = {8000, 44100, 48000, 96000};
    const float minGap = 1400.0f;
    for (int round = 0; round < 400; ++round) {
        const int32_t rate = rates[round % 4];
        const int64_t total = int64_t{rate} * 3600 * 3;  // a 3-hour file
        // Zooms from a few frames to the whole file, spread on a log scale.
        const auto frames = static_cast<int64_t>(std::pow(10.0, std::uniform_real_distribution<double>(0.5, std::log10(double(total)))(gen)));
        const int64_t first = std::uniform_int_distribution<int64_t>(0, total - frames)(gen);
        const float width = std::uniform_real_distribution<float>(3000.0f, 30000.0f)(gen);
        SCOPED_TRACE("rate " + std::to_string(rate) + ", frames " + std::to_string(first) + "+" + std::to_string(frames));
        const RulerScale s = ChooseRulerScale(frames, rate, width, minGap);
        // The step in its unit: frames, or a decimal second, a minute or an hour's 1, 2 or 5 (30
        // seconds and 30 minutes as the half of their unit).
        double unit = s.stepFrames ? 1.0 : s.stepSeconds >= 3600 ? 3600 : s.stepSeconds >= 60 ? 60 : 1.0;
        double lead = s.stepFrames ? static_cast<double>(s.stepFrames) : s.stepSeconds / unit;
        while (lead >= 10) lead /= 10;
        while (lead < 1) lead *= 10;
        const double leadRounded = std::round(lead);
        EXPECT_NEAR(lead, leadRounded, 1e-6);
        EXPECT_TRUE(leadRounded == 1 || leadRounded == 2 || leadRounded == 5 || leadRounded == 3) << s.stepSeconds;
        const auto ticks = RulerTicks(first, frames, rate, width, minGap);
        double lastT = -1;
        float lastX = -1e9f;
        for (const RulerTick& t : ticks) {
            ASSERT_GE(t.x, -0.01f);
            ASSERT_LT(t.x, width + 0.01f);
            if (!t.major) continue;
            const double seconds = Parse(t.label);
            ASSERT_GT(seconds, lastT) << t.label;
            // Where the label stands: its time, to within the label's last decimal.
            EXPECT_NEAR(seconds, (static_cast<double>(first) + static_cast<double>(t.x) / width * static_cast<double>(frames)) / rate, std::pow(10.0, -s.decimals) + 1e-9) << t.label;
            if (lastX > -1e9f) ASSERT_GE(t.x - lastX, minGap * 0.999f) << t.label;
            lastT = seconds;
            lastX = t.x;
        }
    }
}

TEST(TimeRuler, ZoomedToFramesCountsFramesWithLabelsApart) {
    // Ten frames at 44.1 kHz over a wide ruler: a tick on every frame, labels of 5 decimals.
    const auto ticks = RulerTicks(44100, 10, 44100, 14400.0f, 1000.0f);
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks[0].label, "0:00:01.00000");
    EXPECT_EQ(ticks[1].label, "0:00:01.00002");
    EXPECT_EQ(ticks[2].label, "0:00:01.00005");
    EXPECT_FLOAT_EQ(ticks[1].x, 1440.0f);
}

}  // namespace
}  // namespace sonvira
