// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's sound player as range playback needs it: a sound handed over in memory, played
// in the background with its position known, and stopped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "wave/text.h"

namespace sonvira {

// One sound to play: 16-bit interleaved values, shared and never changed once there, so that the
// player and the playback file's writer read them on their own threads while the document is
// edited. A growing sound is handed over before its values are all there: they follow in
// order, and readers see those that have arrived.
class PlaySound {
public:
    PlaySound() = default;
    // `values` interleaved in frames of `channels` (below 1 counts as 1), at `framesPerSecond`.
    PlaySound(std::vector<int16_t> values, int channels, int32_t framesPerSecond);
    // A sound of `total` values still to come through Append. Out of memory as an Error.
    static PlaySound Growing(size_t total, int channels, int32_t framesPerSecond);

    int Channels() const { return channels_; }
    int32_t FramesPerSecond() const { return rate_; }
    // Whole frames only: a half frame at the end is never played. Counts the values to come.
    int64_t Frames() const { return buffer_ ? static_cast<int64_t>(buffer_->total) / channels_ : 0; }
    // At most `count` frames from frame `first` on (0-based), as their values, of those that
    // have arrived; empty outside.
    std::span<const int16_t> FrameRange(int64_t first, int64_t count) const;
    // The values that have arrived, a half frame included: the playback file holds them all.
    std::span<const int16_t> Values() const;

    // The next `n` values of a growing sound (never more than it still lacks).
    void Append(const int16_t* values, size_t n);
    size_t Missing() const;
    // No more values will come: waiters go on.
    void Abandon();
    // Waits until every value has arrived: false when the sound was abandoned first.
    bool WaitComplete() const;

private:
    struct Buffer {
        std::vector<int16_t> owned;     // a sound made whole
        std::unique_ptr<int16_t[]> raw;  // a growing one: no time spent clearing it
        const int16_t* data = nullptr;
        size_t total = 0;
        std::atomic<size_t> ready{0};
        mutable std::mutex mutex;
        mutable std::condition_variable arrived;
        bool abandoned = false;
    };
    std::shared_ptr<Buffer> buffer_;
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
    std::function<void(const Text& failure)> onFinished;
};

}  // namespace sonvira
