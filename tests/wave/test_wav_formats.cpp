// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV files people have beyond the plain form: the extensible fmt chunk, chunks before fmt,
// sizes that do not match the file, encodings converted to 16 bits, RF64, and the chunks after
// the samples, kept and written back.

#include <cmath>
#include <cstring>
#include <limits>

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

class Formats : public test::WaveFileFixture {
protected:
    std::string Loss(const std::string& at = {}) const { return wave.OverwriteLoss(at).English(); }
};

// Copies the values' in-memory bytes as they are, so the rows that use it need a host that stores
// numbers in little-endian order, as WAV does.
template <class T>
Bytes Raw(const std::vector<T>& values) {
    Bytes b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.data(), b.size());
    return b;
}

TEST_F(Formats, ExtensiblePcmLoadsAsPcmAndSavesItsFmtChunkAsItIs) {
    for (uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
        WavShape s;
        s.channels = 2;
        s.rate = 96000;
        s.bits = bits;
        // 0xFFFE is the extensible tag: it says nothing about the encoding itself, which the
        // reader must take from the sub-format in the extension.
        s.formatTag = 0xFFFE;
        s.fmtExtension = test::Extensible(1, bits, 3);
        // The 8-bit row also passes through scaling and mean removal: 128 scales to 0 and 127 to
        // -259, the mean is -129.5, and the differences 129.5 and -129.5 round to the even values
        // 130 and -130.
        s.data = bits == 16 ? test::Samples16({5, -5, 32767, -32768}) : Bytes{128, 128, 127, 127};
        const Bytes file = MakeWav(s);
        ASSERT_TRUE(Open(file)) << bits;
        EXPECT_TRUE(sink.notes.empty());
        EXPECT_EQ(wave.GetBitsPerSample(), bits);
        // GetSampleRate counts samples over all channels: 96000 frames of 2 channels give 192000.
        EXPECT_EQ(wave.GetSampleRate(), 192000);
        EXPECT_EQ(wave.ConvertedFrom(), "");
        EXPECT_EQ(Samples(), bits == 16 ? (std::vector<int16_t>{5, -5, 32767, -32768})
                                        : (std::vector<int16_t>{130, 130, -130, -130}));
        // The header is everything up to the first sample: 12 bytes of RIFF and WAVE, 8 + 40 of
        // extensible fmt, and the 8 of the data chunk's id and size.
        EXPECT_EQ(wave.Header().size(), 68u);
        EXPECT_TRUE(std::equal(wave.Header().begin(), wave.Header().end(), file.begin()));
        if (bits == 16) {
            wave.SaveFile();
            EXPECT_EQ(Saved(), file);
        }
    }
}

TEST_F(Formats, ChunksBeforeFmtAreWalkedAndKept) {
    WavShape s;
    s.channels = 2;
    s.rate = 22050;
    s.beforeFmt = test::Chunk("JUNK", Bytes(28, 0));
    const Bytes bext = test::Chunk("bext", Bytes(7, 'b'));  // odd: with its pad byte
    s.beforeFmt.insert(s.beforeFmt.end(), bext.begin(), bext.end());
    s.data = test::Samples16({1, 2, 3, 4});
    const Bytes file = MakeWav(s);
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(wave.GetNoOfChannels(), 2);
    EXPECT_EQ(wave.GetSampleRate(), 44100);
    EXPECT_EQ(Samples(), (std::vector<int16_t>{1, 2, 3, 4}));
    // The four samples take 8 bytes, so the header holds all the rest, 96 bytes here, with both
    // leading chunks and the pad byte in it. That is what lets the save below reproduce the file.
    EXPECT_EQ(wave.Header().size(), file.size() - 8);
    wave.SaveFile();
    EXPECT_EQ(Saved(), file);
}

// Each row damages the sizes of a good stereo file of 6 samples; what the file holds is read,
// in whole frames when the data chunk runs past the end, and the user is told.
TEST_F(Formats, SizesThatDoNotMatchTheFileReadWhatItHolds) {
    // The damage is applied to a fresh 56-byte file: a 44-byte header, with the RIFF size at
    // offset 4 and the data size at offset 40, then 12 bytes of samples in frames of 4.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::vector<int16_t> expect;
        const char* note;
    };
    const std::vector<int16_t> all{1, -1, 2, -2, 3, -3};
    const char* sizes = "the sizes in the header do not match the file (it was cut short or written as a stream); "
                        "what the file holds was read";
    // Cutting 3 bytes or 1 leaves 9 or 11 bytes of samples, and either way only two whole frames,
    // so the third is given up even where its left sample survived. In the zero row both sizes are
    // 0 and the samples are read to the end of the file; a zero data size under a correct RIFF
    // size is instead rejected as holding no samples (see test_wav_reader.cpp).
    const std::vector<Case> cases = {
        {"RIFF size one less", [](Bytes& b) { test::Set32(b, 4, static_cast<uint32_t>(b.size() - 9)); }, all, sizes},
        {"RIFF size one more", [](Bytes& b) { test::Set32(b, 4, static_cast<uint32_t>(b.size() - 7)); }, all, sizes},
        {"bytes after the RIFF chunk", [](Bytes& b) { b.insert(b.end(), {1, 2, 3}); }, all,
         "3 bytes after the end of the RIFF chunk were ignored"},
        {"cut in a frame", [](Bytes& b) { b.erase(b.end() - 3, b.end()); }, {1, -1, 2, -2}, sizes},
        {"cut in a sample", [](Bytes& b) { b.pop_back(); }, {1, -1, 2, -2}, sizes},
        {"streaming sizes (pipe)", [](Bytes& b) { test::Set32(b, 4, 0xFFFFFFFFu); test::Set32(b, 40, 0xFFFFFFFFu); },
         all, sizes},
        {"zero sizes", [](Bytes& b) { test::Set32(b, 4, 0); test::Set32(b, 40, 0); }, all, sizes},
        {"placeholder sizes", [](Bytes& b) { test::Set32(b, 4, 0x7FFFF024u); test::Set32(b, 40, 0x7FFFF000u); },
         all, sizes},
        {"data claims more, RIFF right", [](Bytes& b) { test::Set32(b, 40, 14); }, all, sizes},
    };
    for (const auto& c : cases) {
        Bytes b = test::Wav16(all, 2);
        c.damage(b);
        ASSERT_TRUE(Open(b)) << c.name;
        EXPECT_EQ(Samples(), c.expect) << c.name;
        ASSERT_FALSE(sink.notes.empty()) << c.name;
        // Only the first note is compared, so a row may raise further ones.
        EXPECT_EQ(sink.notes[0], c.note) << c.name;
        // Save writes the right sizes.
        wave.SaveFile();
        // The result must equal a file built from the expected samples alone, so stray bytes after
        // the RIFF chunk and the remains of a cut frame must not reach the disk.
        EXPECT_EQ(Saved(), test::Wav16(c.expect, 2)) << c.name;
    }
}

TEST_F(Formats, TinyFileClaimingGigabytesOpensSmall) {
    // 60 bytes whose RIFF and data sizes claim 2 GiB: 8 samples, no zero fill.
    Bytes b = test::Wav16({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(b.size(), 60u);
    test::Set32(b, 4, 0x7FFFFFF0u);
    test::Set32(b, 40, 0x7FFFFFC0u);
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(wave.DLen(), 8);
    // The capacity shows what was reserved, which DLen cannot: a buffer sized from the claimed
    // 0x7FFFFFC0 bytes would have room for about a billion samples. The limit leaves some slack
    // above the 8 in use.
    EXPECT_LT(wave.Samples().capacity(), 64u);
}

// Wider files read as 16-bit, as the 16-bit reading of views and `convert int16` gives them.
struct SixteenBitReading {
    SixteenBitReading() { SetWideHeld(false); }
    ~SixteenBitReading() { SetWideHeld(true); }
};

// The conversion rules, each at the values that decide it: halves to even, the clamp, NaN.
TEST_F(Formats, ConvertedEncodingsFollowTheRules) {
    const SixteenBitReading reading;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        uint16_t tag, bits;
        Bytes data;
        std::vector<int16_t> expect;
        const char* from;
    };
    const std::vector<Case> cases = {
        {"24-bit", 1, 24,
         {0x80, 0x00, 0x00, 0x80, 0x01, 0x00, 0x80, 0x02, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80},
         {0, 2, 2, -0, 32767, -32768}, "24-bit"},
        {"32-bit", 1, 32, Raw<int32_t>({0x8000, 0x18000, 0x28000, -0x8000, INT32_MAX, INT32_MIN, -0x18000}),
         {0, 2, 2, 0, 32767, -32768, -2}, "32-bit"},
        {"32-bit float", 3, 32,
         Raw<float>({0.5f / 32768, 1.5f / 32768, 2.5f / 32768, -1.0f, 1.0f, 0.999f, nan, inf, -inf, -1.5f}),
         {0, 2, 2, -32768, 32767, 32735, 0, 32767, -32768, -32768}, "32-bit float"},
        {"64-bit float", 3, 64, Raw<double>({0.25, -0.25, 3.5 / 32768, -2.5 / 32768, 1e300, std::nan("")}),
         {8192, -8192, 4, -2, 32767, 0}, "64-bit float"},
        {"A-law", 6, 8, {0xD5, 0x55, 0xAA, 0x2A, 0x80, 0x00}, {8, -8, 32256, -32256, 5504, -5504}, "A-law"},
        {"mu-law", 7, 8, {0xFF, 0x7F, 0x80, 0x00, 0xF0, 0x70}, {0, 0, 32124, -32124, 120, -120}, "mu-law"},
    };
    for (const auto& c : cases) {
        WavShape s;
        s.formatTag = c.tag;
        s.bits = c.bits;
        s.data = c.data;
        ASSERT_TRUE(Open(MakeWav(s))) << c.name;
        EXPECT_EQ(Samples(), c.expect) << c.name;
        EXPECT_EQ(wave.GetBitsPerSample(), 16) << c.name;
        EXPECT_EQ(wave.ConvertedFrom(), c.from) << c.name;
        EXPECT_EQ(sink.notes, std::vector<std::string>{"converted from " + std::string(c.from) + " samples to 16-bit"});
        EXPECT_EQ(Loss(), "This file holds " + std::string(c.from) + " samples. Saving writes 16-bit samples over it.");
        EXPECT_EQ(sink.unkeyed, 0) << c.name;
        // The same through the extensible form's sub-format.
        s.formatTag = 0xFFFE;
        s.fmtExtension = test::Extensible(c.tag, c.bits);
        ASSERT_TRUE(Open(MakeWav(s))) << c.name;
        EXPECT_EQ(Samples(), c.expect) << c.name << " extensible";
    }
}

// Bit 7 is the sign in both codes, set for positive values, so each code is paired with the one
// that differs in that bit. The order is checked for mu-law only: A-law inverts alternate bits, so
// its neighbouring codes do not decode in order (0x80 gives 5504, 0xAA 32256, 0xD5 8).
TEST(Codecs, GDot711TablesAreOddSymmetricAndMonotonic) {
    for (int c = 0; c < 128; ++c) {
        EXPECT_EQ(ALawToLinear(static_cast<uint8_t>(c | 0x80)), -ALawToLinear(static_cast<uint8_t>(c))) << c;
        EXPECT_EQ(MuLawToLinear(static_cast<uint8_t>(c | 0x80)), -MuLawToLinear(static_cast<uint8_t>(c))) << c;
    }
    // mu-law codes 0x80..0xFF run from the loudest positive value down to 0.
    for (int c = 0x81; c < 0x100; ++c)
        EXPECT_LT(MuLawToLinear(static_cast<uint8_t>(c)), MuLawToLinear(static_cast<uint8_t>(c - 1))) << c;
}

TEST_F(Formats, ConvertedFileIsWrittenAsPlainPcmWithItsOtherChunks) {
    WavShape s;
    s.formatTag = 6;  // A-law
    s.bits = 8;
    s.channels = 2;
    s.rate = 48000;
    s.beforeFmt = test::Chunk("bext", Bytes(3, 'b'));
    s.between = test::Chunk("fact", {2, 0, 0, 0});
    const Bytes list = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x', 0});
    s.between.insert(s.between.end(), list.begin(), list.end());
    s.data = {0xD5, 0x55, 0xAA, 0x2A};
    s.after = test::Chunk("cue ", Bytes(4, 9));
    ASSERT_TRUE(Open(MakeWav(s)));
    const std::string other = dir.File("out.wav");
    wave.SaveFile(other);
    Bytes expect = test::Wav16({8, -8, 32256, -32256}, 2, 48000);
    for (const Bytes& c : {test::Chunk("bext", Bytes(3, 'b')), list, s.after}) expect.insert(expect.end(), c.begin(), c.end());
    test::Set32(expect, 4, static_cast<uint32_t>(expect.size() - 8));
    EXPECT_EQ(test::ReadBytes(other), expect);
}

uint32_t Le32At(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Saved as 16-bit PCM, a converted file keeps its speaker layout: the extensible fmt chunk with
// the source's mask, also for more than two channels in the plain form (mask 0), and the plain
// chunk otherwise.
TEST_F(Formats, AConvertedFileKeepsItsChannelMask) {
    struct Case {
        const char* name;
        uint16_t channels;
        bool extensible;
        uint32_t mask;
        size_t fmtSize;
    };
    for (const Case& c : {Case{"5.1 extensible", 6, true, 0x3F, 40}, Case{"stereo extensible", 2, true, 0x3, 40},
                          Case{"4 channels plain", 4, false, 0, 40}, Case{"stereo plain", 2, false, 0, 16}}) {
        SCOPED_TRACE(c.name);
        WavShape s;
        s.channels = c.channels;
        s.bits = 8;
        s.formatTag = 6;  // A-law
        if (c.extensible) s.formatTag = 0xFFFE, s.fmtExtension = test::Extensible(6, 8, c.mask);
        s.data = Bytes(c.channels, 0xD5);
        ASSERT_TRUE(Open(MakeWav(s)));
        const std::string other = dir.File("out.wav");
        wave.SaveFile(other);
        const Bytes saved = test::ReadBytes(other);
        ASSERT_GE(saved.size(), 44u);
        EXPECT_EQ(Le32At(saved, 16), c.fmtSize);
        if (c.fmtSize == 40) {
            EXPECT_EQ(saved[20] | saved[21] << 8, 0xFFFE);
            EXPECT_EQ(Le32At(saved, 40), c.mask);
            EXPECT_EQ(Bytes(saved.begin() + 36, saved.begin() + 60), test::Extensible(1, 16, c.mask));
        }
        clsWaveFile again;
        ASSERT_TRUE(again.OpenFile(other, sink));
        EXPECT_EQ(again.Samples(), wave.Samples());
        EXPECT_EQ(again.GetNoOfChannels(), c.channels);
        EXPECT_EQ(Le32At(saved, 4), saved.size() - 8);
    }
}

// A writer that leaves out a pad byte before the samples misplaces the data chunk; an odd byte
// after 16-bit samples is dropped with a note, as the converted formats' are.
TEST_F(Formats, MisalignedChunksAndAnOddTrailingByteSayWhat) {
    WavShape s;
    s.between = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});
    s.between.pop_back();  // no pad byte
    s.data = test::Samples16({1, 2});
    Bytes b = MakeWav(s);
    EXPECT_FALSE(Open(b));
    EXPECT_EQ(sink.reasons, std::vector<std::string>{
                                "the chunk sizes do not add up: a chunk of odd size before the samples lacks its pad byte"});
    s.between.clear();
    s.data = test::Samples16({1, 2});
    s.data.push_back(7);  // 5 bytes: 2 samples and a byte
    ASSERT_TRUE(Open(MakeWav(s)));
    EXPECT_EQ(sink.notes, std::vector<std::string>{"the last 1 bytes of sample data are no whole frame and were left out"});
}

TEST_F(Formats, OverwritingAConvertedFileNeedsConsent) {
    WavShape s;
    s.bits = 8;
    s.formatTag = 6;
    s.data = {0xD5, 0x55};
    const Bytes original = MakeWav(s);
    ASSERT_TRUE(Open(original));
    const std::string loss = "This file holds A-law samples. Saving writes 16-bit samples over it.";
    EXPECT_EQ(Loss(), loss);
    EXPECT_EQ(Loss(path), loss);
    EXPECT_EQ(Loss(dir.File("other.wav")), "");
    wave.SaveCopy(dir.File("other.wav"));
    EXPECT_EQ(Loss(), loss) << "a copy elsewhere leaves the original as it was";
    wave.SaveFile();
    EXPECT_EQ(Saved(), test::Wav16({8, -8}));
    EXPECT_EQ(Loss(), "") << "the file now holds what the editor holds";
    // Save As elsewhere makes the 16-bit file written the document's.
    ASSERT_TRUE(Open(original));
    wave.SaveFile(dir.File("other.wav"));
    EXPECT_EQ(Loss(), "");
    EXPECT_EQ(wave.ConvertedFrom(), "");
    EXPECT_EQ(test::ReadBytes(path), original);
}

TEST_F(Formats, Rf64FileOpensAndSavesAsPlainRiff) {
    // RF64 with its sizes in ds64 and 0xFFFFFFFF in the 32-bit fields.
    Bytes ds64;
    test::Put32(ds64, 0), test::Put32(ds64, 0);  // RIFF size, filled in below
    test::Put32(ds64, 6), test::Put32(ds64, 0);  // data size
    test::Put32(ds64, 3), test::Put32(ds64, 0);  // sample count
    test::Put32(ds64, 0);                        // table length
    WavShape s;
    s.beforeFmt = test::Chunk("ds64", ds64);
    s.data = test::Samples16({7, -7, 8});
    Bytes b = MakeWav(s);
    std::memcpy(b.data(), "RF64", 4);
    test::Set32(b, 20, static_cast<uint32_t>(b.size() - 8));
    test::Set32(b, 4, 0xFFFFFFFFu);
    const size_t dataSize = b.size() - 6 - 4;
    test::Set32(b, dataSize, 0xFFFFFFFFu);
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{7, -7, 8}));
    EXPECT_EQ(sink.notes, std::vector<std::string>{"an RF64 file: Save writes it as a plain WAV file while it fits in 4 GiB"});
    wave.SaveFile();
    Bytes expect = b;
    std::memcpy(expect.data(), "RIFF", 4);
    std::memcpy(expect.data() + 12, "JUNK", 4);
    test::Set32(expect, 4, static_cast<uint32_t>(b.size() - 8));
    test::Set32(expect, dataSize, 6);
    EXPECT_EQ(Saved(), expect);
    ASSERT_TRUE(Open(Saved(), "again.wav"));
    EXPECT_TRUE(sink.notes.empty());
}

TEST_F(Formats, ChunksAroundTheSamplesSaveByteForByteApartFromSizesAndEdits) {
    WavShape s;
    s.channels = 2;
    s.beforeFmt = test::Chunk("JUNK", Bytes(12, 0));
    s.between = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'A', 'R', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    s.data = test::Samples16({1, 2, 3, 4, 5, 6});
    // These bodies are filler, not valid cue or sampler data, and two have odd lengths, so the
    // save has to keep the chunks and their pad bytes without making sense of them.
    for (const Bytes& c : {test::Chunk("cue ", Bytes(28, 1)), test::Chunk("smpl", Bytes(9, 2)),
                           test::Chunk("id3 ", Bytes(5, 3))})
        s.after.insert(s.after.end(), c.begin(), c.end());
    const Bytes file = MakeWav(s);
    ASSERT_TRUE(Open(file));
    EXPECT_TRUE(sink.notes.empty());
    wave.SaveFile();
    EXPECT_EQ(Saved(), file);
    // PutD counts samples from 1: index 3 is the one that held 3. Cutting to 4 samples afterwards
    // leaves two whole stereo frames.
    wave.PutD(3, -300);
    wave.changeSize(4);
    wave.SaveFile();
    s.data = test::Samples16({1, 2, -300, 4});
    EXPECT_EQ(Saved(), MakeWav(s));
}

TEST_F(Formats, BytesAfterTheSamplesThatFormNoChunkAreDropped) {
    WavShape s;
    s.data = test::Samples16({1, 2});
    s.after = test::Chunk("cue ", Bytes(4, 1));
    // Six bytes are too few for the 8 of an id and a size, so the walk cannot step over them as a
    // chunk.
    s.after.insert(s.after.end(), {'L', 'I', 'S', 'T', 99, 0});  // a chunk cut in its header
    ASSERT_TRUE(Open(MakeWav(s)));
    EXPECT_EQ(sink.notes, std::vector<std::string>{"6 bytes after the samples form no whole chunk and were dropped"});
    wave.SaveFile();
    // Keeps the whole cue chunk, 8 + 4 bytes. MakeWav then gives a RIFF size without the dropped
    // bytes, which the saved file must match.
    s.after.resize(12);
    EXPECT_EQ(Saved(), MakeWav(s));
}

}  // namespace
}  // namespace sonvira
