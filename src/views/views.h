#pragma once
// The waveform view with its labels, the magnified selection and the spectrum plot.

#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "views/canvas.h"

namespace sonvira {

// Seconds as the time labels show them: "h:m:s" with the seconds rounded to 3 decimals.
std::string FormatTime(double seconds);

// The one redraw: the nine labels, the whole file in picWave with the selection marked, and
// the selection magnified in picSel. Expects a loaded file.
void DrawWave(const EditorState& state, Canvas& picWave, Canvas& picSel, LabelSink& labels);

// The magnitudes |X(k)| / N of the zero-padded selection, k = 0..N-1.
std::vector<float> Spectrum(const EditorState& state);

// Plots the spectrum of the selection into picWave in place of the waveform.
void ShowFFT(const EditorState& state, Canvas& picWave);

}  // namespace sonvira
