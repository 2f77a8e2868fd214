// SPDX-License-Identifier: GPL-3.0-or-later
// What sonvira-cli says when a step would pass a limit: what was too large, never a bare
// "Overflow" (that nothing changed is the editor tests' part).

#include <gtest/gtest.h>

#include "support/cli_fixture.h"
#include "support/run_cli.h"

namespace sonvira {
namespace {

using test::RunCli;

class CliLimits : public test::CliFixture {};

TEST_F(CliLimits, AStepPastALimitSaysWhatWasTooLarge) {
    const std::string stereo = Write("stereo.wav", test::Wav16({1, 2, 3, 4}, 2, 44100));
    // A clipboard at 3 Hz pasted into 96 kHz grows 32000 times: 70000 values are past the limit.
    const std::string slow = Write("slow.wav", test::Wav16(std::vector<int16_t>(70000, 1), 1, 3));
    const std::string fast = Write("fast.wav", test::Wav16({1, 2, 3, 4}, 1, 96000));
    const std::string tooLong = "The result would be longer than the editor can hold (";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{stereo, "insert-silence", "10:0:0"}, tooLong + "6:45:47 of 16-bit stereo at 44.1 kHz)"},
        {{slow, "select", "1", "70000", "copy", "open", fast, "mode", "insert", "paste"},
         tooLong + "6:12:49 of 16-bit mono at 96 kHz)"},
        {{"--width", "1e-30", stereo, "press", "left", "100"},
         "The pointer is too far outside the view: 100 twips in a view 1e-30 twips wide lies past the positions "
         "the editor can count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("): " + c.message + "\n"), std::string::npos) << r.err;
    }
    auto r = RunCli({"--new", "48000", "2", "16", "6:12:50"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(tooLong + "6:12:49 of 16-bit stereo at 48 kHz)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sonvira
