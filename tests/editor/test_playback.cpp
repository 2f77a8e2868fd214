// SPDX-License-Identifier: GPL-3.0-or-later
// Range playback: the samples go to the player at once, the playback file follows in the
// background, and the position heard comes back as a sample index.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "editor/playback.h"
#include "support/wav_bytes.h"

namespace sonvira {
namespace {

class FakePlayer final : public SoundPlayer {
public:
    std::vector<PlaySound> played;
    int64_t heard = 0;
    bool playing = false;
    void Play(PlaySound sound) override {
        played.push_back(std::move(sound));
        playing = true;
    }
    void Stop() override { playing = false; }
    bool IsPlaying() const override { return playing; }
    int64_t FramesHeard() const override { return heard; }
};

TEST(Playback, HandsTheSamplesOverAndWritesTheFileBehind) {
    test::TempDir dir;
    test::RecordingSink sink;
    clsWaveFile wave;
    test::WriteBytes(dir.File("in.wav"), test::Wav16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 8000));
    ASSERT_TRUE(wave.OpenFile(dir.File("in.wav"), sink));
    FakePlayer player;
    const std::string play = dir.File("temp.wav");
    Playback p(&player, play);
    EXPECT_FALSE(p.HeardIndex());

    p.PlayPart(wave, 3, 9);
    ASSERT_EQ(player.played.size(), 1u);
    EXPECT_EQ(player.played[0].Frames(), 3);
    EXPECT_EQ(player.played[0].FramesPerSecond(), 8000);
    EXPECT_EQ(p.HeardIndex(), 3);
    player.heard = 2;
    EXPECT_EQ(p.HeardIndex(), 7);  // the first value of the third frame
    p.WaitForPlayFile();
    EXPECT_EQ(test::ReadBytes(play), test::Wav16({3, 4, 5, 6, 7, 8, 9}, 2, 8000));

    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_FALSE(p.HeardIndex());

    // A range outside the file: nothing plays and no file is written.
    std::filesystem::remove(play);
    EXPECT_THROW(p.PlayPart(wave, 9, 11), Error);
    p.WaitForPlayFile();
    EXPECT_EQ(player.played.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(play));

    // Without a player the file is still written.
    Playback silent(nullptr, play);
    silent.PlayPart(wave, 1, 4);
    EXPECT_FALSE(silent.IsPlaying());
    silent.WaitForPlayFile();
    EXPECT_EQ(test::ReadBytes(play), test::Wav16({1, 2, 3, 4}, 2, 8000));
}

// A long selection goes over in slices: the first at once, the rest by CopyMore, the file once
// it is whole; samples changed without FinishCopy give stale values, never a read outside.
TEST(Playback, LongSelectionsArriveInSlices) {
    test::TempDir dir;
    test::RecordingSink sink;
    const size_t n = 2 * Playback::kSlice + 1000;
    std::vector<int16_t> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<int16_t>(i * 7);
    clsWaveFile wave;
    test::WriteBytes(dir.File("in.wav"), test::Wav16(values, 1, 44100));
    ASSERT_TRUE(wave.OpenFile(dir.File("in.wav"), sink));
    FakePlayer player;
    const std::string play = dir.File("temp.wav");
    {
        Playback p(&player, play);
        p.PlayPart(wave, 2, static_cast<int32_t>(n));
        const PlaySound& sound = player.played.at(0);
        EXPECT_EQ(sound.Frames(), static_cast<int64_t>(n - 1));
        EXPECT_EQ(sound.Values().size(), Playback::kSlice);
        EXPECT_EQ(sound.FrameRange(Playback::kSlice - 1, 5).size(), 1u);
        EXPECT_TRUE(p.Copying());
        EXPECT_TRUE(p.CopyMore());
        EXPECT_FALSE(p.CopyMore());
        EXPECT_FALSE(p.Copying());
        EXPECT_TRUE(std::equal(sound.Values().begin(), sound.Values().end(), values.begin() + 1, values.end()));
        p.WaitForPlayFile();
        EXPECT_EQ(test::ReadBytes(play), test::Wav16(std::vector<int16_t>(values.begin() + 1, values.end()), 1, 44100));

        // The buffer replaced by a shorter one between slices: what is gone arrives as silence.
        p.PlayPart(wave, 1, static_cast<int32_t>(n));
        wave.ReplaceSamples(std::vector<int16_t>(Playback::kSlice + 10, 5));
        p.FinishCopy();
        const std::span<const int16_t> got = player.played.at(1).Values();
        ASSERT_EQ(got.size(), n);
        EXPECT_EQ(got[Playback::kSlice + 9], 5);
        EXPECT_EQ(got[Playback::kSlice + 10], 0);
        EXPECT_EQ(got[n - 1], 0);
        p.WaitForPlayFile();

        // A copy still running when playback goes: no file, no wait.
        std::filesystem::remove(play);
        p.PlayPart(wave, 1, static_cast<int32_t>(Playback::kSlice + 10));
        EXPECT_TRUE(p.Copying());
    }
    EXPECT_FALSE(std::filesystem::exists(play));
}

}  // namespace
}  // namespace sonvira
