// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/analyser_window.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/time_text.h"
#include "editor/tools.h"
#include "ui/translations.h"
#include "ui/ui_services.h"
#include "wave/error.h"

namespace sonvira {

namespace {

constexpr int kLeft = 48, kRight = 16, kTop = 12, kBottom = 28;
const QColor kBackground(20, 24, 32), kGrid(70, 78, 92), kText(200, 206, 214), kCurve(80, 220, 120);

QString DbText(float db) { return db <= kAnalyserFloorDb ? QStringLiteral("-inf") : QString::number(db, 'f', 1); }

}  // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is down, and the readout would
    // not follow the pointer.
    setMouseTracking(true);
    setMinimumSize(480, 260);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself, even
    // when there is no result to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// An empty result clears the plot and leaves ExportCsv with nothing to write.
void SpectrumPlot::SetResult(std::optional<AnalyserResult> result, bool logarithmic) {
    m_result = std::move(result);
    m_log = logarithmic;
    update();
}

QRect SpectrumPlot::Area() const { return rect().adjusted(kLeft, kTop, -kRight, -kBottom); }

FrequencyAxis SpectrumPlot::Axis() const {
    return m_result ? FrequencyAxis::For(*m_result, m_log) : FrequencyAxis{};
}

// The first pixel column is 0 on the axis and the last is 1, hence the division by width - 1: in
// an area 101 pixels wide, the column 50 to the right of the edge is 0.5. Widths below 2 are
// turned away first, as they would divide by zero.
std::optional<std::pair<double, float>> SpectrumPlot::ReadingAt(int x) const {
    const QRect a = Area();
    if (!m_result || x < a.left() || x > a.right() || a.width() < 2) return std::nullopt;
    const double hz = Axis().FromUnit(static_cast<double>(x - a.left()) / (a.width() - 1));
    const size_t k = NearestBin(*m_result, hz);
    return std::make_pair(m_result->FrequencyOf(k), m_result->db[k]);
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const QRect a = Area();
    if (!m_result || a.width() < 2 || a.height() < 2) return;
    const FrequencyAxis axis = Axis();
    const auto xOf = [&](double hz) { return a.left() + axis.ToUnit(hz) * (a.width() - 1); };
    const auto yOf = [&](double db) {
        // The top level maps to 0 and the bottom to 1, so -35 dB lies at 35 / 140 = 0.25 of the
        // height. Levels beyond the scale are drawn on its edge.
        const double u = (kTopDb - std::clamp(db, kBottomDb, kTopDb)) / (kTopDb - kBottomDb);
        return a.top() + u * (a.height() - 1);
    };
    const QFontMetrics fm(font());
    p.setPen(kGrid);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the frame is
    // shrunk to stay inside the area.
    p.drawRect(a.adjusted(0, 0, -1, -1));
    for (const GridLine& g : LevelGrid(kBottomDb, kTopDb)) {
        const double y = yOf(g.value);
        p.setPen(kGrid);
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
        p.setPen(kText);
        p.drawText(QRectF(0, y - fm.height() / 2.0, kLeft - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(g.label));
    }
    // The right end of the last label drawn; the start value lets the first one through.
    double lastLabelEnd = -1e9;
    for (const GridLine& g : FrequencyGrid(axis)) {
        const double x = xOf(g.value);
        p.setPen(kGrid);
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
        const QString label = QString::fromStdString(g.label);
        const double w = fm.horizontalAdvance(label);
        // A label is left out when it would come within 4 pixels of the previous one or run past
        // the widget, but its grid line stays. After a 30-pixel label centred at 100, which ends
        // at 115, the next of that width needs a centre beyond 134.
        if (x - w / 2 > lastLabelEnd + 4 && x + w / 2 <= width()) {
            p.setPen(kText);
            p.drawText(QRectF(x - w / 2, a.bottom() + 4, w, fm.height()), Qt::AlignCenter, label);
            lastLabelEnd = x + w / 2;
        }
    }
    p.setPen(kText);
    p.drawText(QRectF(2, a.bottom() + 4, kLeft - 8, fm.height()), Qt::AlignLeft, QStringLiteral("Hz"));
    p.drawText(QRectF(2, 0, kLeft, kTop + 2), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("dB"));

    // One level for each pixel column, so the curve has as many points as the area is wide,
    // whatever the number of bins.
    const std::vector<float> levels = ColumnLevels(*m_result, axis, a.width());
    QPainterPath curve;
    for (int x = 0; x < a.width(); ++x) {
        const QPointF pt(a.left() + x, yOf(levels[static_cast<size_t>(x)]));
        if (x == 0) curve.moveTo(pt);
        else curve.lineTo(pt);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kCurve, 1.5));
    p.drawPath(curve);
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
    if (!onReading) return;
    // Outside the plotting area the reading is empty, and the empty text clears the readout.
    const auto r = ReadingAt(qRound(event->position().x()));
    onReading(r ? QStringLiteral("%1 Hz   %2 dB").arg(QString::number(r->first, 'f', 1), DbText(r->second))
                : QString());
}

void SpectrumPlot::leaveEvent(QEvent*) {
    if (onReading) onReading(QString());
}

AnalyserWindow::AnalyserWindow(const EditorState& state, UiServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_state(state), m_services(services) {
    setWindowTitle(tr("Spectrum Analysis"));
    setObjectName(QStringLiteral("frmSpectrum"));
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    m_frameSize = new QComboBox(this);
    m_frameSize->setObjectName(QStringLiteral("frameSize"));
    for (int32_t n = kAnalyserMinFrame; n <= kAnalyserMaxFrame; n *= 2) m_frameSize->addItem(QString::number(n), n);
    m_frameSize->setCurrentText(QString::number(kAnalyserDefaultFrame));
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_axis = new QComboBox(this);
    m_axis->setObjectName(QStringLiteral("axis"));
    m_axis->addItems({tr("Linear"), tr("Logarithmic")});
    m_export = new QPushButton(tr("&Export as CSV..."), this);
    m_export->setObjectName(QStringLiteral("export"));
    auto labelled = [&](const QString& text, QWidget* w) {
        auto* l = new QLabel(text, this);
        l->setBuddy(w);
        controls->addWidget(l);
        controls->addWidget(w);
    };
    labelled(tr("&Frame size:"), m_frameSize);
    labelled(tr("&Channel:"), m_channel);
    labelled(tr("&Axis:"), m_axis);
    controls->addStretch();
    controls->addWidget(m_export);
    m_plot = new SpectrumPlot(this);
    m_plot->setObjectName(QStringLiteral("plot"));
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("readout"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_readout);
    layout->addLayout(controls);
    layout->addWidget(m_plot, 1);
    layout->addLayout(bottom);
    resize(760, 420);
    NameControls();
    Connect();
}

void AnalyserWindow::NameControls() {
    // For assistive technology; the combo boxes are named by their labels.
    m_frameSize->setAccessibleDescription(tr("The number of samples in each transform"));
    m_channel->setAccessibleDescription(tr("The channel the spectrum is taken of"));
    m_axis->setAccessibleDescription(tr("How the frequency axis is drawn"));
    m_export->setAccessibleDescription(tr("Writes the spectrum to a CSV file"));
    m_plot->setAccessibleName(tr("Spectrum"));
    m_plot->setAccessibleDescription(tr("The level of each frequency of the selection, in dBFS"));
    m_readout->setAccessibleName(tr("Reading"));
    m_readout->setAccessibleDescription(tr("The frequency and level under the pointer"));
    m_status->setAccessibleName(tr("Analysed range"));
    m_status->setAccessibleDescription(tr("What the spectrum was taken of"));
}

void AnalyserWindow::Connect() {
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, &AnalyserWindow::Refresh);
    m_plot->onReading = [this](const QString& text) { m_readout->setText(text); };
    connect(m_frameSize, &QComboBox::currentIndexChanged, this, &AnalyserWindow::ScheduleRefresh);
    connect(m_channel, &QComboBox::currentIndexChanged, this, &AnalyserWindow::ScheduleRefresh);
    connect(m_axis, &QComboBox::currentIndexChanged, this, &AnalyserWindow::ScheduleRefresh);
    connect(m_export, &QPushButton::clicked, this, &AnalyserWindow::ExportCsv);
}

// Starting a timer that is already running restarts it, so several requests in a row lead to one
// analysis.
void AnalyserWindow::ScheduleRefresh() { m_refresh->start(); }

void AnalyserWindow::UpdateChannels() {
    const int channels = m_state.wave.HasSamples() ? std::max<int>(m_state.wave.GetNoOfChannels(), 1) : 0;
    // The list is rebuilt only when the channel count changes, which keeps the user's choice
    // across refreshes. The test for an empty list makes the first call fill it even without a
    // file, when both counts are 0.
    if (channels == m_channels && m_channel->count() > 0) return;
    m_channels = channels;
    // Clearing and filling the list changes its current index; unblocked, that would schedule
    // another refresh from within this one.
    const QSignalBlocker block(m_channel);
    m_channel->clear();
    // The item data is the channel handed to the analysis: 0 for this first entry, then 1 upwards.
    // A stereo file gets Mixed 0, Left 1 and Right 2.
    m_channel->addItem(channels > 1 ? tr("Mixed") : tr("Mono"), 0);
    for (int c = 1; channels > 1 && c <= channels; ++c)
        m_channel->addItem(channels == 2 ? (c == 1 ? tr("Left") : tr("Right"))
                                         : tr("Channel %1").arg(c),
                           c);
}

void AnalyserWindow::SetHeld(bool held) {
    m_held = held;
    setEnabled(!held);
    // Release starts an analysis only if one was asked for during the hold.
    if (!held && m_refreshWhenFree) {
        m_refreshWhenFree = false;
        ScheduleRefresh();
    }
}

void AnalyserWindow::Refresh() {
    m_refresh->stop();
    if (m_held) {
        m_refreshWhenFree = true;
        return;
    }
    UpdateChannels();
    if (!m_state.wave.HasSamples()) {
        m_plot->SetResult(std::nullopt, false);
        m_status->setText(tr("No file is open."));
        m_export->setEnabled(false);
        return;
    }
    const AnalyserSettings settings{m_frameSize->currentData().toInt(), m_channel->currentData().toInt()};
    try {
        // On the command worker when there is one, with its progress bar and Cancel: a cancel
        // keeps what the plot showed.
        AnalyserResult result;
        if (m_run) m_run([&] { result = AnalyseSelection(m_state, settings); });
        else result = AnalyseSelection(m_state, settings);
        const bool whole = !m_state.SelectionCounts();
        const SampleRange r = whole ? SampleRange{1, m_state.wave.DLen()} : WholeFrameSelection(m_state);
        const double seconds = static_cast<double>(r.Count()) / m_state.wave.GetSampleRate();
        m_status->setText(tr("%1, %2 (%3 frames of %4 averaged)")
                              .arg(whole ? tr("Whole file") : tr("Selection"),
                                   QString::fromStdString(FormatTimeText(seconds)), QString::number(result.frames),
                                   QString::number(result.frameSize)));
        m_plot->SetResult(std::move(result), m_axis->currentIndex() == 1);
        m_export->setEnabled(true);
    } catch (const Error& e) {
        if (e.Number() == kErrCancel) return;
        m_plot->SetResult(std::nullopt, false);
        m_status->setText(CoreText(e));
        m_export->setEnabled(false);
    } catch (const std::exception& e) {
        m_plot->SetResult(std::nullopt, false);
        m_status->setText(CoreText(e.what()));
        m_export->setEnabled(false);
    }
}

// Writes the result on display without analysing again. A cancelled file dialog ends it silently.
void AnalyserWindow::ExportCsv() {
    if (!m_plot->Result()) return;
    const auto path = m_services.GetSaveFileName(this, tr("CSV Files (*.csv)"), QStringLiteral("spectrum.csv"));
    if (!path) return;
    const std::string csv = AnalyserCsv(*m_plot->Result());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
    // leaves an existing file as it was. The chain below stops at the first step that fails, and
    // the message gives that step's error.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
        !file.commit()) {
        m_services.ShowMessage(this, tr("Cannot write '%1': %2").arg(*path, file.errorString()),
                               QStringLiteral("Sonvira"));
    }
}

}  // namespace sonvira
