// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include "ui/pulse_sources.h"
#include "ui/translations.h"
#include "wave/error.h"

namespace sonvira {

namespace {

InputFormat::Sample KindOf(QAudioFormat::SampleFormat f) {
    switch (f) {
        case QAudioFormat::UInt8: return InputFormat::Sample::UInt8;
        case QAudioFormat::Int32: return InputFormat::Sample::Int32;
        case QAudioFormat::Float: return InputFormat::Sample::Float;
        default: return InputFormat::Sample::Int16;
    }
}

QAudioFormat::SampleFormat QtFormatFor(SampleType type) {
    switch (type) {
        case SampleType::kInt32: return QAudioFormat::Int32;
        case SampleType::kFloat32: return QAudioFormat::Float;
        case SampleType::kInt16: break;
    }
    return QAudioFormat::Int16;
}

QString Tr(const char* text) { return QCoreApplication::translate("sonvira::QtRecorder", text); }

}  // namespace

// Owns the QAudioSource; every call runs on the input thread.
class SourceWorker final : public QObject {
public:
    explicit SourceWorker(std::shared_ptr<QtRecorder::Shared> shared) : m_shared(std::move(shared)) {}

    QString Start(const QAudioDevice& device, int channels, int32_t rate, SampleFormat held) {
        Stop();
        if (device.isNull()) return Tr(QT_TRANSLATE_NOOP("sonvira::QtRecorder", "No sound input device was found."));
        QAudioFormat format;
        format.setChannelCount(channels);
        format.setSampleRate(rate);
        // The document's own format first, so that nothing is lost on the way; then what the
        // device prefers, converted.
        format.setSampleFormat(QtFormatFor(held.type));
        if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        try {
            m_convert = std::make_unique<InputConverter>(
                InputFormat{KindOf(format.sampleFormat()), format.channelCount(), format.sampleRate()}, channels, rate,
                held);
        } catch (const std::exception&) {
            return Tr(QT_TRANSLATE_NOOP("sonvira::QtRecorder", "The sound input device offers no format that can be recorded."));
        }
        m_source = std::make_unique<QAudioSource>(device, format);
        // The sound server hands over pieces of this size and keeps back the one it is filling:
        // small pieces let the waveform grow smoothly and lose little at the stop. The server's
        // own buffer, seconds long, still covers a window that is busy for a while.
        m_source->setBufferSize(format.bytesForDuration(kPieceUs));
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            Stop();
            return Tr(QT_TRANSLATE_NOOP("sonvira::QtRecorder", "The sound input device could not be opened."));
        }
        m_format = format;
        connect(m_io, &QIODevice::readyRead, this, [this] { Read(); });
        connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
            if (m_source && m_source->error() != QAudio::NoError) {
                std::lock_guard lock(m_shared->mutex);
                m_shared->failure = Tr(QT_TRANSLATE_NOOP("sonvira::QtRecorder", "The sound input device failed."));
            }
        });
        return {};
    }

    // The bytes read (none when nothing had come).
    qsizetype Read(bool last = false) {
        if (!m_io) return 0;
        const QByteArray bytes = m_io->readAll();
        if (bytes.isEmpty() && !last) return 0;
        std::vector<int16_t> values;
        try {
            m_convert->ConvertToUnits(std::as_bytes(std::span(bytes.constData(), static_cast<size_t>(bytes.size()))),
                                      values, last);
            std::lock_guard lock(m_shared->mutex);
            // The take's time runs from its first frame: the device may take a while to open,
            // and the first piece was captured before it arrived.
            if (!bytes.isEmpty()) m_shared->lastDataAtMs = m_shared->sinceStart.elapsed();
            if (!m_shared->clock.isValid() && !bytes.isEmpty()) {
                m_shared->clock.start();
                m_shared->startedBeforeMs = m_format.durationForBytes(static_cast<qint32>(bytes.size())) / 1000;
            }
            m_shared->values.insert(m_shared->values.end(), values.begin(), values.end());
        } catch (const Error& e) {
            // A failed rate conversion is told as such, not as a lack of memory.
            std::lock_guard lock(m_shared->mutex);
            m_shared->failure = e.Number() == kErrOutOfMemory ? QStringLiteral("Out of memory") : CoreText(e);
        } catch (const std::exception&) {
            std::lock_guard lock(m_shared->mutex);
            m_shared->failure = QStringLiteral("Out of memory");
        }
        return bytes.size();
    }

    void Stop() {
        if (m_source) {
            {
                std::lock_guard lock(m_shared->mutex);
                m_shared->stoppedAfterMs = m_shared->clock.isValid() ? m_shared->clock.elapsed() : 0;
            }
            // What the server has handed over by now; the piece it is still filling (kPieceUs
            // at most) is not waited for, so the take ends where the stop was asked.
            Read(true);
            m_source->stop();
        }
        m_io = nullptr;
        m_source.reset();
        m_convert.reset();
    }

private:
    static constexpr qint64 kPieceUs = 20000;
    std::shared_ptr<QtRecorder::Shared> m_shared;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    std::unique_ptr<InputConverter> m_convert;
    QAudioFormat m_format;
};

QtRecorder::QtRecorder() : m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("sound input"));
    m_worker = new SourceWorker(m_shared);
    m_worker->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

QtRecorder::~QtRecorder() {
    Stop();
    m_thread->quit();
    if (!m_thread->wait(3000)) (void)m_thread.release();
}

QString QtRecorder::Start(const QByteArray& deviceId, int channels, int32_t rate, SampleFormat format) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->values.clear();
        m_shared->failure.clear();
        m_shared->clock.invalidate();
        m_shared->stoppedAfterMs = -1;
        m_shared->sinceStart.start();
        m_shared->lastDataAtMs = 0;
    }
    // Qt Multimedia cannot open the sound server's monitor sources: the server's library reads
    // them. One that is gone is treated as any input that is not connected: the default records.
    if (deviceId.startsWith(kMonitorIdPrefix)) {
        m_monitor = std::make_unique<MonitorReader>(m_shared);
        m_active = m_monitor->Start(deviceId, channels, rate, format).isEmpty();
        if (m_active) return {};
        m_monitor.reset();
    }
    // The devices are asked for on the window's thread, where Qt Multimedia keeps their list.
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (!deviceId.isEmpty())
        for (const QAudioDevice& d : QMediaDevices::audioInputs())
            if (d.id() == deviceId) device = d;
    QString why;
    QMetaObject::invokeMethod(
        m_worker, [&] { why = m_worker->Start(device, channels, rate, format); }, Qt::BlockingQueuedConnection);
    m_active = why.isEmpty();
    return why;
}

void QtRecorder::Stop() {
    if (!m_active) return;
    m_active = false;
    if (m_monitor) {
        m_monitor.reset();
        return;
    }
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->Stop(); }, Qt::BlockingQueuedConnection);
}

QString QtRecorder::Drain(std::vector<int16_t>& out) {
    std::lock_guard lock(m_shared->mutex);
    out.insert(out.end(), m_shared->values.begin(), m_shared->values.end());
    m_shared->values.clear();
    return m_shared->failure;
}

qint64 QtRecorder::ElapsedMs() const {
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->clock.isValid()) return 0;
    return m_shared->startedBeforeMs + (m_shared->stoppedAfterMs >= 0 ? m_shared->stoppedAfterMs : m_shared->clock.elapsed());
}

qint64 QtRecorder::QuietForMs() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->sinceStart.isValid() ? m_shared->sinceStart.elapsed() - m_shared->lastDataAtMs : 0;
}

}  // namespace sonvira
