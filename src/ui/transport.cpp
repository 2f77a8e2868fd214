// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/transport.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include <QAudioDevice>
#include <QLabel>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include "editor/recording.h"
#include "editor/time_text.h"
#include "ui/command_host.h"
#include "ui/file_controller.h"
#include "ui/frm_main.h"
#include "ui/level_meter_view.h"
#include "ui/navigator.h"
#include "ui/pulse_sources.h"
#include "ui/qt_recorder.h"
#include "ui/translations.h"
#include "ui/wave_view.h"
#include "views/level_meter.h"
#include "views/views.h"
#include "wave/error.h"
#include "wave/sound_player.h"

namespace sonvira {

namespace {

// The playback cursor's frame interval: 50 frames a second.
constexpr int kCursorMs = 20;
// A line on each take, its frames beside the time the device ran: QT_LOGGING_RULES=sonvira.recording.info=true.
Q_LOGGING_CATEGORY(lcRecording, "sonvira.recording", QtWarningMsg)
// How long a recording device may deliver nothing before the take ends.
constexpr qint64 kQuietDeviceMs = 3000;
// How often a growing take goes to the journal: what a kill may cost of it.
constexpr qint64 kJournalTakeMs = 2000;
// The id of the sound input chosen for recording; none: the system's default.
const QString kInputDeviceKey = QStringLiteral("recording/inputDevice");

}  // namespace

Transport::Transport(frmMain& window, SoundPlayer* player, const std::string& playFile)
    : m_w(window), m_player(player), m_playback(std::make_unique<Playback>(player, playFile)) {}

Transport::~Transport() {
    if (m_player) {
        m_player->Stop();
        m_player->onFinished = nullptr;
    }
    // Joins the playback file's writer before the window it reports to goes.
    m_playback.reset();
}

void Transport::AddStatusWidgets(QStatusBar* bar) {
    m_recordLevels = new QLabel(bar);
    m_recordLevels->setObjectName(QStringLiteral("lblRecording"));
    m_recordLevels->setAccessibleName(frmMain::tr("Recording time"));
    m_recordLevels->setAccessibleDescription(frmMain::tr("How long the take recorded so far is"));
    m_recordLevels->hide();
    bar->addPermanentWidget(m_recordLevels);
    m_meter = new LevelMeterView(bar);
    m_meter->setObjectName(QStringLiteral("mtrRecording"));
    m_meter->setAccessibleName(frmMain::tr("Level meter"));
    m_meter->setAccessibleDescription(
        frmMain::tr("Each channel's RMS level bright and its peak dimmer on a scale of -60 to 0 dBFS, a white mark at the "
                    "recent peak; the lamp turns red once a sample reached full scale"));
    m_meter->hide();
    bar->addPermanentWidget(m_meter);
}

void Transport::Connect() {
    if (m_player)
        m_player->onFinished = [this](const Text& failure) {
            // A loop goes round again once the player has left its own report.
            if (failure.Empty() && m_looping) {
                QTimer::singleShot(0, &m_w, [this] {
                    if (m_looping && !m_playback->IsPlaying()) LoopAgain();
                });
                return;
            }
            PlaybackEnded();
            if (!failure.Empty()) m_w.m_host->ShowError(CoreText(failure));
        };
    // The writer's thread hands its error over to the window's.
    m_playback->SetPlayFileErrorHandler([this](const Text& description) {
        QMetaObject::invokeMethod(
            &m_w, [this, description] { m_w.m_host->ShowError(CoreText(description)); }, Qt::QueuedConnection);
    });
    m_cursorTimer = new QTimer(&m_w);
    m_cursorTimer->setInterval(kCursorMs);
    m_cursorTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_cursorTimer, &QTimer::timeout, &m_w, [this] { UpdatePlaybackCursor(); });
    // The rest of a long selection goes over between events, a slice at a time.
    m_copyTimer = new QTimer(&m_w);
    m_copyTimer->setInterval(0);
    QObject::connect(m_copyTimer, &QTimer::timeout, &m_w, [this] {
        if (!m_playback->CopyMore()) m_copyTimer->stop();
    });
}

// --- playback -----------------------------------------------------------------------------------

void Transport::PlaySelection() {
    const EditorState& state = m_w.m_state;
    m_looping = false;
    const EditorState::Range r = state.FrameSelection();
    const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
    const bool click = r.end - r.start + 1 <= C;
    m_playback->PlayPart(state.wave, r.start, click ? state.wave.DLen() : r.end);
    if (m_playback->Copying()) m_copyTimer->start();
    m_w.m_host->UpdateStopCommand();
    if (m_playback->IsPlaying()) {
        UpdatePlaybackCursor();
        m_cursorTimer->start();
    }
}

void Transport::LoopPlay() {
    const EditorState& state = m_w.m_state;
    if (Recording() || !state.wave.HasSamples()) return;
    const EditorState::Range r = state.FrameSelection();
    const int32_t C = std::max<int32_t>(state.wave.GetNoOfChannels(), 1);
    // A click loops from there to the end.
    m_loopStart = r.start;
    m_loopEnd = r.end - r.start + 1 <= C ? state.wave.DLen() : r.end;
    m_playback->PlayPart(state.wave, m_loopStart, m_loopEnd);
    m_looping = true;
    if (m_playback->Copying()) m_copyTimer->start();
    m_w.m_host->UpdateStopCommand();
    if (m_playback->IsPlaying()) {
        UpdatePlaybackCursor();
        m_cursorTimer->start();
    }
}

void Transport::LoopAgain() {
    const int32_t L = m_w.m_state.wave.DLen();
    // An edit may have shortened the file meanwhile: the loop ends rather than read past it.
    if (m_w.m_host->Busy() || m_loopStart < 1 || m_loopEnd > L || m_loopStart > m_loopEnd) return PlaybackEnded();
    m_playback->PlayPart(m_w.m_state.wave, m_loopStart, m_loopEnd);
    if (m_playback->Copying()) m_copyTimer->start();
    ++m_loops;
    if (!m_playback->IsPlaying()) return PlaybackEnded();
    m_cursorTimer->start();
    m_w.m_host->UpdateStopCommand();
}

void Transport::StopPlayback() {
    m_looping = false;
    if (Recording()) {
        StopRecording();
        return;
    }
    m_playback->Stop();
    PlaybackEnded();
}

void Transport::PlayOrStop() {
    if (Recording() || m_playback->IsPlaying()) StopPlayback();
    else if (m_w.m_state.wave.HasSamples()) PlaySelection();
}

void Transport::UpdatePlaybackCursor() {
    if (m_w.m_host->Busy()) return;  // the samples are the worker's; the cursor moves on afterwards
    const auto index = m_playback->HeardIndex();
    if (!index) return m_looping ? LoopAgain() : PlaybackEnded();
    // Zoomed, the view pages on so that the sound heard stays in sight.
    m_w.m_nav->Follow(*index);
    const CursorPlaces at =
        CursorAt(m_w.m_state, *index, *m_w.m_picWave, *m_w.m_picSel, m_w.m_nav->Shown(), m_w.m_nav->Look());
    m_w.m_picWave->SetCursor(at.wave);
    m_w.m_picSel->SetCursor(at.sel);
}

void Transport::PlaybackEnded() {
    m_looping = false;
    m_cursorTimer->stop();
    m_w.m_picWave->SetCursor(std::nullopt);
    m_w.m_picSel->SetCursor(std::nullopt);
    m_w.m_host->UpdateStopCommand();
}

// --- recording ----------------------------------------------------------------------------------

void Transport::Record() {
    EditorState& state = m_w.m_state;
    if (Recording() || m_w.m_host->Busy() || !state.wave.HasSamples()) return;
    m_playback->FinishCopy();
    if (m_playback->IsPlaying()) StopPlayback();
    if (!m_recorder) m_recorder = std::make_unique<QtRecorder>();
    QByteArray device;
    const QString& settingsFile = m_w.m_folders.settingsFile;
    if (!settingsFile.isEmpty())
        device = QSettings(settingsFile, QSettings::IniFormat).value(kInputDeviceKey).toByteArray();
    const QString why =
        m_recorder->Start(device, state.wave.GetNoOfChannels(), state.wave.SamplesPerSecond(), state.wave.Format());
    if (!why.isEmpty()) {
        m_w.m_host->ShowError(why);
        return;
    }
    m_w.m_nav->HoldSpectrogram();
    m_take = std::make_unique<RecordingTake>(state);
    // Journaled as it grows, so that a kill loses no more than the last few seconds of it.
    m_take->JournalTo(m_w.Journal());
    m_takeJournaled.start();
    qCInfo(lcRecording).nospace() << "recording at value " << m_take->Position();
    m_levels = std::make_unique<LevelMeter>(state.wave.GetNoOfChannels(), state.wave.Format());
    m_w.m_host->DisableAll();
    m_w.m_host->UpdateStopCommand();
    m_recordLevels->setText(frmMain::tr("Recording"));
    m_recordLevels->show();
    m_meter->Show(*m_levels);
    m_meter->setToolTip({});
    m_meter->show();
    if (!m_recordTimer) {
        m_recordTimer = new QTimer(&m_w);
        m_recordTimer->setInterval(50);
        QObject::connect(m_recordTimer, &QTimer::timeout, &m_w, [this] { DrainRecording(); });
    }
    m_recordTimer->start();
}

void Transport::Preferences() {
    sonvira::Preferences current;
    const QString& settingsFile = m_w.m_folders.settingsFile;
    if (!settingsFile.isEmpty())
        current.inputDevice = QSettings(settingsFile, QSettings::IniFormat).value(kInputDeviceKey).toByteArray();
    std::vector<InputChoice> inputs;
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) inputs.push_back({d.id(), d.description()});
    // So that what the computer plays can be recorded; Qt Multimedia lists none of them.
    for (const MonitorSource& m : ListMonitorSources()) inputs.push_back({m.id, m.description});
    const auto chosen = m_w.m_services.AskPreferences(&m_w, current, inputs);
    if (!chosen || settingsFile.isEmpty()) return;
    QSettings settings(settingsFile, QSettings::IniFormat);
    if (chosen->inputDevice.isEmpty()) settings.remove(kInputDeviceKey);
    else settings.setValue(kInputDeviceKey, QString::fromUtf8(chosen->inputDevice));
}

void Transport::DrainRecording() {
    if (!Recording()) return;
    std::vector<int16_t> values;
    const QString failure = m_recorder->Drain(values);
    QString outOfMemory;
    try {
        m_w.m_nav->HoldSpectrogram();
        m_take->Append(values);
    } catch (const Error& e) {
        outOfMemory = CoreText(e);
    } catch (const std::bad_alloc&) {
        outOfMemory = CoreText(Message("Out of memory"));
    }
    if (!failure.isEmpty() && failure != QLatin1String("Out of memory")) {
        // A take cannot be made again: what came before the failure is kept.
        StopRecording();
        m_w.m_host->ShowError(failure + QStringLiteral(" ") +
                              frmMain::tr("The recording has ended; what was recorded is kept."));
        return;
    }
    if (!outOfMemory.isEmpty() || !failure.isEmpty()) {
        StopRecording();
        m_w.m_host->ShowError(outOfMemory.isEmpty() ? CoreText(Message("Out of memory")) : outOfMemory);
        return;
    }
    // A device that is pulled out may go quiet without any error; it delivers every few
    // hundredths of a second while it works. What came before is kept, as when memory runs out:
    // a short stall of a busy machine must not throw a take away.
    if (m_recorder->QuietForMs() > kQuietDeviceMs) {
        StopRecording();
        m_w.m_host->ShowError(frmMain::tr(
            "The sound input device delivers no sound. The recording has ended; what was recorded is kept."));
        return;
    }
    if (m_takeJournaled.elapsed() >= kJournalTakeMs) {
        m_take->Journal();
        m_takeJournaled.restart();
    }
    m_levels->Update(values, m_recordTimer->interval() / 1000.0);
    m_meter->Show(*m_levels);
    m_recordLevels->setText(frmMain::tr("Recording %1").arg(QString::fromStdString(FormatTimeText(
        static_cast<double>(m_take->Frames()) / std::max(m_w.m_state.wave.SamplesPerSecond(), 1)))));
    DescribeLevels();
    m_w.m_nav->Redraw();
}

void Transport::DescribeLevels() {
    auto db = [](double v) { return std::isinf(v) ? QStringLiteral("-inf") : QString::number(v, 'f', 1); };
    QStringList parts;
    const auto& levels = m_levels->Channels();
    bool clipped = false;
    for (size_t c = 0; c < levels.size(); ++c) {
        clipped |= levels[c].clipped;
        const QString name =
            levels.size() == 2 ? (c == 0 ? frmMain::tr("L") : frmMain::tr("R")) : QString::number(c + 1);
        parts << frmMain::tr("%1: peak %2 dBFS, RMS %3 dBFS").arg(name, db(levels[c].peakDb), db(levels[c].rmsDb));
    }
    if (clipped) parts << frmMain::tr("CLIP");
    m_meter->setToolTip(parts.join(QStringLiteral("   ")));
}

void Transport::StopRecording() {
    if (!Recording()) return;
    m_recordTimer->stop();
    m_recorder->Stop();
    std::vector<int16_t> rest;
    (void)m_recorder->Drain(rest);
    int64_t frames = 0;
    m_w.m_host->Trapped([&] {
        try {
            m_w.m_nav->HoldSpectrogram();
            m_take->Append(rest);
        } catch (const std::exception&) {
            // Out of room for the last piece: what came before is kept.
        }
        frames = m_take->Finish();
    });
    m_take.reset();
    qCInfo(lcRecording).nospace() << "take of " << frames << " frames at " << m_w.m_state.wave.SamplesPerSecond()
                                  << " Hz, recorded for " << m_recorder->ElapsedMs() << " ms";
    m_recordLevels->hide();
    m_meter->hide();
    m_w.m_host->EnableFileCommands();
    m_w.m_host->AfterSelectionMoved();
    m_w.m_nav->Redraw();
    m_w.m_host->UpdateHistoryCommands();
    m_w.m_host->UpdateChannelCommands();
    m_w.m_files->UpdateCaption();
}

}  // namespace sonvira
