// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrogram: the level of each frequency of a channel against time, by a short-time
// transform (Hann-windowed frames, FFTW's single-precision real transform). A column of the
// picture stands for a run of frames; where it holds more than half a frame size, it is the mean
// power of frames overlapping by half across it, so that nothing between two columns goes
// unseen. Written over a span of values of any sample type, with that type's full scale.

#include <atomic>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace sonvira {

inline constexpr int32_t kSpectrogramMinFrame = 256, kSpectrogramMaxFrame = 8192, kSpectrogramDefaultFrame = 2048;
// The colour map's range in dBFS: the floor colour at and below kSpectrogramFloorDb.
inline constexpr float kSpectrogramFloorDb = -120.0f, kSpectrogramTopDb = 0.0f;

bool ValidSpectrogramFrame(int32_t size);

// Interleaved frames of one sample type: `channels` values a frame, `fullScale` the magnitude
// that reads 0 dBFS.
template <class T>
struct FrameValues {
    std::span<const T> values;
    int channels = 1;
    double fullScale = 1.0;
    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(values.size()) / channels : 0; }
};
using AnyFrames = std::variant<FrameValues<int16_t>, FrameValues<int32_t>, FrameValues<float>>;

// A column of `first`.. first + count - 1 (0-based frames; those outside the file count as
// silence) of one channel: frameSize / 2 + 1 levels in dB, where a sine of amplitude A centred on
// a bin reads 20 log10(A / fullScale) there (as in the analyser); kSpectrogramFloorDb - 1 where
// there is no power. One transform a thread: not shared between threads.
class ColumnTransform {
public:
    explicit ColumnTransform(int32_t frameSize);
    ~ColumnTransform();
    ColumnTransform(const ColumnTransform&) = delete;
    ColumnTransform& operator=(const ColumnTransform&) = delete;

    int32_t FrameSize() const { return n_; }
    size_t Bins() const { return static_cast<size_t>(n_ / 2 + 1); }
    // The transforms a column of `count` frames takes.
    int64_t TransformsOf(int64_t count) const;
    // False when `stop` was set before the column was whole (`db` then undefined).
    template <class T>
    bool Levels(const FrameValues<T>& frames, int channel, int64_t first, int64_t count, float* db,
                const std::atomic<bool>* stop = nullptr);
    bool Levels(const AnyFrames& frames, int channel, int64_t first, int64_t count, float* db,
                const std::atomic<bool>* stop = nullptr);

private:
    template <class T>
    void Window(const FrameValues<T>& frames, int channel, int64_t start);

    int32_t n_;
    std::vector<float> window_;
    double dbOffset_;  // converts 10 log10 of a bin's power to dBFS, before the full scale
    float* in_ = nullptr;
    void* out_ = nullptr;
    void* plan_ = nullptr;
    std::vector<double> power_;
};

// A level held in a byte: half-dB steps up from kSpectrogramFloorDb (0: at or below it).
uint8_t QuantizeDb(float db);
float LevelOfByte(uint8_t q);

}  // namespace sonvira
