// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's transport: playing the selection with its cursor, Stop, recording a take from
// the sound input with the status bar's time and level meter, and the choice of that input
// (Preferences). It owns the playback, its timers, the recorder and the take under way. It calls
// back the window (the views, the status bar), the command host (command states, errors), the
// navigation (the view follows the cursor, the redraw) and the file controller (the caption).

#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QString>

#include "editor/playback.h"

class QLabel;
class QStatusBar;
class QTimer;

namespace sonvira {

class frmMain;
class LevelMeter;
class LevelMeterView;
class QtRecorder;
class RecordingTake;
class SoundPlayer;

class Transport {
public:
    // `player` may be null: nothing plays. The selection to play goes to `playFile`.
    Transport(frmMain& window, SoundPlayer* player, const std::string& playFile);
    ~Transport();

    // The recording time and the level meter in the status bar, hidden until Record.
    void AddStatusWidgets(QStatusBar* bar);
    // The player's and the play file's reports reach the window; the timers of the cursor and
    // of the copy to the player.
    void Connect();

    // A selection of one frame (a click) plays from there to the end.
    void PlaySelection();
    // Edit > Loop Play (Shift+Space): the selection again and again until Stop.
    void LoopPlay();
    void StopPlayback();
    // Space: plays a selection of 3 samples or more, or stops the sound that plays.
    void PlayOrStop();
    // Tools > Record: records from the sound input into the file at the selection's start until
    // Stop; the take is one undo step.
    void Record();
    void StopRecording();
    // Edit > Preferences...: the sound input that records, kept in the settings.
    void Preferences();
    bool Recording() const { return m_take != nullptr; }
    bool Looping() const { return m_looping; }
    // How many times Loop Play has started its loop again.
    int LoopRounds() const { return m_loops; }
    // Moves the playback cursor to the sample heard, or ends it once nothing plays.
    void UpdatePlaybackCursor();

    Playback& Player() { return *m_playback; }
    LevelMeterView* Meter() const { return m_meter; }
    // The recorder, made on the first Record; a test may install its own first.
    std::unique_ptr<QtRecorder>& Recorder() { return m_recorder; }

private:
    void PlaybackEnded();
    void LoopAgain();
    void DrainRecording();
    // The figures of the meter, for a reader that cannot see the bars.
    void DescribeLevels();

    frmMain& m_w;
    SoundPlayer* m_player;
    bool m_looping = false;
    int m_loops = 0;  // rounds a loop has begun again since it started
    int32_t m_loopStart = 0, m_loopEnd = 0;
    std::unique_ptr<Playback> m_playback;
    QTimer* m_cursorTimer = nullptr;
    QTimer* m_copyTimer = nullptr;
    std::unique_ptr<QtRecorder> m_recorder;
    std::unique_ptr<RecordingTake> m_take;
    QElapsedTimer m_takeJournaled;  // since the take last went to the journal
    QTimer* m_recordTimer = nullptr;
    QLabel* m_recordLevels = nullptr;  // in the status bar while recording: the time
    LevelMeterView* m_meter = nullptr;  // beside it
    std::unique_ptr<LevelMeter> m_levels;
};

}  // namespace sonvira
