// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording meter in the window: one bar per channel, the RMS bright and the peak beyond it
// dimmer, a mark at the held peak and a lamp that lights once the channel clipped.

#include <vector>

#include <QWidget>

#include "views/level_meter.h"

namespace sonvira {

class LevelMeterView final : public QWidget {
public:
    explicit LevelMeterView(QWidget* parent = nullptr);
    void Show(const LevelMeter& meter);
    const std::vector<LevelMeter::Channel>& Shown() const { return m_channels; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<LevelMeter::Channel> m_channels;
};

}  // namespace sonvira
