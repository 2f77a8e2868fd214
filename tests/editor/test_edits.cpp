// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, Cut, Delete, Paste in its three modes and Add File, on the examples that pin them down.

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "editor/edits.h"
#include "test_edits_fixture.h"
#include "wave/error.h"

namespace sonvira {
namespace {

using test::Doc;
using test::ErrorOf;
using test::Ramp;
using test::Samples;

// Builds a document with a known ramp of samples, sets the selection and clipboard fields
// directly, runs one command and checks the whole buffer along with the state around it. Positions
// count from 1 and both ends of a selection belong to it. Clipboard element 0 is a placeholder, so
// the upper bound equals the number of samples held. The tests also pin which commands mark the
// document as changed, which of them redraw, and what stays untouched when a command fails.
TEST(Copy, TakesTheSelectionInWholeFramesWithTheInterleavedRateAndChannels) {
    Doc doc(Ramp(10), 2, 22050);
    // The stereo frames are (1, 2), (3, 4), (5, 6) and so on. A selection ending at 5 cuts the
    // third frame in half, so Copy takes sample 6 as well and the clipboard holds four samples.
    doc.Select(3, 5);
    Copy(doc.state);
    EXPECT_EQ(doc.state.intClip, (Samples{0, 3, 4, 5, 6}));
    // The clipboard rate counts samples of all channels together: 22050 frames a second times 2
    // channels.
    EXPECT_EQ(doc.state.lngClipRate, 44100);
    EXPECT_EQ(doc.state.intClipChannels, 2);
    EXPECT_EQ(doc.Buffer(), Ramp(10));
    EXPECT_EQ(doc.state.lngSelStart, 3);
    EXPECT_EQ(doc.state.lngSelEnd, 5);
    EXPECT_FALSE(doc.state.blnChanged);
    // Copy signals once that pasting is possible, and asks for no redraw because the buffer stays
    // the same.
    EXPECT_EQ(doc.pasteAvailable, 1);
    EXPECT_EQ(doc.redraws, 0);
}

TEST(Copy, ReplacesALongerClipboardWhole) {
    Doc doc(Ramp(1000), 1, 22050);
    Copy(doc.Select(1, 1000).state);
    Copy(doc.Select(3, 5).state);
    // Had the second copy only overwritten the front of the first, the upper bound would still be
    // 1000.
    EXPECT_EQ(doc.state.ClipUpper(), 3);
    EXPECT_EQ(doc.state.lngClipRate, 22050);
}

TEST(Copy, SelectionOutsideTheBufferFailsAndKeepsTheClipboard) {
    Doc doc(Ramp(10));
    doc.SetClip({7, 8}, 8000);
    // Position 11 lies past the ten samples. The error must come before the clipboard is replaced
    // and before paste is announced, hence the two checks below.
    EXPECT_EQ(ErrorOf([&] { Copy(doc.Select(9, 11).state); }), kErrOutOfRange);
    EXPECT_EQ(doc.state.intClip, (Samples{0, 7, 8}));
    EXPECT_EQ(doc.pasteAvailable, 0);
}

TEST(Delete, ClosesTheGapAndKeepsTheSelectionInside) {
    struct Case {
        int32_t s, e;
        Samples after;
        int32_t selStart, selEnd;
    };
    // In the case 6..9, ten samples less four leave six: the start 6 still fits, while the end 9
    // comes back to 6. In 3..5 both ends still lie inside the seven remaining samples, so they
    // keep their numbers although other samples now stand there.
    const std::vector<Case> cases = {
        {3, 5, {1, 2, 6, 7, 8, 9, 10}, 3, 5},
        {1, 3, Ramp(7, 4), 1, 3},
        {8, 10, Ramp(7), 7, 7},          // the selection now past the end comes back to DLen
        {5, 10, Ramp(4), 4, 4},
        {6, 9, {1, 2, 3, 4, 5, 10}, 6, 6},
        {1, 10, {0}, 1, 1},              // everything: one silent sample is left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << ".." << c.e);
        Doc doc(Ramp(10));
        // A clipboard with its own rate shows that Delete, unlike Cut, leaves both alone.
        doc.SetClip({7, 8}, 8000);
        Delete(doc.Select(c.s, c.e).state);
        EXPECT_EQ(doc.Buffer(), c.after);
        EXPECT_EQ(doc.state.lngSelStart, c.selStart);
        EXPECT_EQ(doc.state.lngSelEnd, c.selEnd);
        EXPECT_TRUE(doc.state.blnChanged);
        EXPECT_EQ(doc.redraws, 1);
        EXPECT_EQ(doc.state.intClip, (Samples{0, 7, 8}));
        EXPECT_EQ(doc.state.lngClipRate, 8000);
    }
}

TEST(Cut, IsCopyThenDelete) {
    Doc doc(Ramp(10));
    Cut(doc.Select(3, 5).state);
    EXPECT_EQ(doc.state.intClip, (Samples{0, 3, 4, 5}));
    EXPECT_EQ(doc.Buffer(), (Samples{1, 2, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(doc.state.blnChanged);
    EXPECT_EQ(doc.pasteAvailable, 1);
    // The single redraw belongs to the delete half, since Copy makes none.
    EXPECT_EQ(doc.redraws, 1);
}

// The buffer whose sample j holds 100 + j, and clipboard samples c_k = -k.
Samples Former(int from, int to) { return Ramp(to - from + 1, 100 + from); }
Samples Clip(std::initializer_list<int> ks) {
    Samples v;
    // Negative values cannot be confused with the buffer's 101 to 200, so each expected sample
    // shows which side it came from.
    for (int k : ks) v.push_back(static_cast<int16_t>(-k));
    return v;
}
Samples Join(std::initializer_list<Samples> parts) {
    Samples v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST(Paste, ModesAndRateSteps) {
    constexpr int32_t F = 44100;
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t clipRate;
        // Both the number of clipboard samples and the index of the last one.
        int ub;
        int32_t s, e;
        Samples after;
    };
    const auto O = kPasteOverwrite, I = kPasteInsert;
    // With equal rates, pasting at 10 leaves sample 10 and puts c2 at 11, c3 at 12 and c4 at 13.
    // Thinning by 2 instead starts on sample 10 itself with c1, then c3 and c5. The rate 61740 is
    // 1.4 times 44100, which rounds to a step of 1, yet c1 is then used and lands at 11. Insert at
    // 10 with four samples moves old sample 10 to 14 and fills only 11 to 13, so 10 appears twice.
    const std::vector<Case> cases = {
        {"equal rates skip c1", O, F, 4, 10, 10, Join({Former(1, 10), Clip({2, 3, 4}), Former(14, 100)})},
        {"equal rates at the end", O, F, 4, 99, 99, Join({Former(1, 99), Clip({2})})},
        {"thinning by 2", O, 2 * F, 6, 10, 10, Join({Former(1, 9), Clip({1, 3, 5}), Former(13, 100)})},
        {"thinning never writes the last sample", O, 2 * F, 6, 98, 98,
         Join({Former(1, 97), Clip({1, 3}), Former(100, 100)})},
        {"stretching by 2", O, F / 2, 3, 10, 10, Join({Former(1, 10), Clip({1, 2, 2, 3, 3}), Former(16, 100)})},
        {"thinning with d = 1 uses c1", O, 61740, 6, 10, 10,
         Join({Former(1, 10), Clip({1, 2, 3, 4, 5, 6}), Former(17, 100)})},
        {"insert at a click leaves sample 10 twice", I, F, 4, 10, 10,
         Join({Former(1, 10), Clip({2, 3, 4}), Former(10, 100)})},
        {"insert opens the room at the end of the selection", I, F, 4, 10, 20,
         Join({Former(1, 10), Clip({2, 3, 4}), Former(14, 23), Former(20, 100)})},
        {"insert thinning by 2", I, 2 * F, 6, 10, 10, Join({Former(1, 9), Clip({1, 3, 5}), Former(10, 100)})},
        {"insert length rounds 2.5 to 2", I, 2 * F, 5, 10, 10,
         Join({Former(1, 9), Clip({1, 3, 5}), Former(11, 100)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(Former(1, 100), 1, F);
        Samples clip;
        // For the case with upper bound 5 at twice the rate, the room is 5 / 2 = 2.5, rounded to
        // 2, but c1, c3 and c5 are written. The third of them lands on the moved sample 10, so the
        // rest continues with 11.
        for (int k = 1; k <= c.ub; ++k) clip.push_back(static_cast<int16_t>(-k));
        doc.SetClip(clip, c.clipRate);
        SetPasteMode(doc.state, c.mode);
        Paste(doc.Select(c.s, c.e).state);
        EXPECT_EQ(doc.Buffer(), c.after);
        // The selection keeps its numbers in both modes, even when Insert has made the buffer
        // longer.
        EXPECT_EQ(doc.state.lngSelStart, c.s);
        EXPECT_EQ(doc.state.lngSelEnd, c.e);
        EXPECT_EQ(doc.state.ClipUpper(), c.ub);
        EXPECT_TRUE(doc.state.blnChanged);
        EXPECT_EQ(doc.redraws, 1);
    }
}

TEST(Paste, MixHalvesTheWholeBufferFirst) {
    struct Case {
        Samples before, clip;
        int32_t at;
        Samples after;
    };
    // At position 2 the buffer is first halved to 2, 2, -2, 0, 0, 5, 10, 15, with ties going to
    // the even number. Then c2 adds 8 / 2 to the third sample, giving 2, and c3 adds 4.5 to the
    // fourth, giving 4. The first clipboard sample is skipped, as in an overwrite at equal rates.
    // In the last case -16384 - 16384 reaches the lower limit exactly.
    const std::vector<Case> cases = {
        {{3, 5, -3, 1, -1, 10, 20, 30}, {7, 8, 9}, 2, {2, 2, 2, 4, 0, 5, 10, 15}},
        {{3, 5, -3, 1, -1, 10, 20, 30}, {7, 8, 9}, 8, {2, 2, -2, 0, 0, 5, 10, 15}},  // nothing left to mix
        {{32767, 32767, 4}, {0, 32767}, 1, {16384, 32767, 2}},  // 16384 + 32767 / 2 stays at the top
        {{-32768, -32768, 4}, {0, -32768}, 1, {-16384, -32768, 2}},
    };
    for (const auto& c : cases) {
        Doc doc(c.before);
        doc.SetClip(c.clip, 44100);
        // No mode is set here, so this also pins mixing as the mode of a new editor state.
        Paste(doc.Select(c.at, c.at).state);
        EXPECT_EQ(doc.Buffer(), c.after);
    }
}

TEST(Paste, EmptyClipboardOnlyMarksTheDocument) {
    Doc doc(Ramp(5));
    Paste(doc.Select(2, 2).state);
    // The flag is set although no sample is written and no redraw follows.
    EXPECT_TRUE(doc.state.blnChanged);
    EXPECT_EQ(doc.Buffer(), Ramp(5));
    EXPECT_EQ(doc.redraws, 0);
}

TEST(Paste, RateStepBeyondSixteenBitsFailsBeforeAnyWrite) {
    Doc doc(Ramp(5), 1, 44100);
    doc.SetClip({7, 8, 9}, 1);  // d would be 44100
    // Mix would halve the buffer and Insert would lengthen it before writing clipboard samples, so
    // in each mode the step has to be checked first. 44100 is above 32767, the largest signed
    // 16-bit value.
    for (uint8_t mode : {kPasteMix, kPasteInsert, kPasteOverwrite}) {
        SetPasteMode(doc.state, mode);
        EXPECT_EQ(ErrorOf([&] { Paste(doc.Select(2, 2).state); }), kErrOverflow);
        EXPECT_EQ(doc.Buffer(), Ramp(5));
    }
}

TEST(Paste, ModeIsKeptForLaterPastesAndOnlyThreeExist) {
    Doc doc(Former(1, 100));
    SetPasteMode(doc.state, kPasteInsert);
    // The refused value must leave the earlier mode in force, and choosing a mode does not count
    // as a change to the document.
    EXPECT_EQ(ErrorOf([&] { SetPasteMode(doc.state, 3); }), kErrOutOfRange);
    EXPECT_EQ(doc.state.bytPasteMode, kPasteInsert);
    EXPECT_FALSE(doc.state.blnChanged);
    doc.SetClip({1, 2}, 44100);
    Paste(doc.Select(5, 5).state);
    // The second paste relies on the stored mode: two inserts of two samples take the buffer from
    // 100 to 104.
    Paste(doc.state);
    EXPECT_EQ(doc.Buffer().size(), 104u);
}

TEST(AddFile, MixesIntoTheWholeFileWithTheRateStep) {
    struct Case {
        const char* name;
        uint16_t openChannels;
        uint32_t openRate;
        uint16_t addedChannels;
        uint32_t addedRate;
        Samples open, added, after;
    };
    // With an open file of zeros the result is the halved added sample it took.
    const Samples added6 = {200, 400, 600, 800, 1000, 1200};
    const Samples added7 = {200, 400, 600, 800, 1000, 1200, 1400};
    // At equal rates place i takes added sample i + 1: 10 / 2 + 200 / 2 = 105, then 10 + 150 =
    // 160, and after that only the halved open samples remain. When stretching by d, the source is
    // (i + 1) / d with ties to even. For d = 2, place 2 gives 1.5 and takes sample 2, while place
    // 12 gives 6.5, past the six added samples, and stays 0. For d = 4, place 1 gives 0.5, which
    // rounds to 0, and the first sample is taken instead.
    const std::vector<Case> cases = {
        {"equal rates advance by one and run out", 1, 44100, 1, 44100, {10, 20, 30, 40, 50}, {100, 200, 300},
         {105, 160, 15, 20, 25}},
        {"added at twice the rate", 1, 22050, 1, 44100, Samples(4, 0), added6, {200, 400, 600, 0}},
        {"open at twice the rate", 1, 44100, 1, 22050, Samples(12, 0), added7,
         {100, 200, 200, 200, 300, 400, 400, 400, 500, 600, 600, 600}},
        {"mono into every channel of stereo, frame i with frame i + 1", 2, 22050, 1, 22050, Samples(12, 0),
         added7, {200, 200, 300, 300, 400, 400, 500, 500, 600, 600, 700, 700}},
        {"stretching runs out at (i + 1) / d > M", 1, 44100, 1, 22050, Samples(13, 0), added6,
         {100, 200, 200, 200, 300, 400, 400, 400, 500, 600, 600, 0, 0}},
        {"a step of 4 starts with the first sample", 1, 44100, 1, 11025, Samples(8, 0), added6,
         {100, 100, 100, 100, 200, 200, 200, 200}},
        {"the mix rounds halves to even", 1, 8000, 1, 8000, {0, 0, 0, 32767, -32768, 7},
         {9, 1, 3, -1, 32767, -32768}, {0, 2, 0, 32767, -32768, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(c.open, c.openChannels, c.openRate);
        const std::string path = doc.Write("added.wav", test::Wav16(c.added, c.addedChannels, c.addedRate));
        // An arbitrary selection shows that the mix covers the whole buffer regardless of it and
        // leaves it where it was.
        doc.Select(2, 3);
        EXPECT_TRUE(AddFile(doc.state, path));
        EXPECT_EQ(doc.Buffer(), c.after);
        EXPECT_EQ(doc.state.lngSelStart, 2);
        EXPECT_EQ(doc.state.lngSelEnd, 3);
        EXPECT_TRUE(doc.state.blnChanged);
        EXPECT_EQ(doc.redraws, 1);
    }
}

TEST(AddFile, RejectedOrMissingFileChangesNoSample) {
    Doc doc(Ramp(5));
    // Six bytes are too few for a WAV header, so the file can be opened but not accepted.
    const std::string bad = doc.Write("bad.wav", test::Bytes{'R', 'I', 'F', 'F', 0, 0});
    EXPECT_FALSE(AddFile(doc.state, bad));
    EXPECT_EQ(doc.sink.messages, (std::vector<std::string>{"Invalid File"}));
    // A rejected file is reported through the message sink and a false result, with the changed
    // flag set all the same. A missing file throws instead.
    EXPECT_TRUE(doc.state.blnChanged);
    EXPECT_EQ(doc.redraws, 0);
    EXPECT_THROW(AddFile(doc.state, doc.dir.File("missing.wav")), Error);
    EXPECT_EQ(doc.Buffer(), Ramp(5));
    EXPECT_EQ(doc.redraws, 0);
}

TEST(AddFile, RateStepBeyondSixteenBitsFailsBeforeAnyWrite) {
    Doc doc(Ramp(5), 1, 44100);
    // One sample a second against 44100 gives a step of 44100, too large for 16 signed bits.
    const std::string slow = doc.Write("slow.wav", test::Wav16({1, 2}, 1, 1));
    EXPECT_EQ(ErrorOf([&] { AddFile(doc.state, slow); }), kErrOverflow);
    EXPECT_EQ(doc.Buffer(), Ramp(5));
}

}  // namespace
}  // namespace sonvira
