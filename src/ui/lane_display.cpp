// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lane_display.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>

#include "editor/time_text.h"
#include "ui/frm_main.h"
#include "ui/spectrogram_display.h"
#include "ui/wave_view.h"
#include "views/lanes.h"
#include "views/time_ruler.h"

namespace sonvira {

namespace {

int DeviceColumns(const WaveView& view) {
    return std::max(1, static_cast<int>(std::lround(view.width() * view.devicePixelRatioF())));
}

int Channels(const EditorState& state) { return std::max<int>(state.wave.GetNoOfChannels(), 1); }

void DrawSelectionLanes(const EditorState& state, Canvas& sel, int columns, const ViewLook& look) {
    const EditorState::Range r = state.FrameSelection();
    if (r.start < 1 || r.end - r.start + 1 <= Channels(state)) return sel.Clear();
    if (look.spectrogram) {
        // A stand-in for picSel (a drag there) keeps its picture.
        if (auto* view = dynamic_cast<WaveView*>(&sel))
            look.spectrogram->Draw(state, *view, {r.start, r.end - r.start + 1}, 0.0f, true);
        return;
    }
    DrawLanes(state, sel, {.shown = {r.start, r.end - r.start + 1}, .columns = columns, .fitLevel = look.fitLevel,
                           .magnified = true});
}

void DrawWaveLanes(const EditorState& state, WaveView& wave, VisibleRange shown, const ViewLook& look) {
    if (look.spectrogram) return look.spectrogram->Draw(state, wave, shown, look.rulerTwips);
    DrawLanes(state, wave, {.shown = shown, .columns = DeviceColumns(wave), .fitLevel = look.fitLevel, .top = look.rulerTwips});
}

}  // namespace

void DrawBothViews(const EditorState& state, WaveView& wave, Canvas& sel, LabelSink& labels, VisibleRange shown,
                   const ViewLook& look) {
    if (!look.lanes) {
        DrawWave(state, wave, sel, labels, shown, look.fullScale);
        return;
    }
    // The labels as the classic redraw writes them; its plots go nowhere.
    DiscardingCanvas w(wave.Width(), wave.Height()), s(sel.Width(), sel.Height());
    DrawWave(state, w, s, labels, shown, look.fullScale);
    DrawWaveLanes(state, wave, shown, look);
    const auto* selView = dynamic_cast<const WaveView*>(&sel);
    DrawSelectionLanes(state, sel, selView ? DeviceColumns(*selView) : DeviceColumns(wave), look);
}

void DrawWaveOnly(const EditorState& state, WaveView& wave, LabelSink& labels, VisibleRange shown,
                  const ViewLook& look, int16_t peak) {
    if (!look.lanes) return DrawWaveView(state, wave, labels, shown, peak);
    DiscardingCanvas w(wave.Width(), wave.Height());
    DrawWaveView(state, w, labels, shown, peak);
    DrawWaveLanes(state, wave, shown, look);
}

void DrawSelectionView(const EditorState& state, WaveView& sel, const ViewLook& look) {
    if (look.lanes) DrawSelectionLanes(state, sel, DeviceColumns(sel), look);
}

CursorPlaces CursorAt(const EditorState& state, int64_t index, const WaveView& wave, const WaveView& sel,
                      VisibleRange shown, const ViewLook& look) {
    if (!look.lanes) return PlaybackCursor(state, index, wave.Width(), sel.Width(), shown);
    CursorPlaces at;
    if (!state.wave.HasSamples() || index < 1 || index > state.wave.DLen()) return at;
    const int C = Channels(state);
    const int64_t frame = (index - 1) / C;
    at.wave = LaneX(frame, ShownFrames(state, shown), wave.Width());
    const EditorState::Range r = state.FrameSelection();
    if (r.end - r.start + 1 > C) at.sel = LaneX(frame, ShownFrames(state, {r.start, r.end - r.start + 1}), sel.Width());
    return at;
}

QString PointerTimeText(const EditorState& state, std::optional<int64_t> sampleIndex) {
    if (!state.wave.HasSamples() || !sampleIndex) return {};
    const int C = Channels(state);
    const int64_t frame = std::clamp<int64_t>((*sampleIndex - 1) / C, 0, state.wave.DLen() / C);
    const double seconds = static_cast<double>(frame) / std::max(1, state.wave.SamplesPerSecond());
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(FormatTimeText(seconds))).arg(frame);
}

QString SelectionTimesText(const EditorState& state) {
    if (!state.wave.HasSamples()) return {};
    const int C = Channels(state);
    const EditorState::Range r = state.FrameSelection();
    const int64_t first = (r.start - 1) / C, last = (r.end - 1) / C, n = last - first + 1;
    const double rate = std::max(1, state.wave.SamplesPerSecond());
    auto time = [rate](int64_t frames) { return QString::fromStdString(FormatTimeText(static_cast<double>(frames) / rate)); };
    //: The selection in the status bar: start-end (length) as times, then as frames.
    return frmMain::tr("%1\u2013%2 (%3) \u00b7 frames %4\u2013%5 (%6)")
        .arg(time(first), time(last + 1), time(n))
        .arg(first)
        .arg(last + 1)
        .arg(n);
}

TimeRuler::TimeRuler(WaveView* view) : QWidget(view), m_view(view) {
    setObjectName(QStringLiteral("rulerWave"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    view->installEventFilter(this);
    setGeometry(0, 0, view->width(), fontMetrics().height() + 6);
    hide();
}

float TimeRuler::HeightTwips() const {
    return static_cast<float>(height()) * m_view->Width() / static_cast<float>(std::max(1, m_view->width()));
}

bool TimeRuler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        setGeometry(0, 0, m_view->width(), fontMetrics().height() + 6);
    return QWidget::eventFilter(watched, event);
}

void TimeRuler::Show(int64_t first, int64_t frames, int32_t rate) {
    m_first = first, m_frames = frames, m_rate = rate;
    update();
}

namespace {

// A label needs its own width and a gap before the next.
float LabelGapTwips(const QFontMetrics& metrics, float twipsPerPixel) {
    return static_cast<float>(metrics.horizontalAdvance(QStringLiteral("0:00:00.00000")) + 12) * twipsPerPixel;
}

}  // namespace

QStringList TimeRuler::Labels() const {
    QStringList out;
    const float tpp = m_view->Width() / static_cast<float>(std::max(1, m_view->width()));
    for (const RulerTick& t : RulerTicks(m_first, m_frames, m_rate, m_view->Width(), LabelGapTwips(fontMetrics(), tpp)))
        if (t.major) out << QString::fromStdString(t.label);
    return out;
}

void TimeRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 32));
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    if (m_frames < 1 || m_rate < 1) return;
    const float tpp = m_view->Width() / static_cast<float>(std::max(1, m_view->width()));
    const auto ticks = RulerTicks(m_first, m_frames, m_rate, m_view->Width(), LabelGapTwips(fontMetrics(), tpp));
    painter.setPen(QColor(200, 200, 200));
    for (const RulerTick& t : ticks) {
        const int x = static_cast<int>(std::floor(t.x / tpp));
        painter.drawLine(x, height() - (t.major ? 8 : 4), x, height() - 1);
        if (t.major) painter.drawText(x + 2, fontMetrics().ascent() + 1, QString::fromStdString(t.label));
    }
}

}  // namespace sonvira
