// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time ruler above the waveform view: ticks every 1, 2 or 5 units of the scale the zoom
// needs, from hours down to single frames, each major tick labelled by FormatTimeText with as
// many more decimals as the step needs.

#include <cstdint>
#include <string>
#include <vector>

namespace sonvira {

struct RulerTick {
    float x;            // twips from the ruler's left edge
    bool major;         // a labelled tick
    std::string label;  // empty on a minor tick
};

struct RulerScale {
    double stepSeconds = 1;  // between labelled ticks
    int64_t stepFrames = 0;  // the same in frames, when the zoom counts frames; else 0
    int minorPerMajor = 5;   // ticks from one labelled tick to the next
    int decimals = 3;        // of the seconds in the labels
};

// The finest scale whose labelled ticks stand at least `minGap` twips apart, for `frames` frames
// at `rate` frames per second shown over `width` twips.
RulerScale ChooseRulerScale(int64_t frames, int32_t rate, float width, float minGap);

// The ticks of frames first..first + frames - 1 (0-based) shown over `width` twips.
std::vector<RulerTick> RulerTicks(int64_t first, int64_t frames, int32_t rate, float width, float minGap);

}  // namespace sonvira
