// SPDX-License-Identifier: GPL-3.0-or-later
// Labels, time format, the waveform view and the magnified selection.

#include <gtest/gtest.h>

#include <cmath>

#include "views/recording_canvas.h"
#include "views/view_fixture.h"
#include "views/views.h"

namespace sonvira {
namespace {

using test::ErrorOf;
using test::LoadedFile;

struct Point {
    float x, y;
    Rgb colour;
};

std::vector<Point> Ends(const RecordingCanvas& c) {
    std::vector<Point> p;
    for (const auto& s : c.Segments()) p.push_back({s.x1, s.y1, s.colour});
    return p;
}

void ExpectPoints(const RecordingCanvas& c, const std::vector<Point>& want) {
    const auto got = Ends(c);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "point " << i;
        EXPECT_EQ(got[i].colour, want[i].colour) << "point " << i;
    }
}

TEST(FormatTime, Examples) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0:0:0"},
        {1.5, "0:0:1.5"},
        {0.0453, "0:0:0.045"},
        {61, "0:1:1"},
        {3725.25, "1:2:5.25"},
        {59.9996, "0:0:60"},
        {20.0 / 8000.0, "0:0:0.002"},  // 2.5 ms rounds to even
        {0.0035, "0:0:0.004"},
        {35999.9999, "9:59:60"},
        {36000, "10:0:0"},  // past the layout's 16-bit hours
        {360000 + 0.125, "100:0:0.125"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(FormatTime(t), text) << t;
    EXPECT_EQ(ErrorOf([] { FormatTime(INFINITY); }), kErrOverflow);
    EXPECT_EQ(ErrorOf([] { FormatTime(NAN); }), kErrOverflow);
}

TEST(FormatNumber, FifteenDigitsNoTrailingZerosPointSeparator) {
    const std::vector<std::pair<double, std::string>> cases = {
        {44100, "44100"}, {22050.5, "22050.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3.0, "0.333333333333333"},
        {2147483647, "2147483647"}, {-0.0, "0"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(FormatNumber(v), text) << v;
}

TEST(PlotStep, RoundsHalfToEvenAndNeverZero) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 1},          {10000, 1},      {10001, 1},         {29999, 1},          {30000, 2},
        {50000, 2},      {70000, 4},      {655349999, 32767}, {655350000, 32768},  // wider than 16 bits
        {2147483647, 107374},
    };
    for (const auto& [n, k] : cases) EXPECT_EQ(PlotStep(n), k) << n;
}

TEST(DrawWave, Labels) {
    struct Case {
        const char* name;
        test::Bytes wav;
        const char *monoStereo, *rate, *bits;
    };
    const std::vector<Case> cases = {
        {"mono 16-bit", test::Wav16({1, 2, 3}, 1, 44100), "Mono", "Sample Rate: 44100", "Bits per Sample: 16"},
        {"stereo shows the per-channel rate", test::Wav16({1, 2, 3, 4}, 2, 44100), "Stereo",
         "Sample Rate: 44100", "Bits per Sample: 16"},
        {"8-bit", test::Wav8({128, 200, 10}, 1, 11025), "Mono", "Sample Rate: 11025", "Bits per Sample: 8"},
        {"more than two channels are counted", test::Wav16({1, 2, 3}, 3, 8000), "3 Channels", "Sample Rate: 8000",
         "Bits per Sample: 16"},
    };
    for (const auto& c : cases) {
        LoadedFile f(LoadedFile::FromWav{}, c.wav);
        RecordingCanvas wave, sel;
        RecordingLabels labels;
        DrawWave(f.state, wave, sel, labels);
        EXPECT_EQ(labels.Caption("lblMonoStereo"), c.monoStereo) << c.name;
        EXPECT_EQ(labels.Caption("lblSampleRate"), c.rate) << c.name;
        EXPECT_EQ(labels.Caption("lblBitsperSample"), c.bits) << c.name;
    }
}

TEST(DrawWave, TimeLabelsAndTheSelectionsKeepTheirTextForOneSample) {
    LoadedFile f(std::vector<int16_t>(20, 7), 1, 8000);
    RecordingCanvas wave, sel;
    RecordingLabels labels;
    DrawWave(f.state, wave, sel, labels);  // selection 1..1
    EXPECT_EQ(labels.Caption("lblEnd"), "0:0:0.002");
    EXPECT_EQ(labels.Caption("lblMid"), "0:0:0.001");
    for (const char* l : {"lblStart", "lblSelStart", "lblSelMid", "lblSelEnd"})
        EXPECT_EQ(labels.Caption(l, "unset"), "unset") << l;
    EXPECT_TRUE(sel.Segments().empty());
    EXPECT_EQ(sel.Clears(), 1);

    f.Select(2, 16);
    DrawWave(f.state, wave, sel, labels);
    EXPECT_EQ(labels.Caption("lblSelStart"), "0:0:0");
    EXPECT_EQ(labels.Caption("lblSelEnd"), "0:0:0.002");
    EXPECT_EQ(labels.Caption("lblSelMid"), "0:0:0.001");
    EXPECT_EQ(labels.Caption("lblStart", "unset"), "unset");

    f.Select(5, 5);
    DrawWave(f.state, wave, sel, labels);
    EXPECT_EQ(labels.Caption("lblSelEnd"), "0:0:0.002");
    EXPECT_TRUE(sel.Segments().empty());
}

// Eight samples on a view 1024 wide and 2000 high: x = 128 i, and with the peak 1000, y = 999 + s.
TEST(DrawWave, WaveformAndSelectionGeometry) {
    LoadedFile f({0, 1000, -500, 250, -1000, 10, 20, 30});
    f.Select(3, 6);
    RecordingCanvas wave(1024, 2000), sel(1024, 2000);
    RecordingLabels labels;
    DrawWave(f.state, wave, sel, labels);
    const Rgb G = kGreen, B = kBlue;
    ExpectPoints(wave, {{128, 999, G}, {256, 1999, G}, {384, 499, G}, {512, 1249, B}, {640, -1, B},
                        {768, 1009, B}, {896, 1019, G}, {1024, 1029, G}});
    EXPECT_EQ(wave.Segments()[0].x0, 0.0f);
    EXPECT_EQ(wave.Segments()[0].y0, 0.0f);
    // The selection's own peak 250 gives sy2 = 4; x = 256 d, the last sample at the right edge.
    const Rgb C = kLightCyan;
    ExpectPoints(sel, {{256, -1001, C}, {512, 1999, C}, {768, -3001, C}, {1024, 1039, C}});
}

TEST(DrawWave, VerticalScale) {
    struct Case {
        const char* name;
        std::vector<int16_t> samples;
        std::vector<float> ys;  // on a view 1024 x 2000
    };
    const std::vector<Case> cases = {
        // Only the positive peak counts: the deep negative sample leaves the view at the top.
        {"positive peak only", {1000, -30000}, {1999, -29001}},
        {"all negative: sy < 0, drawn below the centre", {-100, -200}, {1999, 2999}},
        {"all zero: flat at the centre", {0, 0, 0}, {999, 999, 999}},
        {"peak 0 with negatives: scaled by the largest magnitude", {0, -500, -250}, {999, -1, 499}},
    };
    for (const auto& c : cases) {
        LoadedFile f(c.samples);
        f.Select(1, static_cast<int32_t>(c.samples.size()));
        RecordingCanvas wave(1024, 2000), sel(1024, 2000);
        RecordingLabels labels;
        DrawWave(f.state, wave, sel, labels);
        for (const RecordingCanvas* view : {&wave, &sel}) {
            ASSERT_EQ(view->Segments().size(), c.ys.size()) << c.name;
            for (size_t i = 0; i < c.ys.size(); ++i) EXPECT_EQ(view->Segments()[i].y1, c.ys[i]) << c.name << " " << i;
        }
    }
}

TEST(DrawWave, DecimationVisitsEveryKthSampleAndColoursByThem) {
    std::vector<int16_t> samples(70000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 1000);
    LoadedFile f(samples);
    f.Select(6, 13);  // k = 4 visits 1, 5, 9, 13, 17: only 9 and 13 lie past 6 and up to 13
    RecordingCanvas wave, sel;
    RecordingLabels labels;
    DrawWave(f.state, wave, sel, labels);
    const auto& seg = wave.Segments();
    ASSERT_EQ(seg.size(), 17500u);
    const std::vector<Rgb> first = {kGreen, kGreen, kBlue, kBlue, kGreen};
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(seg[i].colour, first[i]) << i;
    // x = i / sx with sx = 70000 / 10455 in single precision; the 4th segment ends at sample 13.
    const auto sx = static_cast<float>(70000.0 / 10455.0);
    EXPECT_EQ(seg[3].x1, static_cast<float>(13.0 / sx));
    EXPECT_EQ(seg[3].y1, static_cast<float>(1507.5 + static_cast<float>(1507.5 / 999) * 12.0 - 1));
    EXPECT_EQ(sel.Segments().size(), 8u);  // a short selection is drawn sample by sample
}

TEST(DrawWave, Errors) {
    {
        EditorState empty;
        RecordingCanvas wave, sel;
        RecordingLabels labels;
        EXPECT_EQ(ErrorOf([&] { DrawWave(empty, wave, sel, labels); }), kErrOutOfRange);
        EXPECT_EQ(labels.Caption("lblMonoStereo", "unset"), "unset");
        EXPECT_EQ(wave.Clears(), 0);
    }
    {
        // A selection reaching past the end: the waveform is drawn, the selection view is left
        // cleared, and no sample outside the buffer is read.
        LoadedFile f({1, 2, 3, 4});
        f.Select(2, 9);
        RecordingCanvas wave, sel;
        RecordingLabels labels;
        EXPECT_EQ(ErrorOf([&] { DrawWave(f.state, wave, sel, labels); }), kErrOutOfRange);
        EXPECT_EQ(wave.Segments().size(), 4u);
        EXPECT_EQ(sel.Clears(), 1);
        EXPECT_TRUE(sel.Segments().empty());
    }
}

// The playback cursor stands where the plots put the sample heard, in picSel only inside the
// selection drawn there, and nowhere beyond the file.
TEST(PlaybackCursor, AtThePlottedPlaceOfTheSampleHeard) {
    std::vector<int16_t> samples(301);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 7 * 100);
    test::LoadedFile f(samples, 1);
    f.Select(40, 240);
    RecordingCanvas wave(10455.0f), sel(7000.0f);
    RecordingLabels labels;
    DrawWave(f.state, wave, sel, labels);
    const auto wavePoints = Ends(wave), selPoints = Ends(sel);
    for (int64_t index : {1, 39, 40, 41, 150, 240, 241, 301}) {
        const CursorPlaces at = PlaybackCursor(f.state, index, 10455.0f, 7000.0f);
        ASSERT_TRUE(at.wave) << index;
        EXPECT_EQ(*at.wave, wavePoints[static_cast<size_t>(index - 1)].x) << index;
        EXPECT_EQ(at.sel.has_value(), index >= 40 && index <= 240) << index;
        if (at.sel) {
            EXPECT_EQ(*at.sel, selPoints[static_cast<size_t>(index - 40)].x) << index;
        }
    }
    for (int64_t index : {0, 302}) EXPECT_FALSE(PlaybackCursor(f.state, index, 10455.0f, 7000.0f).wave) << index;
    f.Select(50, 50);  // one sample: picSel is empty
    EXPECT_FALSE(PlaybackCursor(f.state, 50, 10455.0f, 7000.0f).sel);
    EXPECT_FALSE(PlaybackCursor(EditorState(), 1, 10455.0f, 7000.0f).wave);
}

}  // namespace
}  // namespace sonvira

namespace sonvira {
namespace {

// Markers stand where the plot puts the first sample of their frame: in the waveform view all of
// them, in the selection view those whose frame starts inside the selection.
TEST(DrawWave, MarkersInBothViewsAtTheirFramesFirstSample) {
    test::LoadedFile f(std::vector<int16_t>(40, 100), 2);  // 20 frames
    f.state.wave.MutableMarkers().points = {{0, "a", ""}, {4, "b", ""}, {9, "c", ""}, {10, "d", ""}, {20, "e", ""}};
    f.Select(9, 20);  // frames 4..9
    RecordingCanvas wave(4000, 1000), sel(1200, 1000);
    RecordingLabels labels;
    DrawWave(f.state, wave, sel, labels);
    std::vector<std::pair<float, std::string>> w, s;
    for (const auto& m : wave.Marks()) {
        EXPECT_EQ(m.colour, kMarkerColour);
        w.emplace_back(m.x, m.name);
    }
    for (const auto& m : sel.Marks()) s.emplace_back(m.x, m.name);
    EXPECT_EQ(w, (std::vector<std::pair<float, std::string>>{{100, "a"}, {900, "b"}, {1900, "c"}, {2100, "d"}, {4100, "e"}}));
    EXPECT_EQ(s, (std::vector<std::pair<float, std::string>>{{100, "b"}, {1100, "c"}}));
    EXPECT_NE(kMarkerColour, kGreen);
    EXPECT_NE(kMarkerColour, kBlue);
    EXPECT_NE(kMarkerColour, kLightCyan);
}


// The level scale of a full-scale plot: each level where the plot puts a sample of it, the
// captions never closer than the gap, fewer in a lower view.
TEST(LevelScale, AtThePlottedLevelsAndApart) {
    const float H = 3015;
    const auto ticks = LevelScale(H, 200);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().db, 0);
    EXPECT_FLOAT_EQ(ticks.front().above, -1);  // a sample of -32767 draws at the top edge, 32767 at the bottom
    EXPECT_FLOAT_EQ(ticks.front().below, H - 1);
    std::vector<int> levels;
    float last = -1e9f;
    for (const LevelTick& t : ticks) {
        levels.push_back(t.db);
        const double offset = H / 2.0 * std::pow(10.0, t.db / 20.0);
        EXPECT_NEAR(t.below - t.above, 2 * offset, 0.01) << t.db;
        EXPECT_GE(t.above - last, 200) << t.db;
        EXPECT_GE(H / 2.0 - 1 - t.above, 200) << t.db;
        last = t.above;
    }
    EXPECT_EQ(levels, (std::vector<int>{0, -3, -6, -12}));
    // The plot itself: a sample at -6 dBFS lies on the -6 mark.
    LoadedFile f(std::vector<int16_t>{-16422, 16422, 0});
    RecordingCanvas wave(10455, H), sel(10455, H);
    RecordingLabels labels;
    DrawWave(f.state, wave, sel, labels, {}, true);
    const auto six = std::find_if(ticks.begin(), ticks.end(), [](const LevelTick& t) { return t.db == -6; });
    EXPECT_NEAR(wave.Segments()[0].y1, six->above, 1.0);
    EXPECT_NEAR(wave.Segments()[1].y1, six->below, 1.0);
    // A low view keeps only the marks it has room for; none when even 0 dBFS would crowd the centre.
    EXPECT_EQ(LevelScale(600, 200).size(), 1u);
    EXPECT_TRUE(LevelScale(300, 200).empty());
}

}  // namespace
}  // namespace sonvira
