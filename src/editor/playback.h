#pragma once
// Range playback: PlayPart hands the selected samples to the sound player at once and has the
// playback file written in the background; the position heard is known as a sample index.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "wave/play_file.h"
#include "wave/sound_player.h"
#include "wave/wave_file.h"

namespace sonvira {

class Playback {
public:
    // `player` may be null: nothing plays, the file is still written. It must outlive this.
    Playback(SoundPlayer* player, std::string playFilePath);

    // Plays samples lngStart..lngEnd of `wave` (the whole frames of them) and writes the
    // playback file of them, replacing what plays. Out-of-range error for a range outside
    // 1..DLen: nothing plays and no file is written.
    void PlayPart(const clsWaveFile& wave, int32_t lngStart, int32_t lngEnd);
    void Stop();
    bool IsPlaying() const { return player_ && player_->IsPlaying(); }
    // The index of the first sample of the frame being heard; nothing while nothing plays.
    std::optional<int64_t> HeardIndex() const;
    // Returns once the playback files asked for so far are written.
    void WaitForPlayFile() { writer_.Wait(); }

    // Why a playback file could not be written; told on the writer's thread.
    void SetPlayFileErrorHandler(std::function<void(const std::string&)> handler) {
        writer_.onError = std::move(handler);
    }

private:
    SoundPlayer* player_;
    std::string playFilePath_;
    int64_t start_ = 1;
    int channels_ = 1;
    PlayFileWriter writer_;
};

}  // namespace sonvira
