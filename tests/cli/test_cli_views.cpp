// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's view steps: the labels and segments of both views, the spectrum plot and its
// magnitudes, and when the views are drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>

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


// What print lanes must print, worked out here from the samples alone: column x of W holds
// frames [x F / W, (x + 1) F / W), at least the frame its left edge falls in; a part frame at the
// end counts in no column.
std::string LaneLines(const std::vector<int16_t>& v, int channels, int64_t width) {
    const auto frames = static_cast<int64_t>(v.size()) / channels;
    std::string want;
    for (int c = 0; c < channels; ++c)
        for (int64_t x = 0; x < width; ++x) {
            const int64_t a = x * frames / width;
            const int64_t b = std::min<int64_t>(std::max(a + 1, (x + 1) * frames / width), frames);
            int lo = 32767, hi = -32768;
            for (int64_t f = a; f < b; ++f) {
                lo = std::min<int>(lo, v[static_cast<size_t>(f * channels + c)]);
                hi = std::max<int>(hi, v[static_cast<size_t>(f * channels + c)]);
            }
            want += std::to_string(c + 1) + " " + std::to_string(x) + " " + std::to_string(lo) + " " +
                    std::to_string(hi) + "\n";
        }
    return want;
}

TEST_F(CliViews, PrintLanesGivesEachChannelsColumnExtremes) {
    std::mt19937 gen(3);
    struct Case {
        uint16_t channels;
        int frames;
        int width;
    };
    // Columns of fewer frames than a lane block of the peaks, and of several blocks with ragged ends.
    for (const Case k : {Case{2, 5000, 37}, Case{3, 1234, 640}, Case{1, 7, 20}, Case{2, 3, 1}, Case{2, 150001, 97}}) {
        std::vector<int16_t> v(static_cast<size_t>(k.frames) * k.channels);
        for (auto& x : v) x = static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(gen));
        const std::string file = Write("lanes.wav", test::Wav16(v, k.channels, 8000));
        auto r = RunCli({file, "print", "lanes", std::to_string(k.width)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, LaneLines(v, k.channels, k.width)) << k.channels << " channels, " << k.frames << " frames, W " << k.width;
    }
}

// The lanes after edits that change the peaks they read: part of a channel amplified, the channel
// count changed by Mix to Mono and back by Undo. Each state's lanes are worked out from the
// samples the same run prints.
TEST_F(CliViews, PrintLanesFollowsEditsAndAChangeOfTheChannelCount) {
    std::mt19937 gen(5);
    std::vector<int16_t> v(2 * 20001 + 1);  // a part frame at the end
    for (auto& x : v) x = static_cast<int16_t>(std::uniform_int_distribution<int>(-12000, 12000)(gen));
    const std::string file = Write("edits.wav", test::Wav16(v, 2, 8000));
    const std::vector<std::string> state = {"print", "info", "print", "lanes", "53", "print", "samples"};
    std::vector<std::string> steps = {file};
    for (const std::vector<std::string>& edit : std::vector<std::vector<std::string>>{
             {}, {"channel", "2", "select", "3001", "17000", "amplify", "2"}, {"mix-to-mono"}, {"undo"}}) {
        steps.insert(steps.end(), edit.begin(), edit.end());
        steps.insert(steps.end(), state.begin(), state.end());
    }
    auto r = RunCli(steps);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each state: "channels C", four more info lines, the lane lines, one sample a line.
    std::istringstream lines(r.out);
    std::string line, lanes;
    std::vector<int16_t> samples;
    int channels = 0, states = 0;
    std::vector<int> counts;
    auto check = [&] {
        if (channels == 0) return;
        ++states;
        counts.push_back(channels);
        EXPECT_EQ(lanes, LaneLines(samples, channels, 53)) << "state " << states;
    };
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() == 2 && w[0] == "channels") {
            check();
            channels = std::stoi(w[1]), lanes.clear(), samples.clear();
        } else if (w.size() == 4) {
            lanes += line + "\n";
        } else if (w.size() == 1) {
            samples.push_back(static_cast<int16_t>(std::stoi(w[0])));
        }
    }
    check();
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 1, 2}));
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
