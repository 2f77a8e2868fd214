// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/playback.h"

#include <algorithm>
#include <vector>

namespace sonvira {

Playback::Playback(SoundPlayer* player, std::string playFilePath)
    : player_(player), playFilePath_(std::move(playFilePath)) {}

Playback::~Playback() {
    if (source_) copying_.Abandon();
}

void Playback::PlayPart(const clsWaveFile& wave, int32_t lngStart, int32_t lngEnd) {
    if (lngStart < 1 || lngEnd < lngStart || lngEnd > wave.DLen()) ThrowOutOfRange();
    FinishCopy();
    const size_t n = static_cast<size_t>(lngEnd - lngStart) + 1;
    PlaySound sound = PlaySound::Growing(n, wave.GetNoOfChannels(), wave.SamplesPerSecond(), wave.Format());
    copying_ = sound;
    source_ = &wave;
    next_ = static_cast<size_t>(lngStart) - 1;
    CopyMore();
    start_ = lngStart;
    channels_ = sound.Channels();
    if (player_) player_->Play(sound);
    writer_.Write(std::move(sound), playFilePath_);
}

bool Playback::CopyMore() {
    if (!source_) return false;
    const size_t n = std::min(kSlice, copying_.Missing());
    // Bounded by the samples as they are now: a change that skipped FinishCopy gives stale
    // values, never a read outside the buffer. The values go as the document holds them.
    source_->VisitValues([&](auto from) {
        using T = typename decltype(from)::value_type;
        const size_t real = next_ < from.size() ? std::min(n, from.size() - next_) : 0;
        if (real > 0) copying_.Append(from.data() + next_, real);
        if (real < n) {
            const std::vector<T> silence(n - real, T{0});
            copying_.Append(silence.data(), silence.size());
        }
    });
    next_ += n;
    if (copying_.Missing() > 0) return true;
    source_ = nullptr;
    copying_ = PlaySound();
    return false;
}

void Playback::FinishCopy() {
    while (CopyMore()) {
    }
}

void Playback::Stop() {
    if (player_) player_->Stop();
}

std::optional<int64_t> Playback::HeardIndex() const {
    if (!IsPlaying()) return std::nullopt;
    // Starting at 101 in stereo, 50 frames heard give index 201.
    return start_ + std::max<int64_t>(0, player_->FramesHeard()) * channels_;
}

}  // namespace sonvira
