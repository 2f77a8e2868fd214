// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's view steps: the labels and segments of both views, the spectrum plot and its
// magnitudes, and when the views are drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/cli_fixture.h"
#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;

class CliViews : public test::CliFixture {
protected:
    void SetUp() override { test::WriteBytes(in, test::Wav16({1000, 1000, 1000, 5, -3}, 1, 8000)); }
    // A view 1024 wide and 2000 high: the 8 spectrum points fall on x = 128 i.
    test::CliResult Run(std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"--width", "1024", "--height", "2000", in});
        return RunCli(steps);
    }
    std::string in = dir.File("in.wav");
};

const char* const kLabelsAfterOpen =
    "label lblSampleRate Sample Rate: 8000\n"
    "label lblMonoStereo Mono\n"
    "label lblBitsperSample Bits per Sample: 16\n"
    "label lblStart 0:0:0.000\n"
    "label lblMid 0:0:0\n"
    "label lblEnd 0:0:0.001\n";

// Five samples over 1024 twips: x = 204.8 i; peak 1000, so y = 999 + s.
const char* const kWaveAfterOpen =
    "view wave\n"
    "204.800003 1999 0 255 0\n"
    "409.600006 1999 0 255 0\n"
    "614.400024 1999 0 255 0\n"
    "819.200012 1004 0 255 0\n"
    "1024 996 0 255 0\n";

TEST_F(CliViews, OpenDrawsLabelsAndWaveformOnly) {
    auto r = Run({"print", "views"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kLabelsAfterOpen) +
                         "label lblSelStart 0:0:0.000\nlabel lblSelMid 0:0:0.000\nlabel lblSelEnd 0:0:0.000\n" +
                         kWaveAfterOpen + "view sel\n");
}

TEST_F(CliViews, FftDrawsOverTheWaveformAndTheNextRedrawBringsItBack) {
    auto r = Run({"select", "1", "3", "print", "spectrum", "fft", "print", "views", "select", "1", "5", "print", "views"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string selLabels = "label lblSelStart 0:0:0\nlabel lblSelMid 0:0:0\nlabel lblSelEnd 0:0:0\n";
    // Three selected samples: x = 341.33 d, the selection's peak 1000 at y = 1999.
    const std::string sel =
        "view sel\n341.333344 1999 0 255 255\n682.666687 1999 0 255 255\n1024 1999 0 255 255\n";
    // Rounded magnitudes 375, 302, 125, 52 ... on ys = 2000 / 375 in single precision, so the
    // peak lands just above the top edge.
    const std::string spectrumView =
        "view wave\n0 -5.96046448e-05 0 255 0\n128 389.333282 0 255 0\n256 1333.33337 0 255 0\n384 1722.66663 0 255 0\n"
        "512 1333.33337 0 255 0\n640 1722.66663 0 255 0\n768 1333.33337 0 255 0\n896 389.333282 0 255 0\n";
    const std::string wholeSel =
        "view sel\n204.800003 1999 0 255 255\n409.600006 1999 0 255 255\n614.400024 1999 0 255 255\n"
        "819.200012 1004 0 255 255\n1024 996 0 255 255\n";
    const std::string wholeSelLabels = "label lblSelStart 0:0:0\nlabel lblSelMid 0:0:0\nlabel lblSelEnd 0:0:0.001\n";
    // Selected 1..5: every segment but the first ends past the start.
    const std::string wholeWave =
        "view wave\n204.800003 1999 0 255 0\n409.600006 1999 0 0 255\n614.400024 1999 0 0 255\n"
        "819.200012 1004 0 0 255\n1024 996 0 0 255\n";
    EXPECT_EQ(r.out, "375\n301.776672\n125\n51.7767067\n125\n51.7766953\n125\n301.776703\n" + std::string(kLabelsAfterOpen) +
                         selLabels + spectrumView + sel + kLabelsAfterOpen + wholeSelLabels + wholeWave + wholeSel);
}

TEST_F(CliViews, StepsThatDoNotDrawLeaveTheSpectrumInPlace) {
    const std::string out = dir.File("out.wav");
    auto r = Run({"select", "1", "3", "fft", "press", "left", "500", "save", "saveas", out, "print", "views"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("view wave\n0 -5.96046448e-05 0 255 0\n128 389.333282 0 255 0\n"), std::string::npos) << r.out;
}


// print lanes against the column rule worked out here from the samples alone: column x of W
// holds frames [x F / W, (x + 1) F / W), at least the frame its left edge falls in.
TEST_F(CliViews, PrintLanesGivesEachChannelsColumnExtremes) {
    std::mt19937 gen(3);
    struct Case {
        uint16_t channels;
        int frames;
        int width;
    };
    for (const Case k : {Case{2, 5000, 37}, Case{3, 1234, 640}, Case{1, 7, 20}, Case{2, 3, 1}}) {
        std::vector<int16_t> v(static_cast<size_t>(k.frames) * k.channels);
        for (auto& x : v) x = static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(gen));
        const std::string file = Write("lanes.wav", test::Wav16(v, k.channels, 8000));
        auto r = RunCli({file, "print", "lanes", std::to_string(k.width)});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string want;
        for (int c = 0; c < k.channels; ++c)
            for (int64_t x = 0; x < k.width; ++x) {
                const int64_t a = x * k.frames / k.width;
                const int64_t b = std::min<int64_t>(std::max(a + 1, (x + 1) * k.frames / k.width), k.frames);
                int lo = 32767, hi = -32768;
                for (int64_t f = a; f < b; ++f) {
                    lo = std::min<int>(lo, v[static_cast<size_t>(f * k.channels + c)]);
                    hi = std::max<int>(hi, v[static_cast<size_t>(f * k.channels + c)]);
                }
                want += std::to_string(c + 1) + " " + std::to_string(x) + " " + std::to_string(lo) + " " +
                        std::to_string(hi) + "\n";
            }
        EXPECT_EQ(r.out, want) << k.channels << " channels, " << k.frames << " frames, W " << k.width;
    }
}

TEST_F(CliViews, PrintLanesRefusesABadWidth) {
    for (const char* w : {"0", "-3", "x", "2000000"}) {
        auto r = Run({"print", "lanes", w});
        EXPECT_EQ(r.status, 2) << w;
        EXPECT_NE(r.err.find("W must be"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Run({"print", "lanes"}).status, 2);
}

}  // namespace
}  // namespace sonvira
