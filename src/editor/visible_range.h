// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of the file the waveform view shows, and how zooming and scrolling move it. Plain
// arithmetic on sample indices: the window keeps one range, the views draw it.

#include <cstdint>

namespace sonvira {

// Samples first..first + count - 1 (1-based). A count of 0 is the whole file: the view as it
// always was, whatever the file's length becomes.
struct VisibleRange {
    int32_t first = 1;
    int32_t count = 0;
    bool operator==(const VisibleRange&) const = default;
};

// Zooming stops where one sample spans this many pixels.
inline constexpr int kMaxPixelsPerSample = 16;

// Whether `r` shows the whole of a file of `length` samples.
bool IsWhole(VisibleRange r, int32_t length);
// The samples shown (length for the whole file).
int32_t ShownCount(VisibleRange r, int32_t length);
// `r` made valid for a file of `length` samples in a view `widthPx` pixels wide: at least
// widthPx / kMaxPixelsPerSample samples (and 2), inside 1..length; the whole file as {1, 0}.
VisibleRange Clamped(VisibleRange r, int32_t length, int widthPx);
// The range `factor` times as long (below 1 zooms in), keeping the sample at `anchor` (0 = left
// edge, 1 = right edge) where it is on screen.
VisibleRange Zoomed(VisibleRange r, int32_t length, int widthPx, double factor, double anchor);
// Samples s..e with a twentieth of their length on either side.
VisibleRange ZoomedTo(int32_t s, int32_t e, int32_t length, int widthPx);
// `r` moved by `samples` (negative: towards the start), stopping at the file's ends.
VisibleRange Scrolled(VisibleRange r, int32_t length, int widthPx, int64_t samples);
// `r` moved as little as needed for sample `index` to be shown; it goes to the left edge when
// the range must move forwards, so that playback pages on.
VisibleRange Following(VisibleRange r, int32_t length, int widthPx, int32_t index);
// `r` moved as little as needed to show samples s..e. When they do not fit, the edge that moves
// (the end when `endMoves`, else the start) stays where it is if shown, else comes in at the
// side that shows the most of s..e.
VisibleRange Revealing(VisibleRange r, int32_t length, int widthPx, int32_t s, int32_t e, bool endMoves);

}  // namespace sonvira
