// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's edit steps through the real binary, on files built here.

#include <gtest/gtest.h>

#include "support/cli_fixture.h"
#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;
using test::SampleLines;
using Samples = std::vector<int16_t>;

// Checks edit steps by printing the resulting samples and selection, or by comparing a saved file
// byte for byte. Each test chains select, an edit and prints in one run, since the selection and
// clipboard live only as long as the process. Sample numbers start at 1, include both ends and
// count across channels, so stereo selections widen to whole frames. Failures are split in two: a
// word or factor that is not offered ends with status 2, a step that cannot be carried out with 1.
class CliEdits : public test::CliFixture {};

TEST_F(CliEdits, DeleteOfWholeFramesSavesTheShorterFile) {
    const std::string in = Write("in.wav", test::Wav16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 22050));
    const std::string out = dir.File("out.wav");
    // 3 to 5 widens to 3 to 6, so the values 3, 4, 5 and 6 go. The selection keeps its numbers and
    // now covers 7 to 10. Changed is false because saveas came after the delete.
    auto r = RunCli({in, "select", "3", "5", "delete", "saveas", out, "print", "selection", "print", "changed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 6\nfalse\n");
    EXPECT_EQ(test::ReadBytes(out), test::Wav16({1, 2, 7, 8, 9, 10}, 2, 22050));
}

TEST_F(CliEdits, SelectSnapsToWholeFramesAndTheClipboardKeepsItsChannels) {
    // Nine samples in stereo leave half a frame at the end. Selecting 8 to 9 therefore starts at 7
    // but stops at 9, the last sample there is.
    const std::string in = Write("in.wav", test::Wav16({1, -1, 2, -2, 3, -3, 4, -4, 5}, 2, 22050));
    auto r = RunCli({in, "select", "2", "5", "print", "selection", "copy", "print", "clip", "select", "8", "9",
                     "print", "selection"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 6\n6 44100 2\n1\n-1\n2\n-2\n3\n-3\n7 9\n");
}

// Times select from the frame at the start to the last sample before the end; a bad bound is a
// usage error before anything runs, a range outside the file fails the step.
TEST_F(CliEdits, SelectTakesTimesBesideSampleNumbers) {
    const std::string in = Write("in.wav", test::Wav16(Samples(2 * 8000 * 3), 2, 8000));
    // At 8000 stereo frames per second, 1.5 s is frame 12000, whose first sample is 24001, and 2 s
    // ends at 16000 * 2 = 32000. A sample number and a time may be mixed: 0.001 s is 8 frames, so
    // the end is 16.
    auto r = RunCli({in, "select", "0:0:1.5", "0:0:2", "print", "selection", "select", "1", "0:0:0.001", "print",
                     "selection", "select", "2", "0:0:3", "print", "selection"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "24001 32000\n1 16\n1 48000\n");
    r = RunCli({in, "select", "1", "0:75"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("select"), std::string::npos) << r.err;
    r = RunCli({in, "select", "0:0:2", "0:0:4"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("the end lies past the end of the file (48000 samples)"), std::string::npos) << r.err;
}

// Results round to nearest with halves going to even: 1.5 times 1, 3 and 5 gives 2, 4 and 8.
// Amplify leaves a sample alone when the product does not fit: 17000 * 2 exceeds 32767, so 17000
// stays. The fade curves mirror each other, adding up to 10000 at each position, and the fade in
// ends at 8711, short of full level.
TEST_F(CliEdits, StepsReachTheirCommandsWithTheirFactors) {
    struct Case {
        Samples in;
        std::vector<std::string> steps;
        Samples after;
        std::string selection;
    };
    const Samples ramp7 = {1, 2, 3, 4, 5, 6, 7};
    // Compress 1/2 keeps samples 1, 3 and 5 of five. Expand interpolates towards the sample after
    // the selection, and the new selection reaches that sample: doubling 2 3 4 before a 5 gives 2
    // 2 3 4 4 4 5, selected as 2 to 8. Paste leaves the clip's first sample out: overwriting at 5
    // with 2 3 4 keeps the 5 and puts 3 4 behind it. Mixing halves and rounds both sides before
    // adding, so -3 and 20 give -2 + 10 = 8.
    const std::vector<Case> cases = {
        {{3, 100, -1001}, {"select", "1", "3", "amplify", "1.2"}, {4, 120, -1201}, "1 3"},
        {{1, 3, 5}, {"select", "1", "3", "amplify", "1.5"}, {2, 4, 8}, "1 3"},
        {{16000, 17000, 3}, {"select", "1", "3", "amplify", "2"}, {32000, 17000, 6}, "1 3"},
        {Samples(5, 10000), {"select", "1", "5", "fade", "in"}, {0, 2868, 5215, 7138, 8711}, "1 5"},
        {Samples(5, 10000), {"select", "1", "5", "fade", "out"}, {10000, 7132, 4785, 2862, 1289}, "1 5"},
        {ramp7, {"select", "2", "5", "reverse"}, {1, 5, 4, 3, 2, 6, 7}, "2 5"},
        {ramp7, {"select", "1", "5", "compress", "1/2"}, {1, 3, 5, 6, 7}, "1 3"},
        {ramp7, {"select", "1", "5", "compress", "3/4"}, {1, 2, 4, 5, 6, 7}, "1 4"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {"select", "1", "9", "compress", "1/4"}, {1, 5, 9, 10, 11, 12},
         "1 3"},
        {ramp7, {"select", "2", "4", "expand", "4/3"}, {1, 2, 3, 3, 4, 5, 6, 7}, "2 6"},
        {{1, 2, 3, 4, 5, 6}, {"select", "2", "4", "expand", "2"}, {1, 2, 2, 3, 4, 4, 4, 5, 6}, "2 8"},
        {{1, 2, 3, 4, 5, 6}, {"select", "2", "3", "expand", "4"}, {1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6}, "2 10"},
        {ramp7, {"select", "2", "4", "cut", "select", "1", "1", "paste"}, {0, 4, 5, 4}, "1 1"},  // mixes at start
        {ramp7, {"select", "2", "4", "copy", "select", "5", "5", "mode", "overwrite", "paste"}, {1, 2, 3, 4, 5, 3, 4},
         "5 5"},
        {ramp7, {"select", "2", "4", "copy", "select", "5", "5", "mode", "insert", "paste"},
         {1, 2, 3, 4, 5, 3, 4, 5, 6, 7}, "5 5"},
        {{3, 5, -3, 1, -1, 10, 20, 30}, {"select", "6", "8", "copy", "select", "2", "2", "mode", "mix", "paste"},
         {2, 2, 8, 15, 0, 5, 10, 15}, "2 2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {Write("in.wav", test::Wav16(c.in))};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        for (const char* w : {"print", "samples", "print", "selection", "print", "changed"}) args.push_back(w);
        SCOPED_TRACE(testing::PrintToString(c.steps));
        auto r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The final true holds for every row because each step list contains an edit and none
        // saves.
        EXPECT_EQ(r.out, SampleLines(c.after) + c.selection + "\ntrue\n");
    }
}

TEST_F(CliEdits, AddMixesAFileAndFailsOnARejectedOne) {
    const std::string in = Write("in.wav", test::Wav16({10, 20, 30, 40, 50}));
    const std::string added = Write("added.wav", test::Wav16({100, 200, 300}));
    const std::string bad = Write("bad.wav", test::Bytes{'R', 'I', 'F', 'F'});
    auto r = RunCli({in, "add", added, "print", "samples"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both sides are halved, and so is the rest of the file beyond the added audio: 10/2 + 200/2 =
    // 105, 20/2 + 300/2 = 160, then 30/2 = 15.
    EXPECT_EQ(r.out, SampleLines({105, 160, 15, 20, 25}));

    // The failed add ends the run, so print changed gives no output.
    r = RunCli({in, "add", bad, "print", "changed"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Invalid File"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("step 1 (add)"), std::string::npos) << r.err;

    r = RunCli({in, "add", dir.File("missing.wav")});
    EXPECT_EQ(r.status, 1);
}

TEST_F(CliEdits, ChoicesOutsideTheirTablesAreUsageErrors) {
    const std::string in = Write("in.wav", test::Wav16({1, 2, 3}));
    // Most of these are well-formed words or factors that are simply not offered, such as 2/3
    // where 1/2, 1/4 and 3/4 are accepted; the last lacks its path.
    for (const auto& steps : std::vector<std::vector<std::string>>{
             {"mode", "loud"}, {"amplify", "3"}, {"fade", "up"}, {"compress", "2/3"}, {"expand", "3"}, {"add"}}) {
        std::vector<std::string> args = {in, "select", "1", "3"};
        args.insert(args.end(), steps.begin(), steps.end());
        auto r = RunCli(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(steps) << r.err;
    }
}

}  // namespace
}  // namespace sonvira
