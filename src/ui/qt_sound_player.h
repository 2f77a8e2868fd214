#pragma once
// The sound player of range playback over Qt Multimedia.

#include <memory>

#include "wave/sound_player.h"

class QSoundEffect;

namespace sonvira {

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void PlayAsync(const std::string& path) override;
    void Stop() override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
    unsigned m_revision = 0;
};

}  // namespace sonvira
