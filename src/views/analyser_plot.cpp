// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/analyser_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sonvira {

FrequencyAxis FrequencyAxis::For(const AnalyserResult& result, bool logarithmic) {
    FrequencyAxis a;
    a.logarithmic = logarithmic;
    a.hi = std::max(result.FrequencyOf(result.db.empty() ? 1 : result.db.size() - 1), 1.0);
    // The cap of hi / 10 leaves at least one decade on the axis, and lo stays above zero as the
    // logarithms need. At 44100 Hz with 4096 points lo is about 10.77.
    a.lo = logarithmic ? std::min(std::max(result.binHz, 10.0), a.hi / 10) : 0.0;
    return a;
}

double FrequencyAxis::ToUnit(double hz) const {
    // Frequencies below lo, 0 Hz included, land on the left edge instead of reaching log(0).
    if (logarithmic) return std::log(std::max(hz, lo) / lo) / std::log(hi / lo);
    return (hz - lo) / (hi - lo);
}

double FrequencyAxis::FromUnit(double unit) const {
    if (logarithmic) return lo * std::pow(hi / lo, unit);
    return lo + unit * (hi - lo);
}

std::string FormatHz(double hz) {
    const bool kilo = std::fabs(hz) >= 1000;
    const double v = kilo ? hz / 1000 : hz;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::round(v * 100) / 100, std::chars_format::general, 6);
    return std::string(buf, r.ptr) + (kilo ? "k" : "");
}

std::vector<GridLine> FrequencyGrid(const FrequencyAxis& axis) {
    std::vector<GridLine> lines;
    if (axis.logarithmic) {
        for (double decade = std::pow(10.0, std::floor(std::log10(axis.lo))); decade <= axis.hi; decade *= 10)
            for (int m : {1, 2, 5}) {
                const double f = decade * m;
                if (f >= axis.lo && f <= axis.hi) lines.push_back({f, FormatHz(f)});
            }
        return lines;
    }
    const double raw = (axis.hi - axis.lo) / 8;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    // With hi at 22050, raw is 2756.25 and p is 1000; the ratio 2.76 picks 2, a line every 2000
    // Hz.
    const double step = raw / p < 1.5 ? p : raw / p < 3.5 ? 2 * p : raw / p < 7.5 ? 5 * p : 10 * p;
    for (double f = std::ceil(axis.lo / step) * step; f <= axis.hi + step * 1e-9; f += step)
        lines.push_back({f, FormatHz(f)});
    return lines;
}

std::vector<GridLine> LevelGrid(double lo, double hi) {
    std::vector<GridLine> lines;
    for (double d = std::floor(hi / 20) * 20; d >= lo; d -= 20) lines.push_back({d, std::to_string(static_cast<int>(d))});
    return lines;
}

size_t NearestBin(const AnalyserResult& result, double hz) {
    if (result.db.empty() || result.binHz <= 0) return 0;
    const double k = std::round(hz / result.binHz);
    // Clamped while still a double, because converting a negative value to size_t is undefined.
    return static_cast<size_t>(std::clamp(k, 0.0, static_cast<double>(result.db.size() - 1)));
}

std::vector<float> ColumnLevels(const AnalyserResult& result, const FrequencyAxis& axis, int columns) {
    std::vector<float> out(static_cast<size_t>(std::max(columns, 0)), kAnalyserFloorDb);
    if (result.db.empty() || columns <= 0) return out;
    const double last = static_cast<double>(result.db.size() - 1);
    for (int x = 0; x < columns; ++x) {
        const double f0 = axis.FromUnit(static_cast<double>(x) / columns);
        const double f1 = axis.FromUnit(static_cast<double>(x + 1) / columns);
        const double k0 = std::ceil(f0 / result.binHz);
        // A bin exactly on the right edge belongs to the next column, so none is counted twice;
        // the last column has no neighbour and takes the final bin.
        const double k1 = x + 1 == columns ? last : std::min(std::ceil(f1 / result.binHz) - 1, last);
        float v = kAnalyserFloorDb;
        if (k0 <= k1) {
            for (auto k = static_cast<size_t>(k0); k <= static_cast<size_t>(k1); ++k) v = std::max(v, result.db[k]);
        } else {
            // Wider bins than columns: the level between the two bins around the middle.
            const double k = std::clamp((f0 + f1) / 2 / result.binHz, 0.0, last);
            // A k of 3.25 mixes three quarters of bin 3 with one quarter of bin 4.
            const auto below = static_cast<size_t>(std::floor(k));
            const size_t above = std::min(below + 1, result.db.size() - 1);
            const double t = k - static_cast<double>(below);
            v = static_cast<float>(result.db[below] * (1 - t) + result.db[above] * t);
        }
        out[static_cast<size_t>(x)] = v;
    }
    return out;
}

}  // namespace sonvira
