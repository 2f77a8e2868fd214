// Range playback: the samples go to the player at once, the playback file follows in the
// background, and the position heard comes back as a sample index.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sonvira
