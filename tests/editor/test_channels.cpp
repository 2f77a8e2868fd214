// SPDX-License-Identifier: GPL-3.0-or-later
// One channel chosen for the length-keeping commands, the channel tools, and a source of several
// channels going into a mono file as its frames' rounded means.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/edits.h"
#include "editor/tools.h"
#include "support/error_of.h"
#include "test_edits_fixture.h"

namespace sonvira {
namespace {

using test::Doc;
using test::ErrorOf;
using test::Samples;

Samples Noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    Samples v(static_cast<size_t>(n));
    for (auto& x : v) x = static_cast<int16_t>(std::uniform_int_distribution<int>(-20000, 20000)(gen));
    return v;
}

// Each length-keeping command on channel c of 2 or 3: the other channels keep every
// value, and channel c holds what the command on every channel gives it (Normalize, which
// scales to the chosen channel's own peak, is checked on its level instead).
TEST(ChannelChoice, CommandsOnOneChannelLeaveTheOtherAndMatchTheirWholeRun) {
    struct Case {
        const char* name;
        std::function<void(EditorState&)> run;
    };
    const std::vector<Case> cases = {
        {"amplify", [](EditorState& s) { Amplify(s, 2.0f); }},
        {"fade in", [](EditorState& s) { Fade(s, 1); }},
        {"fade out", [](EditorState& s) { Fade(s, 0); }},
        {"gain", [](EditorState& s) { Gain(s, 7.5); }},
        {"silence", [](EditorState& s) { SilenceSelection(s); }},
    };
    // Long enough that the passes' pieces of 16384 values start inside a frame of 3.
    for (const uint16_t C : {2, 3})
    for (const Case& k : cases)
        for (int chosen = 1; chosen <= C; ++chosen) {
            SCOPED_TRACE(std::string(k.name) + " on channel " + std::to_string(chosen) + " of " + std::to_string(C));
            const Samples start = Noise(C * 12000, C);
            Doc all(start, C), one(start, C);
            all.Select(101, C * 11000);
            one.Select(101, C * 11000);
            k.run(all.state);
            SetEditChannel(one.state, chosen);
            k.run(one.state);
            for (size_t i = 0; i < start.size(); ++i) {
                const bool mine = static_cast<int>(i % C) == chosen - 1;
                ASSERT_EQ(one.Buffer()[i], mine ? all.Buffer()[i] : start[i]) << "sample " << i;
            }
            ASSERT_TRUE(Undo(one.state));
            ASSERT_TRUE(std::equal(start.begin(), start.end(), one.Buffer().begin()));
        }
}

TEST(ChannelChoice, NormalizeGainClampsAndStatisticsCountTheChosenChannelAlone) {
    // Left quiet (peak 1000), right loud (peak 30000).
    Samples v;
    for (int i = 0; i < 1000; ++i) v.push_back(static_cast<int16_t>(i % 2 ? -1000 : 1000)), v.push_back(i % 7 ? 30000 : -300);
    Doc d(v, 2);
    d.Select(1, static_cast<int32_t>(v.size()));
    SetEditChannel(d.state, 1);
    const Statistics st = ComputeStatistics(d.state);
    ASSERT_EQ(st.channels.size(), 1u);
    EXPECT_EQ(st.channels[0].peak, 1000);
    EXPECT_EQ(StatisticsLines(st)[0].channel, 1);
    Normalize(d.state, 0.0);
    for (size_t i = 0; i < v.size(); i += 2) ASSERT_EQ(std::abs(d.Buffer()[i]), 32767) << i;
    for (size_t i = 1; i < v.size(); i += 2) ASSERT_EQ(d.Buffer()[i], v[i]) << i;
    SetEditChannel(d.state, 2);
    EXPECT_EQ(StatisticsLines(ComputeStatistics(d.state))[0].channel, 2);
    // +6 dB clamps the right channel's 30000s only, not the left's full-scale values.
    const int64_t rightLoud = std::count(v.begin(), v.end(), int16_t{30000});
    EXPECT_EQ(CountGainClamps(d.state, 6.0), rightLoud);
    EXPECT_EQ(Gain(d.state, 6.0), rightLoud);
    for (size_t i = 0; i < v.size(); i += 2) ASSERT_EQ(std::abs(d.Buffer()[i]), 32767) << i;
}

TEST(ChannelChoice, RefusesAChannelTheFileLacks) {
    Doc d(Noise(40, 2), 2);
    EXPECT_EQ(ErrorOf([&] { SetEditChannel(d.state, 3); }), kErrOutOfRange);
    EXPECT_EQ(ErrorOf([&] { SetEditChannel(d.state, -1); }), kErrOutOfRange);
    EXPECT_EQ(d.state.intEditChannel, 0);
    SetEditChannel(d.state, 2);
    EXPECT_EQ(EditChannelText(d.state), "2");
    d.state.Initialise();  // a new document edits every channel again
    EXPECT_EQ(EditChannelText(d.state), "all");
}

TEST(ChannelTools, SwapAndCopyEveryFrameAndUndo) {
    struct Case {
        const char* name;
        void (*run)(EditorState&);
        Samples want;
    };
    const Samples start = {1, -2, 3, -4, 5, -6, 7};  // a part frame at the end stays
    const std::vector<Case> cases = {
        {"swap", SwapLeftRight, {-2, 1, -4, 3, -6, 5, 7}},
        {"left to both", LeftToBoth, {1, 1, 3, 3, 5, 5, 7}},
        {"right to both", RightToBoth, {-2, -2, -4, -4, -6, -6, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Doc d(start, 2);
        k.run(d.state);
        EXPECT_EQ(Samples(d.Buffer().begin(), d.Buffer().end()), k.want);
        EXPECT_TRUE(d.state.blnChanged);
        ASSERT_TRUE(Undo(d.state));
        EXPECT_EQ(Samples(d.Buffer().begin(), d.Buffer().end()), start);
        Doc mono(start, 1);
        EXPECT_EQ(ErrorOf([&] { k.run(mono.state); }), kErrOutOfRange);
        EXPECT_EQ(Samples(mono.Buffer().begin(), mono.Buffer().end()), start);
    }
}

TEST(ChannelTools, FrameMeanRoundsHalvesToEven) {
    struct Case {
        Samples frame;
        int16_t mean;
    };
    for (const Case& k : {Case{{1, 2}, 2}, Case{{3, 4}, 4}, Case{{-1, -2}, -2}, Case{{-3, -4}, -4}, Case{{1, 0}, 0},
                          Case{{-1, 0}, 0}, Case{{32767, 32767}, 32767}, Case{{-32768, -32767}, -32768},
                          Case{{1, 1, 0}, 1}, Case{{5}, 5}})
        EXPECT_EQ(FrameMean(k.frame), k.mean) << k.frame[0];
}

// The fault: a left-only stereo file added to (or pasted into) a silent mono file left every
// sample at 0, since only one channel's values were read.
TEST(ChannelTools, StereoSourceIntoMonoTakesEachFramesMean) {
    Samples left;
    for (int i = 0; i < 8820; ++i) left.push_back(static_cast<int16_t>(i % 2 ? 8000 : -8000)), left.push_back(0);
    Doc d(Samples(8820, 0), 1, 44100);
    const std::string added = d.Write("left.wav", test::Wav16(left, 2, 44100));
    ASSERT_TRUE(AddFile(d.state, added));
    // Each frame mixed with the next source frame's mean (+-4000), halved; the last only halved.
    for (size_t i = 0; i < 8819; ++i) ASSERT_EQ(d.Buffer()[i], i % 2 ? -2000 : 2000) << i;
    EXPECT_EQ(d.Buffer()[8819], 0);

    Doc p(Samples(10, 0), 1, 8000);
    p.SetClip({100, 0, 101, 0, -7, -8}, 2 * 8000);
    p.state.intClipChannels = 2;
    SetPasteMode(p.state, kPasteOverwrite);
    p.Select(1, 1);
    Paste(p.state);
    // The means 50, 50 (50.5 to even) and -8 (-7.5 to even), written as mono writes: clip frame
    // k + 1 after the selection's frame k.
    EXPECT_EQ(Samples(p.Buffer().begin(), p.Buffer().begin() + 5), (Samples{0, 50, -8, 0, 0}));
}

// Under each kind of step: the whole buffer taken by the step, copied into it, written to the
// spill file, or none kept at all (a cap too small, nothing to undo).
TEST(MixToMono, EachFrameBecomesItsMeanAndUndoGivesBackEveryChannel) {
    struct Case {
        int C;
        Samples start;
        Samples want;
    };
    const Case cases[] = {
        // Halves to even either way, the extremes, and a part frame at the end alone.
        {2, {1, 2, 3, 4, -1, -2, -3, -4, -32768, -32767, 32767, 32767, 5}, {2, 4, -2, -4, -32768, 32767, 5}},
        // A third is no half; a part frame of two values takes their mean.
        {3, {1, 1, 0, 2, 2, 1, -5, -5, -4, 7, 8}, {1, 2, -5, 8}},
    };
    enum Kind { Taken, Copied, Spilled, None };
    for (const Case& k : cases)
        for (const Kind kind : {Taken, Copied, Spilled, None}) {
            SCOPED_TRACE(std::to_string(k.C) + " channels, step kind " + std::to_string(kind));
            Doc d(k.start, static_cast<uint16_t>(k.C), 8000);
            auto budget = std::make_shared<DiskBudget>(d.dir.File("cache"), uint64_t{1} << 30);
            budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
            // A buffer with room to spare cannot be taken whole by its step: it is copied.
            if (kind == Copied) d.state.wave.MutableSamples().reserve(4096);
            if (kind == Spilled) d.state.history.SpillTo(d.dir.File("cache"), budget);
            if (kind == Spilled || kind == None) d.state.history.SetCapBytes(4);
            d.state.wave.MutableMarkers().points.push_back({1, "second frame", "", 0, false, false, {}});
            d.Select(k.C + 1, 2 * k.C);  // the second frame
            SetEditChannel(d.state, 2);
            MixToMono(d.state);
            EXPECT_EQ(Samples(d.Buffer().begin(), d.Buffer().end()), k.want);
            EXPECT_EQ(d.state.wave.GetNoOfChannels(), 1);
            EXPECT_EQ(d.state.wave.GetSampleRate(), 8000);
            EXPECT_EQ(std::tie(d.state.lngSelStart, d.state.lngSelEnd), std::make_tuple(2, 2));
            EXPECT_EQ(d.state.intEditChannel, 0);
            ASSERT_EQ(d.state.wave.Markers().points.size(), 1u);
            EXPECT_EQ(d.state.wave.Markers().points[0].frame, 1);
            EXPECT_TRUE(d.state.blnChanged);
            EXPECT_EQ(ErrorOf([&] { MixToMono(d.state); }), kErrOutOfRange);
            if (kind == None) {
                EXPECT_FALSE(d.state.history.CanUndo());
                continue;
            }
            ASSERT_TRUE(Undo(d.state));
            EXPECT_EQ(Samples(d.Buffer().begin(), d.Buffer().end()), k.start);
            EXPECT_EQ(d.state.wave.GetNoOfChannels(), k.C);
            EXPECT_EQ(std::tie(d.state.lngSelStart, d.state.lngSelEnd), std::make_tuple(k.C + 1, 2 * k.C));
            EXPECT_FALSE(d.state.blnChanged);
            ASSERT_TRUE(Redo(d.state));
            EXPECT_EQ(Samples(d.Buffer().begin(), d.Buffer().end()), k.want);
            EXPECT_EQ(d.state.wave.GetNoOfChannels(), 1);
        }
}

// The kept head of each file holds a fmt for its own channels: Save writes one for mono, and
// after Undo the file's own bytes again.
TEST(MixToMono, SaveWritesAMonoFmtAndAfterUndoTheFilesOwnBytes) {
    struct Case {
        const char* what;
        uint16_t channels, bits;
        bool extensible;
        uint32_t mask, monoMask;
    };
    const Case cases[] = {
        {"plain 16-bit stereo", 2, 16, false, 0, 0},
        {"plain 8-bit stereo", 2, 8, false, 0, 0},
        {"extensible stereo", 2, 16, true, 0x3, 0x4},
        {"extensible 5.1", 6, 16, true, 0x3F, 0x4},
        {"extensible stereo naming no speakers", 2, 16, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::WavShape shape;
        shape.channels = k.channels;
        shape.rate = 11025;
        shape.bits = k.bits;
        if (k.extensible) shape.formatTag = 0xFFFE, shape.fmtExtension = test::Extensible(1, k.bits, k.mask);
        shape.between = test::Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});
        const size_t frames = 5, bytes = k.bits / 8;
        for (size_t i = 0; i < frames * k.channels * bytes; ++i) shape.data.push_back(static_cast<uint8_t>(i * 37));
        const test::Bytes original = test::MakeWav(shape);
        Doc d({0}, 1);
        const std::string path = d.Write("in.wav", original), copy = d.dir.File("copy.wav");
        ASSERT_TRUE(d.state.wave.OpenFile(path, d.sink));
        MixToMono(d.state);
        const Samples mono(d.Buffer().begin(), d.Buffer().end());
        d.state.wave.SaveCopy(copy);
        test::Bytes saved = test::ReadBytes(copy);
        // Only the fmt's channel fields change: channels, byte rate, block align, the mask.
        test::WavShape want = shape;
        want.channels = 1;
        if (k.extensible) want.fmtExtension = test::Extensible(1, k.bits, k.monoMask);
        ASSERT_GE(saved.size(), frames * bytes);
        want.data.assign(saved.end() - static_cast<std::ptrdiff_t>(frames * bytes), saved.end());
        EXPECT_EQ(saved, test::MakeWav(want));
        clsWaveFile back;
        ASSERT_TRUE(back.OpenFile(copy, d.sink));
        EXPECT_EQ(back.GetNoOfChannels(), 1);
        // 8-bit values load less the file's own mean, which differs from the stereo file's.
        if (k.bits == 16) EXPECT_EQ(Samples(back.Samples().begin(), back.Samples().end()), mono);
        ASSERT_TRUE(Undo(d.state));
        d.state.wave.SaveCopy(copy);
        EXPECT_EQ(test::ReadBytes(copy), original);
    }
}

}  // namespace
}  // namespace sonvira
