// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum analyser on signals whose spectrum is known: sines on and between bins, two
// tones, white noise, channel choice, short stretches and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "editor/test_edits_fixture.h"
#include "support/error_of.h"
#include "views/analyser.h"
#include "editor/channels.h"

namespace sonvira {
namespace {

constexpr double kPi = 3.14159265358979323846;

// `frames` frames of `channels`, channel c (0-based) carrying amplitude amp[c] at freq[c] Hz.
std::vector<int16_t> Tones(int64_t frames, int channels, double rate, std::vector<std::vector<std::pair<double, double>>> tones) {
    std::vector<int16_t> v(static_cast<size_t>(frames * channels));
    for (int64_t t = 0; t < frames; ++t)
        for (int c = 0; c < channels; ++c) {
            double x = 0;
            for (auto [freq, amp] : tones[static_cast<size_t>(c)]) x += amp * std::sin(2 * kPi * freq * t / rate);
            v[static_cast<size_t>(t * channels + c)] = static_cast<int16_t>(std::lrint(x));
        }
    return v;
}

size_t PeakBin(const AnalyserResult& r, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, r.db.size());
    return static_cast<size_t>(std::max_element(r.db.begin() + from, r.db.begin() + to) - r.db.begin());
}

double Db(double amplitude) { return 20 * std::log10(amplitude / 32767.0); }

TEST(Analyser, SinesPeakAtTheirBinWithTheirLevel) {
    struct Case {
        double freq, amp;
        int32_t size;
        double level;  // expected at the peak
    };
    const double rate = 48000;
    const std::vector<Case> cases = {
        {11.71875 * 85, 16000, 4096, Db(16000)},     // bin 85
        {46.875 * 100, 30000, 1024, Db(30000)},      // bin 100 exactly
        {46.875 * 100.5, 30000, 1024, Db(30000) - 1.42},  // half way: Hann's scalloping loss
        {187.5 * 40, 1000, 256, Db(1000)},           // small frames, quiet
        {0.732421875 * 3000, 8000, 65536, Db(8000)}, // large frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freq) + " Hz, frame " + std::to_string(c.size));
        const auto v = Tones(200000, 1, rate, {{{c.freq, c.amp}}});
        const AnalyserResult r = AnalyseSpectrum(v, 1, static_cast<int32_t>(rate), {c.size, 0});
        ASSERT_EQ(r.db.size(), static_cast<size_t>(c.size / 2 + 1));
        EXPECT_DOUBLE_EQ(r.binHz, rate / c.size);
        EXPECT_EQ(r.frames, 1 + (200000 - c.size) / (c.size / 2));
        const size_t peak = PeakBin(r);
        EXPECT_NEAR(r.FrequencyOf(peak), c.freq, r.binHz);
        EXPECT_NEAR(r.db[peak], c.level, 0.5);
    }
}

TEST(Analyser, TwoTonesBothStandOut) {
    const auto v = Tones(100000, 1, 44100, {{{440.0, 10000}, {5000.0, 1000}}});
    const AnalyserResult r = AnalyseSpectrum(v, 1, 44100, {});
    const auto bin = [&](double f) { return static_cast<size_t>(std::lround(f / r.binHz)); };
    const size_t a = PeakBin(r, 0, bin(2000)), b = PeakBin(r, bin(2000));
    EXPECT_NEAR(r.FrequencyOf(a), 440.0, r.binHz);
    EXPECT_NEAR(r.FrequencyOf(b), 5000.0, r.binHz);
    EXPECT_NEAR(r.db[a], Db(10000), 1.5);  // neither lies on a bin centre
    EXPECT_NEAR(r.db[b], Db(1000), 1.5);
    EXPECT_NEAR(r.db[a] - r.db[b], 20.0, 1.5);
    // Away from both tones the Hann sidelobes are far down.
    EXPECT_LT(r.db[bin(2500)], Db(1000) - 60);
}

TEST(Analyser, WhiteNoiseIsFlat) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-10000, 10000);
    // Enough frames that the average of every bin settles well inside the bound.
    std::vector<int16_t> v(1 << 23);
    for (auto& x : v) x = static_cast<int16_t>(d(rng));
    for (int32_t size : {256, 4096}) {
        const AnalyserResult r = AnalyseSpectrum(v, 1, 44100, {size, 0});
        // DC and the top bin are one-sided; between them every bin reads the same level.
        const auto [lo, hi] = std::minmax_element(r.db.begin() + 1, r.db.end() - 1);
        EXPECT_LT(*hi - *lo, 1.0) << "frame " << size;
        // Uniform noise of variance 10000^2/3 spreads over size/2 bins, doubled one-sided.
        const double perBin = 10 * std::log10(2.0 * (1e8 / 3.0) * 1.5 / (size / 2.0 * 32767.0 * 32767.0));
        EXPECT_NEAR((*hi + *lo) / 2, perBin, 0.5) << "frame " << size;
    }
}

TEST(Analyser, ChannelsMixedOrChosen) {
    // Left 1 kHz, right 3 kHz; mixed, each at half its amplitude.
    const auto v = Tones(60000, 2, 48000, {{{1500.0, 20000}}, {{4500.0, 20000}}});
    const auto level = [&](int channel, double f) {
        const AnalyserResult r = AnalyseSpectrum(v, 2, 48000, {1024, channel});
        return r.db[static_cast<size_t>(std::lround(f / r.binHz))];
    };
    EXPECT_NEAR(level(1, 1500), Db(20000), 0.1);
    EXPECT_LT(level(1, 4500), Db(20000) - 80);
    EXPECT_NEAR(level(2, 4500), Db(20000), 0.1);
    EXPECT_LT(level(2, 1500), Db(20000) - 80);
    EXPECT_NEAR(level(0, 1500), Db(10000), 0.1);
    EXPECT_NEAR(level(0, 4500), Db(10000), 0.1);
}

TEST(Analyser, ShortStretchIsOneFrameAndSilenceIsTheFloor) {
    const auto v = Tones(1000, 1, 8000, {{{1000.0, 12000}}});
    const AnalyserResult r = AnalyseSpectrum(v, 1, 8000, {4096, 0});
    EXPECT_EQ(r.frames, 1);
    EXPECT_NEAR(r.FrequencyOf(PeakBin(r)), 1000.0, r.binHz);
    EXPECT_NEAR(r.db[PeakBin(r)], Db(12000), 1.5);

    const std::vector<int16_t> silent(5000, 0);
    const AnalyserResult s = AnalyseSpectrum(silent, 1, 8000, {256, 0});
    for (float x : s.db) ASSERT_EQ(x, kAnalyserFloorDb);
    const std::vector<int16_t> one = {100};
    EXPECT_EQ(AnalyseSpectrum(one, 1, 8000, {256, 0}).frames, 1);
}

TEST(Analyser, RefusesWhatItCannotTake) {
    const std::vector<int16_t> v(1000, 1);
    for (int32_t size : {0, 128, 300, 131072, -4096}) EXPECT_EQ(test::ErrorOf([&] { AnalyseSpectrum(v, 1, 8000, {size, 0}); }), kErrOutOfRange) << size;
    EXPECT_EQ(test::ErrorOf([&] { AnalyseSpectrum(v, 2, 8000, {256, 3}); }), kErrOutOfRange);
    EXPECT_EQ(test::ErrorOf([&] { AnalyseSpectrum({v.data(), 1}, 2, 8000, {256, 0}); }), kErrOutOfRange);
    EXPECT_TRUE(ValidAnalyserFrame(256) && ValidAnalyserFrame(65536) && !ValidAnalyserFrame(65535));
}

// The selection in whole frames, or the whole file below 3 samples, and the CSV export.
TEST(Analyser, SelectionOrWholeFileAndCsv) {
    test::Doc doc(Tones(9000, 2, 8000, {{{1000.0, 8000}}, {{1000.0, 8000}}}), 2, 8000);
    doc.Select(1, 2);  // fewer than 3 samples: the whole file
    const AnalyserResult whole = AnalyseSelection(doc.state, {256, 0});
    EXPECT_EQ(whole.frames, 1 + (9000 - 256) / 128);
    doc.Select(2, 513);  // frames 1..257 once widened to whole frames
    const AnalyserResult part = AnalyseSelection(doc.state, {256, 0});
    EXPECT_EQ(part.frames, 1);
    const std::string csv = AnalyserCsv(part);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "frequency_hz,level_db");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 129);
    EXPECT_NE(csv.find("\n1000,"), std::string::npos);
    EXPECT_EQ(AnalyseSelection(doc.state, {256, 0}).db, part.db) << "the same input gives the same bits";
}

// While one channel is chosen for editing, the analyser's mixed channels stand for it.
TEST(Analyser, MixedMeansTheChosenChannel) {
    std::vector<int16_t> v;
    for (int i = 0; i < 4096; ++i) v.push_back(static_cast<int16_t>(i * 37 % 2000)), v.push_back(static_cast<int16_t>(i % 50));
    test::Doc d(v, 2);
    SetEditChannel(d.state, 2);
    EXPECT_EQ(AnalyseSelection(d.state, {256, 0}).db, AnalyseSelection(d.state, {256, 2}).db);
    EXPECT_NE(AnalyseSelection(d.state, {256, 0}).db, AnalyseSelection(d.state, {256, 1}).db);
}

}  // namespace
}  // namespace sonvira
