// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound input of recording over Qt Multimedia's QAudioSource. The source lives on a thread
// of its own and reads into a buffer that the window drains: a busy window loses nothing.

#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "wave/sound_input.h"

class QThread;

namespace sonvira {

class SourceWorker;
class MonitorReader;

// Virtual so that a test can stand in a sound input of its own.
class QtRecorder : public QObject {
public:
    QtRecorder();
    ~QtRecorder() override;

    // Starts reading from the input device of that id (empty: the default) in frames of
    // `channels` at `rate` of values of `format`, converted where the device offers another
    // format. An empty text when it started; else why not, for the user.
    virtual QString Start(const QByteArray& deviceId, int channels, int32_t rate, SampleFormat format = {});
    virtual void Stop();
    virtual bool Active() const { return m_active; }
    // The frames read since the last call, converted, as 16-bit units of the format's values
    // (as the document holds them); an empty text, or why the device failed.
    virtual QString Drain(std::vector<int16_t>& out);
    // Milliseconds by the wall clock from the take's first frame to the stop (or until now while
    // it records): what the take's length is measured against.
    virtual qint64 ElapsedMs() const;
    // Milliseconds since the device last delivered (or since the start, before it delivered):
    // a device that went away may just fall silent without an error.
    virtual qint64 QuietForMs() const;

    // What the input thread hands over.
    struct Shared {
        std::mutex mutex;
        std::vector<int16_t> values;
        QString failure;
        QElapsedTimer clock;  // started when the first frames came
        qint64 startedBeforeMs = 0;  // how long before that they were captured
        qint64 stoppedAfterMs = -1;
        QElapsedTimer sinceStart;  // from the start request
        qint64 lastDataAtMs = 0;   // on sinceStart
    };

private:
    std::unique_ptr<QThread> m_thread;
    SourceWorker* m_worker = nullptr;  // lives on m_thread
    std::unique_ptr<MonitorReader> m_monitor;  // while a monitor source records
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    bool m_active = false;
};

}  // namespace sonvira
