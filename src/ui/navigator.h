// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's navigation: the range the waveform view shows (zoom, the scroll bar, the wheel),
// the selection moved by the keys and by Select Range, the redraw of both views, and the view
// settings (Full Scale, Snap to Zero Crossings). It owns the visible range and the scroll bar,
// and tells assistive technology about a new selection. It calls back the window (views,
// labels), the command host (command states, work deferred past a running command), the
// transport (the playback cursor follows the range) and the tool commands (the analyser follows
// the samples).

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "editor/visible_range.h"
#include "ui/lane_display.h"
#include "ui/spectrogram_display.h"

class QLabel;
class QStatusBar;
class QScrollBar;
class QSettings;
class QWidget;

namespace sonvira {

class frmMain;
class WaveView;

class Navigator {
public:
    explicit Navigator(frmMain& window);
    ~Navigator();

    // Over the bottom of picWave, and only while zoomed: the layout keeps its place.
    QScrollBar* MakeScrollBar(QWidget* parent);
    QScrollBar* ScrollBar() const { return m_scroll; }
    // The time ruler over the top of picWave, and the readouts of the status bar.
    void MakeRuler(WaveView* wave);
    void AddStatusWidgets(QStatusBar* bar);
    TimeRuler* Ruler() const { return m_ruler; }
    void RestoreSettings(const QSettings& settings);

    void Redraw();
    // picWave alone, the file unchanged: what zooming and scrolling redraw.
    void RedrawWaveView();
    // A view's size or pixel ratio changed: both are drawn again at their new sizes.
    void ViewResized();
    int ViewPixels() const;
    // The range the waveform view shows; {1, 0} for the whole file.
    VisibleRange Shown() const { return m_view; }
    // Shows `range` (made valid for the file) in the waveform view: zooming and scrolling.
    void Show(VisibleRange range);
    // A new file shows whole.
    void ShowWhole();
    // Zoomed, the view pages on so that `index`, the sample heard, stays in sight.
    void Follow(int64_t index);
    // The wheel over picWave: `zoom` zooms around x twips, else scrolls a tenth of the view per notch.
    void Wheel(double steps, float x, bool zoom);
    // The samples one pixel of the waveform view stands for, in whole frames (at least one).
    int64_t PixelStep() const;
    // Halving or doubling the range around its middle, the selection with a margin, and the
    // whole file (the view as it always was).
    void ZoomIn();
    void ZoomOut();
    void ZoomToSelection();
    void FitWholeFile();

    // Selecting without the mouse. Shift+arrows move the selection's end (the start once the
    // end has passed it) by one pixel's worth of samples, with Ctrl by one frame; Shift+Home/End
    // to the file's ends; the arrows alone leave one frame, a pixel's worth on.
    void SelectAll();
    void SelectRange();
    void Extend(int64_t delta);
    void ExtendByFrame(int sign);
    void Collapse(int64_t delta);
    // The keys move the end again after a press or a new selection.
    void ResetMovingEdge() { m_movingStart = false; }

    // View > Channel Lanes: the views draw a lane per channel; checked by default for files of
    // two or more channels, off for mono, each remembered. View > Fit Level: the lanes scaled to
    // the file's largest magnitude instead of full scale.
    void ChannelLanes();
    void FitLevel();
    // View > Spectrogram: picWave's lanes drawn as spectrograms (a mono file's too), remembered;
    // View > Spectrogram Settings: its frame size and frequency axis.
    void Spectrogram();
    void SpectrogramSettings();
    SpectrogramDisplay& SpectrogramView() { return *m_spectrogram; }
    // Both views again as the spectrogram's pieces arrive; not over the FFT plot, nor while
    // a command runs.
    void RedrawSpectrogram();
    // Before anything changes the samples: the spectrogram stops reading them.
    void HoldSpectrogram() { m_spectrogram->Stop(); }
    void ResumeSpectrogram() { m_spectrogram->Resume(); }
    ViewLook Look() const;
    // Both views in the current look, `sel` standing for picSel; the readouts follow.
    void DrawViews(Canvas& sel);
    // The status bar's readouts: the selection, and the time under the pointer when it is over
    // picWave at x twips.
    void UpdateReadouts(std::optional<float> pointerX = std::nullopt);
    // The time labels under picWave (and the ruler over it) shown or hidden: the FFT plot in
    // picWave describes no time.
    void ShowTimeLabels(bool on);
    // A Ctrl+click at (x, y) twips on a lane's name chooses that channel for editing (again:
    // every channel); false when it was not on a name.
    bool ChooseChannelAt(float x, float y);

    // View > Full Scale: both views scaled to the full 16-bit range instead of their peaks.
    void FullScale();
    bool FullScaleOn() const { return m_fullScale; }
    // Edit > Snap to Zero Crossings: a selection made with the mouse moves each edge it makes to
    // the nearest zero crossing (core: SnapToZeroCrossings). Remembered in the settings.
    void SnapToZero();
    bool Snapping() const { return m_snap; }

    // Tells assistive technology about a new selection: its start, end and length.
    void AnnounceSelection();
    // While the view shows the whole file, the start label says so.
    void ShowStartLabel();

private:
    // The views and the commands after the keys or Select Range moved the selection; zoomed, the
    // selection comes into sight, or its moving edge (the end when `endMoves`) when too long.
    void AfterKeySelection(bool endMoves);
    // The scroll bar shows the zoomed range, and only while zoomed.
    void UpdateScrollBar();
    void ShowRuler();

    frmMain& m_w;
    QScrollBar* m_scroll = nullptr;
    VisibleRange m_view;
    std::optional<int16_t> m_peak;  // picWave's scale while the samples stay as they are
    bool m_scrolling = false;       // the scroll bar is being set, not moved by the user
    bool m_fullScale = false;
    bool m_lanesMulti = true, m_lanesMono = false, m_fitLevel = false;
    // Whether the lanes are on for this file, by View > Channel Lanes alone.
    bool LanesChosen() const;
    std::unique_ptr<SpectrogramDisplay> m_spectrogram;
    bool m_timeLabels = true;  // off while the FFT plot is shown
    TimeRuler* m_ruler = nullptr;
    QLabel* m_pointerTime = nullptr;
    QLabel* m_selectionTimes = nullptr;
    // The checks of View > Channel Lanes and Edit Channel, and the captions that say a chosen
    // channel does not limit them.
    void UpdateViewItems();
    bool m_snap = false;
    bool m_movingStart = false;  // the keys move the selection's start rather than its end
    bool m_redrawAfterBusy = false;
    std::pair<int32_t, int32_t> m_announcedSelection{0, 0};
};

}  // namespace sonvira
