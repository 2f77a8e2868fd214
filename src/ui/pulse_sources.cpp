// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pulse_sources.h"

#include <chrono>
#include <cstring>
#include <type_traits>

#include <QCoreApplication>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include "ui/translations.h"
#include "wave/error.h"

namespace {
// The sample format libpulse's simple stream takes: the type of its sixth parameter.
template <typename>
struct SixthParameter;
template <typename R, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6, typename... More>
struct SixthParameter<R (*)(A1, A2, A3, A4, A5, A6, More...)> {
    using type = std::remove_cv_t<std::remove_pointer_t<A6>>;
};
using PulseFormat = SixthParameter<decltype(&pa_simple_new)>::type;
}  // namespace

namespace sonvira {

namespace {

struct Listing {
    std::vector<MonitorSource> sources;
    bool done = false;
};

void OnSource(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* listing = static_cast<Listing*>(data);
    if (eol) {
        listing->done = true;
        return;
    }
    if (!info || info->monitor_of_sink == PA_INVALID_INDEX) return;
    listing->sources.push_back({QByteArray(kMonitorIdPrefix) + info->name,
                                QString::fromUtf8(info->description ? info->description : info->name)});
}

// Runs `loop` until `ready` says so, for 2 s at most: a server that hangs must not hang the window.
template <class Ready>
bool Iterate(pa_mainloop* loop, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        pa_mainloop_prepare(loop, 50000);
        if (pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) return false;
    }
    return true;
}

}  // namespace

std::vector<MonitorSource> ListMonitorSources() {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return {};
    Listing listing;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Sonvira");
    const auto state = [context] { return pa_context_get_state(context); };
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        Iterate(loop, [&] { return state() == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state()); }) &&
        state() == PA_CONTEXT_READY) {
        if (pa_operation* op = pa_context_get_source_info_list(context, OnSource, &listing)) {
            if (!Iterate(loop, [&] { return listing.done; })) listing.sources.clear();
            pa_operation_unref(op);
        }
        pa_context_disconnect(context);
    }
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return listing.sources;
}

QString MonitorReader::Start(const QByteArray& id, int channels, int32_t rate, SampleFormat held) {
    Stop();
    const QByteArray name = id.mid(static_cast<qsizetype>(std::strlen(kMonitorIdPrefix)));
    if (channels < 1 || channels > static_cast<int>(PA_CHANNELS_MAX) || rate < 1 || rate > static_cast<int32_t>(PA_RATE_MAX))
        return QCoreApplication::translate("sonvira::QtRecorder", "The sound input device offers no format that can be recorded.");
    // A wider document asks the server for its widest form of the kind and converts it.
    const bool wide = held.type != SampleType::kInt16;
    const pa_sample_format_t kind = !wide ? PA_SAMPLE_S16LE : held.IsFloat() ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S32LE;
    const PulseFormat format{kind, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
    std::shared_ptr<InputConverter> convert;
    if (wide)
        convert = std::make_shared<InputConverter>(
            InputFormat{held.IsFloat() ? InputFormat::Sample::Float : InputFormat::Sample::Int32, channels, rate},
            channels, rate, held);
    const uint32_t bytesPerValue = wide ? 4 : 2;
    // Small fragments (20 ms of frames), so that a stop ends the take where it was asked.
    const auto piece = static_cast<uint32_t>(static_cast<int64_t>(rate) / 50 * channels * bytesPerValue);
    pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        static_cast<uint32_t>(-1), piece};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Sonvira", PA_STREAM_RECORD, name.constData(), "Recording", &format,
                                      nullptr, &attr, &error);
    if (!stream) return QCoreApplication::translate("sonvira::QtRecorder", "The sound input device could not be opened.");
    m_stream = stream;
    m_stop = false;
    m_thread = std::thread([this, stream, piece, convert] {
        std::vector<int16_t> read(piece / sizeof(int16_t));
        std::vector<int16_t> values;
        while (!m_stop) {
            int why = 0;
            if (pa_simple_read(stream, read.data(), read.size() * sizeof(int16_t), &why) < 0) {
                std::lock_guard lock(m_shared->mutex);
                m_shared->failure = QCoreApplication::translate("sonvira::QtRecorder", "The sound input device failed.");
                return;
            }
            values.clear();
            try {
                if (convert) convert->ConvertToUnits(std::as_bytes(std::span(read)), values);
                else values = read;
            } catch (const Error& e) {
                // A failed rate conversion is told as such, not as a lack of memory.
                std::lock_guard lock(m_shared->mutex);
                m_shared->failure = e.Number() == kErrOutOfMemory ? QStringLiteral("Out of memory") : CoreText(e);
                return;
            } catch (const std::exception&) {
                std::lock_guard lock(m_shared->mutex);
                m_shared->failure = QStringLiteral("Out of memory");
                return;
            }
            std::lock_guard lock(m_shared->mutex);
            m_shared->lastDataAtMs = m_shared->sinceStart.elapsed();
            if (!m_shared->clock.isValid()) {
                m_shared->clock.start();
                m_shared->startedBeforeMs = 20;
            }
            m_shared->values.insert(m_shared->values.end(), values.begin(), values.end());
        }
    });
    return {};
}

void MonitorReader::Stop() {
    if (!m_stream) return;
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stoppedAfterMs = m_shared->clock.isValid() ? m_shared->clock.elapsed() : 0;
    }
    pa_simple_free(static_cast<pa_simple*>(m_stream));
    m_stream = nullptr;
}

}  // namespace sonvira
