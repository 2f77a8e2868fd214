// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli against paths that must not harm a file: empty paths, files that are not regular
// files, and a file changed on disk before `save`.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/cli_fixture.h"
#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;

class CliFiles : public test::CliFixture {};

TEST_F(CliFiles, AnEmptyPathIsAUsageErrorForEveryStepThatTakesOne) {
    const test::Bytes original = test::Wav16({1, 2, 3});
    const std::string in = Write("in.wav", original);
    const std::vector<std::vector<std::string>> cases = {
        {in, "amplify", "2", "saveas", ""},
        {in, "open", ""},
        {in, "add", ""},
        {in, "playfile", ""},
        {""},
        {"", "save"},
    };
    for (const auto& args : cases) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args.size() << ": " << r.err;
        EXPECT_NE(r.err.find("is empty"), std::string::npos) << r.err;
    }
    EXPECT_EQ(test::ReadBytes(in), original);
}

TEST_F(CliFiles, FilesThatAreNotRegularAreRefusedWithTheirReason) {
    alarm(60);  // a FIFO opened plainly would wait for ever
    const test::Bytes original = test::Wav16({1, 2, 3});
    const std::string in = Write("in.wav", original);
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{fifo}, "Invalid File: '" + fifo + "': it is a FIFO, not a regular file"},
        {{in, "add", fifo}, "Invalid File: '" + fifo + "'"},
        {{in, "open", fifo}, "Invalid File: '" + fifo + "'"},
        {{in, "saveas", fifo}, "Cannot write '" + fifo + "': it is a FIFO, not a regular file"},
        {{in, "playfile", fifo}, "Cannot write '" + fifo + "'"},
        {{in, "saveas", "/dev/null"}, "Cannot write '/dev/null': it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(test::ReadBytes(in), original);
    alarm(0);
}

TEST_F(CliFiles, SaveFailsWhenTheFileChangedOnDisk) {
    // The playback file written over the opened file stands for another program's write.
    const std::string in = Write("in.wav", test::Wav16({1, 2, 3}));
    auto r = RunCli({in, "select", "2", "3", "playfile", in, "amplify", "2", "save"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("step 4 (save): Cannot write '" + in +
                         "': The file has changed on disk since it was opened"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(test::ReadBytes(in), test::Wav16({2, 3}));
    // Unchanged, it saves; and Save As onto it is a save of it.
    r = RunCli({in, "saveas", in, "save"});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace sonvira
