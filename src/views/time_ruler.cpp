// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/time_ruler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/time_text.h"

namespace sonvira {

namespace {

// The steps in seconds from a microsecond up: 1, 2, 5 of each decimal unit below a minute, then
// minutes, then hours.
std::vector<double> SecondSteps() {
    std::vector<double> s;
    for (double unit = 1e-6; unit < 10.0; unit *= 10.0)
        for (double m : {1.0, 2.0, 5.0}) s.push_back(m * unit);
    for (double v : {10.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1200.0, 1800.0}) s.push_back(v);
    for (double h = 3600.0; h < 1e9; h *= 10.0)
        for (double m : {1.0, 2.0, 5.0}) s.push_back(m * h);
    return s;
}

// Minor ticks between two labelled ones of a step whose leading digit is `lead`.
int MinorsOf(double lead) { return lead == 2.0 ? 4 : lead == 3.0 ? 3 : 5; }

double LeadOf(double step) {
    const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::round(step / p);
}

}  // namespace

RulerScale ChooseRulerScale(int64_t frames, int32_t rate, float width, float minGap) {
    RulerScale r;
    if (frames < 1 || rate < 1 || !(width > 0)) return r;
    const double wanted = static_cast<double>(frames) / rate / width * minGap;
    const double frame = 1.0 / rate;
    if (wanted <= 5.0 * frame) {
        // Zoomed to a few frames: the ticks count frames, 1, 2 or 5 of them, labelled finely
        // enough that neighbouring frames read apart (10^-decimals <= 1 / rate).
        r.stepFrames = wanted <= frame ? 1 : wanted <= 2.0 * frame ? 2 : 5;
        r.stepSeconds = static_cast<double>(r.stepFrames) * frame;
        r.minorPerMajor = static_cast<int>(r.stepFrames);
        r.decimals = std::clamp(static_cast<int>(std::ceil(std::log10(static_cast<double>(rate)) - 1e-12)), 3, 9);
        return r;
    }
    const std::vector<double> steps = SecondSteps();
    const auto it = std::find_if(steps.begin(), steps.end(), [wanted](double s) { return s >= wanted; });
    const double step = it == steps.end() ? steps.back() : *it;
    r.stepSeconds = step;
    r.minorPerMajor = MinorsOf(step >= 3600.0 ? LeadOf(step / 3600.0) : step >= 60.0 ? LeadOf(step / 60.0) : LeadOf(step));
    r.decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 3, 9);
    return r;
}

std::vector<RulerTick> RulerTicks(int64_t first, int64_t frames, int32_t rate, float width, float minGap) {
    std::vector<RulerTick> ticks;
    if (frames < 1 || rate < 1 || !(width > 0)) return ticks;
    const RulerScale s = ChooseRulerScale(frames, rate, width, minGap);
    const double twipsPerFrame = width / static_cast<double>(frames);
    const auto xOfSeconds = [&](double t) { return static_cast<float>((t * rate - static_cast<double>(first)) * twipsPerFrame); };
    if (s.stepFrames > 0) {
        const int64_t minor = std::max<int64_t>(1, s.stepFrames / s.minorPerMajor);
        for (int64_t f = (first + minor - 1) / minor * minor; f < first + frames; f += minor) {
            const bool major = f % s.stepFrames == 0;
            ticks.push_back({static_cast<float>(static_cast<double>(f - first) * twipsPerFrame), major,
                             major ? FormatTimeText(static_cast<double>(f) / rate, s.decimals) : std::string()});
        }
        return ticks;
    }
    const double start = static_cast<double>(first) / rate, end = static_cast<double>(first + frames) / rate;
    const double minor = s.stepSeconds / s.minorPerMajor;
    // Counted in whole minor steps, so that the ticks do not drift by adding up steps.
    for (auto k = static_cast<int64_t>(std::ceil(start / minor - 1e-9)); k * minor < end; ++k) {
        const bool major = k % s.minorPerMajor == 0;
        const double t = static_cast<double>(k) * minor;
        ticks.push_back({xOfSeconds(t), major, major ? FormatTimeText(t, s.decimals) : std::string()});
    }
    return ticks;
}

}  // namespace sonvira
