// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_sound_player.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "wave/file_io.h"

namespace sonvira {

namespace {

// How often the output is topped up and its position read: well inside the sink's buffer, and
// fine enough for a cursor within a few hundredths of a second of the sound.
constexpr int kFeedMs = 5;
// All written but the position no longer moves: the sound system lost the end, stop waiting.
constexpr qint64 kEndStallMs = 1500;
// Not all written and nothing taken for this long: the output is dead.
constexpr qint64 kDeadMs = 5000;
// How long a stream stays open after its play ended: the end follows the sound library's
// estimate of the time played, which runs on with the clock while the server takes nothing (a
// sink waking up, a busy machine), so the server may not have played the sound yet. Closing the
// stream would drop it; it is closed once it has run dry, or by the next play or a Stop.
constexpr qint64 kLingerMs = 5000;
// Silence ahead of the sound: a new stream loses its first few milliseconds on the way out, and
// a short click must not be among them.
constexpr qint64 kLeadInUs = 30000;

// The position read last is carried forward by the time since, up to this far: between two
// reads of the output the cursor moves on with the sound.
constexpr int64_t kCarryNs = 30'000'000;

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QAudioFormat::SampleFormat QtFormatOf(DeviceSample s) {
    switch (s) {
        case DeviceSample::Int32: return QAudioFormat::Int32;
        case DeviceSample::Float: return QAudioFormat::Float;
        case DeviceSample::Int16: break;
    }
    return QAudioFormat::Int16;
}

// The first format of the held type's preference that the device takes, set in `format`: a
// 16-bit sound goes as it is; a wider one goes whole where the device allows. Int16 when the
// device takes none (the caller then finds it unsupported).
DeviceSample DeviceSampleFor(const QAudioDevice& device, QAudioFormat& format, SampleType type) {
    const auto preference = VisitType(type, [](auto tag) { return DevicePreference<typename decltype(tag)::type>(); });
    for (DeviceSample s : preference) {
        format.setSampleFormat(QtFormatOf(s));
        if (device.isFormatSupported(format)) return s;
    }
    format.setSampleFormat(QAudioFormat::Int16);
    return DeviceSample::Int16;
}

}  // namespace

// Owns the QAudioSink; every call runs on the output thread.
class SinkWorker final : public QObject {
public:
    SinkWorker(QtSoundPlayer* owner, std::shared_ptr<QtSoundPlayer::Position> position)
        : m_owner(owner), m_position(std::move(position)) {
        m_timer.setInterval(kFeedMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { Feed(); });
    }
    ~SinkWorker() override { Close(); }

    void Start(PlaySound sound, unsigned generation) {
        Close();
        m_sound = std::move(sound);
        m_generation = generation;
        m_written = 0;
        Publish(0);
        if (m_sound.Frames() == 0) return Finish(Text());

        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return Finish(Message("No sound device is available."));
        QAudioFormat format;
        format.setChannelCount(m_sound.Channels());
        format.setSampleRate(m_sound.FramesPerSecond());
        if (m_sound.FramesPerSecond() > 0) m_deviceSample = DeviceSampleFor(device, format, m_sound.Format().type);
        if (m_sound.FramesPerSecond() <= 0 || !device.isFormatSupported(format))
            return Finish(Message("The sound device cannot play %1 channels at %2 samples per second.",
                                  m_sound.Channels(), m_sound.FramesPerSecond()));
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_io = m_sink->start();
        if (!m_io || m_sink->error() != QAudio::NoError)
            return Finish(Message("The sound device could not be started."));
        m_leadIn = format.framesForDuration(kLeadInUs);
        // A whole buffer of it passes the server's start threshold however short the sound.
        m_tail = std::max<int64_t>(format.framesForBytes(static_cast<qint32>(m_sink->bufferSize())),
                                   format.framesForDuration(kLeadInUs));
        m_ended = false;
        m_durationUs = format.durationForFrames(static_cast<qint32>(std::min<int64_t>(m_leadIn, INT32_MAX))) +
                       m_sound.Frames() * 1000000 / m_sound.FramesPerSecond();
        m_lastProcessed = -1;
        m_sinceProgress.start();
        Feed();
        if (m_sink) m_timer.start();
    }

    // Ends the sound at once; the owner already knows.
    void Halt() { Close(); }

private:
    void Feed() {
        if (!m_sink) return;
        const QAudio::Error error = m_sink->error();
        // The sink deletes its device when the sound system drops the stream.
        if (!m_io || (error != QAudio::NoError && error != QAudio::UnderrunError)) {
            if (m_ended) return Close();  // what was lost was heard as ended already
            return Finish(Message("The sound device failed while playing."));
        }
        const QAudioFormat format = m_sink->format();
        const int64_t frames = m_sound.Frames();
        // Whole frames only, however many bytes the sink has room for: the lead-in, the sound,
        // then the tail of silence, so that a sound shorter than the server's start threshold is
        // played too and the stream is never starved before its last frame is heard; then
        // nothing, so that the stream runs dry.
        auto room = static_cast<int64_t>(format.framesForBytes(m_sink->bytesFree()));
        if (room > 0 && m_leadIn > 0) {
            const int64_t n = std::min(room, m_leadIn);
            m_leadIn -= WriteSilence(format, n);
            room -= n;
        }
        if (room > 0 && m_leadIn == 0 && m_written < frames) {
            // Converted only now, into the device's format: the sound keeps the document's values.
            const int64_t most = std::min<int64_t>({room, frames - m_written, int64_t{1} << 20});
            const qsizetype bytes = format.bytesForFrames(static_cast<qint32>(most));
            if (m_converted.size() < bytes) m_converted.resize(bytes);
            const int64_t part = m_sound.DeviceFrames(m_written, most, m_deviceSample,
                                                      reinterpret_cast<std::byte*>(m_converted.data()));
            const qint64 wrote = m_io->write(m_converted.constData(), format.bytesForFrames(static_cast<qint32>(part)));
            if (wrote > 0) m_written += format.framesForBytes(wrote);
            room -= part;
        }
        if (room > 0 && m_written >= frames && m_tail > 0) m_tail -= WriteSilence(format, std::min(room, m_tail));
        if (m_ended) {
            if ((m_tail == 0 && m_sink->state() == QAudio::IdleState) || m_sinceEnd.elapsed() > kLingerMs) Close();
            return;
        }

        const qint64 processed = m_sink->processedUSecs();
        if (processed != m_lastProcessed) {
            m_lastProcessed = processed;
            m_sinceProgress.restart();
        }
        const int64_t leadIn = format.framesForDuration(kLeadInUs);
        const int64_t played = format.framesForDuration(processed) - leadIn;
        Publish(std::clamp<int64_t>(played, 0, frames), played > 0 && played < frames);
        if (m_written >= frames) {
            // The last frame has been played (or the sound system lost track of it): what still
            // waits in the stream is silence.
            if (processed >= m_durationUs || m_sinceProgress.elapsed() > kEndStallMs) End();
        } else if (m_sinceProgress.elapsed() > kDeadMs) {
            Finish(Message("The sound device stopped playing."));
        }
    }

    // Writes up to `frames` frames of silence; returns how many the sink took.
    int64_t WriteSilence(const QAudioFormat& format, int64_t frames) {
        const auto bytes = format.bytesForFrames(static_cast<qint32>(std::min<int64_t>(frames, 1 << 20)));
        if (m_silence.size() < bytes) m_silence = QByteArray(bytes, '\0');
        const qint64 wrote = m_io->write(m_silence.constData(), bytes);
        return wrote > 0 ? format.framesForBytes(wrote) : 0;
    }

    void Publish(int64_t frames, bool moving = false) {
        std::lock_guard lock(m_position->mutex);
        m_position->generation = m_generation;
        m_position->frames = frames;
        m_position->atNs = SteadyNs();
        m_position->rate = m_sound.FramesPerSecond();
        m_position->total = m_sound.Frames();
        m_position->moving = moving;
    }

    void Finish(const Text& failure) {
        Close();
        Report(failure);
    }

    // The play has ended for the user; the stream plays on what the server still holds.
    void End() {
        m_ended = true;
        m_sinceEnd.start();
        Report(Text());
    }

    void Report(const Text& failure) {
        QtSoundPlayer* owner = m_owner;
        const unsigned generation = m_generation;
        QMetaObject::invokeMethod(owner, [owner, generation, failure] { owner->Finished(generation, failure); },
                                  Qt::QueuedConnection);
    }

    void Close() {
        m_timer.stop();
        if (!m_sink) return;
        m_sink->reset();  // drops what is still queued, so a Stop is heard at once
        m_sink->stop();
        m_sink.reset();
        m_io = nullptr;
    }

    QtSoundPlayer* m_owner;
    std::shared_ptr<QtSoundPlayer::Position> m_position;
    QTimer m_timer{this};
    std::unique_ptr<QAudioSink> m_sink;
    QPointer<QIODevice> m_io;  // owned by the sink
    PlaySound m_sound;
    unsigned m_generation = 0;
    int64_t m_written = 0;  // frames of the sound
    int64_t m_leadIn = 0;   // frames of silence still to go ahead of it
    int64_t m_tail = 0;     // and after it
    bool m_ended = false;   // the play has been reported ended; the stream lingers
    QElapsedTimer m_sinceEnd;
    QByteArray m_silence;
    QByteArray m_converted;  // the part being written, in the device's format
    DeviceSample m_deviceSample = DeviceSample::Int16;
    qint64 m_durationUs = 0;
    qint64 m_lastProcessed = -1;
    QElapsedTimer m_sinceProgress;
};

QtSoundPlayer::QtSoundPlayer() : m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("sound output"));
    m_worker = new SinkWorker(this, m_position);
    m_worker->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    // Connects to the sound system ahead of the first play, which then starts as fast as the rest.
    QMetaObject::invokeMethod(m_worker, [] { (void)QMediaDevices::defaultAudioOutput(); }, Qt::QueuedConnection);
}

QtSoundPlayer::~QtSoundPlayer() {
    SinkWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->Halt(); }, Qt::QueuedConnection);
    m_thread->quit();
    // A sound system that never returns keeps its thread; the program still ends.
    if (!m_thread->wait(3000)) (void)m_thread.release();
}

void QtSoundPlayer::Play(PlaySound sound) {
    const unsigned generation = ++m_generation;
    m_playing = true;
    SinkWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, sound = std::move(sound), generation]() mutable { worker->Start(std::move(sound), generation); },
        Qt::QueuedConnection);
}

void QtSoundPlayer::Stop() {
    ++m_generation;
    m_playing = false;
    SinkWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->Halt(); }, Qt::QueuedConnection);
}

int64_t QtSoundPlayer::FramesHeard() const {
    std::lock_guard lock(m_position->mutex);
    const Position& p = *m_position;
    if (p.generation != m_generation) return 0;
    if (!p.moving) return p.frames;
    const int64_t since = std::clamp<int64_t>(SteadyNs() - p.atNs, 0, kCarryNs);
    return std::min(p.total, p.frames + since * p.rate / 1'000'000'000);
}

void EndProcess(int status) {
    // Qt 6.4's PulseAudio engine is a static object whose destructor disconnects from the sound
    // server without holding its main loop's lock (QTBUG-125213). A reply still on its way then,
    // such as the one to the closing of the stream a Stop or the player's end has just sent, is
    // handled on freed memory and libpulse aborts the program after it has done all its work.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // A save cancelled during its flush removes its temporary file only once the flush ends.
    WaitForAbandonedWrites();
    std::_Exit(status);
}

void QtSoundPlayer::Finished(unsigned generation, const Text& failure) {
    if (generation != m_generation || !m_playing) return;
    m_playing = false;
    if (onFinished) onFinished(failure);
}

}  // namespace sonvira
