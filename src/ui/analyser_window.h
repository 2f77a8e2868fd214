// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tools > Spectrum Analysis: a window of its own with the level against frequency of the
// selection (the whole file below 3 samples), its frame size, channel and axis, a readout of
// the frequency and level under the pointer, and Export as CSV. The window asks the core for
// the spectrum and only draws it.

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "editor/editor_state.h"
#include "views/analyser.h"
#include "views/analyser_plot.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace sonvira {

class UiServices;

class SpectrumPlot final : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumPlot(QWidget* parent = nullptr);
    void SetResult(std::optional<AnalyserResult> result, bool logarithmic);
    const std::optional<AnalyserResult>& Result() const { return m_result; }
    // The plotting area inside the margins, in widget pixels.
    QRect Area() const;
    FrequencyAxis Axis() const;
    static constexpr double kTopDb = 0, kBottomDb = -140;
    // Frequency and level (of the nearest bin) under a pointer at x; empty outside the area.
    std::optional<std::pair<double, float>> ReadingAt(int x) const;
    std::function<void(const QString&)> onReading;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<AnalyserResult> m_result;
    bool m_log = false;
};

class AnalyserWindow final : public QWidget {
    Q_OBJECT
public:
    // `state` and `services` must outlive the window.
    AnalyserWindow(const EditorState& state, UiServices& services, QWidget* parent = nullptr);

    // Runs the analysis as work of its own (the window's command worker).
    void SetRunner(std::function<void(const std::function<void()>&)> run) { m_run = std::move(run); }
    // Analyses again soon (once, however often it is asked before the event loop runs).
    void ScheduleRefresh();
    // Analyses now.
    void Refresh();
    void ExportCsv();
    // While a command runs off the main window's thread the samples are not to be read: the
    // window keeps what it shows, takes no input and analyses again once released.
    void SetHeld(bool held);

    SpectrumPlot* Plot() const { return m_plot; }
    QComboBox* FrameSizeBox() const { return m_frameSize; }
    QComboBox* ChannelBox() const { return m_channel; }
    QComboBox* AxisBox() const { return m_axis; }
    QPushButton* ExportButton() const { return m_export; }
    QLabel* Readout() const { return m_readout; }
    QLabel* Status() const { return m_status; }

private:
    void UpdateChannels();
    // Names and descriptions for assistive technology.
    void NameControls();
    // The refresh timer and the controls' signals.
    void Connect();

    const EditorState& m_state;
    UiServices& m_services;
    std::function<void(const std::function<void()>&)> m_run;
    SpectrumPlot* m_plot = nullptr;  // children, owned by the window
    QComboBox* m_frameSize = nullptr;
    QComboBox* m_channel = nullptr;
    QComboBox* m_axis = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_readout = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_refresh = nullptr;
    bool m_held = false;
    bool m_refreshWhenFree = false;
    int m_channels = 0;  // the channel count the channel list was built for
};

}  // namespace sonvira
