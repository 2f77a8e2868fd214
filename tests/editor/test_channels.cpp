// SPDX-License-Identifier: GPL-3.0-or-later
// One channel chosen for the length-keeping commands, the channel tools, and a source of several
// channels going into a mono file as its frames' rounded means.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "editor/channels.h"
#include "editor/command_runner.h"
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

}  // namespace
}  // namespace sonvira
