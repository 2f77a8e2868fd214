// sonvira-cli's view steps: the labels and segments of both views, the spectrum plot and its
// magnitudes, and when the views are drawn.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sonvira
