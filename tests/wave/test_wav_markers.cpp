// SPDX-License-Identifier: GPL-3.0-or-later
// Markers in WAV files: read from cue points, their labels and notes and the sampler's loops,
// written back in place of the old chunks when they changed (and byte for byte when they did
// not), and read back by libsndfile's own tool.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/wav_bytes.h"
#include "support/wave_fixture.h"
#include "wave/error.h"
#include "wave/wave_file.h"

namespace sonvira {
namespace {

using test::Bytes;
using test::Chunk;
using test::MakeWav;
using test::WavShape;

Bytes Le(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words) test::Put32(b, w);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes Text(const char* id, uint32_t cue, const std::string& text) {
    return Chunk(id, Cat({Le({cue}), Bytes(text.begin(), text.end())}));
}

Bytes CuePoint(uint32_t id, uint32_t frame) {
    return Cat({Le({id, frame}), Bytes{'d', 'a', 't', 'a'}, Le({0, 0, frame})});
}

// A stereo file of 30 frames as another writer might leave it: the cue points before the
// samples, in no order; the labels after them, one without its closing zero and one in bytes
// of no particular encoding; a note; a loop; chunks of other kinds on either side.
Bytes Foreign() {
    WavShape s;
    s.channels = 2;
    s.between = Cat({Chunk("cue ", Cat({Le({3}), CuePoint(7, 20), CuePoint(2, 4), CuePoint(9, 30)})),
                     Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'A', 'R', 'T', 2, 0, 0, 0, 'x', 0})});
    s.data = test::Samples16(std::vector<int16_t>(60, 5));
    s.after = Cat({Chunk("LIST", Cat({Bytes{'a', 'd', 't', 'l'}, Text("labl", 2, std::string("intro\0", 6)),
                                      Text("labl", 7, "\xe9t\xe9 \x01"), Text("note", 7, std::string("n\0", 2))})),
                   Chunk("smpl", Cat({Le({0, 0, 22675, 60, 0, 0, 0, 1, 0}), Le({5, 0, 3, 12, 0, 0})})),
                   Chunk("id3 ", Bytes(5, 3))});
    return MakeWav(s);
}

// What a marker shows: its frame, name and note.
std::tuple<int64_t, std::string, std::string> Shown(const Marker& m) { return {m.frame, m.name, m.note}; }
std::vector<std::tuple<int64_t, std::string, std::string>> Shown(const std::vector<Marker>& points) {
    std::vector<std::tuple<int64_t, std::string, std::string>> v;
    for (const Marker& m : points) v.push_back(Shown(m));
    return v;
}

class MarkerFiles : public test::WaveFileFixture {
protected:
    static int Count(const Bytes& b, const char* id) {
        int n = 0;
        for (auto at = b.begin(); (at = std::search(at, b.end(), id, id + 4)) != b.end(); ++at) ++n;
        return n;
    }
    static bool Holds(const Bytes& b, const char* id) { return Count(b, id) > 0; }
};

TEST_F(MarkerFiles, CuePointsComeWithTheirNamesNotesAndLoopsInFrameOrder) {
    ASSERT_TRUE(Open(Foreign()));
    const MarkerSet& m = wave.Markers();
    ASSERT_EQ(m.points.size(), 3u);
    EXPECT_EQ(Shown(m.points[0]), Shown(Marker{4, "intro", ""}));
    EXPECT_EQ(Shown(m.points[1]), Shown(Marker{20, "\xe9t\xe9 \x01", "n"}));
    EXPECT_EQ(Shown(m.points[2]), Shown(Marker{30, "", ""}));  // at the end
    ASSERT_EQ(m.loops.size(), 1u);
    EXPECT_EQ(m.loops[0].start, 3);
    EXPECT_EQ(m.loops[0].end, 12);
    EXPECT_TRUE(sink.notes.empty());

    clsWaveFile plain;
    test::WriteBytes(dir.File("p.wav"), test::Wav16({1, 2, 3}));
    ASSERT_TRUE(plain.OpenFile(dir.File("p.wav"), sink));
    EXPECT_TRUE(plain.Markers().Empty());
}

TEST_F(MarkerFiles, UnchangedMarkersSaveByteForByte) {
    const Bytes file = Foreign();
    ASSERT_TRUE(Open(file));
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), file);
}

TEST_F(MarkerFiles, MovedMarkersReplaceTheOldChunksAndTheRestIsKept) {
    ASSERT_TRUE(Open(Foreign()));
    MarkerSet moved = wave.Markers();
    moved.points[0].frame = 1;
    moved.points[1].frame = 25;
    moved.loops[0].end = 14;
    wave.MutableMarkers() = moved;
    wave.SaveFile();
    const Bytes saved = test::ReadBytes(path);
    // One cue chunk, after the samples; the INFO list, id3 and the sampler's fields stay.
    EXPECT_EQ(Count(saved, "cue "), 1);
    EXPECT_EQ(Count(saved, "adtl"), 1);
    EXPECT_TRUE(Holds(saved, "INFO"));
    EXPECT_TRUE(Holds(saved, "id3 "));
    clsWaveFile again;
    ASSERT_TRUE(again.OpenFile(path, sink));
    EXPECT_EQ(Shown(again.Markers().points), Shown(moved.points));
    EXPECT_EQ(again.Markers().loops.size(), 1u);
    EXPECT_EQ(again.Markers().loops[0].end, 14);
    EXPECT_EQ(again.Markers().samplerHead, moved.samplerHead);
    EXPECT_EQ(again.Samples(), wave.Samples());
    // A second save of the same markers writes the same file.
    wave.SaveFile();
    EXPECT_EQ(test::ReadBytes(path), saved);
}

// A cue at 4294967280 moved on by an Insert Silence wrapped to a place inside the audio.
TEST_F(MarkerFiles, AFramePastThe32BitFieldsIsRefusedNamedAndNothingIsWritten) {
    const Bytes file = Foreign();
    struct Case {
        const char* what;
        std::function<void(MarkerSet&)> move;
        const char* told;
    };
    const Case cases[] = {
        {"a named marker", [](MarkerSet& m) { m.points[0].frame = 4294967280 + 26460000; }, "The marker \"intro\" at frame 4321427280"},
        {"a marker one past", [](MarkerSet& m) { m.points[2].frame = 4294967296; }, "A marker at frame 4294967296"},
        {"a loop's end", [](MarkerSet& m) { m.loops[0].end = int64_t{1} << 33; }, "A loop at frame 8589934592"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(Open(file));
        MarkerSet m = wave.Markers();
        k.move(m);
        wave.MutableMarkers() = m;
        try {
            wave.SaveFile();
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), kErrOverflow);
            EXPECT_NE(std::string(e.what()).find(k.told), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("past frame 4294967295"), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::ReadBytes(path), file);
    }
    // At the last frame the fields hold, it is stored as it is.
    ASSERT_TRUE(Open(file));
    MarkerSet m = wave.Markers();
    m.points[2].frame = 4294967295;
    wave.MutableMarkers() = m;
    wave.SaveFile();
    clsWaveFile again;
    ASSERT_TRUE(again.OpenFile(path, sink));
    EXPECT_EQ(again.Markers().points.back().frame, 4294967295);
}

TEST_F(MarkerFiles, AFileWithoutMarkersIsWrittenWithoutTheirChunks) {
    WavShape s;
    s.data = test::Samples16({1, 2, 3, 4});
    s.after = Cat({Chunk("cue ", Cat({Le({1}), CuePoint(1, 2)})),
                   Chunk("LIST", Cat({Bytes{'a', 'd', 't', 'l'}, Text("labl", 1, std::string("x\0", 2))})),
                   Chunk("id3 ", Bytes(4, 3))});
    ASSERT_TRUE(Open(MakeWav(s)));
    wave.MutableMarkers().points.clear();
    wave.SaveFile();
    s.after = Chunk("id3 ", Bytes(4, 3));
    EXPECT_EQ(test::ReadBytes(path), MakeWav(s));
}

// libsndfile's sndfile-info prints each cue point's offset and each label.
std::string SndfileInfo(const std::string& path) {
    std::string out;
    if (FILE* p = popen(("sndfile-info '" + path + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (pclose(p) != 0) out.clear();
    }
    return out;
}

TEST_F(MarkerFiles, LibsndfileReadsTheSavedMarkersAtTheirPositions) {
    if (std::system("command -v sndfile-info >/dev/null 2>&1") != 0) GTEST_SKIP() << "sndfile-info is not installed";
    test::WriteBytes(dir.File("plain.wav"), test::Wav16(std::vector<int16_t>(200, 1), 2));
    ASSERT_TRUE(wave.OpenFile(dir.File("plain.wav"), sink));
    wave.MutableMarkers().points = {{0, "start", ""}, {57, "chorus", ""}, {57, "same", ""}, {100, "end", ""}};
    wave.MutableMarkers().loops = {{Loop{10, 90}}};
    wave.SaveFile(dir.File("out.wav"));
    const std::string info = SndfileInfo(dir.File("out.wav"));
    ASSERT_FALSE(info.empty());
    std::vector<std::string> offsets, labels;
    const std::regex cue(R"(Cue ID :\s*(\d+)\s+Pos :\s*(\d+).*Offset :\s*(\d+))"), label(R"(labl : (\d+) : (.*))");
    for (std::sregex_iterator i(info.begin(), info.end(), cue), e; i != e; ++i)
        if ((*i)[3].matched) offsets.push_back((*i)[1].str() + "@" + (*i)[3].str());
    for (std::sregex_iterator i(info.begin(), info.end(), label), e; i != e; ++i)
        labels.push_back((*i)[1].str() + ":" + (*i)[2].str());
    EXPECT_EQ(offsets, (std::vector<std::string>{"1@0", "2@57", "3@57", "4@100"})) << info;
    EXPECT_EQ(labels, (std::vector<std::string>{"1:start", "2:chorus", "3:same", "4:end"})) << info;
    EXPECT_NE(info.find("Start :    10  End :    90"), std::string::npos) << info;
}

}  // namespace
}  // namespace sonvira
