// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-buffer passes that run on all cores, on buffers large enough to be split into many
// blocks (odd sizes, so the last block is short): on 1, 2 and 15 threads each command must give
// the reference model's per-sample result bit for bit, in place (part of the buffer selected)
// and through a new block (all of it), in mono and stereo; Compress and Expand in place, in waves.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "edit_model.h"
#include "editor/edit_support.h"
#include "editor/edits.h"
#include "editor/tools.h"
#include "support/wav_bytes.h"
#include "test_edits_fixture.h"
#include "wave/parallel.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Model;
using test::Samples;

Samples RandomSamples(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> v(-32768, 32767);
    Samples s(n);
    for (auto& x : s) x = static_cast<int16_t>(v(gen));
    return s;
}

struct Case {
    const char* name;
    void (*command)(EditorState&);
    void (*model)(Model&);
};

const Case kCases[] = {
    {"Amplify 1.5", [](EditorState& s) { Amplify(s, 1.5f); }, [](Model& m) { m.Amplify(1.5f); }},
    {"Amplify 0.3", [](EditorState& s) { Amplify(s, 0.3f); }, [](Model& m) { m.Amplify(0.3f); }},
    {"Fade in", [](EditorState& s) { Fade(s, 1); }, [](Model& m) { m.Fade(1); }},
    {"Fade out", [](EditorState& s) { Fade(s, 0); }, [](Model& m) { m.Fade(0); }},
    {"Reverse", [](EditorState& s) { Reverse(s); }, [](Model& m) { m.Reverse(); }},
    {"Paste mix", [](EditorState& s) { Paste(s); }, [](Model& m) { m.Paste(); }},
};

// Odd lengths around the block and of many blocks.
const int32_t kLengths[] = {65537, (1 << 22) + 3};

// Case `c` on `start` in the format of `file`, selection s..e, against the model on 1, 2 and 15
// threads, and with the blocks of each pass run backwards.
void ExpectModelOnEveryThreadCount(const Case& c, const Doc& file, const Samples& start, const Samples& clip,
                                   int32_t s, int32_t e) {
    EditorState base;
    base.wave = file.state.wave;
    base.wave.MutableSamples() = start;
    base.lngSelStart = s;
    base.lngSelEnd = e;
    base.bytPasteMode = kPasteMix;
    base.intClip = {0};
    base.intClip.insert(base.intClip.end(), clip.begin(), clip.end());
    base.lngClipRate = base.wave.GetSampleRate();
    Model m = test::ModelOf(base);
    c.model(m);
    const Samples want(m.a.begin() + 1, m.a.end());
    // 0: one thread, the blocks from the last to the first; -1: 15 threads, the passes in rounds
    // of a few blocks (inside the waves of Compress and Expand too).
    for (const int threads : {1, 2, 15, 0, -1}) {
        EditorState a;
        a.wave = base.wave;
        a.lngSelStart = s;
        a.lngSelEnd = e;
        a.bytPasteMode = base.bytPasteMode;
        a.intClip = base.intClip;
        a.lngClipRate = base.lngClipRate;
        if (threads > 0) WithThreads(threads, [&] { c.command(a); });
        else if (threads == 0) WithBlocksBackwards([&] { c.command(a); });
        else WithThreads(15, [&] { WithReportRound(3 * kParallelBlock, [&] { c.command(a); }); });
        ASSERT_TRUE(a.wave.Samples() == want)
            << c.name << ", " << file.state.wave.GetNoOfChannels() << " channels, length " << start.size()
            << ", selection " << s << ".." << e << ", " << threads << " threads";
        ASSERT_EQ(a.lngSelEnd, m.E) << c.name;
    }
}

TEST(ParallelPasses, EqualToTheModelOnOneTwoAndFifteenThreads) {
    const Samples clip = RandomSamples(1001, 7);
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        const Doc file({0, 0}, channels);
        for (const int32_t L : kLengths) {
            const Samples start = RandomSamples(static_cast<size_t>(L), static_cast<uint32_t>(L));
            // All of it (the step takes the buffer's block), and an odd part in place.
            for (const auto& [s, e] : {std::pair{1, L}, std::pair{L / 4 + 1, L - L / 4 + 1}})
                for (const Case& c : kCases) ExpectModelOnEveryThreadCount(c, file, start, clip, s, e);
        }
    }
}

// Compress and Expand move the samples in place in waves of blocks: a length that makes several
// waves of many blocks, moved rests longer than the parallel memmove's stretch, and the factors
// of the menus. Selections stay below the size where Expand 4/3 leaves single precision.
TEST(ParallelPasses, CompressAndExpandEqualToTheModelOnOneTwoAndFifteenThreads) {
    const Case stretches[] = {
        {"Compress 1/4", [](EditorState& s) { Compress(s, 0.25f); }, [](Model& m) { m.Compress(0.25f); }},
        {"Compress 1/2", [](EditorState& s) { Compress(s, 0.5f); }, [](Model& m) { m.Compress(0.5f); }},
        {"Compress 3/4", [](EditorState& s) { Compress(s, 0.75f); }, [](Model& m) { m.Compress(0.75f); }},
        {"Expand 4/3", [](EditorState& s) { Expand(s, edit_detail::kFourThirds); },
         [](Model& m) { m.Expand(edit_detail::kFourThirds); }},
        {"Expand 2", [](EditorState& s) { Expand(s, 2.0f); }, [](Model& m) { m.Expand(2.0f); }},
        {"Expand 4", [](EditorState& s) { Expand(s, 4.0f); }, [](Model& m) { m.Expand(4.0f); }},
    };
    constexpr int32_t L = 1'500'007;
    const Samples start = RandomSamples(L, 5);
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        const Doc file({0, 0}, channels);
        for (const auto& [s, e] : {std::pair{1, L}, std::pair{1, 800'001}, std::pair{L / 5 + 2, L - L / 7}})
            for (const Case& c : stretches) ExpectModelOnEveryThreadCount(c, file, start, {}, s, e);
    }
}

// The in-place move against std::memmove: distances shorter than a chunk, of several chunks and
// beyond the run, up and down, on one and fifteen threads and in rounds of a few blocks.
TEST(ParallelPasses, MoveRunEqualToMemmove) {
    constexpr int64_t kCount = 40 * kParallelBlock + 7;
    const Samples start = RandomSamples(static_cast<size_t>(2 * kCount + 11), 21);
    for (const int64_t d : {int64_t{1}, int64_t{999}, 4 * kParallelBlock - 1, 4 * kParallelBlock, 3 * kParallelBlock * 5 + 3,
                            kCount + 11})
        for (const bool up : {true, false})
            for (const int run : {1, 15, 0}) {
                const int64_t from = up ? 0 : d, to = up ? d : 0;
                Samples want = start, got = start;
                std::memmove(want.data() + to, want.data() + from, static_cast<size_t>(kCount) * sizeof(int16_t));
                const auto move = [&] { edit_detail::MoveRun(got.data(), from, to, kCount); };
                if (run > 0) WithThreads(run, move);
                else WithThreads(15, [&] { WithReportRound(3 * kParallelBlock, move); });
                ASSERT_TRUE(got == want) << "distance " << d << (up ? " up" : " down") << ", " << run;
            }
}

TEST(ParallelPasses, AddFileMixEqualToTheModel) {
    // Three channels: pieces of the pass begin and end inside frames.
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        for (const uint32_t rate : {44100u, 22050u, 88200u}) {
            const Samples open = RandomSamples(3 * 65536 + 9, 11), added = RandomSamples(2 * 65536 + 3, 12);
            // 0: 15 threads in rounds of a block, so that pieces meet frames everywhere.
            for (const int threads : {1, 2, 15, 0}) {
                Doc a(open, channels);
                Model m = test::ModelOf(a.state);
                const std::string path = a.Write("added.wav", test::Wav16(added, channels, rate));
                WithThreads(threads > 0 ? threads : 15, [&] {
                    if (threads > 0) AddFile(a.state, path);
                    else WithReportRound(kParallelBlock, [&] { AddFile(a.state, path); });
                });
                m.AddFile(added, channels, static_cast<int32_t>(rate));
                ASSERT_TRUE(a.Buffer() == Samples(m.a.begin() + 1, m.a.end()))
                    << channels << " channels, added rate " << rate << ", " << threads << " threads";
            }
        }
    }
}

// Gain and Normalize scale value by value on all cores: the same samples and the same count of
// clamped ones on any thread count, in any order of blocks and rounds, as the one-thread pass
// (which scales in order, as they always did).
TEST(ParallelPasses, GainAndNormalizeAlikeOnEveryThreadCount) {
    const Samples start = RandomSamples((1 << 22) + 5, 21);
    struct Level {
        const char* name;
        int64_t (*command)(EditorState&);
    };
    const Level levels[] = {
        {"gain +6", [](EditorState& s) { return Gain(s, 6.0); }},
        {"gain -3.3", [](EditorState& s) { return Gain(s, -3.3); }},
        {"normalize -1", [](EditorState& s) { Normalize(s, -1.0); return int64_t{0}; }},
    };
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}})
        for (const Level& l : levels) {
            Samples want;
            int64_t wantClamped = -1;
            for (const int threads : {1, 2, 15, 0, -1}) {
                Doc a(start, channels);
                a.Select(7, static_cast<int32_t>(start.size()) - 4);
                int64_t clamped = 0;
                if (threads > 0) WithThreads(threads, [&] { clamped = l.command(a.state); });
                else if (threads == 0) WithBlocksBackwards([&] { clamped = l.command(a.state); });
                else WithThreads(15, [&] { WithReportRound(3 * kParallelBlock, [&] { clamped = l.command(a.state); }); });
                if (threads == 1) {
                    want = Samples(a.Buffer().begin(), a.Buffer().end());
                    wantClamped = clamped;
                    continue;
                }
                ASSERT_TRUE(a.Buffer() == want) << l.name << ", " << channels << " channels, " << threads << " threads";
                EXPECT_EQ(clamped, wantClamped) << l.name;
            }
            EXPECT_NE(want, start) << l.name;
        }
}

// 8-bit samples are converted on open and on save a block at a time on all cores.
TEST(ParallelPasses, EightBitOpenAndSaveAlikeOnOneAndFifteenThreads) {
    test::TempDir dir;
    test::Bytes bytes(5 * 65536 + 11);
    std::mt19937 gen(3);
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    const std::string path = dir.File("eight.wav");
    test::WriteBytes(path, test::Wav8(bytes));
    std::vector<Samples> opened;
    std::vector<test::Bytes> saved;
    for (const int threads : {1, 15}) {
        WithThreads(threads, [&] {
            test::RecordingSink sink;
            clsWaveFile w;
            ASSERT_TRUE(w.OpenFile(path, sink));
            opened.emplace_back(w.Samples());
            const std::string out = dir.File("saved" + std::to_string(threads) + ".wav");
            w.SaveFile(out);
            saved.push_back(test::ReadBytes(out));
        });
    }
    EXPECT_TRUE(opened[0] == opened[1]);
    EXPECT_TRUE(saved[0] == saved[1]);
    EXPECT_EQ(saved[0].size(), test::Wav8(bytes).size());
}

}  // namespace
}  // namespace sonvira
