// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Expand's undo step holds no copy of the samples. The stretch only repeats samples (its sources
// form one unbroken run, see ExpandPlan::Source), so every old sample of the selection survives
// at the first place that takes it, and the rest after the selection only moves. Undo gathers
// them back in place, as Compress does; Redo runs the same stretch again on the same samples.
// The few old samples that the stretch overwrites for good (its top step, which lands on the
// moved rest or past the new end) are what the step keeps.
//
// All of it over positions: samples in mono, whole frames in a file of two or more channels; the
// counts of values are units of the buffer (two per value of a 4-byte type).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "wave/wave_file.h"

namespace sonvira {

// How far Expand has come at a point where it may stop: the rest after the selection has moved
// up from value movedFrom on (1-based, as in the buffer before; L + 1: none of it), then the
// stretch's targets from `lowest` up are written (hi + 1: none).
struct StretchPoint {
    int64_t movedFrom;
    int64_t lowest;
};

// Told before each point where Expand may stop, with its progress: `done` of `total`.
using StretchReport = std::function<void(const StretchPoint& at, int64_t done, int64_t total)>;

struct ExpandUndo {
    int32_t selStart = 1, selEnd = 1;  // the selection Expand ran on
    float factor = 1.0f;
    int64_t C = 1;            // values per position
    int64_t S = 1, E = 1;     // the stretched positions
    int64_t positions = 0;    // before (whole frames)
    int64_t L = 0, newL = 0;  // values before and after
    int64_t lo = 1, hi = 0;   // the stretch's targets
    // The kept values, 1-based in the buffer before: two runs, one after the other in the step.
    int64_t firstA = 1, countA = 0, firstB = 1, countB = 0;

    int64_t FirstValue() const { return (S - 1) * C + 1; }
    int64_t KeptCount() const { return countA + countB; }
    // The selection's end after the stretch, in values.
    int32_t NewSelEnd() const;
    StretchPoint Untouched() const { return {L + 1, hi + 1}; }
    StretchPoint Finished() const { return {E * C + 1, lo}; }
};

// Expand of selStart..selEnd by f on `wave` as it stands; nullopt when no whole frame is selected.
// The caller has checked the selection and the factor.
std::optional<ExpandUndo> PlanExpandUndo(const clsWaveFile& wave, int32_t selStart, int32_t selEnd, float f);

// The values the step keeps, taken from the buffer before the stretch (u.KeptCount() of them).
void CopyKept(const ExpandUndo& u, const clsWaveFile& before, int16_t* out);

// The stretch itself: the buffer grows to u.newL, the rest moves up and the selection stretches
// over its place. The selection and the markers are the caller's.
void ExpandSamples(clsWaveFile& wave, const ExpandUndo& u, const StretchReport& report);

// Back to the samples before, from the point `at` (Finished(): a whole Expand). Nothing is
// allocated; from Finished() only, `between` reports between its rounds and may throw the cancel
// error, which leaves the buffer expanded as it was.
void UndoExpand(clsWaveFile& wave, const ExpandUndo& u, std::span<const int16_t> kept, const StretchPoint& at,
                const std::function<void(int64_t done, int64_t total)>& between = {});

// The stretch of frames S..E by f (edit_frames.cpp), for any number of channels.
namespace frame_edits {
void StretchFrames(clsWaveFile& wave, int64_t S, int64_t E, float f, const StretchReport& report);
}

}  // namespace sonvira
