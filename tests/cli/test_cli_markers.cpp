// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's marker steps through the real binary: adding, listing, moving with an edit,
// deleting, undo, and the markers a save writes read back by a second run.

#include <gtest/gtest.h>

#include "support/cli_fixture.h"
#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;

class CliMarkers : public test::CliFixture {};

TEST_F(CliMarkers, MarkPrintMoveUnmarkAndSave) {
    const std::string in = Write("in.wav", test::Wav16(std::vector<int16_t>(40, 3), 2));
    auto r = RunCli({in, "marker", "12", "late", "marker", "2", "early", "marker", "20", "end", "print", "markers",
                     "select", "7", "12", "delete", "print", "markers", "unmark", "9", "print", "markers", "undo",
                     "print", "markers", "save"});
    ASSERT_EQ(r.status, 0) << r.err;
    // frames 3..5 deleted: the later markers move back by three
    EXPECT_EQ(r.out, "2 early\n12 late\n20 end\n" "2 early\n9 late\n17 end\n" "2 early\n17 end\n" "2 early\n9 late\n17 end\n");
    r = RunCli({in, "print", "markers"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 early\n9 late\n17 end\n");
}

TEST_F(CliMarkers, EachMarkerPrintsOnOneLine) {
    const std::string in = Write("in.wav", test::Wav16({1, 2, 3, 4}));
    const auto r = RunCli({in, "marker", "1", "two\nlines", "marker", "2", "tab\there", "marker", "3", "back\\slash",
                           "print", "markers"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 two\\nlines\n2 tab\\there\n3 back\\\\slash\n");
}

TEST_F(CliMarkers, TheFirstFrameAndTheEndTakeMarkers) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const std::string in = Write("in.wav", test::Wav16(std::vector<int16_t>(8u * channels, 3), channels));
        const auto r = RunCli({in, "marker", "0", "first", "marker", "8", "end", "print", "markers", "unmark", "0",
                               "print", "markers"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "0 first\n8 end\n" "8 end\n");
    }
}

TEST_F(CliMarkers, RefusedStepsSayWhy) {
    const std::string in = Write("in.wav", test::Wav16({1, 2, 3, 4}));
    struct Case {
        std::vector<std::string> steps;
        const char* says;
    };
    for (const Case& c : {Case{{"marker", "-1", "x"}, "expected a frame"}, Case{{"marker", "x", "y"}, "expected a frame"},
                          Case{{"unmark", "2"}, "No marker at frame 2"},
                          Case{{"marker", "5", "x"}, "the frame must be 0..4, got 5"}}) {
        std::vector<std::string> args{in};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        const auto r = RunCli(args);
        SCOPED_TRACE(c.steps[0] + " " + c.steps[1]);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace sonvira
