// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's side of the spectrogram: View > Spectrogram and its settings (frame size, axis),
// remembered; the cache of its pieces, stopped before anything changes the samples; and a redraw
// of the waveform view, a few times a second, while pieces arrive.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

#include "editor/editor_state.h"
#include "views/spectrogram_cache.h"

class QSettings;
class QWidget;

namespace sonvira {

class WaveView;

class SpectrogramDisplay {
public:
    // `redraw` draws both views again (on the window's thread); while `busy` (a command
    // owns the samples) the view keeps its picture.
    SpectrogramDisplay(std::function<void()> redraw, std::function<bool()> busy);
    ~SpectrogramDisplay();

    void RestoreSettings(const QSettings& settings);
    // Writes the settings to `file` (none when empty).
    void SaveSettings(const QString& file) const;
    bool On() const { return m_on; }
    void SetOn(bool on) { m_on = on; }
    int32_t FrameSize() const { return m_frameSize; }
    bool Logarithmic() const { return m_logarithmic; }
    void SetOptions(int32_t frameSize, bool logarithmic);
    // The frame size and axis asked for in a dialog over `parent`; false when cancelled.
    bool AskOptions(QWidget* parent);

    // picWave as spectrogram lanes of `shown`, below `top` twips; picSel when `magnified`.
    void Draw(const EditorState& state, WaveView& wave, VisibleRange shown, float top, bool magnified = false);
    // Before the samples change: nothing is read of them until the next Draw.
    void Stop();
    // After a command: the pieces Stop left unmade are asked for again by a redraw (the
    // samples may be as they were, and then nothing else draws the view again).
    void Resume();
    // Whether pieces are still being made (tests).
    bool Busy() const { return m_cache->Busy(); }

private:
    std::function<void()> m_redraw;
    std::function<bool()> m_busy;
    bool m_on = false;
    int32_t m_frameSize = kSpectrogramDefaultFrame;
    bool m_logarithmic = false;
    QObject m_context;  // the window thread's end of the pieces' arrival
    QTimer m_timer;
    std::atomic<bool> m_posted{false};
    bool m_interrupted = false;
    std::unique_ptr<SpectrogramCache> m_cache;  // last: it stops before the rest goes
};

}  // namespace sonvira
