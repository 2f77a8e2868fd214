// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/visible_range.h"

#include <algorithm>
#include <cmath>

namespace sonvira {

namespace {

// At 800 pixels this is 800 / 16 = 50 samples. A shorter file gives its own length, which keeps
// the lower bound of the clamps below from passing the upper one.
int64_t MinCount(int32_t length, int widthPx) {
    return std::min<int64_t>(length, std::max<int64_t>(2, widthPx / kMaxPixelsPerSample));
}

}  // namespace

bool IsWhole(VisibleRange r, int32_t length) { return r.count <= 0 || (r.first <= 1 && r.count >= length); }

int32_t ShownCount(VisibleRange r, int32_t length) { return IsWhole(r, length) ? length : r.count; }

VisibleRange Clamped(VisibleRange r, int32_t length, int widthPx) {
    if (length < 1 || IsWhole(r, length)) return {};
    const int64_t count = std::clamp<int64_t>(r.count, MinCount(length, widthPx), length);
    // Raising the count to the minimum can reach the whole file: 40 samples in 800 pixels always
    // end here.
    if (count >= length) return {};
    const int64_t first = std::clamp<int64_t>(r.first, 1, length - count + 1);
    return {static_cast<int32_t>(first), static_cast<int32_t>(count)};
}

VisibleRange Zoomed(VisibleRange r, int32_t length, int widthPx, double factor, double anchor) {
    if (length < 1 || !(factor > 0) || !std::isfinite(factor)) return Clamped(r, length, widthPx);
    anchor = std::isfinite(anchor) ? std::clamp(anchor, 0.0, 1.0) : 0.5;
    const int32_t first = IsWhole(r, length) ? 1 : r.first;
    const double count = ShownCount(r, length);
    // From 101..300 with factor 0.5 and anchor 0.5, the anchored sample is 201, the new length 100
    // and the new start 151.
    const double at = first + anchor * count;  // the sample under the anchor
    const double next = std::clamp(std::round(count * factor), static_cast<double>(MinCount(length, widthPx)),
                                   static_cast<double>(length));
    const double start = std::round(at - anchor * next);
    return Clamped({static_cast<int32_t>(std::clamp(start, 1.0, static_cast<double>(length))),
                    static_cast<int32_t>(next)},
                   length, widthPx);
}

VisibleRange ZoomedTo(int32_t s, int32_t e, int32_t length, int widthPx) {
    if (length < 1) return {};
    s = std::clamp(s, 1, length);
    e = std::clamp(e, s, length);
    const int64_t n = int64_t{e} - s + 1, margin = n / 20;
    // 100 samples get 5 on either side, fewer than 20 get none. When the minimum count is larger,
    // halving the surplus below still centres s..e.
    const int64_t count = std::max(n + 2 * margin, MinCount(length, widthPx));
    const int64_t first = int64_t{s} - (count - n) / 2;
    return Clamped({static_cast<int32_t>(std::clamp<int64_t>(first, 1, length)),
                    static_cast<int32_t>(std::min<int64_t>(count, length))},
                   length, widthPx);
}

VisibleRange Scrolled(VisibleRange r, int32_t length, int widthPx, int64_t samples) {
    if (length < 1 || IsWhole(r, length)) return {};
    const int64_t first = std::clamp<int64_t>(int64_t{r.first} + samples, 1, length);
    return Clamped({static_cast<int32_t>(first), r.count}, length, widthPx);
}

VisibleRange Following(VisibleRange r, int32_t length, int widthPx, int32_t index) {
    if (length < 1 || IsWhole(r, length)) return {};
    if (index < r.first) return Clamped({index, r.count}, length, widthPx);
    if (int64_t{index} >= int64_t{r.first} + r.count) return Clamped({index, r.count}, length, widthPx);
    return r;
}

VisibleRange Revealing(VisibleRange r, int32_t length, int widthPx, int32_t s, int32_t e, bool endMoves) {
    if (length < 1 || IsWhole(r, length)) return {};
    const int64_t first = r.first, count = r.count;
    auto shown = [&](int64_t i) { return i >= first && i < first + count; };
    int64_t next = first;
    // With 101..200 shown, revealing 190..220 moves the start to 220 - 100 + 1 = 121.
    if (int64_t{e} - s + 1 <= count) {
        if (s < first) next = s;
        else if (e >= first + count) next = int64_t{e} - count + 1;
    } else if (!shown(endMoves ? e : s)) {
        next = endMoves ? int64_t{e} - count + 1 : s;
    }
    return Clamped({static_cast<int32_t>(std::clamp<int64_t>(next, 1, length)), r.count}, length, widthPx);
}

}  // namespace sonvira
