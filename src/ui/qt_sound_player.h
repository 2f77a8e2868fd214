// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound player of range playback over Qt Multimedia's audio output. The output lives on a
// thread of its own: whatever the sound system does, the window's thread never waits for it.

#include <memory>
#include <mutex>

#include <QObject>

#include "wave/sound_player.h"

class QThread;

namespace sonvira {

class SinkWorker;

class QtSoundPlayer final : public QObject, public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void Play(PlaySound sound) override;
    void Stop() override;
    bool IsPlaying() const override { return m_playing; }
    int64_t FramesHeard() const override;

    // What the output thread publishes: the play it is on, the frames heard of it and when,
    // the sound's frame rate and length.
    struct Position {
        std::mutex mutex;
        unsigned generation = 0;
        int64_t frames = 0;
        int64_t atNs = 0;  // steady clock
        int64_t rate = 0;
        int64_t total = 0;
        bool moving = false;
    };

private:
    friend class SinkWorker;
    void Finished(unsigned generation, const Text& failure);

    std::unique_ptr<QThread> m_thread;
    SinkWorker* m_worker = nullptr;  // lives on m_thread, deleted there
    std::shared_ptr<Position> m_position = std::make_shared<Position>();
    unsigned m_generation = 0;  // the play that counts; a newer Play or a Stop moves it on
    bool m_playing = false;
};

// Ends the process with `status` once the program has torn down all of its own (the players, the
// window, the application object): flushes the standard streams and skips the static destructors,
// among them the sound library's, which can abort the program at its very end (see the .cpp).
[[noreturn]] void EndProcess(int status);

}  // namespace sonvira
