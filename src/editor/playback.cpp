#include "editor/playback.h"

#include <algorithm>

namespace sonvira {

Playback::Playback(SoundPlayer* player, std::string playFilePath)
    : player_(player), playFilePath_(std::move(playFilePath)) {}

void Playback::PlayPart(const clsWaveFile& wave, int32_t lngStart, int32_t lngEnd) {
    PlaySound sound = wave.SoundOf(lngStart, lngEnd);
    start_ = lngStart;
    channels_ = sound.Channels();
    if (player_) player_->Play(sound);
    writer_.Write(std::move(sound), playFilePath_);
}

void Playback::Stop() {
    if (player_) player_->Stop();
}

std::optional<int64_t> Playback::HeardIndex() const {
    if (!IsPlaying()) return std::nullopt;
    return start_ + std::max<int64_t>(0, player_->FramesHeard()) * channels_;
}

}  // namespace sonvira
