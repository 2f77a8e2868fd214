// SPDX-License-Identifier: GPL-3.0-or-later
// Recording's core: a take shown while it grows and kept as one undo step, the device's format
// turned into the file's, and the level meter against tones of known level.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "editor/journal.h"
#include "editor/recording.h"
#include "editor/test_edits_fixture.h"
#include "wave/sound_input.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Ramp;
using test::Samples;

TEST(RecordingTake, GrowsLiveThenIsOneUndoStepAtTheSelectionsStart) {
    // Selection ends are sample indices counted from 1, and each piece is one Append call.
    struct Case {
        const char* what;
        Samples in;
        uint16_t channels;
        int32_t selStart, selEnd;
        std::vector<Samples> pieces;
        Samples out;
    };
    // A take goes in before the frame that holds the selection's start. In the mid-frame case
    // sample 4 is the second value of the frame made of samples 3 and 4, so the take lands in
    // front of sample 3 and the channels stay in step.
    const Case cases[] = {
        {"mono, inside", Ramp(5), 1, 3, 3, {{100, 101}, {102}}, {1, 2, 100, 101, 102, 3, 4, 5}},
        {"mono, a selection is not replaced", Ramp(5), 1, 2, 4, {{7, 8, 9}}, {1, 7, 8, 9, 2, 3, 4, 5}},
        // The frame's first value; a half frame waits for its other half.
        {"stereo, mid-frame start", Ramp(6), 2, 4, 4, {{50, 51, 52}, {53}}, {1, 2, 50, 51, 52, 53, 3, 4, 5, 6}},
        {"stereo, a half frame at the end is dropped", Ramp(4), 2, 1, 1, {{9, 9, 8}}, {9, 9, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc(c.in, c.channels);
        doc.Select(c.selStart, c.selEnd);
        Samples shown = c.in;
        {
            RecordingTake take(doc.state);
            // The pieces may end inside a frame: 50, 51, 52 leaves 52 waiting until 53 completes
            // its frame.
            for (const Samples& p : c.pieces) take.Append(p);
            // Shown at once, with nothing changed for the history yet.
            EXPECT_EQ(doc.state.history.UndoCount(), 0u);
            EXPECT_FALSE(doc.state.blnChanged);
            // Whole frames, which leaves out a waiting half: 9, 9, 8 in stereo counts as 1.
            EXPECT_EQ(take.Frames(), static_cast<int64_t>(c.out.size() - c.in.size()) / c.channels);
            EXPECT_EQ(doc.Buffer(), c.out);
            take.Finish();
            EXPECT_EQ(take.Position(), doc.state.lngSelStart);
        }
        EXPECT_EQ(doc.Buffer(), c.out);
        EXPECT_TRUE(doc.state.blnChanged);
        // Finish selects what was recorded; both ends are included, hence the + 1.
        EXPECT_EQ(doc.state.lngSelEnd - doc.state.lngSelStart + 1, static_cast<int32_t>(c.out.size() - c.in.size()));
        // One step however many pieces arrived, so a single Undo removes the whole take.
        ASSERT_EQ(doc.state.history.UndoCount(), 1u);
        ASSERT_TRUE(doc.state.history.Undo(doc.state));
        EXPECT_EQ(doc.Buffer(), c.in);
        ASSERT_TRUE(doc.state.history.Redo(doc.state));
        EXPECT_EQ(doc.Buffer(), c.out);
    }
}

TEST(RecordingTake, AbandonedOrEmptyTakesLeaveTheFileAsItWas) {
    Doc doc(Ramp(6), 2);
    doc.Select(3, 4);
    {
        RecordingTake take(doc.state);
        take.Append(Samples{1, 2, 3, 4});
        take.Abandon();
    }
    EXPECT_EQ(doc.Buffer(), Ramp(6));
    {
        RecordingTake take(doc.state);
        take.Append(Samples{1, 2});
    }  // destroyed while recording: abandoned
    EXPECT_EQ(doc.Buffer(), Ramp(6));
    {
        RecordingTake take(doc.state);
        // A lone value in stereo completes no frame, so Finish returns 0 and, as checked below,
        // records no step.
        take.Append(Samples{1});  // half a frame only
        EXPECT_EQ(take.Finish(), 0);
    }
    EXPECT_EQ(doc.Buffer(), Ramp(6));
    EXPECT_FALSE(doc.state.blnChanged);
    EXPECT_EQ(doc.state.history.UndoCount(), 0u);
}

TEST(RecordingTake, TwoTakesUndoToTheFirstExactly) {
    Doc doc(Ramp(4));
    doc.Select(1, 1);
    RecordingTake first(doc.state);
    first.Append(Samples{10, 11, 12});
    first.Finish();
    const SampleBuffer afterFirst = doc.Buffer();
    // The second take starts inside the first, before sample 2, so its Undo has to close a gap in
    // the middle of recorded sound.
    doc.Select(2, 3);
    RecordingTake second(doc.state);
    second.Append(Samples{20, 21});
    second.Finish();
    EXPECT_EQ(doc.Buffer(), (Samples{10, 20, 21, 11, 12, 1, 2, 3, 4}));
    ASSERT_TRUE(doc.state.history.Undo(doc.state));
    EXPECT_EQ(doc.Buffer(), afterFirst);
}

// Values of a 4-byte type as the document's units.
template <typename T>
std::vector<int16_t> Units(const std::vector<T>& values) {
    std::vector<int16_t> u(values.size() * sizeof(T) / 2);
    std::memcpy(u.data(), values.data(), values.size() * sizeof(T));
    return u;
}

// A take in a 24-bit stereo document: whole values and frames only, shown in place, one undo
// step that takes the wide values away again.
TEST(RecordingTake, WiderDocumentTakesWholeValuesAndFrames) {
    Doc doc(Samples(8), 2);
    const std::vector<int32_t> before = {1, -1, 8388607, -8388608};
    doc.state.wave.ReplaceSamples(SampleBuffer(Units(before)), SampleFormat::Int(24));
    doc.Select(3, 3);
    const std::vector<int16_t> piece = Units(std::vector<int32_t>{70000, -70000, 5});
    {
        RecordingTake take(doc.state);
        // A frame and a half, split inside a value: the rest waits.
        take.Append(std::span(piece).first(3));
        take.Append(std::span(piece).subspan(3));
        EXPECT_EQ(take.Frames(), 1);
        take.Append(Units(std::vector<int32_t>{6}));
        EXPECT_EQ(take.Frames(), 2);
        take.Finish();
    }
    auto held = [&] {
        return doc.state.wave.VisitValues([](auto v) { return std::vector<double>(v.begin(), v.end()); });
    };
    EXPECT_EQ(held(), (std::vector<double>{1, -1, 70000, -70000, 5, 6, 8388607, -8388608}));
    EXPECT_EQ(doc.state.lngSelStart, 3);
    EXPECT_EQ(doc.state.lngSelEnd, 6);
    ASSERT_TRUE(doc.state.history.Undo(doc.state));
    EXPECT_EQ(held(), (std::vector<double>{1, -1, 8388607, -8388608}));
}

// The values as raw bytes in the machine's own byte order, the form in which the converter takes
// device data.
template <typename T>
std::vector<std::byte> Bytes(const std::vector<T>& v) {
    std::vector<std::byte> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

TEST(InputConverter, SampleKindsAndChannels) {
    using S = InputFormat::Sample;
    struct Case {
        const char* what;
        InputFormat device;
        std::vector<std::byte> bytes;
        int channels;
        Samples out;
    };
    // 8-bit values are centred on 128 and scaled by 256: 255 gives 127 * 256 = 32512. 32-bit
    // values keep their upper half, so 65536 gives 1 and INT32_MAX gives 32767 without
    // overflowing. The mean of -1 and -2 is -1.5 and must come out as -2, so cutting towards zero
    // would fail.
    const Case cases[] = {
        {"int16 as it is", {S::Int16, 2, 8000}, Bytes<int16_t>({1, -2, 32767, -32768}), 2, {1, -2, 32767, -32768}},
        {"uint8", {S::UInt8, 1, 8000}, Bytes<uint8_t>({128, 255, 0, 192}), 1, {0, 32512, -32768, 16384}},
        {"int32", {S::Int32, 1, 8000}, Bytes<int32_t>({65536, INT32_MIN, INT32_MAX}), 1, {1, -32768, 32767}},
        {"float, clamped, NaN as 0", {S::Float, 1, 8000}, Bytes<float>({0.5f, -2.0f, 2.0f, NAN}), 1, {16384, -32768, 32767, 0}},
        {"mono to stereo", {S::Int16, 1, 8000}, Bytes<int16_t>({5, -7}), 2, {5, 5, -7, -7}},
        {"stereo to mono: the mean", {S::Int16, 2, 8000}, Bytes<int16_t>({100, 300, -1, -2}), 1, {200, -2}},
        {"four to stereo: the first two", {S::Int16, 4, 8000}, Bytes<int16_t>({1, 2, 3, 4}), 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target rate equals the device's, so no resampling blurs the values and they can be
        // compared exactly.
        InputConverter convert(c.device, c.channels, c.device.rate);
        Samples out;
        // Split inside a sample: the partial frame waits.
        const size_t half = c.bytes.size() / 2 + 1;
        // Both calls and Flush append to the same output, so a value lost or doubled at the split
        // would show.
        convert.Convert(std::span(c.bytes).first(half), out);
        convert.Convert(std::span(c.bytes).subspan(half), out);
        convert.Flush(out);
        EXPECT_EQ(out, c.out);
    }
    // A device format without channels is refused by the constructor, before any data arrives.
    EXPECT_THROW(InputConverter({S::Int16, 0, 8000}, 1, 8000), Error);
}

// A wider document takes the device's values at its own width: nothing of a 32-bit device is
// lost to a 24- or 32-bit document, and a float one keeps values beyond full scale.
TEST(InputConverter, WiderDocumentsKeepWhatTheDeviceGives) {
    using S = InputFormat::Sample;
    const auto wide = Bytes<int32_t>({INT32_MAX, INT32_MIN, 384, 640, -384});
    auto convert = [](const InputFormat& device, int bits, const std::vector<std::byte>& bytes, auto out) {
        const SampleFormat format = std::is_same_v<decltype(out), std::vector<float>> ? SampleFormat::Float32()
                                                                                       : SampleFormat::Int(static_cast<int16_t>(bits));
        InputConverter c(device, 1, device.rate, format);
        const size_t half = bytes.size() / 2 + 1;
        c.Convert(std::span(bytes).first(half), out);
        c.Convert(std::span(bytes).subspan(half), out);
        c.Flush(out);
        return out;
    };
    EXPECT_EQ(convert({S::Int32, 1, 8000}, 24, wide, std::vector<int32_t>{}),
              (std::vector<int32_t>{8388607, -8388608, 2, 2, -2}));
    EXPECT_EQ(convert({S::Int32, 1, 8000}, 32, wide, std::vector<int32_t>{}),
              (std::vector<int32_t>{INT32_MAX, INT32_MIN, 384, 640, -384}));
    EXPECT_EQ(convert({S::Int16, 1, 8000}, 24, Bytes<int16_t>({1, -2, -32768}), std::vector<int32_t>{}),
              (std::vector<int32_t>{256, -512, -8388608}));
    const auto floats = convert({S::Float, 1, 8000}, 32, Bytes<float>({0.5f, 2.0f, NAN}), std::vector<float>{});
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 2.0f, 0.0f}));
}

TEST(LevelMeter, WiderValuesAgainstTheirOwnFullScale) {
    const std::vector<int32_t> loud = {-8388608, 4194304};
    const auto levels24 = MeasureLevels<int32_t>(loud, 1, SampleFormat::Int(24));
    EXPECT_NEAR(levels24[0].peakDb, 0.0, 1e-5);
    EXPECT_TRUE(levels24[0].clipped);
    const std::vector<float> half = {0.5f, NAN, -0.5f, INFINITY};
    const auto levelsF = MeasureLevels<float>(half, 1, SampleFormat::Float32());
    EXPECT_NEAR(levelsF[0].peakDb, -6.0206, 1e-3);
    EXPECT_NEAR(levelsF[0].rmsDb, -6.0206, 1e-3);
    EXPECT_FALSE(levelsF[0].clipped);
    EXPECT_TRUE(MeasureLevels<float>(std::vector<float>{-1.5f}, 1, SampleFormat::Float32())[0].clipped);
}

// A tone of `frequency` Hz and amplitude `amplitude` (of 32767), `seconds` long, mono.
std::vector<int16_t> Tone(double frequency, double amplitude, int32_t rate, double seconds) {
    std::vector<int16_t> v(static_cast<size_t>(rate * seconds));
    // Scaling by 32767 rather than 32768 keeps a tone of amplitude 1 within int16_t.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    return v;
}

// The frequency of a tone from its zero crossings upwards.
double Frequency(const Samples& v, int32_t rate) {
    std::vector<double> ups;
    // Each crossing is placed between two samples by a straight line: -3 followed by 1 crosses
    // 0.75 of the way. The divisor can't be zero, since the first value is negative and the second
    // is not.
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0 && v[i] >= 0) ups.push_back(static_cast<double>(i - 1) + v[i - 1] / double(v[i - 1] - v[i]));
    // n crossings enclose n - 1 periods. With fewer than two there is no period to measure, and 0
    // makes the caller's comparison fail instead of dividing by zero.
    return ups.size() < 2 ? 0 : (ups.size() - 1) * rate / (ups.back() - ups.front());
}

TEST(InputConverter, RateConversionKeepsTheToneAndTheLength) {
    const auto tone = Tone(440, 0.5, 48000, 1.0);
    const auto bytes = Bytes(tone);
    InputConverter convert({InputFormat::Sample::Int16, 1, 48000}, 1, 44100);
    Samples out;
    // An odd piece length cuts 2-byte samples in half, so state must carry over between calls; the
    // last piece is shorter.
    for (size_t at = 0; at < bytes.size(); at += 4001)  // odd pieces
        convert.Convert(std::span(bytes).subspan(at, std::min<size_t>(4001, bytes.size() - at)), out);
    convert.Flush(out);
    EXPECT_NEAR(static_cast<double>(out.size()), 44100.0, 2.0);
    // Samples passed through unconverted would read as 440 * 44100 / 48000, about 404 Hz, far
    // outside the 0.1 percent allowed.
    EXPECT_NEAR(Frequency(out, 44100), 440.0, 440.0 * 0.001);
}

TEST(LevelMeter, TonesOfKnownLevel) {
    struct Case {
        double amplitude, peakDb, rmsDb;
    };
    // A sine's RMS is its peak less 3.01 dB.
    for (const Case& c : {Case{1.0, 0.0, -3.01}, Case{0.5, -6.02, -9.03}, Case{0.1, -20.0, -23.01},
                          Case{0.01, -40.0, -43.01}}) {
        SCOPED_TRACE(c.amplitude);
        const auto left = Tone(997, c.amplitude, 44100, 0.1);
        Samples stereo;
        // The tone goes to the left and silence to the right, so a meter that mixed the channels
        // would fail on both.
        for (int16_t v : left) stereo.insert(stereo.end(), {v, 0});
        const auto levels = MeasureLevels(stereo, 2);
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_NEAR(levels[0].peakDb, c.peakDb, 0.5);
        EXPECT_NEAR(levels[0].rmsDb, c.rmsDb, 0.5);
        EXPECT_EQ(levels[0].clipped, c.amplitude == 1.0);
        // Silence has no finite level in decibels, so it is reported as minus infinity.
        EXPECT_TRUE(std::isinf(levels[1].peakDb) && levels[1].peakDb < 0);
        EXPECT_TRUE(std::isinf(levels[1].rmsDb));
        EXPECT_FALSE(levels[1].clipped);
    }
    EXPECT_TRUE(MeasureLevels(Samples{-32768}, 1)[0].clipped);
    // The most negative sample is exactly full scale; measured against 32767 it would come out
    // slightly above 0 dB.
    EXPECT_DOUBLE_EQ(MeasureLevels(Samples{-32768}, 1)[0].peakDb, 0.0);
}

}  // namespace
}  // namespace sonvira
