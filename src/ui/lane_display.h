// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the views show beyond the classic plot: the channel lanes in both views, the time ruler
// over the top of the waveform view, and the status bar's readouts of the pointer's time and the
// selection. Plain drawing and formatting over the core; the navigation decides when.

#include <cstdint>
#include <optional>

#include <QString>
#include <QWidget>

#include "editor/editor_state.h"
#include "views/canvas.h"
#include "views/views.h"

namespace sonvira {

class SpectrogramDisplay;
class WaveView;

struct ViewLook {
    bool lanes = false;
    bool fullScale = false;  // the classic plot's scale
    bool fitLevel = false;   // the lanes' scale
    float rulerTwips = 0;    // the ruler's strip over the top of picWave
    SpectrogramDisplay* spectrogram = nullptr;  // picWave's lanes as spectrograms, when on
};

// Both views and the nine labels, in the look asked for; `sel` may stand in for picSel (a drag
// in picSel keeps its picture).
void DrawBothViews(const EditorState& state, WaveView& wave, Canvas& sel, LabelSink& labels, VisibleRange shown,
                   const ViewLook& look);
// picWave and its time labels alone (zoom and scroll); `peak` as DrawWaveView takes it.
void DrawWaveOnly(const EditorState& state, WaveView& wave, LabelSink& labels, VisibleRange shown,
                  const ViewLook& look, int16_t peak);
// picSel alone in the lanes' look (the spectrogram's pieces arriving).
void DrawSelectionView(const EditorState& state, WaveView& sel, const ViewLook& look);
// Where the playback cursor stands for sample `index`, as the look draws it.
CursorPlaces CursorAt(const EditorState& state, int64_t index, const WaveView& wave, const WaveView& sel,
                      VisibleRange shown, const ViewLook& look);

// The status bar's texts: the time under the pointer, and the selection's start, end and length
// in h:mm:ss.mmm and frames.
QString PointerTimeText(const EditorState& state, std::optional<int64_t> sampleIndex);
QString SelectionTimesText(const EditorState& state);

// The time ruler: a strip laid over the top of the waveform view, following its width.
class TimeRuler final : public QWidget {
public:
    explicit TimeRuler(WaveView* view);
    // Frames first.. first + frames - 1 at `rate` frames per second across the view; none: blank.
    void Show(int64_t first, int64_t frames, int32_t rate);
    // Its height in twips of the view, so that the lanes start below it.
    float HeightTwips() const;
    // The captions of the labelled ticks as drawn last, left to right (for tests).
    QStringList Labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WaveView* m_view;
    int64_t m_first = 0, m_frames = 0;
    int32_t m_rate = 0;
};

}  // namespace sonvira
