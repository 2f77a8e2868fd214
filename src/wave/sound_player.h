#pragma once
// The system's sound player as range playback needs it: play a WAV file in the background,
// ending whatever still plays, and stop.

#include <string>

namespace sonvira {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing the WAV file at `path` and returns at once; ends any sound still playing.
    // A player that cannot play (no sound device) fails silently.
    virtual void PlayAsync(const std::string& path) = 0;
    // Ends the sound that is playing; harmless when nothing plays.
    virtual void Stop() = 0;
};

}  // namespace sonvira
