// SPDX-License-Identifier: GPL-3.0-or-later
// Long random sequences of edits on small files, compared sample for sample with the reference
// model of the commands (edit_model.h).

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "edit_model.h"
#include "editor/channels.h"
#include "editor/edits.h"
#include "support/wav_bytes.h"
#include "wave/numeric.h"

namespace sonvira {
namespace {

using test::Model;

// Runs the real edit functions and the model side by side. Each program writes a small random WAV
// file, opens it in a fresh EditorState and builds the model from that state. Each step then picks
// one operation, applies it to both with the same arguments, and compares samples, selection,
// clipboard and changed flag. Any random value must be drawn once and given to both sides, or they
// drift apart for reasons that are not faults.
class EditSequences : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingSink sink;
};

TEST_F(EditSequences, MatchTheModelSampleForSample) {
    std::mt19937 rng(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t rates[] = {8000, 11025, 16000, 22050, 44100};
    const float amps[] = {1.2f, 1.5f, 2.0f};
    const float comps[] = {1.0f / 4.0f, 1.0f / 2.0f, 3.0f / 4.0f};
    const float exps[] = {static_cast<float>(4.0 / 3.0), 2.0f, 4.0f};

    for (int program = 0; program < 300; ++program) {
        const auto channels = static_cast<uint16_t>(pick(1, 2));
        const int32_t perChannel = rates[pick(0, 4)];
        std::vector<int16_t> start(static_cast<size_t>(pick(1, 40)));
        const bool loud = pick(0, 3) == 0;
        for (auto& v : start) v = static_cast<int16_t>(loud ? pick(-32768, 32767) : pick(-3000, 3000));
        const std::string path = dir.File("p.wav");
        test::WriteBytes(path, test::Wav16(start, channels, static_cast<uint32_t>(perChannel)));

        EditorState st;
        st.messages = &sink;
        ASSERT_TRUE(st.wave.OpenFile(path, sink));
        Model m = test::ModelOf(st);
        ASSERT_EQ(m.perChannel, perChannel);
        const int32_t partFrame = m.L() % m.C;

        for (int step = 0; step < 40; ++step) {
            // A new selection now and then, always inside the buffer.
            if (pick(0, 2) == 0) {
                int32_t s = pick(1, m.L()), e = pick(1, m.L());
                if (s > e) std::swap(s, e);
                st.lngSelStart = m.S = s;
                st.lngSelEnd = m.E = e;
            }
            const int op = pick(0, 15);
            std::string what;
            switch (op) {
                case 0: what = "copy"; Copy(st); m.Copy(); break;
                case 1: what = "cut"; Cut(st); m.Copy(); m.Delete(); break;
                case 2: what = "delete"; Delete(st); m.Delete(); break;
                case 3: case 4: {
                    const auto mode = static_cast<uint8_t>(pick(0, 2));
                    what = "paste " + std::to_string(mode);
                    SetPasteMode(st, mode);
                    m.mode = mode;
                    Paste(st);
                    m.Paste();
                    break;
                }
                case 5: {
                    const float f = amps[pick(0, 2)];
                    what = "amplify " + std::to_string(f);
                    Amplify(st, f);
                    m.Amplify(f);
                    break;
                }
                case 6: { const int in = pick(0, 1); what = "fade"; Fade(st, static_cast<int16_t>(in)); m.Fade(in); break; }
                case 7: what = "reverse"; Reverse(st); m.Reverse(); break;
                case 8: { const float f = comps[pick(0, 2)]; what = "compress"; Compress(st, f); m.Compress(f); break; }
                case 9: { const float f = exps[pick(0, 2)]; what = "expand"; Expand(st, f); m.Expand(f); break; }
                case 10: case 11: {
                    std::vector<int16_t> b(static_cast<size_t>(pick(1, 30)));
                    for (auto& v : b) v = static_cast<int16_t>(pick(-32768, 32767));
                    const auto ac = static_cast<uint16_t>(pick(1, 2));
                    const int32_t ar = rates[pick(0, 4)];
                    const std::string added = dir.File("add.wav");
                    test::WriteBytes(added, test::Wav16(b, ac, static_cast<uint32_t>(ar)));
                    what = "add";
                    AddFile(st, added);
                    m.AddFile(b, ac, ar);
                    break;
                }
                case 13: {
                    // A clipboard from another file, of any rate and channel count.
                    what = "clipboard";
                    m.clip.assign(1, 0);
                    for (int k = pick(1, 12); k > 0; --k) m.clip.push_back(static_cast<int16_t>(pick(-32768, 32767)));
                    m.clipChannels = static_cast<int16_t>(pick(1, 2));
                    m.clipRate = m.clipChannels * rates[pick(0, 4)];
                    st.intClip = m.clip;
                    st.intClipChannels = m.clipChannels;
                    st.lngClipRate = m.clipRate;
                    break;
                }
                case 14: {
                    // The channel the length-keeping commands work on.
                    m.chan = pick(0, m.C);
                    what = "channel " + std::to_string(m.chan);
                    SetEditChannel(st, m.chan);
                    break;
                }
                case 15: {
                    if (m.C < 2) break;
                    // Mix to Mono seldom: the rest of the program is mono.
                    const int tool = pick(0, 12) == 0 ? 3 : pick(0, 2);
                    what = "channel tool " + std::to_string(tool);
                    if (tool == 0) SwapLeftRight(st), m.SwapLeftRight();
                    else if (tool == 1) LeftToBoth(st), m.LeftToBoth();
                    else if (tool == 2) RightToBoth(st), m.RightToBoth();
                    else MixToMono(st), m.MixToMono();
                    break;
                }
                default: {
                    // Keep lengths small: a long buffer is cut back by a delete of its tail.
                    if (m.L() > 200) {
                        st.lngSelStart = m.S = 100;
                        st.lngSelEnd = m.E = m.L();
                        Delete(st);
                        m.Delete();
                        what = "trim";
                    }
                    break;
                }
            }
            const auto& got = st.wave.Samples();
            const std::vector<int16_t> want(m.a.begin() + 1, m.a.end());
            ASSERT_EQ(got, want) << "program " << program << " step " << step << " " << what;
            ASSERT_EQ(st.lngSelStart, m.S) << "program " << program << " step " << step << " " << what;
            ASSERT_EQ(st.lngSelEnd, m.E) << "program " << program << " step " << step << " " << what;
            ASSERT_EQ(st.intClip, m.clip) << "program " << program << " step " << step << " " << what;
            ASSERT_EQ(st.lngClipRate, m.clipRate);
            ASSERT_EQ(st.intClipChannels, m.clipChannels);
            ASSERT_EQ(st.wave.GetNoOfChannels(), m.C) << "program " << program << " step " << step;
            ASSERT_EQ(st.intEditChannel, m.chan) << "program " << program << " step " << step;
            // No edit makes a part frame; one the file came with may only be deleted.
            ASSERT_TRUE(m.L() % m.C == 0 || m.L() % m.C == partFrame || m.C == 1)
                << "program " << program << " step " << step;
            ASSERT_EQ(st.blnChanged, m.changed);
        }
    }
}

}  // namespace
}  // namespace sonvira
