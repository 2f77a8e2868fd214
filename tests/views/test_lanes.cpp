// SPDX-License-Identifier: GPL-3.0-or-later
// The channel lanes: what each pixel column holds, and what a lane draws for a file with a tone
// on the left and silence on the right.

#include <gtest/gtest.h>

#include <cmath>

#include "view_fixture.h"
#include "views/lanes.h"
#include "views/recording_canvas.h"

namespace sonvira {
namespace {

using test::LoadedFile;

TEST(Lanes, ColumnFramesCoverEveryFrameOnceOrRepeatWhenWider) {
    struct Case {
        int64_t columns, frames;
    };
    for (const Case k : {Case{7, 100}, Case{100, 100}, Case{3, 1}, Case{640, 44100 * 3600LL}, Case{10, 4}}) {
        int64_t next = 0;
        for (int64_t c = 0; c < k.columns; ++c) {
            const FrameSpan f = ColumnFrames(c, k.columns, k.frames);
            ASSERT_GE(f.count, 1) << k.columns << " over " << k.frames;
            if (k.columns <= k.frames) ASSERT_EQ(f.first, next) << "column " << c;  // no frame left out
            else ASSERT_LE(f.first, next);                                          // frames repeat
            ASSERT_LE(f.first + f.count, k.frames);
            next = f.first + f.count;
        }
        EXPECT_EQ(next, k.frames);
    }
}

TEST(Lanes, NamesAndHits) {
    EXPECT_EQ(LaneName(0, 2), "L");
    EXPECT_EQ(LaneName(1, 2), "R");
    EXPECT_EQ(LaneName(2, 4), "3");
    EXPECT_EQ(LaneName(0, 1), "1");
    EXPECT_EQ(LaneAt(0.0f, 3000.0f, 2), 0);
    EXPECT_EQ(LaneAt(1499.0f, 3000.0f, 2), 0);
    EXPECT_EQ(LaneAt(1500.0f, 3000.0f, 2), 1);
    EXPECT_EQ(LaneAt(3000.0f, 3000.0f, 2), std::nullopt);
    EXPECT_TRUE(OnLaneName(100.0f, 1600.0f, 3000.0f, 2));
    EXPECT_FALSE(OnLaneName(100.0f, 2500.0f, 3000.0f, 2));  // low in the lane
    EXPECT_FALSE(OnLaneName(2000.0f, 1600.0f, 3000.0f, 2));
}

// A stereo file: a sine on the left, silence on the right.
std::vector<int16_t> LeftTone(int frames) {
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i) {
        v.push_back(static_cast<int16_t>(std::lround(20000.0 * std::sin(i * 0.05))));
        v.push_back(0);
    }
    return v;
}

// The y extent of the segments of `colour` inside [top, bottom).
std::pair<float, float> ExtentIn(const RecordingCanvas& view, Rgb colour, float top, float bottom) {
    float lo = 1e9f, hi = -1e9f;
    for (const Segment& s : view.Segments()) {
        if (!(s.colour == colour)) continue;
        for (float y : {s.y0, s.y1})
            if (y >= top && y < bottom) lo = std::min(lo, y), hi = std::max(hi, y);
    }
    return {lo, hi};
}

TEST(Lanes, LeftToneDrawsTheToneLeftAndOnlyTheCentreRight) {
    LoadedFile f(LeftTone(20000), 2);
    RecordingCanvas view(6000.0f, 3000.0f);
    for (int columns : {400, 40000}) {  // min/max columns, and joined points
        DrawLanes(f.state, view, {.columns = columns});
        // Full scale: 20000 of 32768 over a lane 1500 high reaches 458 either side of 750.
        const auto [lTop, lBottom] = ExtentIn(view, kGreen, 0.0f, 1500.0f);
        EXPECT_NEAR(lTop, 750.0f - 457.8f, 2.0f) << columns;
        EXPECT_NEAR(lBottom, 750.0f + 457.8f, 2.0f + 6000.0f / static_cast<float>(columns));
        const auto [rTop, rBottom] = ExtentIn(view, kGreen, 1500.0f, 3000.0f);
        EXPECT_FLOAT_EQ(rTop, 2250.0f) << columns;
        EXPECT_LE(rBottom, 2250.0f + 6000.0f / static_cast<float>(columns));
    }
    ASSERT_EQ(view.Texts().size(), 2u);
    EXPECT_EQ(view.Texts()[0].text, "L");
    EXPECT_EQ(view.Texts()[1].text, "R");
    EXPECT_TRUE(view.Rects().empty());  // a click selects one frame: nothing shaded
}

TEST(Lanes, FitLevelScalesToTheLargestMagnitude) {
    LoadedFile f(LeftTone(2000), 2);
    RecordingCanvas view(6000.0f, 3000.0f);
    DrawLanes(f.state, view, {.columns = 300, .fitLevel = true});
    const auto [top, bottom] = ExtentIn(view, kGreen, 0.0f, 1500.0f);
    EXPECT_NEAR(top, 0.0f, 1.0f);
    EXPECT_NEAR(bottom, 1500.0f, 21.0f);
}

TEST(Lanes, SelectionSpansEveryLaneAndChosenChannelShows) {
    LoadedFile f(LeftTone(1000), 2);
    f.Select(201, 600);  // frames 100..299
    f.state.intEditChannel = 2;
    f.state.wave.MutableMarkers().points.push_back({500, "m"});
    RecordingCanvas view(1000.0f, 3000.0f);
    DrawLanes(f.state, view, {.columns = 100});
    ASSERT_EQ(view.Rects().size(), 1u);
    const auto& r = view.Rects()[0];
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.w, 200.0f);
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.h, 3000.0f);
    // The left lane rests (dimmed) while the right one is chosen, its name in its own colour.
    EXPECT_EQ(ExtentIn(view, kGreen, 0.0f, 1500.0f).first, 1e9f);
    EXPECT_NE(ExtentIn(view, kLaneResting, 0.0f, 1500.0f).first, 1e9f);
    EXPECT_EQ(view.Texts()[1].colour, kLaneChosenLabel);
    EXPECT_EQ(view.Texts()[0].colour, kLaneLabel);
    // The selected columns of the chosen lane in the selection's colour, no others.
    for (const Segment& s : view.Segments())
        if (s.colour == kLightCyan) EXPECT_TRUE(s.x1 > 100.0f && s.x1 < 300.0f && s.y1 >= 1500.0f) << s.x1;
    ASSERT_EQ(view.Marks().size(), 1u);
    EXPECT_FLOAT_EQ(view.Marks()[0].x, 500.5f);
}

TEST(Lanes, ZoomedSpanAndLaneX) {
    LoadedFile f(LeftTone(1000), 2);
    const FrameSpan span = ShownFrames(f.state, {201, 100});  // samples 201..300: frames 100..149
    EXPECT_EQ(span.first, 100);
    EXPECT_EQ(span.count, 50);
    EXPECT_EQ(LaneX(99, span, 500.0f), std::nullopt);
    EXPECT_FLOAT_EQ(*LaneX(100, span, 500.0f), 5.0f);
    EXPECT_EQ(LaneX(150, span, 500.0f), std::nullopt);
    const FrameSpan whole = ShownFrames(f.state, {});
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.count, 1000);
}

}  // namespace
}  // namespace sonvira
