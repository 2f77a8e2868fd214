// SPDX-License-Identifier: GPL-3.0-or-later
// Each block-wise command against the reference model of the commands (edit_model.h), on many
// small random buffers and selections in one to three channels: the samples must agree bit for
// bit, and so must the selection and the unsaved-changes flag after the command.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "edit_model.h"
#include "editor/channels.h"
#include "editor/edit_support.h"
#include "editor/edits.h"
#include "test_edits_fixture.h"
#include "wave/numeric.h"

namespace sonvira {
namespace {

using test::Doc;
using test::Model;
using test::Samples;

// ---- the comparison ----

class Random {
public:
    // Both bounds are included.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    Samples Buffer(int n) {
        Samples v(static_cast<size_t>(n));
        // One sample in ten is set to the highest or lowest 16-bit value, so overflow and clamping
        // are met often even in short buffers.
        for (auto& x : v) x = static_cast<int16_t>(Int(0, 9) == 0 ? (Int(0, 1) ? 32767 : -32768) : Int(-32768, 32767));
        return v;
    }

private:
    // A fixed seed makes each run number stand for the same document every time, so a reported
    // failure can be reproduced. Each comparison starts its own generator and so its own sequence
    // from the beginning.
    std::mt19937 gen_{20240611};
};

// Runs the command on a random document and its model on the model of the same document, many
// times, and compares.
template <typename Prepare, typename Fast, typename Ref>
void Compare(int runs, int maxLength, Prepare prepare, Fast fast, Ref ref) {
    Random rnd;
    // Opened once for their channel counts. Each run copies one of them and swaps in new samples,
    // which avoids writing a file per run.
    const Doc mono44100({0}), stereo44100({0, 0}, 2), three44100({0, 0, 0}, 3);
    for (int run = 0; run < runs; ++run) {
        // Every fourth run in stereo, every eighth in three channels, the rest in mono.
        const Doc& file = run % 8 == 3 ? three44100 : run % 4 == 1 ? stereo44100 : mono44100;
        const int L = rnd.Int(1, maxLength);
        // The selection starts anywhere and extends at most 24 samples further. When the first
        // factor is 0 it is a single sample, so that edge case comes up at least a third of the
        // time.
        const int32_t s = rnd.Int(1, L), e = rnd.Int(s, std::min(L, s + rnd.Int(0, 2) * rnd.Int(0, 12)));
        EditorState a;
        a.wave = file.state.wave;
        // The length need not be a multiple of the channel count, so buffers ending in a part
        // frame are covered too.
        a.wave.MutableSamples() = rnd.Buffer(L);
        a.lngSelStart = s;
        a.lngSelEnd = e;
        prepare(rnd, a);
        // The model is taken after the preparation and before the command, so both sides begin
        // with the same clipboard, mode and selection.
        Model m = test::ModelOf(a);
        fast(a);
        ref(m);
        // The model's array counts from 1, so its element 0 is left out.
        const Samples want(m.a.begin() + 1, m.a.end());
        ASSERT_EQ(a.wave.Samples(), want) << "run " << run << ": length " << L << ", selection " << s << ".." << e
                                          << ", channels " << a.wave.GetNoOfChannels();
        ASSERT_EQ(a.lngSelStart, m.S) << "run " << run;
        ASSERT_EQ(a.lngSelEnd, m.E) << "run " << run;
        ASSERT_EQ(a.blnChanged, m.changed) << "run " << run;
    }
}

auto NoPreparation = [](Random&, EditorState&) {};

TEST(AgainstPerSampleLoops, Delete) {
    Compare(500, 30, NoPreparation, [](EditorState& a) { Delete(a); }, [](Model& m) { m.Delete(); });
}

TEST(AgainstPerSampleLoops, Reverse) {
    Compare(300, 30, NoPreparation, [](EditorState& a) { Reverse(a); }, [](Model& m) { m.Reverse(); });
}

TEST(AgainstPerSampleLoops, Amplify) {
    // 1.2 has no exact binary form, whereas 1.5 and 2 do, so products both on and beside a tie are
    // compared.
    for (float f : {1.2f, 1.5f, 2.0f})
        Compare(200, 30, NoPreparation, [f](EditorState& a) { Amplify(a, f); },
                [f](Model& m) { m.Amplify(f); });
}

// The channel tools in two and three channels, part frames and the extremes among them (a mono
// document is left alone by both sides).
TEST(AgainstPerSampleLoops, ChannelTools) {
    const auto several = [](auto tool) { return [tool](EditorState& a) { if (a.wave.GetNoOfChannels() >= 2) tool(a); }; };
    const auto modelled = [](auto tool) { return [tool](Model& m) { if (m.C >= 2) (m.*tool)(); }; };
    Compare(300, 30, NoPreparation, several(MixToMono), modelled(&Model::MixToMono));
    Compare(100, 30, NoPreparation, several(SwapLeftRight), modelled(&Model::SwapLeftRight));
    Compare(100, 30, NoPreparation, several(LeftToBoth), modelled(&Model::LeftToBoth));
    Compare(100, 30, NoPreparation, several(RightToBoth), modelled(&Model::RightToBoth));
}

TEST(AgainstPerSampleLoops, CompressAndExpand) {
    for (float f : {0.25f, 0.5f, 0.75f})
        Compare(500, 40, NoPreparation, [f](EditorState& a) { Compress(a, f); },
                [f](Model& m) { m.Compress(f); });
    for (float f : {static_cast<float>(4.0 / 3.0), 2.0f, 4.0f})
        Compare(500, 40, NoPreparation, [f](EditorState& a) { Expand(a, f); },
                [f](Model& m) { m.Expand(f); });
}

TEST(AgainstPerSampleLoops, PasteInEveryModeAndRateStep) {
    // Clipboard rates per channel against the open file's 44100: equal, thinning by 1, 2, 3,
    // stretching by 2, 3, 5; from files of one to three channels.
    const std::vector<int32_t> rates = {44100, 61740, 88200, 132300, 22050, 14700, 8820};
    auto prepare = [&](Random& rnd, EditorState& a) {
        Samples clip = rnd.Buffer(rnd.Int(2, 12));
        // Element 0 of the clipboard is a placeholder; the samples begin at 1.
        clip.insert(clip.begin(), 0);
        const auto channels = static_cast<int16_t>(rnd.Int(1, 3));
        // The stored clipboard rate is for all channels together. Two channels at 22050 are stored
        // as 44100, which must still be treated as half the open file's rate per channel.
        const int32_t rate = channels * rates[static_cast<size_t>(rnd.Int(0, static_cast<int>(rates.size()) - 1))];
        const auto mode = static_cast<uint8_t>(rnd.Int(0, 2));
        a.intClip = clip;
        a.lngClipRate = rate;
        a.intClipChannels = channels;
        a.bytPasteMode = mode;
    };
    Compare(1500, 40, prepare, [](EditorState& a) { Paste(a); }, [](Model& m) { m.Paste(); });
}

TEST(AgainstPerSampleLoops, AddFile) {
    // Compared with the paste rates this adds 11025, a stretch by 4, where the first source
    // position rounds to 0.
    const std::vector<uint32_t> rates = {44100, 61740, 88200, 132300, 22050, 14700, 11025, 8820};
    Random rnd;
    for (int run = 0; run < 400; ++run) {
        // This command reads its second input from a file, so the test has its own loop, with a
        // new document and folder in each run. Lengths are drawn without regard to the channels,
        // so either side may end in a part frame.
        const Samples open = rnd.Buffer(rnd.Int(1, 40)), added = rnd.Buffer(rnd.Int(1, 30));
        const uint32_t rate = rates[static_cast<size_t>(rnd.Int(0, static_cast<int>(rates.size()) - 1))];
        const auto channels = static_cast<uint16_t>(rnd.Int(1, 3)), addedChannels = static_cast<uint16_t>(rnd.Int(1, 3));
        Doc a(open, channels);
        // The model has to be taken before AddFile changes the document.
        Model m = test::ModelOf(a.state);
        const std::string path = a.Write("added.wav", test::Wav16(added, addedChannels, rate));
        AddFile(a.state, path);
        m.AddFile(added, addedChannels, static_cast<int32_t>(rate));
        ASSERT_EQ(a.Buffer(), Samples(m.a.begin() + 1, m.a.end())) << "run " << run << ", added rate " << rate << ", channels " << channels
                                          << " and " << addedChannels;
    }
}

TEST(EditRounding, FastRoundingsMatchRoundHalfEven) {
    using namespace edit_detail;
    // The range covers every sum of two 16-bit samples. HalfEven takes the doubled value: 3 stands
    // for 1.5 and gives 2, 5 stands for 2.5 and also gives 2.
    for (int32_t v = -65536; v <= 65535; ++v) ASSERT_EQ(HalfEven(v), RoundHalfEven(v / 2.0)) << v;
    // Even divisors produce exact ties, such as 5 / 2, which gives 2, and 7 / 2, which gives 4.
    // Odd divisors never do.
    for (int64_t b = 1; b <= 40; ++b)
        for (int64_t a = 0; a <= 2000; ++a)
            ASSERT_EQ(QuotientEven(a, b), RoundHalfEven(static_cast<double>(a) / static_cast<double>(b)))
                << a << "/" << b;
    Random rnd;
    for (int k = -40000; k <= 40000; ++k) {
        // The quarters hit every tie exactly. The other series multiplies by the exact value of
        // the float 1.2 and adds a small offset, giving fractions of no regular pattern.
        const double quarter = k / 4.0, odd = k * 1.2000000476837158 + rnd.Int(-3, 3) / 7.0;
        ASSERT_EQ(RoundSmall(quarter), RoundHalfEven(quarter)) << quarter;
        ASSERT_EQ(RoundSmall(odd), RoundHalfEven(odd)) << odd;
    }
    // Both ties lie just beyond the 32-bit integers and round to the even neighbour. 2147483648
    // itself does not fit in 32 signed bits, so the result must not pass through such an integer.
    EXPECT_EQ(RoundSmall(2147483647.5), 2147483648.0);
    EXPECT_EQ(RoundSmall(-2147483648.5), -2147483648.0);
}

}  // namespace
}  // namespace sonvira
