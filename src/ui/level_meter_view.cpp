// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/level_meter_view.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QPainter>

namespace sonvira {

namespace {

// The window's own texts for the channels and the clip.
QString Text(const char* text) { return QCoreApplication::translate("sonvira::frmMain", text); }

// The comparisons are strict, so a level exactly on a threshold takes the lower zone's colour.
QColor ZoneColour(double db, bool bright) {
    const QColor c = db > kMeterRedDb ? QColor(230, 40, 40) : db > kMeterYellowDb ? QColor(230, 210, 40) : QColor(40, 200, 60);
    return bright ? c : c.darker(220);
}

}  // namespace

LevelMeterView::LevelMeterView(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The minimum height of 20 keeps the font clamp in paintEvent valid: its upper bound, height()
    // - 4, must not drop below 6.
    setMinimumSize(sizeHint());
}

QSize LevelMeterView::sizeHint() const { return {300, 20}; }

void LevelMeterView::Show(const LevelMeter& meter) {
    m_channels = meter.Channels();
    update();
}

void LevelMeterView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 24));
    // Counts one row even without channels, which avoids dividing by zero before the first Show.
    // At height 20, two channels get 18 / 2 = 9 pixels each.
    const int rows = std::max<int>(static_cast<int>(m_channels.size()), 1);
    const int rowHeight = std::max((height() - 2) / rows, 2);
    // The channels' names fit their rows.
    QFont small = p.font();
    small.setPixelSize(std::clamp(rowHeight, 6, height() - 4));
    p.setFont(small);
    const QFontMetrics fm = p.fontMetrics();
    const int nameWidth = std::max(fm.horizontalAdvance(Text("L")), fm.horizontalAdvance(Text("R"))) + 4;
    const QString clip = Text("CLIP");
    // Measured with the widget's own font, which is restored before the word is drawn; the 14
    // extra pixels hold the clip lamp and gaps.
    const int clipWidth = QFontMetrics(font()).horizontalAdvance(clip) + 14;
    const int left = nameWidth, right = width() - clipWidth;
    const int barWidth = std::max(right - left, 1);
    auto xOf = [&](double db) { return left + static_cast<int>(std::lround(MeterFraction(db) * barWidth)); };
    bool anyClip = false;
    for (int c = 0; c < static_cast<int>(m_channels.size()); ++c) {
        const LevelMeter::Channel& ch = m_channels[static_cast<size_t>(c)];
        const int top = 1 + c * rowHeight, h = std::max(rowHeight - 1, 1);
        p.setPen(Qt::lightGray);
        const QString name = rows == 2 ? (c == 0 ? Text("L") : Text("R")) : QString::number(c + 1);
        p.drawText(QRect(0, top, nameWidth, h), Qt::AlignCenter, name);
        // Each zone of the scale in its colour: bright up to the RMS, dimmer on to the peak.
        const double zones[][2] = {{kMeterFloorDb, kMeterYellowDb}, {kMeterYellowDb, kMeterRedDb}, {kMeterRedDb, 0.0}};
        for (const auto& z : zones) {
            // Both ends are cut at the zone's end, and a zone starting above the level gets no
            // width and is skipped. Dim goes first because bright overpaints it from the same x0.
            const int x0 = xOf(z[0]), xr = std::min(xOf(ch.rmsDb), xOf(z[1])), xp = std::min(xOf(ch.peakDb), xOf(z[1]));
            if (xp > x0) p.fillRect(x0, top, xp - x0, h, ZoneColour(z[1] - 0.01, false));
            if (xr > x0) p.fillRect(x0, top, xr - x0, h, ZoneColour(z[1] - 0.01, true));
        }
        // Held back 2 pixels from the right end so that a full-scale mark stays inside the bar.
        if (MeterFraction(ch.heldDb) > 0) p.fillRect(std::min(xOf(ch.heldDb), right - 2), top, 2, h, Qt::white);
        p.fillRect(right + 2, top + 1, 6, std::max(h - 2, 1), ch.clipped ? QColor(255, 30, 30) : QColor(70, 20, 20));
        anyClip |= ch.clipped;
    }
    // Every 10 dB a tick across the bars.
    p.setPen(QColor(0, 0, 0, 140));
    for (double db = kMeterFloorDb + 10; db < 0; db += 10) p.drawLine(xOf(db), 0, xOf(db), height());
    p.setFont(font());
    p.setPen(anyClip ? QColor(255, 60, 60) : QColor(110, 110, 110));
    p.drawText(QRect(right + 11, 0, clipWidth - 11, height()), Qt::AlignVCenter | Qt::AlignLeft, clip);
}

}  // namespace sonvira
