// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The geometry of the analyser's plot, apart from any toolkit: the frequency axis (linear or
// logarithmic), the grid lines with their labels, and the curve reduced to one level per column.

#include <string>
#include <vector>

#include "views/analyser.h"

namespace sonvira {

struct FrequencyAxis {
    double lo = 0, hi = 1;  // Hz at the left and right edges; lo > 0 when logarithmic
    bool logarithmic = false;

    // The axis of a result: 0 (or, logarithmic, the first bin but at least 10 Hz) to half the rate.
    static FrequencyAxis For(const AnalyserResult& result, bool logarithmic);
    // 0..1 across the plot, and back.
    double ToUnit(double hz) const;
    double FromUnit(double unit) const;
};

struct GridLine {
    double value;       // Hz or dB
    std::string label;  // empty for a line without one
};

// Round steps of 1, 2 or 5 times a power of ten, about eight across (linear); every 1, 2 and 5
// of each decade with the decades labelled (logarithmic). Labels as "500", "1k", "2.5k", "20k".
std::vector<GridLine> FrequencyGrid(const FrequencyAxis& axis);
// Every 20 dB from hi down to lo, labelled "0", "-20" ...
std::vector<GridLine> LevelGrid(double lo, double hi);
std::string FormatHz(double hz);

// One level per column of `columns`: the highest of the bins inside the column, or where no
// bin falls inside, the level between the bins around its middle. Peaks never vanish between
// columns.
std::vector<float> ColumnLevels(const AnalyserResult& result, const FrequencyAxis& axis, int columns);

// The bin nearest to `hz` (clamped to the result).
size_t NearestBin(const AnalyserResult& result, double hz);

}  // namespace sonvira
