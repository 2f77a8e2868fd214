// SPDX-License-Identifier: GPL-3.0-or-later
// A renamed marker keeps its region and the loop that names it; an empty label stays a label.

#include <gtest/gtest.h>

#include "editor/marker_edits.h"
#include "support/wav_bytes.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

Bytes Le(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words) Put32(b, w);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// 100 frames: cue 20 at 10 labelled "Region" with a region of 30 frames and a loop naming it,
// cue 9 at 50 with an empty label.
Bytes WithRegion() {
    WavShape s;
    s.data = Samples16(std::vector<int16_t>(100, 1));
    const Bytes cues = Cat({Le({2, 20, 10}), Bytes{'d', 'a', 't', 'a'}, Le({0, 0, 10, 9, 50}),
                            Bytes{'d', 'a', 't', 'a'}, Le({0, 0, 50})});
    const Bytes adtl = Cat({Bytes{'a', 'd', 't', 'l'}, Chunk("labl", Cat({Le({20}), Bytes{'R', 'e', 'g', 'i', 'o', 'n', 0}})),
                            Chunk("labl", Le({9})), Chunk("ltxt", Cat({Le({20, 30, 0, 0, 0}), Bytes{'r', 0}}))});
    const Bytes smpl = Cat({Le({0, 0, 22675, 60, 0, 0, 0, 1, 0}), Le({20, 0, 10, 39, 0, 0})});
    s.after = Cat({Chunk("cue ", cues), Chunk("LIST", adtl), Chunk("smpl", smpl)});
    return MakeWav(s);
}

TEST(MarkerRegions, RenameKeepsTheRegionTheLoopAndTheEmptyLabel) {
    Doc doc({1});
    const std::string path = doc.Write("regions.wav", WithRegion());
    ASSERT_TRUE(doc.state.wave.OpenFile(path, doc.sink));
    RenameMarker(doc.state, 0, "Renamed");
    doc.state.wave.SaveFile();
    clsWaveFile again;
    ASSERT_TRUE(again.OpenFile(path, doc.sink));
    const MarkerSet& m = again.Markers();
    ASSERT_EQ(m.points.size(), 2u);
    EXPECT_EQ(m.points[0].name, "Renamed");
    EXPECT_EQ(m.points[0].cue, 1u);
    ASSERT_EQ(m.points[0].regions.size(), 1u);
    EXPECT_EQ(m.points[0].regions[0].length, 30);
    EXPECT_TRUE(m.points[1].labelled);
    EXPECT_EQ(m.points[1].name, "");
    ASSERT_EQ(m.loops.size(), 1u);
    EXPECT_EQ(m.loops[0].id, 1u);
    EXPECT_EQ(std::make_pair(m.loops[0].start, m.loops[0].end), std::make_pair(int64_t{10}, int64_t{39}));
}

}  // namespace
}  // namespace sonvira::test
