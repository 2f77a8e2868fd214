// SPDX-License-Identifier: GPL-3.0-or-later
// Saved files walked chunk by chunk as a strict reader does: every chunk of odd size followed by
// its zero pad byte (but for the last), the RIFF size the file's, nothing after the last chunk. The program's own
// reader forgives a missing pad byte, so a round trip alone would not show one.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/wav_bytes.h"
#include "support/wave_fixture.h"

namespace sonvira {
namespace {

using test::Bytes;

uint32_t Le32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The ids of the chunks inside RIFF/WAVE, or why the file breaks the rules.
std::string StrictWalk(const Bytes& b) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return "no RIFF/WAVE header";
    if (Le32(b, 4) != b.size() - 8) return "RIFF size " + std::to_string(Le32(b, 4)) + ", file " + std::to_string(b.size());
    std::string ids;
    for (size_t at = 12; at < b.size();) {
        if (at + 8 > b.size()) return ids + " | a chunk header cut short at " + std::to_string(at);
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        for (const char c : id)
            if (c < 0x20 || c > 0x7e) return ids + " | no chunk id at " + std::to_string(at);
        const uint64_t size = Le32(b, at + 4);
        if (at + 8 + size > b.size()) return ids + " | " + id + " runs past the end";
        ids += (ids.empty() ? "" : " ") + id;
        at += 8 + size;
        // The data chunk may end the file without its pad byte, as the writer has always left it.
        if (size % 2 && at < b.size()) {
            if (b[at] != 0) return ids + " | the pad byte after " + id + " is not 0";
            ++at;
        }
    }
    return ids;
}

class ChunkWalk : public test::WaveFileFixture {};

TEST_F(ChunkWalk, SavedFilesPadEveryOddChunk) {
    struct Case {
        const char* what;
        bool eightBit, trailer, markers;
        const char* ids;
    };
    const Case cases[] = {
        {"odd 8-bit data alone", true, false, false, "fmt  data"},
        {"odd 8-bit data, then a kept chunk", true, true, false, "fmt  data id3 "},
        {"odd 8-bit data, then markers", true, false, true, "fmt  data cue  LIST"},
        {"odd 8-bit data, then a kept chunk and markers", true, true, true, "fmt  data id3  cue  LIST"},
        {"16-bit data, then a kept chunk and markers", false, true, true, "fmt  data id3  cue  LIST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WavShape s;
        s.bits = c.eightBit ? 8 : 16;
        s.data = c.eightBit ? Bytes(7, 0x90) : test::Samples16(std::vector<int16_t>(7, 300));
        if (c.trailer) {
            if (s.data.size() % 2) s.after.push_back(0);
            const Bytes id3 = test::Chunk("id3 ", Bytes(5, 3));  // odd: padded
            s.after.insert(s.after.end(), id3.begin(), id3.end());
        }
        ASSERT_EQ(StrictWalk(test::MakeWav(s)).find('|'), std::string::npos) << "the fixture itself";
        ASSERT_TRUE(Open(test::MakeWav(s)));
        wave.PutD(2, 77);
        if (c.markers) wave.MutableMarkers().points = {{3, "odd", ""}};  // a label of odd size
        wave.SaveFile();
        EXPECT_EQ(StrictWalk(Saved()), c.ids);
    }
}

}  // namespace
}  // namespace sonvira
