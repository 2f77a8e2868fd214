// SPDX-License-Identifier: GPL-3.0-or-later
// The views over 24-bit, 32-bit and float documents: the waveform and the spectrum are those of
// the file read as 16 bits, the lanes, the analyser and the statistics use the full values, and
// NaN and infinities are left out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "editor/tools.h"
#include "views/analyser.h"
#include "views/lanes.h"
#include "views/recording_canvas.h"
#include "views/view_fixture.h"
#include "views/views.h"

namespace sonvira {
namespace {

using test::LoadedFile;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A document holding `values` of `format` (channels, rate as given).
template <class T>
void Hold(LoadedFile& doc, const std::vector<T>& values, SampleFormat format) {
    SampleBuffer units(values.size() * sizeof(T) / 2);
    std::memcpy(units.data(), values.data(), values.size() * sizeof(T));
    doc.state.wave.ReplaceSamples(std::move(units), format);
}

// The same values as a 16-bit reading of them gives.
template <class T>
std::vector<int16_t> ReadAs16(const std::vector<T>& values, int bits) {
    std::vector<int16_t> out;
    for (T v : values) out.push_back(Reading16(v, bits));
    return out;
}

struct Drawn {
    std::vector<Segment> wave, sel;
    std::map<std::string, std::string> labels;
    std::vector<float> spectrum;
};

Drawn Draw(const EditorState& state, bool fullScale) {
    RecordingCanvas wave, sel;
    RecordingLabels labels;
    DrawWave(state, wave, sel, labels, {}, fullScale);
    Drawn d;
    d.wave.assign(wave.Segments().begin(), wave.Segments().end());
    d.sel.assign(sel.Segments().begin(), sel.Segments().end());
    for (const ViewLabel& l : kViewLabels) d.labels[l.name] = labels.Caption(l.name);
    d.spectrum = Spectrum(state);
    return d;
}

void ExpectSameDrawing(const Drawn& wide, const Drawn& narrow) {
    ASSERT_EQ(wide.wave.size(), narrow.wave.size());
    for (size_t i = 0; i < wide.wave.size(); ++i) {
        ASSERT_EQ(wide.wave[i].x1, narrow.wave[i].x1) << i;
        ASSERT_EQ(wide.wave[i].y1, narrow.wave[i].y1) << i;
    }
    ASSERT_EQ(wide.sel.size(), narrow.sel.size());
    for (size_t i = 0; i < wide.sel.size(); ++i) ASSERT_EQ(wide.sel[i].y1, narrow.sel[i].y1) << i;
    EXPECT_EQ(wide.spectrum, narrow.spectrum);
    for (const auto& [name, text] : wide.labels)
        if (name != std::string("lblBitsperSample")) EXPECT_EQ(text, narrow.labels.at(name)) << name;
}

// Values on the halves of the 16-bit steps and at the ends, where a reading that truncated or
// rounded halves away from zero would show.
template <class T>
std::vector<T> Awkward(size_t n, int bits, std::mt19937& gen) {
    std::vector<T> v(n);
    const double step = std::is_same_v<T, float> ? 1.0 / 32768 : std::ldexp(1.0, bits - 16);
    const double top = std::is_same_v<T, float> ? 1.0 : std::ldexp(1.0, bits - 1);
    std::uniform_int_distribution<int> k(-32768, 32767), kind(0, 5);
    for (T& x : v) {
        const double base = k(gen) * step;
        switch (kind(gen)) {
            case 0: x = static_cast<T>(base + step / 2); break;
            case 1: x = static_cast<T>(-top); break;
            case 2: x = static_cast<T>(std::is_same_v<T, float> ? 1.0 : top - 1); break;
            default: x = static_cast<T>(base);
        }
    }
    return v;
}

TEST(WiderViews, WaveformAndSpectrumAreThoseOfTheSixteenBitReading) {
    std::mt19937 gen(27);
    for (const bool fullScale : {false, true}) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, full scale " << fullScale);
            const size_t n = 45000;  // a plot step above 1
            auto check = [&](auto values, SampleFormat format) {
                LoadedFile wide(std::vector<int16_t>(n), static_cast<uint16_t>(channels));
                Hold(wide, values, format);
                LoadedFile narrow(ReadAs16(values, format.bits), static_cast<uint16_t>(channels));
                wide.Select(1001, 3000);
                narrow.Select(1001, 3000);
                ExpectSameDrawing(Draw(wide.state, fullScale), Draw(narrow.state, fullScale));
            };
            check(Awkward<int32_t>(n, 24, gen), SampleFormat::Int(24));
            check(Awkward<int32_t>(n, 32, gen), SampleFormat::Int(32));
            check(Awkward<float>(n, 32, gen), SampleFormat::Float32());
        }
    }
}

TEST(WiderViews, LabelNamesTheFormat) {
    struct Case {
        SampleFormat format;
        const char* label;
    };
    for (const Case& c : {Case{SampleFormat::Int(24), "Bits per Sample: 24"}, Case{SampleFormat::Int(32), "Bits per Sample: 32"},
                          Case{SampleFormat::Float32(), "Bits per Sample: 32 (float)"}}) {
        LoadedFile doc(std::vector<int16_t>(4));
        Hold(doc, std::vector<int32_t>{1, 2, 3, 4}, c.format);
        EXPECT_EQ(Draw(doc.state, false).labels.at("lblBitsperSample"), c.label);
    }
}

TEST(WiderViews, NaNAndInfinitiesAreLeftOutOfThePlotPeaksLanesAndFigures) {
    LoadedFile doc(std::vector<int16_t>(6));
    Hold(doc, std::vector<float>{0.25f, kNaN, 0.5f, kInf, -kInf, -0.125f}, SampleFormat::Float32());
    const Drawn d = Draw(doc.state, false);
    // Three points; the peak is 0.5 (16384), so 0.5 lies on the bottom edge.
    ASSERT_EQ(d.wave.size(), 3u);
    EXPECT_FLOAT_EQ(d.wave[1].y1, 3015.0f - 1.0f);
    EXPECT_EQ(WavePeak(doc.state), 16384);

    const auto cols = LaneColumns(doc.state, 0, ShownFrames(doc.state, {}), 3);
    EXPECT_EQ(cols[0], (PeakCache::Range{0.25, 0.25}));  // frames 0..1: NaN left out
    EXPECT_EQ(cols[1], (PeakCache::Range{0.5, 0.5}));    // 0.5 and inf
    EXPECT_EQ(cols[2], (PeakCache::Range{-0.125, -0.125}));

    const Statistics st = ComputeStatistics(doc.state);
    ASSERT_EQ(st.channels.size(), 1u);
    EXPECT_EQ(st.channels[0].peak, 0.5);
    EXPECT_NEAR(st.channels[0].peakDb, -6.0206, 1e-3);
    EXPECT_EQ(st.channels[0].samples, 6);
    EXPECT_NEAR(st.channels[0].dcOffset, (0.25 + 0.5 - 0.125) / 3, 1e-12);
    EXPECT_EQ(StatisticsLines(st)[0].value, "0.5");
}

TEST(WiderViews, LanesAnalyserAndStatisticsUseTheFullValues) {
    // 24-bit stereo: the left channel at -2^23 and half scale, the right one quiet below 16 bits.
    LoadedFile doc(std::vector<int16_t>(8), 2);
    Hold(doc, std::vector<int32_t>{-8388608, 100, 4194304, -100, 0, 37, 8388607, 1}, SampleFormat::Int(24));
    const auto left = LaneColumns(doc.state, 0, ShownFrames(doc.state, {}), 1);
    const auto right = LaneColumns(doc.state, 1, ShownFrames(doc.state, {}), 1);
    EXPECT_EQ(left[0], (PeakCache::Range{-8388608, 8388607}));
    EXPECT_EQ(right[0], (PeakCache::Range{-100, 100}));  // 16-bit reading would give 0

    const Statistics st = ComputeStatistics(doc.state);
    EXPECT_EQ(st.channels[0].peak, 8388608);
    EXPECT_NEAR(st.channels[0].peakDb, 0.0, 1e-12);  // against 2^23
    EXPECT_EQ(st.channels[0].clipped, 2);
    EXPECT_EQ(st.channels[1].peak, 100);
    EXPECT_NEAR(st.channels[1].peakDb, 20 * std::log10(100 / 8388608.0), 1e-9);
    EXPECT_EQ(StatisticsLines(st)[0].value, "8388608");

    // A full-scale sine reads 0 dB in the analyser at any width.
    const int n = 4096;
    std::vector<int32_t> sine(n);
    for (int i = 0; i < n; ++i) sine[i] = static_cast<int32_t>(std::lround(8388607 * std::sin(2 * M_PI * 64 * i / n)));
    LoadedFile tone{std::vector<int16_t>(n)};
    Hold(tone, sine, SampleFormat::Int(24));
    AnalyserSettings s;
    s.frameSize = 1024;
    const AnalyserResult r = AnalyseSelection(tone.state, s);
    EXPECT_NEAR(r.db[16], 0.0, 0.1);
}

}  // namespace
}  // namespace sonvira
