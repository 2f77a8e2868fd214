// SPDX-License-Identifier: GPL-3.0-or-later
// The zoomed waveform view: which samples it shows, how zooming and scrolling move them, and
// where the pointer lands in them.

#include <gtest/gtest.h>

#include "editor/editor_state.h"
#include "editor/visible_range.h"

namespace sonvira {
namespace {

constexpr int32_t L = 100000;
constexpr int Px = 697;  // the view's width at the layout's size
constexpr float W = 10455;

TEST(VisibleRange, ZoomScrollAndFollow) {
    EXPECT_TRUE(IsWhole({}, L));
    EXPECT_TRUE(IsWhole({1, L}, L));
    EXPECT_EQ(Clamped({1, L + 5}, L, Px), VisibleRange{});
    // In by half around the middle, out again to the whole file.
    const VisibleRange half = Zoomed({}, L, Px, 0.5, 0.5);
    EXPECT_EQ(half, (VisibleRange{25001, 50000}));
    EXPECT_EQ(Zoomed(half, L, Px, 2.0, 0.5), VisibleRange{});
    // Around the left edge the first sample stays; around the right edge the last.
    EXPECT_EQ(Zoomed(half, L, Px, 0.5, 0.0).first, 25001);
    EXPECT_EQ(Zoomed(half, L, Px, 0.5, 1.0), (VisibleRange{50001, 25000}));
    // Zooming stops at kMaxPixelsPerSample pixels a sample.
    VisibleRange r;
    for (int i = 0; i < 40; ++i) r = Zoomed(r, L, Px, 0.5, 0.5);
    EXPECT_EQ(r.count, Px / kMaxPixelsPerSample);
    // Scrolling stops at either end.
    EXPECT_EQ(Scrolled(half, L, Px, -1000000), (VisibleRange{1, 50000}));
    EXPECT_EQ(Scrolled(half, L, Px, 1000000), (VisibleRange{50001, 50000}));
    EXPECT_EQ(Scrolled({}, L, Px, 100), VisibleRange{});
    // The selection with a twentieth either side; one sample gives the closest zoom.
    EXPECT_EQ(ZoomedTo(1001, 2000, L, Px), (VisibleRange{951, 1100}));
    EXPECT_EQ(ZoomedTo(5, 5, L, Px), (VisibleRange{1, Px / kMaxPixelsPerSample}));
    EXPECT_EQ(ZoomedTo(1, L, L, Px), VisibleRange{});
    // Playback pages on: an index past the right edge becomes the left edge.
    EXPECT_EQ(Following({1001, 500}, L, Px, 1200), (VisibleRange{1001, 500}));
    EXPECT_EQ(Following({1001, 500}, L, Px, 1501), (VisibleRange{1501, 500}));
    EXPECT_EQ(Following({1001, 500}, L, Px, 99990), (VisibleRange{99501, 500}));
    // A file that shrank below the range.
    EXPECT_EQ(Clamped({90001, 5000}, 92000, Px), (VisibleRange{87001, 5000}));
    EXPECT_EQ(Clamped({90001, 5000}, 4000, Px), VisibleRange{});
}

// A new selection comes into view whole when it fits; a longer one keeps its moving edge shown.
TEST(VisibleRange, RevealingASelection) {
    struct Case {
        VisibleRange r;
        int32_t s, e;
        bool endMoves;
        VisibleRange expected;
    } const cases[] = {
        {{5001, 1000}, 5100, 5900, true, {5001, 1000}},   // already shown
        {{5001, 1000}, 1001, 1300, false, {1001, 1000}},  // left of the view: its start at the left edge
        {{5001, 1000}, 4901, 5300, true, {4901, 1000}},   // reaching out on the left, the end moving
        {{5001, 1000}, 5800, 6300, true, {5301, 1000}},   // reaching out on the right
        {{5001, 1000}, 8001, 8500, false, {7501, 1000}},  // right of the view: its end at the right edge
        {{5001, 1000}, 3001, 5500, true, {5001, 1000}},   // too long, the moving end shown: stays
        {{5001, 1000}, 3001, 5500, false, {3001, 1000}},  // too long, the moving start brought in
        {{5001, 1000}, 5500, 9000, true, {8001, 1000}},
        {{5001, 1000}, 1, L, true, {L - 999, 1000}},
        {{}, 10, 20, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Revealing(c.r, L, Px, c.s, c.e, c.endMoves), c.expected) << c.s << ".." << c.e;
}

// The pointer maps into the range shown; the whole file keeps the single-precision rule.
TEST(VisibleRange, PointerMapsIntoTheRangeShown) {
    EditorState s;
    s.wave.changeSize(L);
    struct Case {
        VisibleRange shown;
        float x;
        int32_t sample;
    } const cases[] = {
        {{}, 5000, s.PositionToIndex(5000, W)},
        {{1, L}, 5000, s.PositionToIndex(5000, W)},
        {{1001, Px}, 0, 1000},  // one pixel a sample: a pixel's left edge, as the plot places them
        {{1001, Px}, 15, 1001},
        {{1001, Px}, 7500, 1500},
        {{1001, Px}, W, 1697},
        {{50001, 43}, W / 2, 50022},  // 16 pixels a sample
        {{50001, 43}, W, 50043},
        {{25001, 50000}, W / 2, 50000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.PositionToIndex(c.x, W, c.shown), c.sample) << c.shown.first << "+" << c.shown.count << " at " << c.x;
        // A drag across the zoomed view selects between the two places, inside the file.
        s.PointerPressed(MouseButton::Left, 0, W, c.shown);
        s.PointerReleased(MouseButton::Left, c.x, W, c.shown);
        EXPECT_EQ(s.lngSelStart, std::max(1, std::min(s.PositionToIndex(0, W, c.shown), c.sample)));
        EXPECT_EQ(s.lngSelEnd, std::max(1, c.sample));
    }
    // Past the view's right edge at the file's end, the selection stops at the last sample.
    s.PointerPressed(MouseButton::Left, 100, W, {L - 99, 100});
    s.PointerReleased(MouseButton::Left, 3 * W, W, {L - 99, 100});
    EXPECT_EQ(s.lngSelEnd, L);
}

}  // namespace
}  // namespace sonvira
