// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's tool steps through the real binary: the same results as the commands, the
// clamp note on stderr, the statistics and spectrum lines, and the usage errors.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/cli_fixture.h"
#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;
using test::SampleLines;
using Samples = std::vector<int16_t>;

// Exercises the level, silence, statistics and spectrum steps, mostly on inputs small enough to
// work out by hand. Editing steps are judged by the samples and selection printed after them,
// measuring steps by their own output lines. Notes such as the clamp count go to stderr and leave
// the status at 0. Arguments that are wrong for any file end with status 2, while those that only
// the opened file can rule out end with 1.
class CliTools : public test::CliFixture {};

TEST_F(CliTools, StepsGiveTheCommandsResults) {
    struct Case {
        Samples in;
        uint16_t channels;
        std::vector<std::string> steps;
        Samples after;
        std::string selection;
    };
    // Normalize scales by the selection's peak: at 0 dB 1000 becomes 32767 and -500 becomes
    // -16384, while the unselected 7 stays. Gain clamps what does not fit, so 20000 at 6 dB
    // becomes 32767. Gain is taken to a tenth of a dB: -6.04 acts as -6.0 and turns 1000 into 501,
    // where the exact factor would give 499. Undo brings back the selection 3 to 4 along with the
    // samples.
    const std::vector<Case> cases = {
        {{0, 1000, -500, 7}, 1, {"select", "2", "3", "normalize", "0"}, {0, 32767, -16384, 7}, "2 3"},
        {{10000, -100, 5000, 4}, 1, {"select", "1", "3", "normalize", "-1.0"}, {29204, -292, 14602, 4}, "1 3"},
        {{3, -1000, 20000, 20000}, 1, {"select", "1", "3", "gain", "6"}, {6, -1995, 32767, 20000}, "1 3"},
        {{1000, -1000, 2, 4, 7, 7}, 2, {"select", "1", "4", "gain", "-6.04"}, {501, -501, 1, 2, 7, 7}, "1 4"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 2, {"select", "3", "6", "trim"}, {3, 4, 5, 6}, "1 4"},
        {{1, 2, 3, 4, 5}, 1, {"select", "2", "4", "silence"}, {1, 0, 0, 0, 5}, "2 4"},
        // 1 ms at 2000 frames per second: two frames of two channels
        {{1, 2, 3, 4}, 2, {"select", "3", "4", "insert-silence", "0:0:0.001"}, {1, 2, 0, 0, 0, 0, 3, 4}, "3 6"},
        {{1, 2, 3, 4}, 2, {"select", "3", "4", "trim", "undo"}, {1, 2, 3, 4}, "3 4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{Write("in.wav", test::Wav16(c.in, c.channels, 2000))};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        for (const char* p : {"print", "samples", "print", "selection"}) args.push_back(p);
        const auto r = RunCli(args);
        // Index 3 is the tool's word because each row starts with select and two bounds; a row
        // without them would break this.
        SCOPED_TRACE(c.steps[3]);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, SampleLines(c.after) + c.selection + "\n");
    }
}

TEST_F(CliTools, GainNotesClampedSamplesOnStderr) {
    const std::string in = Write("in.wav", test::Wav16({400, -400, 327, -328, 1}));
    // 40 dB is a factor of 100: 400, -400 and -328 leave the 16-bit range, while 327 becomes 32700
    // and fits.
    auto r = RunCli({in, "select", "1", "5", "gain", "40"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "note: 3 samples clamped\n");
    r = RunCli({in, "select", "1", "5", "gain", "3"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTools, PrintStatsLines) {
    // Channel 1 holds 32767, -32768, 0 and 1: its sum is 0, so there is no offset, and both
    // extremes count as clipped. Channel 2 alternates between 100 and -100, so its peak and RMS
    // levels agree. Lengths are per channel: four frames at 4 per second make one second.
    const std::string in = Write("in.wav", test::Wav16({32767, 100, -32768, -100, 0, 100, 1, -100}, 2, 4));
    auto r = RunCli({in, "print", "stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "peak 1 32768\npeak 2 100\n"
              "peak_dbfs 1 0.00\npeak_dbfs 2 -50.31\n"
              "rms_dbfs 1 -3.01\nrms_dbfs 2 -50.31\n"
              "dc_offset 1 0.00\ndc_offset 2 0.00\n"
              "clipped 1 2\nclipped 2 0\n"
              "length_samples 1 4\nlength_samples 2 4\n"
              "length_time 1 0:00:01.000\nlength_time 2 0:00:01.000\n");
}

TEST_F(CliTools, AnalysePrintsFrequencyAndLevel) {
    Samples v(8000);
    for (size_t t = 0; t < v.size(); ++t) v[t] = static_cast<int16_t>(std::lrint(16000 * std::sin(2 * M_PI * 1000.0 * t / 8000)));
    const std::string in = Write("in.wav", test::Wav16(v, 1, 8000));
    auto r = RunCli({in, "analyse", "256"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    double f = 0, db = 0, bestF = 0, bestDb = -1e9;
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &f, &db), 2) << line;
        if (db > bestDb) bestF = f, bestDb = db;
    }
    // 256 / 2 + 1 lines, from 0 up to half the sample rate.
    EXPECT_EQ(n, 129);
    EXPECT_EQ(bestF, 1000.0);
    EXPECT_NEAR(bestDb, 20 * std::log10(16000 / 32767.0), 0.1);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')).substr(0, 2), "0 ");
    EXPECT_NE(r.out.find("\n31.25 "), std::string::npos) << "%.6g frequencies";

    // Two frames are far fewer than 256, yet the analysis succeeds. Channel 3 fails with status 1
    // because only the opened file tells how many channels there are; channel 0 is a usage error.
    const auto left = RunCli({Write("st.wav", test::Wav16({1, 2, 3, 4}, 2)), "analyse-channel", "256", "2"});
    EXPECT_EQ(left.status, 0) << left.err;
    EXPECT_EQ(RunCli({Write("st.wav", test::Wav16({1, 2, 3, 4}, 2)), "analyse-channel", "256", "3"}).status, 1);
}

TEST_F(CliTools, UsageErrors) {
    const std::string in = Write("in.wav", test::Wav16({1, 2, 3}));
    // Several values sit just past a limit: normalize accepts 0 but not 0.1, and gain accepts 40
    // but not 40.1.
    const std::vector<std::vector<std::string>> bad = {
        {"normalize", "0.1"}, {"normalize", "-61"}, {"normalize", "x"}, {"gain", "40.1"}, {"gain", "nan"},
        {"insert-silence", "1:60"}, {"insert-silence", "-1"}, {"analyse", "100"}, {"analyse", "4095"},
        {"analyse-channel", "256", "0"},
    };
    for (const auto& steps : bad) {
        std::vector<std::string> args{in};
        args.insert(args.end(), steps.begin(), steps.end());
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2) << steps[0] << " " << steps[1];
        // Usage errors quote the step's word, unlike a failure while running, which gives the
        // step's number.
        EXPECT_NE(r.err.find("step '" + steps[0] + "'"), std::string::npos) << r.err;
    }
    // A silence shorter than one frame is refused when it runs.
    const auto r = RunCli({in, "insert-silence", "0:0:0.00001"});
    // The time itself is well formed; how many frames it makes depends on the file's rate, hence
    // status 1 and not 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("at least one frame"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sonvira
