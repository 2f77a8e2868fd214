// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The level and cleanup tools beside the classic effects: Normalize, Gain, Trim to Selection,
// Silence Selection, Insert Silence and the statistics of the selection. Each edit works on
// whole frames: in a file of several channels a selection that starts or ends inside a frame
// is taken outwards to the frame's edges first. Each records one undo step before its first
// write, sets blnChanged and ends with the redraw; what can fail is checked before that.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace sonvira {

inline constexpr double kNormalizeMinDb = -60.0, kNormalizeMaxDb = 0.0, kNormalizeDefaultDb = -1.0;
inline constexpr double kGainMinDb = -60.0, kGainMaxDb = 40.0;
// The level that 0 dBFS stands for.
inline constexpr double kFullScale = 32767.0;

// A typed level on the 0.1 dB grid the dialogs step in (nearest tenth, halves to even).
double RoundToTenthDb(double db);

// The selection widened to whole frames (start down, end up, not past DLen). Out-of-range
// error unless 1 <= lngSelStart <= lngSelEnd <= DLen.
struct SampleRange {
    int32_t first = 1, last = 1;
    int32_t Count() const { return last - first + 1; }
};
SampleRange WholeFrameSelection(const EditorState& state);

// Scales the selection by one factor for every channel so that its largest magnitude becomes
// 32767 * 10^(dB / 20), dB rounded to a tenth; each sample rounded, halves to even. Nothing can
// overflow. A selection of silence stays as it is (the step is still recorded). Out-of-range
// error, nothing changed, for a level outside -60..0.
void Normalize(EditorState& state, double db);

// Multiplies the selection by 10^(dB / 20), dB rounded to a tenth, rounding halves to even;
// results beyond -32768..32767 are clamped to it. Returns how many samples were clamped.
// Out-of-range error, nothing changed, for a gain outside -60..+40.
int64_t Gain(EditorState& state, double db);
// How many samples Gain(state, db) would clamp, without changing anything.
int64_t CountGainClamps(const EditorState& state, double db);

// Keeps only the selection; the selection then covers the whole file.
void TrimToSelection(EditorState& state);
// Sets the selection to 0.
void SilenceSelection(EditorState& state);
// Inserts `frames` frames of 0 before the selection's first frame; the selection then covers
// them. Out-of-range error for frames < 1, overflow error when the file would exceed 2^31-1
// samples; nothing changed either way.
void InsertSilence(EditorState& state, int64_t frames);

// The level figures of one channel over a range.
// Of the document's own values: NaN and infinities are left out; a wider document's levels are
// against 2^(B-1), a float one's against 1.0.
struct ChannelStatistics {
    double peak = 0;           // largest magnitude, 0..32768 for 16 bits
    double peakDb = 0;         // 20 log10(peak / 32767); -inf for silence
    double rmsDb = 0;          // 20 log10(rms / 32767); -inf for silence
    double dcOffset = 0;       // the mean sample value
    int64_t clipped = 0;       // samples at -32768 or 32767 (a float's at or beyond 1.0)
    int64_t samples = 0;       // samples of this channel in the range
};
struct Statistics {
    SampleRange range;         // the samples measured
    bool wholeFile = false;    // the selection held fewer than 3 samples
    int32_t rate = 0;          // per channel
    double seconds = 0;        // the range's length in time, by frames
    std::vector<ChannelStatistics> channels;
    int firstChannel = 0;      // of channels[0] (0-based): one channel alone while it is chosen
    bool isFloat = false;      // the peak is a float value, not a whole number
};

// The figures of the selection, or of the whole file while the selection has fewer than 3
// samples; of the chosen channel alone while one is chosen (SetEditChannel). Out-of-range error without a loaded file.
Statistics ComputeStatistics(const EditorState& state);

// The figures as lines NAME CHANNEL VALUE (channels counted from 1; dB to 2 decimals, "-inf"
// for silence), in a fixed order: peak, peak_dbfs, rms_dbfs, dc_offset, clipped,
// length_samples, length_time.
struct StatisticsLine {
    std::string name;
    int channel;
    std::string value;
};
std::vector<StatisticsLine> StatisticsLines(const Statistics& stats);

}  // namespace sonvira
