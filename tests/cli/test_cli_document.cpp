// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's document steps, usage errors and exit statuses, through the real binary.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/cli_fixture.h"
#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::RunCli;

// Runs one argument list per call on a small WAV and compares the exit status, stdout, stderr and
// the bytes left on disk. Within a run the steps share one document and its selection, so their
// order matters; from one run to the next only files carry over. Status 0 means every step ran, 1
// that a file or step was refused, and 2 that the arguments were rejected before the first step.
// Output printed ahead of a failing step is kept, which is why failed runs are also checked on
// stdout.
class Cli : public test::CliFixture {};

TEST_F(Cli, PrintsInfoSamplesSelectionClipAndChanged) {
    const std::string in = Write("in.wav", test::Wav16({5, -6, 7, -8}, 2, 22050));
    // Samples count from 1 across both channels, so 2 to 3 touches two stereo frames and widens to
    // 1 to 4. The interleaved rate is 2 * 22050 = 44100. Nothing has been copied, so no sample
    // lines follow the clip line.
    auto r = RunCli({in, "print", "info", "print", "samples", "select", "2", "3", "print", "selection",
                     "print", "clip", "print", "changed"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "channels 2\nrate 22050\ninterleaved 44100\nbits 16\nlength 4\n"
              "5\n-6\n7\n-8\n"
              "1 4\n"
              "1 0 0\n"
              "false\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, PointerStepsUseTheViewWidth) {
    const std::string in = Write("in.wav", test::Wav16(std::vector<int16_t>(44100, 1)));
    auto r = RunCli({in, "press", "left", "5000", "release", "left", "-300", "print", "selection"});
    EXPECT_EQ(r.out, "1 21090\n");
    // With the width equal to the 44100 samples, position 10 is sample 10. The release at 0 lies
    // before that start, so the end stops at 10 instead of crossing it.
    r = RunCli({"--width", "44100", in, "press", "left", "10", "release", "right", "0", "print", "selection"});
    EXPECT_EQ(r.out, "10 10\n");
}

// Amplify, Save As (or a copy), Reverse, Save: which file holds what, and the file saved last.
TEST_F(Cli, SaveAsMakesTheNewFileTheOneSaveWritesAndSaveCopyDoesNot) {
    const test::Bytes original = test::Wav16({1, 2, 3});
    const test::Bytes amplified = test::Wav16({2, 4, 6}), reversed = test::Wav16({6, 4, 2});
    struct Case {
        const char* step;
        const test::Bytes& in;
        const test::Bytes& other;
    };
    for (const Case& c : {Case{"saveas", original, reversed}, Case{"savecopy", reversed, amplified}}) {
        SCOPED_TRACE(c.step);
        const std::string in = Write("trap.wav", original), other = dir.File("trap_copy.wav");
        auto r = RunCli({in, "select", "1", "3", "amplify", "2", c.step, other, "print", "changed", "reverse",
                         "save", "print", "changed"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.step) == "saveas" ? "false\nfalse\n" : "true\nfalse\n");
        EXPECT_EQ(test::ReadBytes(in), c.in);
        EXPECT_EQ(test::ReadBytes(other), c.other);
    }
}

// An 8-bit file whose mean byte is not 128 (ffmpeg's sine, mean about 127.4): saved unedited it
// is the same file; an edit changes the bytes of its selection alone.
TEST_F(Cli, EightBitFileSavesBackItsBytes) {
    test::Bytes bytes;
    for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<uint8_t>(127 + (i * 37 % 200) / 2 - 50 + (i % 3 == 0)));
    const test::Bytes original = test::Wav8(bytes);
    const std::string in = Write("u8.wav", original);
    auto r = RunCli({in, "save"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(in), original);
    r = RunCli({in, "select", "1001", "1100", "amplify", "1.5", "save"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Bytes saved = test::ReadBytes(in);
    ASSERT_EQ(saved.size(), original.size());
    size_t changed = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        const bool selected = i >= 44 + 1000 && i < 44 + 1100;
        if (!selected) EXPECT_EQ(saved[i], original[i]) << i;
        changed += saved[i] != original[i];
    }
    EXPECT_GT(changed, 50u);
}

TEST_F(Cli, SaveAsThenSaveAndOpen) {
    const std::string in = Write("in.wav", test::Wav8({128, 128, 127, 127}));
    const std::string out = dir.File("out.wav");
    auto r = RunCli({in, "saveas", out, "print", "changed", "open", out, "print", "samples"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "false\n130\n130\n-130\n-130\n");  // the saved bytes reloaded
    EXPECT_EQ(test::ReadBytes(out), test::Wav8({128, 128, 127, 127}));
    r = RunCli({in, "save"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test::ReadBytes(in), test::Wav8({128, 128, 127, 127}));
}

TEST_F(Cli, ConvertedFileNotesOnStderrAndRefusesSaveOverItself) {
    test::WavShape s;
    s.bits = 8;
    s.formatTag = 6;  // A-law, held as 16-bit
    s.data = {0xD5, 0x55};
    const test::Bytes original = test::MakeWav(s);
    const std::string in = Write("in.wav", original);
    const std::string out = dir.File("out.wav");
    auto r = RunCli({in, "print", "samples", "savecopy", out, "save"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "8\n-8\n");
    EXPECT_EQ(r.err, "note: converted from A-law samples to 16-bit\n"
                     "sonvira-cli: step 3 (save): This file holds A-law samples. Saving writes 16-bit samples over it.\n");
    EXPECT_EQ(test::ReadBytes(in), original);
    EXPECT_EQ(test::ReadBytes(out), test::Wav16({8, -8}));
}

TEST_F(Cli, ExitStatuses) {
    const std::string good = Write("good.wav", test::Wav16({1, 2, 3, 4, 5}));
    test::Bytes badBytes = test::Wav16({1, 2});
    // Byte 20 is the low byte of the format tag in the fmt chunk, so the tag reads 0x0055 instead
    // of 1.
    badBytes[20] = 0x55;
    const std::string bad = Write("bad.wav", badBytes);

    auto r = RunCli({bad, "print", "info"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Invalid File: the file uses compressed format 0x0055 (MP3), which is not supported\n");
    EXPECT_EQ(r.out, "");

    // The end 9 lies past the five samples. The first print has already run and the last never
    // does, so stdout holds just the initial selection.
    r = RunCli({good, "print", "selection", "select", "4", "9", "print", "selection"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1 1\n");
    EXPECT_EQ(r.err.rfind("sonvira-cli: step 2 (select): ", 0), 0u) << r.err;

    r = RunCli({good, "select", "3", "2"});
    EXPECT_EQ(r.status, 1) << "an unordered selection is no selection";
    // These parse as numbers, so they fail as a step with status 1, not as a usage error with 2.
    for (const char* first : {"0", "-1"}) {
        r = RunCli({good, "select", first, first, "print", "selection"});
        EXPECT_EQ(r.status, 1) << "select " << first << " " << first << " lies before sample 1";
        EXPECT_EQ(r.out, "");
    }

    r = RunCli({good, "open", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Invalid File"), std::string::npos);

    r = RunCli({dir.File("missing.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.wav"), std::string::npos);

    // Usage errors are found before anything runs: nothing is printed to stdout.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {good, "frobnicate"}, {good, "print", "info", "select", "1"},
                                               {good, "print", "nothing"}, {good, "press", "up", "3"},
                                               {"--width", "x", good}, {"--width", "0", good},
                                               {"--width", "-1", good}, {good, "select", "a", "b"}}) {
        r = RunCli(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_EQ(r.out, "");
    }
    r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    // The output files of a run go to $TMPDIR.
    const char* tmp = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards tmp serves only
    // to tell set from unset.
    const std::string saved = tmp ? tmp : "";
    setenv("TMPDIR", dir.File("no-such-folder").c_str(), 1);
    const auto nowhere = RunCli({"--help"});
    if (tmp) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(nowhere.status, -1);
    EXPECT_NE(nowhere.err.find("no-such-folder"), std::string::npos) << nowhere.err;
    for (const char* word : {"select", "press", "release", "open", "save", "saveas", "print"})
        EXPECT_NE(r.out.find(std::string("  ") + word + " "), std::string::npos) << word;
}

}  // namespace
}  // namespace sonvira
