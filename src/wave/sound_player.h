#pragma once
// The system's sound player as range playback needs it: a sound handed over in memory, played
// in the background with its position known, and stopped.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sonvira {

// One sound to play: 16-bit interleaved values, shared and never changed once made, so that the
// player and the playback file's writer read them on their own threads while the document is
// edited.
class PlaySound {
public:
    PlaySound() = default;
    // `values` interleaved in frames of `channels` (below 1 counts as 1), at `framesPerSecond`.
    PlaySound(std::vector<int16_t> values, int channels, int32_t framesPerSecond);

    int Channels() const { return channels_; }
    int32_t FramesPerSecond() const { return rate_; }
    // Whole frames only: a half frame at the end is never played.
    int64_t Frames() const { return static_cast<int64_t>(Values().size()) / channels_; }
    // At most `count` frames from frame `first` on (0-based), as their values; empty outside.
    std::span<const int16_t> FrameRange(int64_t first, int64_t count) const;
    // Every value, a half frame included: the playback file holds them all.
    std::span<const int16_t> Values() const {
        return values_ ? std::span<const int16_t>(*values_) : std::span<const int16_t>();
    }

private:
    std::shared_ptr<const std::vector<int16_t>> values_;
    int channels_ = 1;
    int32_t rate_ = 0;
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts `sound` and returns at once, ending any sound still playing. Only whole frames reach
    // the sound system. A sound that cannot start is reported through onFinished.
    virtual void Play(PlaySound sound) = 0;
    // Ends the sound that is playing at once; harmless when nothing plays. onFinished is not told.
    virtual void Stop() = 0;
    // From Play until the sound has been heard to its end, failed, or was stopped.
    virtual bool IsPlaying() const = 0;
    // How many frames of the playing sound have been heard so far.
    virtual int64_t FramesHeard() const = 0;

    // Told on the thread that called Play when the sound ended by itself (an empty text) or
    // could not be played (why).
    std::function<void(const std::string& failure)> onFinished;
};

}  // namespace sonvira
