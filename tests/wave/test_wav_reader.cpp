// SPDX-License-Identifier: GPL-3.0-or-later
// Reading WAV files: what is accepted, what is rejected with "Invalid File", and the numbers
// the samples load as.

#include <sys/resource.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/wav_bytes.h"
#include "support/wave_fixture.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using test::Bytes;
using test::MakeWav;
using test::WavShape;

class Reader : public test::WaveFileFixture {};

TEST_F(Reader, CanonicalStereoFile) {
    std::vector<int16_t> v{1, -2, 300, -32768, 32767, 0};
    ASSERT_TRUE(Open(test::Wav16(v, 2, 44100)));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(wave.Header().size(), 44u);
    EXPECT_EQ(wave.DLen(), 6);
    EXPECT_EQ(wave.GetSampleRate(), 88200);
    EXPECT_EQ(wave.GetNoOfChannels(), 2);
    EXPECT_EQ(wave.GetBitsPerSample(), 16);
    EXPECT_EQ(Samples(), v);
    EXPECT_EQ(wave.Path(), path);
}

TEST_F(Reader, MonoAndStereoRates) {
    ASSERT_TRUE(Open(test::Wav16({1, 2}, 2, 22050)));
    EXPECT_EQ(wave.GetSampleRate(), 44100);
    ASSERT_TRUE(Open(test::Wav16({1, 2}, 1, 22050)));
    EXPECT_EQ(wave.GetSampleRate(), 22050);
}

// Each row breaks one thing of an otherwise good file; the reason is what the user reads.
struct RejectCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
};

TEST_F(Reader, RejectsMalformedFilesWithTheirReason) {
    const std::vector<RejectCase> cases = {
        {"not RIFF", [](Bytes& b) { b[0] = 'X'; }, "the file is not a WAV file (it does not start with RIFF)"},
        {"big-endian", [](Bytes& b) { b[3] = 'X'; }, "big-endian (RIFX) WAV files are not supported"},
        {"not WAVE", [](Bytes& b) { b[8] = 'X'; }, "the file is a RIFF file but not a WAV file"},
        {"no fmt", [](Bytes& b) { b[12] = 'X'; }, "the file has no fmt chunk before its samples"},
        {"extensible without its extension", [](Bytes& b) { b[20] = 0xFE; b[21] = 0xFF; },
         "the extensible fmt chunk is too short"},
        {"MP3", [](Bytes& b) { b[20] = 0x55; }, "the file uses compressed format 0x0055 (MP3), which is not supported"},
        {"unknown tag", [](Bytes& b) { b[20] = 0x34; b[21] = 0x12; }, "the file uses format 0x1234, which is not supported"},
        {"float of 16 bits", [](Bytes& b) { b[20] = 3; }, "floating-point samples of 16 bits are not supported"},
        {"32768 channels", [](Bytes& b) { b[22] = 0; b[23] = 0x80; }, "the file has 32768 channels; at most 32767 are supported"},
        {"0 channels", [](Bytes& b) { b[22] = 0; b[23] = 0; }, "the file has no channels"},
        {"12 bits", [](Bytes& b) { b[34] = 12; }, "PCM samples of 12 bits are not supported"},
        {"rate 0", [](Bytes& b) { test::Set32(b, 24, 0); }, "the sample rate 0 is not valid"},
        {"rate 2^31", [](Bytes& b) { test::Set32(b, 24, 0x80000000u); }, "the sample rate 2147483648 is not valid"},
        {"channels x rate overflows", [](Bytes& b) { b[22] = 2; test::Set32(b, 24, 0x40000000u); },
         "the sample rate 1073741824 is too high for 2 channels"},
        {"data size 0", [](Bytes& b) { test::Set32(b, 40, 0); }, "the file holds no samples"},
        {"data size 1 at 16 bits", [](Bytes& b) { test::Set32(b, 40, 1); }, "the file holds no samples"},
        {"negative fmt size", [](Bytes& b) { test::Set32(b, 16, 0xFFFFFFECu); }, "the file has no data chunk"},
        {"no data chunk", [](Bytes& b) { b[36] = 'x'; }, "the file has no data chunk"},
    };
    for (const auto& c : cases) {
        Bytes b = test::Wav16({10, 20, 30, 40});
        c.damage(b);
        EXPECT_FALSE(Open(b)) << c.name;
        EXPECT_EQ(sink.messages, std::vector<std::string>{"Invalid File"}) << c.name;
        EXPECT_EQ(sink.reasons, std::vector<std::string>{c.reason}) << c.name;
        EXPECT_EQ(sink.unkeyed, 0) << c.name << ": a reason the window cannot translate";
    }
}

TEST_F(Reader, RejectsChunkWalksThatLeaveTheFile) {
    // A chunk claiming more than the file holds, one with a negative size, and one whose next
    // position passes the 32-bit range: each ends the walk with a rejection.
    for (uint32_t size : {1000u, 0xFFFFFFFFu, 0x7FFFFFF0u}) {
        WavShape s;
        s.between = {'J', 'U', 'N', 'K'};
        test::Put32(s.between, size);
        s.data = test::Samples16({1, 2});
        EXPECT_FALSE(Open(MakeWav(s))) << size;
        EXPECT_EQ(sink.reasons, std::vector<std::string>{"the file has no data chunk"});
    }
}

TEST_F(Reader, EighteenByteFmtBodyIsAccepted) {
    WavShape s;
    s.fmtSize = 18;
    s.data = test::Samples16({5, 6, 7});
    ASSERT_TRUE(Open(MakeWav(s)));
    EXPECT_EQ(wave.Header().size(), 38u + 8u);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{5, 6, 7}));
}

TEST_F(Reader, OddFmtBodyIsSteppedOverWithItsPadByte) {
    WavShape s;
    s.fmtSize = 17;  // the pad byte follows the body
    s.data = test::Samples16({5, -6, 7});
    const Bytes file = MakeWav(s);
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(wave.Header().size(), 20u + 17u + 1u + 8u);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{5, -6, 7}));
}

TEST_F(Reader, DataChunkHeaderThatEndsTheFileIsADataChunkWithoutSamples) {
    // The data chunk's header is the file's last 8 bytes: the walk finds the chunk, whose bytes
    // all lie past the end, so the file holds no samples. One byte less and there is no chunk.
    for (uint16_t bits : {16, 8}) {
        WavShape s;
        s.bits = bits;
        Bytes file = MakeWav(s);
        test::Set32(file, 40, 4);
        EXPECT_FALSE(Open(file)) << bits;
        EXPECT_EQ(sink.reasons, std::vector<std::string>{"the file holds no samples"}) << bits;
    }
    Bytes file = MakeWav(WavShape{});
    test::Set32(file, 40, 4);
    file.pop_back();
    test::Set32(file, 4, static_cast<uint32_t>(file.size() - 8));
    EXPECT_FALSE(Open(file));
    EXPECT_EQ(sink.reasons, std::vector<std::string>{"the file has no data chunk"});
}

TEST_F(Reader, OddChunkBeforeDataIsSteppedOverWithItsPadByteAndKept) {
    WavShape s;
    s.between = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'a'});  // odd body: pad byte follows
    s.data = test::Samples16({-1, 2});
    const Bytes file = MakeWav(s);
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(wave.Header().size(), 44u + 14u);
    EXPECT_TRUE(std::equal(wave.Header().begin(), wave.Header().end(), file.begin()));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{-1, 2}));
}

TEST_F(Reader, RejectedFileLeavesPreviousFileWhole) {
    ASSERT_TRUE(Open(test::Wav16({7, 8, 9}, 2, 8000), "first.wav"));
    const std::string firstPath = path;
    const Bytes header = wave.Header();
    Bytes bad = test::Wav16({1, 2, 3, 4});
    bad[34] = 20;
    EXPECT_FALSE(Open(bad, "second.wav"));
    EXPECT_EQ(wave.Path(), firstPath);
    EXPECT_EQ(wave.Header(), header);
    EXPECT_EQ(wave.GetSampleRate(), 16000);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{7, 8, 9}));
    // A later Save writes the first file to its own path.
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(firstPath), test::Wav16({7, 8, 9}, 2, 8000));
}

TEST_F(Reader, MissingFileIsAnErrorAndChangesNothing) {
    ASSERT_TRUE(Open(test::Wav16({1, 2, 3})));
    try {
        wave.OpenFile(dir.File("missing.wav"), sink);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), kErrFileNotFound);
    }
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(Samples(), (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(Reader, SixteenBitSampleCountIsRoundedHalfToEven) {
    // S = 5 holds 2 samples; S = 7 holds 4, the last taking the byte after the chunk as its
    // high byte, or 0 when the file ends there.
    struct Case {
        Bytes data;
        Bytes after;
        std::vector<int16_t> expect;
    };
    const std::vector<Case> cases = {
        {{1, 0, 2, 0, 3}, {}, {1, 2}},
        {{1, 0, 2, 0, 3, 0, 4}, {}, {1, 2, 3, 4}},
        {{1, 0, 2, 0, 3, 0, 4}, {1}, {1, 2, 3, 4 + 256}},
    };
    for (const auto& c : cases) {
        WavShape s;
        s.data = c.data;
        s.after = c.after;
        Bytes b = MakeWav(s);
        ASSERT_TRUE(Open(b));
        EXPECT_EQ(Samples(), c.expect);
    }
}

TEST_F(Reader, DataChunkLongerThanTheFileEndsAtTheEndOfTheFile) {
    // 16-bit: 5 samples claimed, 2 present. 8-bit: 100000 claimed, 2 present; the mean runs
    // over the two bytes only.
    WavShape s;
    s.data = test::Samples16({9, 9});
    Bytes b = MakeWav(s);
    test::Set32(b, 40, 10);
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{9, 9}));
    EXPECT_FALSE(sink.notes.empty());
    b = test::Wav8({200, 255});
    test::Set32(b, 40, 100000);
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{-7096, 7096}));
}

TEST_F(Reader, EightBitScaleAndMean) {
    ASSERT_TRUE(Open(test::Wav8({128, 128, 127, 127})));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{130, 130, -130, -130}));
    EXPECT_EQ(wave.GetBitsPerSample(), 8);
    ASSERT_TRUE(Open(test::Wav8({128, 128, 128})));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{0, 0, 0}));
    // One byte among many 128s keeps the mean below one half, so it loads as its scaled value.
    const std::vector<std::pair<uint8_t, int16_t>> scale = {
        {129, 258}, {130, 516}, {255, 32767}, {127, -259}, {2, -32509}, {1, -32767}};
    for (auto [byte, expect] : scale) {
        Bytes b(100000, 128);
        b[0] = byte;
        ASSERT_TRUE(Open(test::Wav8(b)));
        EXPECT_EQ(Samples()[0], expect) << int(byte);
        EXPECT_EQ(Samples()[1], 0) << int(byte);
    }
}

TEST_F(Reader, EightBitMeanIsSummedInSinglePrecision) {
    const std::vector<std::pair<size_t, int16_t>> cases = {{4, 0}, {22050, -1}, {100000, 16}};
    for (auto [count, expect] : cases) {
        ASSERT_TRUE(Open(test::Wav8(Bytes(count, 200))));
        ASSERT_EQ(wave.DLen(), static_cast<int32_t>(count));
        EXPECT_EQ(Samples().front(), expect) << count;
        EXPECT_EQ(Samples().back(), expect) << count;
    }
}

TEST_F(Reader, EightBitResultsOutsideSixteenBitsAreClamped) {
    // Byte 0 scales to -33026; with a mean of 0 from the 255s it must still fit.
    ASSERT_TRUE(Open(test::Wav8({0, 255, 255, 0, 128})));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{-32768, 32767, 32767, -32768, 104}));
    // 32767 with a negative mean of more than one half passes the top.
    ASSERT_TRUE(Open(test::Wav8({255, 0, 0, 0, 0})));
    EXPECT_EQ(Samples()[0], 32767);
    // With a mean of about 8913, 0, 1 and 2 all pass the bottom: each takes the next free value.
    ASSERT_TRUE(Open(test::Wav8({2, 1, 0, 0, 255, 255, 255, 255, 255, 255, 255})));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{-32766, -32767, -32768, -32768, 23854, 23854, 23854, 23854, 23854, 23854, 23854}));
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Reader, AllocationFailureIsACleanErrorWithTheObjectUnchanged) {
    ASSERT_TRUE(Open(test::Wav16({1, 2, 3})));
    const Bytes header = wave.Header();
    // A sparse 16-bit file of 1 GiB of samples, read under a 512 MiB address-space limit.
    Bytes huge = test::Wav16({1, 2});
    test::Set32(huge, 40, 1u << 30);
    test::Set32(huge, 4, (1u << 30) + 36);
    test::WriteBytes(dir.File("huge.wav"), huge);
    std::filesystem::resize_file(dir.File("huge.wav"), (1u << 30) + 44);
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit small = old;
    small.rlim_cur = 512ull << 20;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    int number = 0;
    try {
        wave.OpenFile(dir.File("huge.wav"), sink);
    } catch (const Error& e) {
        number = e.Number();
    }
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(number, kErrOutOfMemory);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(wave.Header(), header);
}
#endif

}  // namespace
}  // namespace sonvira
