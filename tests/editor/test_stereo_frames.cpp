// SPDX-License-Identifier: GPL-3.0-or-later
// Stereo stays stereo: on a file with a tone on the left and exact silence on the right, every
// command, and the undo and redo of it, leaves the right channel silent and the length in whole
// frames, whatever selection it is given (the commands work on the whole frames it touches).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/edits.h"
#include "test_edits_fixture.h"
#include "test_history_snapshot.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Samples;

constexpr int kFrames = 48;

// Interleaved frames of `channels` values: channel 0 a tone that is never 0, channel 1 silent,
// and channel 2 (if any) the tone negated, so that the mean of a frame is 0 but for rounding.
Samples Tone(int frames, int channels = 2, int period = 7) {
    Samples v;
    for (int k = 0; k < frames; ++k) {
        const auto t = static_cast<int16_t>(std::lround(9000 * std::sin(2 * 3.14159265 * k / period)) + 20011);
        v.push_back(t);
        if (channels >= 2) v.push_back(0);
        if (channels >= 3) v.push_back(static_cast<int16_t>(-t));
    }
    return v;
}

::testing::AssertionResult RightSilentInWholeFrames(std::span<const int16_t> v) {
    if (v.size() % 2) return ::testing::AssertionFailure() << "length " << v.size() << " is half a frame too long";
    for (size_t i = 1; i < v.size(); i += 2)
        if (v[i] != 0) return ::testing::AssertionFailure() << "right channel of frame " << i / 2 + 1 << " is " << v[i];
    return ::testing::AssertionSuccess();
}

// The clipboard another document's Copy of `s..e` leaves.
struct Clip {
    Samples values;
    int32_t rate;
    int16_t channels;
};
Clip CopiedFrom(const Samples& samples, uint16_t channels, uint32_t rate, int32_t s, int32_t e) {
    Doc src(samples, channels, rate);
    Copy(src.Select(s, e).state);
    return {src.state.intClip, src.state.lngClipRate, src.state.intClipChannels};
}

// Runs `command` on the left-tone file with the selection s..e, then undoes and redoes it.
void CheckCommand(const std::string& name, int32_t s, int32_t e, const std::function<void(Doc&)>& command) {
    SCOPED_TRACE(name + ", selection " + std::to_string(s) + ".." + std::to_string(e));
    Doc doc(Tone(kFrames), 2, 44100);
    doc.Select(s, e);
    const test::Snapshot before = test::Snap(doc.state);
    command(doc);
    const test::Snapshot after = test::Snap(doc.state);
    EXPECT_TRUE(RightSilentInWholeFrames(doc.Buffer()));
    ASSERT_TRUE(doc.state.history.Undo(doc.state));
    EXPECT_TRUE(test::Same(test::Snap(doc.state), before)) << "undo";
    ASSERT_TRUE(doc.state.history.Redo(doc.state));
    EXPECT_TRUE(test::Same(test::Snap(doc.state), after)) << "redo";
}

// Selections that start and end inside frames, at the start, in the middle and at the end.
const std::vector<std::pair<int32_t, int32_t>> kSelections = {
    {1, 1}, {2, 9}, {6, 41}, {1, 2 * kFrames}, {2 * kFrames - 9, 2 * kFrames}, {2 * kFrames, 2 * kFrames}};

TEST(StereoStaysStereo, EveryCommandOfTheSelection) {
    const std::vector<std::pair<std::string, std::function<void(Doc&)>>> commands = {
        {"delete", [](Doc& d) { Delete(d.state); }},
        {"cut", [](Doc& d) { Cut(d.state); }},
        {"amplify 1.2", [](Doc& d) { Amplify(d.state, 1.2f); }},
        {"amplify 2", [](Doc& d) { Amplify(d.state, 2.0f); }},
        {"fade in", [](Doc& d) { Fade(d.state, 1); }},
        {"fade out", [](Doc& d) { Fade(d.state, 0); }},
        {"reverse", [](Doc& d) { Reverse(d.state); }},
        {"compress 1/4", [](Doc& d) { Compress(d.state, 0.25f); }},
        {"compress 1/2", [](Doc& d) { Compress(d.state, 0.5f); }},
        {"compress 3/4", [](Doc& d) { Compress(d.state, 0.75f); }},
        {"expand 4/3", [](Doc& d) { Expand(d.state, static_cast<float>(4.0 / 3.0)); }},
        {"expand 2", [](Doc& d) { Expand(d.state, 2.0f); }},
        {"expand 4", [](Doc& d) { Expand(d.state, 4.0f); }},
    };
    for (const auto& [name, command] : commands)
        for (const auto& [s, e] : kSelections) CheckCommand(name, s, e, command);
}

TEST(StereoStaysStereo, PasteInEveryModeFromEveryRateAndChannelCount) {
    // Stereo left-tone clipboards at equal and other rates, one that starts inside a frame, and
    // mono and three-channel sources whose frames carry nothing that may reach the right channel.
    const std::vector<std::pair<std::string, Clip>> clips = {
        {"44.1 kHz", CopiedFrom(Tone(40), 2, 44100, 3, 60)},
        {"44.1 kHz copied from inside a frame", CopiedFrom(Tone(40), 2, 44100, 4, 59)},
        {"22.05 kHz", CopiedFrom(Tone(40), 2, 22050, 3, 60)},
        {"48 kHz", CopiedFrom(Tone(40), 2, 48000, 3, 60)},
        {"88.2 kHz", CopiedFrom(Tone(40), 2, 88200, 3, 60)},
        {"11.025 kHz", CopiedFrom(Tone(40), 2, 11025, 1, 20)},
        {"mono silence", CopiedFrom(Samples(30, 0), 1, 44100, 2, 29)},
        {"mono silence at 22.05 kHz", CopiedFrom(Samples(30, 0), 1, 22050, 2, 29)},
        {"three channels", CopiedFrom(Tone(20, 3), 3, 44100, 1, 60)},
    };
    for (const auto& named : clips)
        for (uint8_t mode : {kPasteMix, kPasteInsert, kPasteOverwrite})
            for (const auto& [s, e] : kSelections)
                CheckCommand("paste " + std::to_string(mode) + " of " + named.first, s, e,
                             [&clip = named.second, mode](Doc& d) {
                                 d.state.intClip = clip.values;
                                 d.state.lngClipRate = clip.rate;
                                 d.state.intClipChannels = clip.channels;
                                 SetPasteMode(d.state, mode);
                                 Paste(d.state);
                             });
}

TEST(StereoStaysStereo, AddFileAtEveryRateAndChannelCount) {
    struct Added {
        std::string name;
        Samples samples;
        uint16_t channels;
        uint32_t rate;
    };
    const std::vector<Added> files = {
        {"stereo, equal rates", Tone(30), 2, 44100},
        {"stereo, longer than the open file", Tone(90), 2, 44100},
        {"stereo at 22.05 kHz", Tone(30), 2, 22050},
        {"stereo at 11.025 kHz", Tone(30), 2, 11025},
        {"stereo at 48 kHz", Tone(30), 2, 48000},
        {"stereo at 88.2 kHz", Tone(60), 2, 88200},
        {"stereo ending in half a frame", [] { Samples v = Tone(30); v.push_back(12345); return v; }(), 2, 44100},
        {"mono silence", Samples(30, 0), 1, 44100},
        {"mono silence at 88.2 kHz", Samples(30, 0), 1, 88200},
        {"three channels", Tone(30, 3), 3, 44100},
    };
    for (const auto& f : files)
        CheckCommand("add " + f.name, 6, 41, [&f](Doc& d) {
            AddFile(d.state, d.Write("added.wav", test::Wav16(f.samples, f.channels, f.rate)));
        });
}

TEST(StereoFrames, EditsMoveWholeFrames) {
    // Frames (k, -k): any value that changes channel shows as a sign that does not match.
    Samples ramp;
    for (int16_t k = 1; k <= 8; ++k) ramp.insert(ramp.end(), {k, static_cast<int16_t>(-k)});
    auto frames = [](std::initializer_list<int16_t> ks) {
        Samples v;
        for (int16_t k : ks) v.insert(v.end(), {k, static_cast<int16_t>(-k)});
        return v;
    };
    struct Case {
        const char* name;
        int32_t s, e;
        std::function<void(EditorState&)> command;
        Samples after;
        int32_t selStart, selEnd;
    };
    const std::vector<Case> cases = {
        {"reverse keeps each frame's channel order", 3, 8, Reverse, frames({1, 4, 3, 2, 5, 6, 7, 8}), 3, 8},
        {"an odd count of values is widened to the frames it touches", 4, 7,
         [](EditorState& s) { Delete(s); }, frames({1, 5, 6, 7, 8}), 4, 7},
        // The mono rules over frame numbers: frames 1..5 compress to 1, 3, 5.
        {"compress 1/2", 1, 10, [](EditorState& s) { Compress(s, 0.5f); }, frames({1, 3, 5, 6, 7, 8}), 1, 6},
        {"expand 2 of frames 2..4", 3, 8, [](EditorState& s) { Expand(s, 2.0f); },
         frames({1, 2, 2, 3, 4, 4, 4, 5, 6, 7, 8}), 3, 16},
        {"deleting everything leaves one silent frame", 1, 16, [](EditorState& s) { Delete(s); }, Samples{0, 0}, 1, 2},
    };
    for (const auto& c : cases) {
        Doc doc(ramp, 2, 44100);
        c.command(doc.Select(c.s, c.e).state);
        EXPECT_EQ(doc.Buffer(), c.after) << c.name;
        EXPECT_EQ(doc.state.lngSelStart, c.selStart) << c.name;
        EXPECT_EQ(doc.state.lngSelEnd, c.selEnd) << c.name;
    }
}

TEST(StereoFrames, DifferingChannelCountsMapEachFrame) {
    // A mono clipboard goes to every channel; a three-channel one gives each channel the rounded
    // mean of its frame: (1 + 2 + 0) / 3 = 1, (3 + 2 + 0) / 3 = 1.67 -> 2, 5 / 3 -> 2,
    // (-3 - 2) / 3 -> -2; two channels into three round their halves to even: 5 / 2 -> 2.
    struct Case {
        const char* name;
        Samples clip;
        int16_t channels;
        Samples after;
    };
    const std::vector<Case> cases = {
        {"mono", {7, 8, 9}, 1, {0, 0, 8, 8, 9, 9, 0, 0}},
        {"three channels", {9, 9, 9, 1, 2, 0, 3, 2, 0}, 3, {0, 0, 1, 1, 2, 2, 0, 0}},
        {"means of negative frames", {0, 0, 0, 5, 0, 0, -3, -2, 0}, 3, {0, 0, 2, 2, -2, -2, 0, 0}},
    };
    for (const auto& c : cases) {
        Doc doc(Samples(8, 0), 2, 44100);
        doc.SetClip(c.clip, 44100 * c.channels);
        doc.state.intClipChannels = c.channels;
        SetPasteMode(doc.state, kPasteOverwrite);
        Paste(doc.Select(1, 2).state);
        EXPECT_EQ(doc.Buffer(), c.after) << c.name;
    }
    // A stereo clipboard into a three-channel file: the mean of each frame in all three.
    Doc doc(Samples(9, 0), 3, 44100);
    doc.SetClip({0, 0, 1, 4, -1, -4}, 88200);
    doc.state.intClipChannels = 2;
    SetPasteMode(doc.state, kPasteOverwrite);
    Paste(doc.Select(1, 1).state);
    EXPECT_EQ(doc.Buffer(), (Samples{0, 0, 0, 2, 2, 2, -2, -2, -2}));
}

TEST(StereoFrames, RateStepsCountFrames) {
    // Clipboard frames c1..c3 (10k, -10k) into frames of zeros from frame 1, in Overwrite.
    const Samples clip = {10, -10, 20, -20, 30, -30, 40, -40, 50, -50, 60, -60};
    struct Case {
        const char* name;
        int32_t clipRate;  // interleaved
        Samples after;
    };
    const std::vector<Case> cases = {
        // d = 1: frames 2.. take c2, c3 ...; the first clipboard frame is never used.
        {"equal rates", 88200, {0, 0, 20, -20, 30, -30, 40, -40, 50, -50, 60, -60, 0, 0, 0, 0}},
        // 48 kHz: thinning with d = 1, every clipboard frame from frame 2 on.
        {"48 kHz", 96000, {0, 0, 10, -10, 20, -20, 30, -30, 40, -40, 50, -50, 60, -60, 0, 0}},
        // 88.2 kHz: thinning with d = 2 from frame 1 itself: c1, c3, c5.
        {"88.2 kHz", 176400, {10, -10, 30, -30, 50, -50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 22.05 kHz: stretching with d = 2: c1 once, then c2, c2, c3, c3 ... from frame 2.
        {"22.05 kHz", 44100, {0, 0, 10, -10, 20, -20, 20, -20, 30, -30, 30, -30, 40, -40, 40, -40}},
    };
    for (const auto& c : cases) {
        Doc doc(Samples(16, 0), 2, 44100);
        doc.SetClip(clip, c.clipRate);
        doc.state.intClipChannels = 2;
        SetPasteMode(doc.state, kPasteOverwrite);
        Paste(doc.Select(1, 2).state);
        EXPECT_EQ(doc.Buffer(), c.after) << c.name;
    }
}

TEST(StereoFrames, AddFilePairsFrameIWithTheAddedFrameIPlusOne) {
    Doc doc(Samples(8, 0), 2, 44100);
    const std::string added = doc.Write("added.wav", test::Wav16({10, -10, 20, -20, 30, -30}, 2, 44100));
    AddFile(doc.state, added);
    // Frames 1 and 2 mix with the added frames 2 and 3; from frame 3 on the added file has run out.
    EXPECT_EQ(doc.Buffer(), (Samples{10, -10, 15, -15, 0, 0, 0, 0}));
}

TEST(StereoFrames, APartFrameAtTheEndStaysAndNoEditMakesOne) {
    // Three frames and one value of a fourth.
    const Samples data = {1, -1, 2, -2, 3, -3, 99};
    for (const auto& [name, command] : std::vector<std::pair<std::string, std::function<void(EditorState&)>>>{
             {"reverse", Reverse},
             {"compress 1/2", [](EditorState& s) { Compress(s, 0.5f); }},
             {"expand 2", [](EditorState& s) { Expand(s, 2.0f); }},
             {"expand 4/3", [](EditorState& s) { Expand(s, static_cast<float>(4.0 / 3.0)); }},
             {"delete of a middle frame", [](EditorState& s) { Delete(s); }},
             {"insert", [](EditorState& s) {
                  s.intClip = {0, 5, -5, 6, -6};
                  s.lngClipRate = 88200;
                  s.intClipChannels = 2;
                  SetPasteMode(s, kPasteInsert);
                  Paste(s);
              }}}) {
        Doc doc(data, 2, 44100);
        command(doc.Select(3, 6).state);
        const SampleBuffer& v = doc.Buffer();
        ASSERT_EQ(v.size() % 2, 1u) << name;
        EXPECT_EQ(v.back(), 99) << name << ": the part frame stays last";
        for (size_t i = 0; i + 1 < v.size(); i += 2) EXPECT_EQ(v[i], -v[i + 1]) << name << " frame " << i / 2 + 1;
    }
    // Saving writes every value back, the half frame included.
    Doc doc(data, 2, 44100);
    doc.state.wave.SaveFile(doc.dir.File("out.wav"));
    EXPECT_EQ(test::ReadBytes(doc.dir.File("out.wav")), test::Wav16(data, 2, 44100));
    // A selection reaching into the part frame takes it along when deleted.
    Doc tail(data, 2, 44100);
    Delete(tail.Select(5, 7).state);
    EXPECT_EQ(tail.Buffer(), (Samples{1, -1, 2, -2}));
}

}  // namespace
}  // namespace sonvira
