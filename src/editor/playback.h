// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Range playback: PlayPart hands the selected samples to the sound player at once and has the
// playback file written in the background; the position heard is known as a sample index.
// A long selection is handed over while it is still being copied: its first part at once, the
// rest in slices (CopyMore) that the caller runs between events, so that nothing waits for the
// whole copy; FinishCopy must run before anything changes the samples.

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
    // Values copied at once and per slice: about 2 ms of copying each.
    static constexpr size_t kSlice = size_t{1} << 21;

    // `player` may be null: nothing plays, the file is still written. It must outlive this.
    Playback(SoundPlayer* player, std::string playFilePath);
    // A copy still running is given up: its playback file is not written.
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Plays samples lngStart..lngEnd of `wave` (the whole frames of them) and writes the
    // playback file of them, replacing what plays. Out-of-range error for a range outside
    // 1..DLen: nothing plays and no file is written. `wave` must stay until the copy is done.
    void PlayPart(const clsWaveFile& wave, int32_t lngStart, int32_t lngEnd);
    // Copies the next slice of the selection being handed over; false once all of it is there.
    bool CopyMore();
    // Copies what is left of it.
    void FinishCopy();
    bool Copying() const { return source_ != nullptr; }

    void Stop();
    bool IsPlaying() const { return player_ && player_->IsPlaying(); }
    // The index of the first sample of the frame being heard; nothing while nothing plays.
    std::optional<int64_t> HeardIndex() const;
    // Returns once the playback files asked for so far are written.
    void WaitForPlayFile() {
        FinishCopy();
        writer_.Wait();
    }

    // Why a playback file could not be written; told on the writer's thread.
    void SetPlayFileErrorHandler(std::function<void(const Text&)> handler) {
        writer_.onError = std::move(handler);
    }

private:
    SoundPlayer* player_;
    std::string playFilePath_;
    int64_t start_ = 1;
    int channels_ = 1;
    PlayFileWriter writer_;
    // The selection being copied: where its values come from and the next one to copy.
    PlaySound copying_;
    const clsWaveFile* source_ = nullptr;
    size_t next_ = 0;
};

}  // namespace sonvira
