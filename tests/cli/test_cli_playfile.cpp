// SPDX-License-Identifier: GPL-3.0-or-later
// sonvira-cli's playfile step: the exact bytes that playback hands to the sound player.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_cli.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

using test::Bytes;
using test::RunCli;

// Runs a select and a playfile step, then reads the written WAV back byte by byte. The two small
// readers decode little-endian header fields, and the tests compare those with values worked out
// from the source format and the selection. Samples are expected as 16-bit data after a 44-byte
// header, whatever the input width. Every test makes its own temporary folder, so no output passes
// between them.
uint32_t At32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Neither reader checks its range, so the header tests assert the file size before reading fields.
uint16_t At16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The selection bounds count from 1 and include both ends. For 16-bit output, align is channels *
// 2 and bytesPerSecond is rate * align.
struct PlayCase {
    const char* name;
    Bytes file;
    int32_t start, end;
    uint16_t channels;
    uint32_t rate, bytesPerSecond;
    uint16_t align;
};

TEST(CliPlayfile, HeaderFollowsTheFormatAndAlwaysSays16Bits) {
    const std::vector<int16_t> ramp{10, -20, 30, -40, 50, -60};
    // Stereo bounds here must already lie on whole frames, because the expected size is taken from
    // them without widening. The 8-bit row expects 11025 * 2 = 22050 bytes per second, twice the
    // rate of its source.
    const PlayCase cases[] = {
        {"16-bit mono", test::Wav16(ramp, 1, 44100), 2, 4, 1, 44100, 88200, 2},
        {"16-bit stereo", test::Wav16(ramp, 2, 44100), 1, 6, 2, 44100, 176400, 4},
        {"8-bit mono", test::Wav8({0, 64, 128, 192, 255}, 1, 11025), 1, 5, 1, 11025, 22050, 2},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::WriteBytes(dir.File("in.wav"), c.file);
        const std::string out = dir.File("play.wav");
        auto r = RunCli({dir.File("in.wav"), "select", std::to_string(c.start), std::to_string(c.end), "playfile", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const Bytes b = test::ReadBytes(out);
        const uint32_t n = static_cast<uint32_t>(c.end - c.start + 1);
        ASSERT_EQ(b.size(), 44 + 2 * n);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes: 44 + 2n - 8. For samples 2 to 4, n is 3,
        // giving 42 in a file of 50 bytes.
        EXPECT_EQ(At32(b, 4), 36 + 2 * n);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(At32(b, 16), 16u);
        EXPECT_EQ(At16(b, 20), 1u);
        EXPECT_EQ(At16(b, 22), c.channels);
        EXPECT_EQ(At32(b, 24), c.rate);
        EXPECT_EQ(At32(b, 28), c.bytesPerSecond);
        EXPECT_EQ(At16(b, 32), c.align);
        EXPECT_EQ(At16(b, 34), 16u);
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        EXPECT_EQ(At32(b, 40), 2 * n);
    }
}

TEST(CliPlayfile, ThreeMonoSamplesGiveFiftyBytesOfTheSelectionAsHeld) {
    test::TempDir dir;
    test::WriteBytes(dir.File("in.wav"), test::Wav16({1, 2, -3, 32767, -32768, 6}));
    const std::string out = dir.File("play.wav");
    // Overwrites whatever stood at PATH.
    test::WriteBytes(out, Bytes(200, 0xAA));
    auto r = RunCli({dir.File("in.wav"), "select", "3", "5", "playfile", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes b = test::ReadBytes(out);
    // The old file had 200 bytes, so a size of 50 also proves that its tail is gone.
    ASSERT_EQ(b.size(), 50u);
    EXPECT_EQ(At32(b, 4), 42u);
    EXPECT_EQ(At32(b, 40), 6u);
    EXPECT_EQ(Bytes(b.begin() + 44, b.end()), test::Samples16({-3, 32767, -32768}));
}

TEST(CliPlayfile, StereoSelectionIsWidenedToWholeFrames) {
    test::TempDir dir;
    test::WriteBytes(dir.File("in.wav"), test::Wav16({100, 200, 101, 201, 102, 202}, 2));
    const std::string out = dir.File("play.wav");
    // Sample 2 is the second half of frame 1 and sample 4 ends frame 2, so samples 1 to 4 are
    // written.
    auto r = RunCli({dir.File("in.wav"), "select", "2", "4", "playfile", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes b = test::ReadBytes(out);
    EXPECT_EQ(Bytes(b.begin() + 44, b.end()), test::Samples16({100, 200, 101, 201}));
}

TEST(CliPlayfile, UnwritablePathFailsTheStepAndWritesNothing) {
    test::TempDir dir;
    test::WriteBytes(dir.File("in.wav"), test::Wav16({1, 2, 3}));
    const std::string out = dir.File("missing/play.wav");
    auto r = RunCli({dir.File("in.wav"), "select", "1", "3", "playfile", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("step 2 (playfile)"), std::string::npos) << r.err;
    // The missing parent folder must not be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

}  // namespace
}  // namespace sonvira
