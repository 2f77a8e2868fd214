// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrum analyser: the level of a stretch of samples against frequency by Welch's method
// (Hann-windowed frames overlapping by half, their power averaged), with FFTW's
// single-precision real transform. Memory grows with the frame size, never with the stretch.
// Beside, not instead of, the bit-exact transform of the FFT command.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira {

inline constexpr int32_t kAnalyserMinFrame = 256, kAnalyserMaxFrame = 65536, kAnalyserDefaultFrame = 4096;
// The level shown for a bin without any power.
inline constexpr float kAnalyserFloorDb = -200.0f;

struct AnalyserSettings {
    int32_t frameSize = kAnalyserDefaultFrame;  // a power of two, 256..65536
    int channel = 0;                            // 0: the channels mixed (their mean); 1..C: that one
};

struct AnalyserResult {
    double binHz = 0;        // bin k lies at k * binHz
    int32_t frameSize = 0;
    int64_t frames = 0;      // frames averaged
    // frameSize / 2 + 1 levels in dB, where a sine of amplitude A centred on a bin reads
    // 20 log10(A / 32767) there; kAnalyserFloorDb where there is no power.
    std::vector<float> db;
    double FrequencyOf(size_t bin) const { return static_cast<double>(bin) * binHz; }
};

// Whether `size` is a frame size the analyser takes.
bool ValidAnalyserFrame(int32_t size);

// The spectrum of `samples` (interleaved, `channels` per frame, `rate` frames per second).
// A stretch shorter than a frame is one frame windowed over its own length and padded with
// zeros. Out-of-range error (with the reason) for a frame size or channel it does not take or
// an empty stretch; out of memory as an Error.
AnalyserResult AnalyseSpectrum(std::span<const int16_t> samples, int channels, int32_t rate,
                               const AnalyserSettings& settings);

// The same over the selection in whole frames, or the whole file while the selection holds
// fewer than 3 samples (as the statistics take it).
AnalyserResult AnalyseSelection(const EditorState& state, const AnalyserSettings& settings);

// "FREQ,DB" lines under a heading, numbers as %.6g.
std::string AnalyserCsv(const AnalyserResult& result);

}  // namespace sonvira
