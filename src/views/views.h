// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The waveform view with its labels, the magnified selection and the spectrum plot.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "views/canvas.h"

namespace sonvira {

// The nine labels DrawWave writes, with the captions they have when the window is laid out.
struct ViewLabel {
    const char* name;
    const char* layoutCaption;
};
// The labels in the order of kViewLabels.
enum ViewLabelIndex : size_t {
    kLabelSampleRate,
    kLabelMonoStereo,
    kLabelBitsPerSample,
    kLabelStart,
    kLabelMid,
    kLabelEnd,
    kLabelSelStart,
    kLabelSelMid,
    kLabelSelEnd,
};
inline constexpr std::array<ViewLabel, 9> kViewLabels{{
    {"lblSampleRate", "Sample Rate:"},
    {"lblMonoStereo", ""},
    {"lblBitsperSample", "Bits per Sample:"},
    {"lblStart", "0:0:0.000"},
    {"lblMid", "0:0:0.000"},
    {"lblEnd", "0:0:0.000"},
    {"lblSelStart", "0:0:0.000"},
    {"lblSelMid", "0:0:0.000"},
    {"lblSelEnd", "0:0:0.000"},
}};

// A floating value as the labels show it: at most 15 significant digits, no trailing zeros,
// no point for a whole value, always a point as separator. Overflow error for NaN or infinity.
std::string FormatNumber(double value);

// Seconds as the time labels show them: "h:m:s" with the seconds rounded to 3 decimals, half
// to even. Overflow error for a value that is not finite or whose hours leave 64 bits.
std::string FormatTime(double seconds);

// The step of the decimated plots: rounded(count / 20000), at least 1.
int32_t PlotStep(int32_t count);

// The one redraw: the nine labels, the whole file in picWave with the selection marked, and
// the selection magnified in picSel. Out-of-range error without a loaded file (nothing drawn),
// or, after picSel was cleared and the selection labels written, when a selection of more
// than one sample reaches outside 1..DLen.
void DrawWave(const EditorState& state, Canvas& picWave, Canvas& picSel, LabelSink& labels);
// The same with picWave showing `shown` (the time labels name its edges when zoomed), and with
// both views scaled to the full 16-bit range instead of their peaks when `fullScale`.
void DrawWave(const EditorState& state, Canvas& picWave, Canvas& picSel, LabelSink& labels, VisibleRange shown,
              bool fullScale);
// picWave and its three time labels alone, showing `shown` scaled by `peak` (WavePeak, or 32767
// at full scale): what zooming and scrolling redraw, the selection view untouched.
void DrawWaveView(const EditorState& state, Canvas& picWave, LabelSink& labels, VisibleRange shown, int16_t peak);
// The whole file's peak, as DrawWave scales picWave by.
int16_t WavePeak(const EditorState& state);

// A mark of the level scale beside a view drawn at full scale: `db` dBFS stands at `above` and
// `below` (twips from the top), where the plot puts a sample of that level of either sign.
struct LevelTick {
    int db;
    float above, below;
};
// The marks for a view `height` twips high, from 0 dBFS down, each at least `minGap` twips from
// the one before and from the centre line (so that their captions do not overlap).
std::vector<LevelTick> LevelScale(float height, float minGap);

// Where the playback cursor stands while sample `index` is heard: x in twips in picWave of
// width `waveWidth`, and in picSel of width `selWidth` when the index lies inside the selection
// drawn there, at the places DrawWave plots that sample. Nothing for a view it is not in (an
// index beyond the file after an edit, no file).
struct CursorPlaces {
    std::optional<float> wave;
    std::optional<float> sel;
};
// Zoomed (`shown`), the waveform view's place is inside the range shown, none outside it.
CursorPlaces PlaybackCursor(const EditorState& state, int64_t index, float waveWidth, float selWidth,
                            VisibleRange shown = {});

// The transform size for n selected samples: m = rounded(log2(n) + 1), N = 2^m. Out-of-range
// error for n < 1, overflow error when N leaves 32 bits.
int32_t SpectrumSize(int32_t n);

// The magnitudes |X(k)| / N of `n` samples zero-padded to SpectrumSize(n), k = 0..N-1, with the
// transform's single-precision arithmetic. Out of memory as an Error.
std::vector<float> SpectrumOf(const int16_t* samples, int32_t n);

// Makes SpectrumOf use only its baseline kernels, not those for wider vector units the
// processor may have; both give the same bits. For comparing the two.
void UseBaselineSpectrumKernels(bool baseline);

// SpectrumOf the selection; out-of-range error when it reaches outside 1..DLen. SpectrumOf,
// Spectrum, ShowFFT and DrawSpectrum report their passes to CurrentProgress(), a few
// milliseconds' work apart, and stop there with the cancel error.
std::vector<float> Spectrum(const EditorState& state);

// Plots the spectrum of the selection into picWave in place of the waveform. Nothing is drawn
// when the spectrum fails.
void ShowFFT(const EditorState& state, Canvas& picWave);
// ShowFFT's plot of magnitudes that Spectrum gave.
void DrawSpectrum(const std::vector<float>& magnitudes, Canvas& picWave);

}  // namespace sonvira
