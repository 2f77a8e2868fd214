// SPDX-License-Identifier: GPL-3.0-or-later
// 24-bit, 32-bit and float files held in their own format: what is held, what Save writes back,
// the 16-bit reading, and 64-bit floats held as 32-bit ones.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/wav_bytes.h"
#include "support/wave_fixture.h"
#include "wave/sample_codecs.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using test::Bytes;
using test::MakeWav;
using test::WavShape;

class WideFormats : public test::WaveFileFixture {};

template <class T>
Bytes Raw(const std::vector<T>& values) {
    Bytes b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.data(), b.size());
    return b;
}

Bytes Packed24(const std::vector<int32_t>& values) {
    Bytes b;
    for (const int32_t v : values)
        for (int i = 0; i < 3; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return b;
}

template <class T>
std::vector<T> Held(const clsWaveFile& w) {
    std::vector<T> out;
    w.VisitValues([&](auto v) {
        if constexpr (std::is_same_v<typename decltype(v)::value_type, T>) out.assign(v.begin(), v.end());
    });
    return out;
}

// Each file opens as its own format without a note, holds its values as they are (24-bit ones
// sign-extended), and a save with no edit writes the very bytes that were read; one value
// changed changes only its own bytes.
TEST_F(WideFormats, OpenAsTheyAreAndSaveByteForByte) {
    const std::vector<int32_t> v24 = {0, 1, -1, 8388607, -8388608, 128, -129, 4660};
    const std::vector<int32_t> v32 = {0, 1, -1, INT32_MAX, INT32_MIN, 65536, -65537, 123456789};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> vf = {0.0f, 0.5f, -1.0f, 1.5f, nan, inf, -inf, 1e-30f};
    struct Case {
        const char* name;
        uint16_t tag, bits, channels, validBits;
        Bytes data;
        const char* word;
    };
    const std::vector<Case> cases = {
        {"24-bit", 1, 24, 1, 0, Packed24(v24), "int 24"},
        {"24-bit extensible stereo", 1, 24, 2, 24, Packed24(v24), "int 24"},
        {"20 valid bits in 24", 1, 24, 2, 20, Packed24({16, -16, 8388592, -8388608, 0, 32, 48, -64}), "int 24"},
        {"32-bit", 1, 32, 2, 0, Raw(v32), "int 32"},
        {"32-bit float", 3, 32, 1, 0, Raw(vf), "float 32"},
        {"32-bit float extensible", 3, 32, 2, 32, Raw(vf), "float 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavShape s;
        s.formatTag = c.validBits ? 0xFFFE : c.tag;
        if (c.validBits) s.fmtExtension = test::Extensible(c.tag, c.validBits, 3);
        s.bits = c.bits;
        s.channels = c.channels;
        s.data = c.data;
        s.after = test::Chunk("LIST", {'I', 'N', 'F', 'O'});
        const Bytes file = MakeWav(s);
        ASSERT_TRUE(Open(file));
        EXPECT_TRUE(sink.notes.empty());
        EXPECT_EQ(wave.ConvertedFrom(), "");
        EXPECT_STREQ(wave.Format().Word(), c.word);
        EXPECT_EQ(wave.GetBitsPerSample(), c.bits);
        EXPECT_EQ(wave.DLen(), 8);
        EXPECT_EQ(wave.Units().size(), 16u) << "4 bytes a value";
        if (c.tag == 3) {
            const std::vector<float> got = Held<float>(wave);
            ASSERT_EQ(got.size(), vf.size());
            EXPECT_EQ(std::memcmp(got.data(), vf.data(), 4 * vf.size()), 0) << "NaN and infinities held as they are";
        } else if (c.bits == 32) {
            EXPECT_EQ(Held<int32_t>(wave), v32);
        } else if (!c.validBits || c.validBits == 24) {
            EXPECT_EQ(Held<int32_t>(wave), v24);
        }
        wave.SaveFile();
        EXPECT_EQ(Saved(), file);
        wave.VisitValues([](auto v) { v[2] = 0; });
        wave.SaveFile();
        const Bytes edited = Saved();
        ASSERT_EQ(edited.size(), file.size());
        const size_t width = c.bits / 8, at = file.size() - s.after.size() - c.data.size() + 2 * width;
        for (size_t i = 0; i < file.size(); ++i)
            if (i < at || i >= at + width) ASSERT_EQ(edited[i], file[i]) << "byte " << i;
    }
}

// The 16-bit reading (views, the FFT, the play file) is the reading rule the 16-bit documents of
// these files had: rounded v / 2^(B-16) and rounded x 32768, halves to even, clamped, NaN 0.
TEST_F(WideFormats, SixteenBitReadingIsTheOldReadingRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Reading16(128, 24), 0);
    EXPECT_EQ(Reading16(384, 24), 2);
    EXPECT_EQ(Reading16(640, 24), 2);
    EXPECT_EQ(Reading16(-128, 24), 0);
    EXPECT_EQ(Reading16(8388607, 24), 32767);
    EXPECT_EQ(Reading16(-8388608, 24), -32768);
    EXPECT_EQ(Reading16(0x18000, 32), 2);
    EXPECT_EQ(Reading16(INT32_MIN, 32), -32768);
    EXPECT_EQ(Reading16(1.5f / 32768), 2);
    EXPECT_EQ(Reading16(2.5f / 32768), 2);
    EXPECT_EQ(Reading16(nan), 0);
    EXPECT_EQ(Reading16(2.0f), 32767);
    // The play file of a 24-bit document holds those readings.
    WavShape s;
    s.bits = 24;
    s.data = Packed24({128, 384, 8388607});
    ASSERT_TRUE(Open(MakeWav(s)));
    const std::string play = dir.File("play.wav");
    wave.WritePlayFile(1, 3, play);
    EXPECT_EQ(test::ReadBytes(play), test::Wav16({0, 2, 32767}));
    EXPECT_EQ(wave.GetD(2), 2);
}

// 64-bit floats are held as 32-bit ones, with a note, and Save over the original asks.
TEST_F(WideFormats, DoubleFloatsAreHeldAsSingleOnes) {
    WavShape s;
    s.formatTag = 3;
    s.bits = 64;
    s.data = Raw<double>({0.1, -2.0, 1e-300});
    ASSERT_TRUE(Open(MakeWav(s)));
    EXPECT_STREQ(wave.Format().Word(), "float 32");
    EXPECT_EQ(sink.notes, std::vector<std::string>{"converted from 64-bit float samples to 32-bit float"});
    EXPECT_EQ(Held<float>(wave), (std::vector<float>{0.1f, -2.0f, 0.0f}));
    EXPECT_EQ(wave.OverwriteLoss().English(), "This file holds 64-bit float samples. Saving writes 32-bit float samples over it.");
    const std::string other = dir.File("out.wav");
    wave.SaveFile(other);
    clsWaveFile again;
    ASSERT_TRUE(again.OpenFile(other, sink));
    EXPECT_STREQ(again.Format().Word(), "float 32");
    EXPECT_EQ(Held<float>(again), Held<float>(wave));
}

// A float file's fact chunk counts its frames: as it was while they are as read, the new count
// after a change of length.
TEST_F(WideFormats, TheFactChunkFollowsTheLength) {
    WavShape s;
    s.formatTag = 3;
    s.bits = 32;
    s.between = test::Chunk("fact", {4, 0, 0, 0});
    s.data = Raw<float>({0.5f, 0.25f, 0.125f, 1.0f});
    const Bytes file = MakeWav(s);
    ASSERT_TRUE(Open(file));
    wave.SaveFile();
    EXPECT_EQ(Saved(), file);
    wave.changeSize(3);
    wave.SaveFile();
    const Bytes saved = Saved();
    s.between = test::Chunk("fact", {3, 0, 0, 0});
    s.data.resize(12);
    EXPECT_EQ(saved, MakeWav(s));
}

// New files of every format save a header their own reading takes back.
TEST_F(WideFormats, NewFilesOfEveryFormatReadBack) {
    for (const SampleFormat f : {SampleFormat::Int(24), SampleFormat::Int(32), SampleFormat::Float32()}) {
        SCOPED_TRACE(f.Word());
        clsWaveFile made;
        made.NewFile(48000, 2, f, 6);
        made.VisitValues([](auto v) { v[1] = 3; });
        const std::string out = dir.File("new.wav");
        made.SaveFile(out);
        clsWaveFile again;
        ASSERT_TRUE(again.OpenFile(out, sink));
        EXPECT_EQ(again.Format(), f);
        EXPECT_EQ(again.GetNoOfChannels(), 2);
        EXPECT_EQ(again.Units(), made.Units());
    }
}

}  // namespace
}  // namespace sonvira
