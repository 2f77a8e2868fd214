// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's sound player as range playback needs it: a sound handed over in memory, played
// in the background with its position known, and stopped.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "wave/sample_reading.h"
#include "wave/text.h"

namespace sonvira {

// One sound to play: interleaved held values (16-bit, B-bit integers held in 32 bits, or
// floats), shared and never changed once there, so that the player and the playback file's
// writer read them on their own threads while the document is edited. A growing sound is
// handed over before its values are all there: they follow in order, and readers see those
// that have arrived. The player converts them to its device's format as it sends them.
class PlaySound {
public:
    PlaySound() = default;
    // `values` interleaved in frames of `channels` (below 1 counts as 1), at `framesPerSecond`.
    PlaySound(std::vector<int16_t> values, int channels, int32_t framesPerSecond);
    // A sound of `total` values still to come through Append. Out of memory as an Error.
    // Its values are of `format`'s held type.
    static PlaySound Growing(size_t total, int channels, int32_t framesPerSecond, SampleFormat format = {});

    int Channels() const { return channels_; }
    int32_t FramesPerSecond() const { return rate_; }
    const SampleFormat& Format() const { return format_; }
    // Whole frames only: a half frame at the end is never played. Counts the values to come.
    int64_t Frames() const { return buffer_ ? static_cast<int64_t>(buffer_->total) / channels_ : 0; }
    // Of a sound of T, at most `count` frames from frame `first` on (0-based), as their values,
    // of those that have arrived; empty outside, and for a sound of another type.
    template <HeldValue T = int16_t>
    std::span<const T> FrameRange(int64_t first, int64_t count) const;
    // The values that have arrived, a half frame included: the playback file holds them all.
    // Empty for a sound of another type than T.
    template <HeldValue T = int16_t>
    std::span<const T> Values() const;
    // How many values have arrived, a half frame included.
    size_t Arrived() const { return buffer_ ? buffer_->ready.load(std::memory_order_acquire) : 0; }
    // At most `count` frames from `first` on, of those that have arrived, written to `out` in
    // the device's format (sample_reading.h); returns the frames written.
    int64_t DeviceFrames(int64_t first, int64_t count, DeviceSample to, std::byte* out) const;
    // Values [first, first + n) of those that have arrived as a 16-bit reading of them gives.
    void SixteenBitValues(size_t first, size_t n, int16_t* out) const;

    // The next `n` values of a growing sound (never more than it still lacks), of its own type.
    template <HeldValue T>
    void Append(const T* values, size_t n);
    size_t Missing() const;
    // No more values will come: waiters go on.
    void Abandon();
    // Waits until every value has arrived: false when the sound was abandoned first.
    bool WaitComplete() const;

private:
    struct Buffer {
        std::vector<int16_t> owned;        // a sound made whole
        std::unique_ptr<std::byte[]> raw;  // a growing one: no time spent clearing it
        const std::byte* data = nullptr;
        size_t total = 0;
        std::atomic<size_t> ready{0};
        mutable std::mutex mutex;
        mutable std::condition_variable arrived;
        bool abandoned = false;
    };
    void Stored(size_t at, size_t n);

    std::shared_ptr<Buffer> buffer_;
    int channels_ = 1;
    int32_t rate_ = 0;
    SampleFormat format_;
};

template <HeldValue T>
std::span<const T> PlaySound::Values() const {
    if (!buffer_ || format_.type != TypeOf<T>()) return {};
    return {reinterpret_cast<const T*>(buffer_->data), Arrived()};
}

template <HeldValue T>
std::span<const T> PlaySound::FrameRange(int64_t first, int64_t count) const {
    const std::span<const T> arrived = Values<T>();
    const auto frames = static_cast<int64_t>(arrived.size()) / channels_;
    if (first < 0 || count <= 0 || first >= frames) return {};
    const int64_t n = std::min(count, frames - first);
    return arrived.subspan(static_cast<size_t>(first * channels_), static_cast<size_t>(n * channels_));
}

template <HeldValue T>
void PlaySound::Append(const T* values, size_t n) {
    if (!buffer_ || format_.type != TypeOf<T>()) return;
    const size_t at = buffer_->ready.load(std::memory_order_relaxed);
    n = std::min(n, buffer_->total - at);
    std::memcpy(buffer_->raw.get() + at * sizeof(T), values, n * sizeof(T));
    Stored(at, n);
}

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
