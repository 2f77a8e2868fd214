// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of long files: RIFF's unsigned 32-bit fields up to 4 GiB, RF64 beyond, read back by
// this reader and by the peers' tools; and a file past the editor's 2^31 - 1 values refused
// before its samples are read. The long files are sparse: only their headers take room.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/wav_bytes.h"
#include "support/wave_fixture.h"
#include "wave/file_io.h"
#include "wave/riff_header.h"
#include "wave/wav_chunks.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using test::Bytes;

uint64_t LeAt(const Bytes& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// The head of a 16-bit stereo file at 48 kHz with `data` bytes of samples, written before a
// hole as long as the samples.
std::string SparseFile(const std::string& path, uint64_t data, const Bytes& kept = PlainHeader16(2, 48000, 0)) {
    const Bytes head = SizedHeader(kept, data, data, data / 4);
    test::WriteBytes(path, head);
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(head.size() + data)), 0);
    return path;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

class Sizes : public test::WaveFileFixture {};

TEST_F(Sizes, PlainRiffUpTo4GiBRf64Beyond) {
    const Bytes plain = PlainHeader16(2, 48000, 0);
    struct Case {
        uint64_t data, after;  // bytes of samples, and of chunks after them
        bool rf64;
    };
    // The RIFF size is the header's 36 bytes and what follows it: 0xFFFFFFFF is the last plain one.
    for (const Case c : {Case{100, 0, false}, Case{0x80000000u, 0, false}, Case{0xFFFFFFD8u, 3, false},
                         Case{0xFFFFFFD8u, 4, true}, Case{0xFFFFFFDCu, 0, true}, Case{uint64_t{5} << 30, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.data) + " + " + std::to_string(c.after));
        const Bytes h = SizedHeader(plain, c.data, c.data + c.after, c.data / 4);
        const uint64_t riff = h.size() - 8 + c.data + c.after;
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(h.size(), c.rf64 ? 80u : 44u);
        EXPECT_EQ(LeAt(h, 4, 4), c.rf64 ? 0xFFFFFFFFu : riff);
        EXPECT_EQ(LeAt(h, h.size() - 4, 4), c.rf64 ? 0xFFFFFFFFu : c.data);
        if (c.rf64) {
            EXPECT_EQ(std::string(h.begin() + 12, h.begin() + 16), "ds64");
            EXPECT_EQ(LeAt(h, 20, 8), riff);
            EXPECT_EQ(LeAt(h, 28, 8), c.data);
            EXPECT_EQ(LeAt(h, 36, 8), c.data / 4);  // frames
            EXPECT_EQ(std::memcmp(h.data() + 48, plain.data() + 12, 28), 0) << "the kept chunks follow";
        }
        if (c.after != 0 || c.data / 2 > INT32_MAX) continue;
        // This reader takes either back.
        const WavParse p = ParseWav(ReadOnlyFile(SparseFile(dir.File("s.wav"), c.data)));
        ASSERT_TRUE(p.layout) << p.reason.English();
        EXPECT_EQ(p.layout->rf64, c.rf64);
        EXPECT_EQ(p.layout->sampleCount, static_cast<int64_t>(c.data / 2));
        EXPECT_EQ(p.layout->notes.size(), c.rf64 ? 1u : 0u) << (p.layout->notes.empty() ? "" : p.layout->notes[0].English());
    }
    // A read RF64 file's reserve takes the ds64 chunk back in place.
    Bytes reserved = plain;
    const Bytes junk{'J', 'U', 'N', 'K', 28, 0, 0, 0};
    reserved.insert(reserved.begin() + 12, junk.begin(), junk.end());
    reserved.insert(reserved.begin() + 20, 28, 0);
    const Bytes h = SizedHeader(reserved, uint64_t{5} << 30, uint64_t{5} << 30, 1);
    EXPECT_EQ(h.size(), reserved.size());
    EXPECT_EQ(LeAt(h, 20, 8), h.size() - 8 + (uint64_t{5} << 30));
}

TEST_F(Sizes, ThePeersReadTheLengths) {
    const std::string over2 = SparseFile(dir.File("over2.wav"), 0xF0000000u);
    const std::string over4 = SparseFile(dir.File("over4.wav"), uint64_t{5} << 30);
    // A short file in the RF64 form, with samples: read back bit for bit.
    const Bytes samples = test::Samples16({1, -2, 3, -4, 5, -6});
    Bytes small = SizedHeader(PlainHeader16(2, 48000, 0), samples.size(), samples.size(), 3, 0);
    small.insert(small.end(), samples.begin(), samples.end());
    ASSERT_TRUE(Open(small, "small.wav"));
    EXPECT_EQ(Samples(), (std::vector<int16_t>{1, -2, 3, -4, 5, -6}));
    struct Case {
        std::string path;
        uint64_t frames;
        bool soxi;  // sox reads a long RF64 file through to its end: half a minute for 5 GiB
    };
    for (const Case& c : {Case{over2, 0xF0000000u / 4, true}, Case{over4, (uint64_t{5} << 30) / 4, false},
                          Case{path, 3, true}}) {
        SCOPED_TRACE(c.path);
        const std::string frames = std::to_string(c.frames);
        if (Have("sndfile-info")) {
            EXPECT_NE(Output("sndfile-info '" + c.path + "'").find("Frames      : " + frames + "\n"), std::string::npos);
        }
        if (Have("soxi") && c.soxi) {
            EXPECT_EQ(Output("soxi -s '" + c.path + "'"), frames + "\n");
        }
        if (Have("ffprobe")) {
            EXPECT_EQ(Output("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + c.path + "'"), frames + "\n");
        }
    }
}

TEST_F(Sizes, AFilePastTheEditorsLimitIsRefusedBeforeItIsRead) {
    ASSERT_TRUE(Open(test::Wav16({7, 8}, 2)));
    // Holes the reader would take a while to read: 8-bit mono in a plain file of 4 billion
    // values, and 16-bit stereo in RF64.
    struct Case {
        Bytes kept;
        uint64_t data;
        const char* longest;
    };
    for (const Case& c : {Case{PlainHeader(1, 48000, 8, 0), 0xF0000000u, "12:25:39 of 8-bit mono at 48 kHz"},
                          Case{PlainHeader16(2, 48000, 0), uint64_t{1} << 33, "6:12:49 of 16-bit stereo at 48 kHz"}}) {
        SCOPED_TRACE(c.longest);
        sink.Clear();
        EXPECT_FALSE(wave.OpenFile(SparseFile(dir.File("long.wav"), c.data, c.kept), sink));
        ASSERT_EQ(sink.reasons.size(), 1u);
        EXPECT_EQ(sink.reasons[0], std::string("the file is longer than the editor can hold (") + c.longest + ")");
        EXPECT_EQ(Samples(), (std::vector<int16_t>{7, 8}));
    }
}

}  // namespace
}  // namespace sonvira
