// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram's columns against a plain double-precision DFT of the same windowed frames, a
// tone's level at its bin for each sample type, and the cache seen through the drawing: nothing
// waits, the pieces fill in, another zoom level stands in meanwhile, and new samples drop it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "editor/editor_state.h"
#include "views/spectrogram.h"
#include "wave/error.h"
#include "views/spectrogram_cache.h"
#include "views/spectrogram_view.h"

namespace sonvira {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Mean power per bin of the Hann-windowed frames of a column, in dB of full scale, straight from
// the definition of the DFT.
std::vector<double> DirectLevels(const std::vector<int16_t>& v, int C, int channel, int n, int64_t first,
                                 int64_t count) {
    const int64_t total = static_cast<int64_t>(v.size()) / C, m = std::max<int64_t>(1, count / (n / 2));
    double windowSum = 0;
    for (int j = 0; j < n; ++j) windowSum += 0.5 - 0.5 * std::cos(2 * kPi * j / n);
    std::vector<double> power(static_cast<size_t>(n / 2 + 1), 0.0);
    for (int64_t t = 0; t < m; ++t) {
        const int64_t start = first + (2 * t + 1) * count / (2 * m) - n / 2;
        for (int k = 0; k <= n / 2; ++k) {
            std::complex<double> x = 0;
            for (int j = 0; j < n; ++j) {
                const int64_t f = start + j;
                const double s = f >= 0 && f < total ? v[static_cast<size_t>(f * C + channel)] : 0.0;
                x += s * (0.5 - 0.5 * std::cos(2 * kPi * j / n)) * std::polar(1.0, -2 * kPi * k * j / n);
            }
            power[static_cast<size_t>(k)] += std::norm(x);
        }
    }
    std::vector<double> db(power.size());
    for (size_t k = 0; k < db.size(); ++k) {
        const double scale = (k == 0 || k + 1 == db.size() ? 1.0 : 2.0) / (windowSum * 32767.0);
        db[k] = 10 * std::log10(power[k] / static_cast<double>(m)) + 20 * std::log10(scale);
    }
    return db;
}

std::vector<int16_t> Fixture(int64_t frames) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-300, 300);
    std::vector<int16_t> v;
    for (int64_t f = 0; f < frames; ++f) {
        v.push_back(static_cast<int16_t>(std::lround(9000 * std::sin(2 * kPi * 1000.0 * f / 8000) + noise(rng))));
        v.push_back(static_cast<int16_t>(std::lround(f < frames / 2 ? 20000 * std::sin(2 * kPi * 0.11 * f) : 0)));
    }
    return v;
}

TEST(Spectrogram, ColumnsMatchTheDirectTransform) {
    const std::vector<int16_t> v = Fixture(3000);
    const FrameValues<int16_t> frames{v, 2, 32767.0};
    ColumnTransform transform(256);
    struct Case {
        int channel;
        int64_t first, count;
    } cases[] = {
        {0, 1000, 1},     // one transform, centred on the frame
        {0, 512, 512},    // four overlapping transforms averaged
        {1, 0, 64},       // reaching before the start: silence there
        {1, 1400, 256},   // across the end of the right channel's tone
        {1, 2900, 200},   // reaching past the end of the file
    };
    for (const Case& c : cases) {
        std::vector<float> db(transform.Bins());
        ASSERT_TRUE(transform.Levels(frames, c.channel, c.first, c.count, db.data()));
        const std::vector<double> want = DirectLevels(v, 2, c.channel, 256, c.first, c.count);
        for (size_t k = 0; k < db.size(); ++k) {
            if (want[k] < kSpectrogramFloorDb) continue;  // below what is shown
            EXPECT_NEAR(db[k], want[k], 0.02) << "case " << c.first << "+" << c.count << " bin " << k;
        }
    }
}

template <class T>
std::vector<T> ToneOf(double amplitude, int n, int bin, int frames) {
    std::vector<T> v;
    for (int f = 0; f < frames; ++f) {
        v.push_back(static_cast<T>(std::round(amplitude * std::sin(2 * kPi * bin * f / n) * 1e6) / 1e6));
        v.push_back(T{});
    }
    return v;
}

// A sine of amplitude A centred on a bin reads 20 log10(A / full scale) there, whatever the type.
template <class T>
void ExpectToneLevel(double fullScale) {
    const std::vector<T> v = ToneOf<T>(fullScale / 4, 512, 20, 4096);
    const FrameValues<T> frames{v, 2, fullScale};
    ColumnTransform transform(512);
    std::vector<float> left(transform.Bins()), right(transform.Bins());
    ASSERT_TRUE(transform.Levels(AnyFrames(frames), 0, 1024, 2048, left.data()));
    ASSERT_TRUE(transform.Levels(AnyFrames(frames), 1, 1024, 2048, right.data()));
    EXPECT_EQ(std::max_element(left.begin(), left.end()) - left.begin(), 20);
    EXPECT_NEAR(left[20], 20 * std::log10(0.25), 0.05);
    EXPECT_LT(left[40], -60.0f);
    EXPECT_LT(*std::max_element(right.begin(), right.end()), kSpectrogramFloorDb);
}

TEST(Spectrogram, AToneReadsItsLevelAtItsBinForEverySampleType) {
    ExpectToneLevel<int16_t>(32767.0);
    ExpectToneLevel<int32_t>(8388607.0);  // 24-bit values held in 32 bits
    ExpectToneLevel<float>(1.0);
}

// A document of each held type is read as it holds its values, against its own full scale.
TEST(Spectrogram, ReadsTheDocumentsHeldType) {
    auto hold = [](EditorState& state, auto values, int16_t bits, SampleType type) {
        SampleBuffer units(values.size() * sizeof(values[0]) / 2);
        std::memcpy(units.data(), values.data(), values.size() * sizeof(values[0]));
        state.wave.Restore("", {}, 8000, bits, 2, {}, {}, "", std::move(units), {}, type);
    };
    EditorState wide, real;
    hold(wide, ToneOf<int32_t>(8388608.0 / 4, 512, 20, 4096), 24, SampleType::kInt32);
    hold(real, ToneOf<float>(0.25, 512, 20, 4096), 32, SampleType::kFloat32);
    for (const EditorState* state : {&wide, &real}) {
        ColumnTransform transform(512);
        std::vector<float> db(transform.Bins());
        ASSERT_TRUE(transform.Levels(FramesOfState(*state), 0, 1024, 2048, db.data()));
        EXPECT_NEAR(db[20], 20 * std::log10(0.25), 0.05);
    }
    EXPECT_EQ(FramesOfState(wide).index(), 1u);
    EXPECT_EQ(FramesOfState(real).index(), 2u);
}

// NaN and infinities count as silence: a column keeps its tone, one of nothing else is the floor.
TEST(Spectrogram, NonFiniteValuesAreSilence) {
    std::vector<float> v = ToneOf<float>(0.25, 512, 20, 4096);
    for (size_t i = 0; i < v.size(); i += 2) {
        if (i % 1000 == 0) v[i] = std::numeric_limits<float>::quiet_NaN();
        v[i + 1] = i % 4 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    }
    const FrameValues<float> frames{v, 2, 1.0};
    ColumnTransform transform(512);
    std::vector<float> left(transform.Bins()), right(transform.Bins());
    ASSERT_TRUE(transform.Levels(frames, 0, 1024, 2048, left.data()));
    ASSERT_TRUE(transform.Levels(frames, 1, 1024, 2048, right.data()));
    EXPECT_NEAR(left[20], 20 * std::log10(0.25), 0.1);
    for (size_t k = 0; k < left.size(); ++k) EXPECT_TRUE(std::isfinite(left[k])) << k;
    EXPECT_LT(*std::max_element(right.begin(), right.end()), kSpectrogramFloorDb);
}

TEST(Spectrogram, RefusesAFrameSizeItDoesNotTake) {
    for (int32_t n : {128, 1000, 16384}) EXPECT_THROW(ColumnTransform{n}, Error) << n;
}

// Keeps the last picture of each lane.
class PixelCanvas final : public Canvas {
public:
    explicit PixelCanvas(int columns, int rows) : columns_(columns), rows_(rows) {}
    float Width() const override { return 15.0f * columns_; }
    float Height() const override { return 15.0f * rows_; }
    void Clear() override { lanes.clear(); }
    void LineTo(float, float, Rgb) override {}
    void Pixels(float, float, float, float, const uint32_t* p, int columns, int rows) override {
        if (columns == columns_) lanes.push_back({std::vector<uint32_t>(p, p + columns * rows), rows});
    }
    struct Lane {
        std::vector<uint32_t> pixels;
        int rows;
        uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * (int)(pixels.size() / rows) + x)]; }
    };
    std::vector<Lane> lanes;

private:
    int columns_, rows_;
};

uint32_t Argb(Rgb c) { return 0xff000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

int Brightness(uint32_t p) { return static_cast<int>((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)); }

// The brightest row of column x.
int BrightestRow(const PixelCanvas::Lane& lane, int x) {
    int best = 0;
    for (int y = 0; y < lane.rows; ++y)
        if (Brightness(lane.At(x, y)) > Brightness(lane.At(x, best))) best = y;
    return best;
}

TEST(Spectrogram, TheCacheFillsInWithoutWaitingAndStartsAgainOnNewSamples) {
    // 2 s at 8 kHz: 1 kHz on the left (a quarter of the way up a linear axis), silence on the right.
    std::vector<int16_t> v;
    for (int f = 0; f < 16000; ++f) {
        v.push_back(static_cast<int16_t>(std::lround(16000 * std::sin(2 * kPi * f / 8))));
        v.push_back(0);
    }
    EditorState state;
    state.wave.Restore("", {}, 8000, 16, 2, {}, {}, "", SampleBuffer(v));
    SpectrogramCache cache;
    PixelCanvas view(100, 200);
    const SpectrogramLook look{.shown = {}, .columns = 100, .rows = 200, .top = 0, .logarithmic = false, .frameSize = 256};
    DrawSpectrogram(state, cache, view, look);
    ASSERT_EQ(view.lanes.size(), 2u);
    EXPECT_EQ(view.lanes[0].At(50, 50), Argb(kSpectrogramPending));  // nothing waited for
    // The selection view asks for its pieces without forgetting those of the waveform view.
    PixelCanvas sel(100, 200);
    SpectrogramLook magnified = look;
    magnified.shown = {8001, 8000};
    magnified.magnified = true;
    DrawSpectrogram(state, cache, sel, magnified);
    cache.Wait();
    DrawSpectrogram(state, cache, sel, magnified);
    EXPECT_NEAR(BrightestRow(sel.lanes[0], 50), 75, 2);
    DrawSpectrogram(state, cache, view, look);
    const PixelCanvas::Lane& left = view.lanes[0];
    EXPECT_NEAR(BrightestRow(left, 50), left.rows * 3 / 4, 2);
    EXPECT_GT(Brightness(left.At(50, BrightestRow(left, 50))), 500);
    EXPECT_EQ(view.lanes[1].At(50, 10), Argb(SpectrogramColour(kSpectrogramFloorDb)));
    // Zoomed in, the coarser level stands in at once.
    SpectrogramLook zoomed = look;
    zoomed.shown = {1, 16000};
    DrawSpectrogram(state, cache, view, zoomed);
    EXPECT_NEAR(BrightestRow(view.lanes[0], 50), left.rows * 3 / 4, 2);
    cache.Stop();
    EXPECT_FALSE(cache.Busy());
    // New samples: the old picture goes; the new one is silence.
    std::fill(state.wave.MutableSamples().begin(), state.wave.MutableSamples().end(), int16_t{0});
    DrawSpectrogram(state, cache, view, look);
    EXPECT_EQ(view.lanes[0].At(50, 75), Argb(kSpectrogramPending));
    cache.Wait();
    DrawSpectrogram(state, cache, view, look);
    EXPECT_EQ(view.lanes[0].At(50, 75), Argb(SpectrogramColour(kSpectrogramFloorDb)));
}

}  // namespace
}  // namespace sonvira
