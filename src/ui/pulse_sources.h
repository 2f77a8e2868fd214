// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound server's monitor sources (what the computer plays), which Qt Multimedia does not
// list, and a reader that records from one of them through the server's own client library.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QString>

#include "ui/qt_recorder.h"
#include "wave/sample_format.h"

namespace sonvira {

// Ids of monitor sources start with this, so that the recorder knows to open them itself.
inline constexpr char kMonitorIdPrefix[] = "monitor:";

struct MonitorSource {
    QByteArray id;        // kMonitorIdPrefix + the server's source name
    QString description;  // as the server names it ("Monitor of ...")
};

// The monitor sources of the running sound server; none when there is no server (within 2 s).
std::vector<MonitorSource> ListMonitorSources();

// Reads frames from one monitor source on a thread of its own into `shared`, as the Qt input
// does: 16-bit frames, or for a wider document the server's 32-bit or float ones, converted.
class MonitorReader {
public:
    explicit MonitorReader(std::shared_ptr<QtRecorder::Shared> shared) : m_shared(std::move(shared)) {}
    ~MonitorReader() { Stop(); }
    // An empty text when it started; else why not, for the user.
    QString Start(const QByteArray& id, int channels, int32_t rate, SampleFormat held = {});
    void Stop();

private:
    std::shared_ptr<QtRecorder::Shared> m_shared;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    void* m_stream = nullptr;  // pa_simple
};

}  // namespace sonvira
