// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that need a dialog or a window of their own before the core works: Trim, Insert
// Silence, Normalize, Gain, Statistics, the spectrum analyser and FFT, the markers, Undo and
// Redo, Help and About. It owns the values the dialogs offer again and the analyser's window.
// It calls back the window (its views and services), the command host (running the work, the
// command states) and the transport (the sound heard, for a marker).

#include <QString>

#include "editor/tools.h"

namespace sonvira {

class AnalyserWindow;
class frmMain;

class ToolCommands {
public:
    explicit ToolCommands(frmMain& window) : m_w(window) {}

    void TrimToSelection();
    void InsertSilence();
    void Normalize();
    void Gain();
    void Statistics();
    // The statistics text the dialog shows and Copy copies.
    QString StatisticsText() const;
    QString StatisticsText(const sonvira::Statistics& st) const;
    void SpectrumAnalysis();
    void FFT();
    // At the selection's start, or at the playback cursor while a sound plays.
    void AddMarker();
    void Markers();
    void NextMarker();
    void PreviousMarker();
    void Undo();
    void Redo();
    void Help();
    void About();

    // The analyser's window once Spectrum Analysis has opened it, else null.
    AnalyserWindow* Analyser() const { return m_analyser; }
    // The analyser holds its picture while a command runs, and follows the samples after.
    void HoldAnalyser(bool held);
    void RefreshAnalyser();

private:
    frmMain& m_w;
    AnalyserWindow* m_analyser = nullptr;  // a window of its own, owned by the window as a child
    double m_normalizeDb = kNormalizeDefaultDb;  // the dialogs offer the value used last
    double m_gainDb = 0;
    QString m_silenceText = QStringLiteral("0:00:01.000");
};

}  // namespace sonvira
