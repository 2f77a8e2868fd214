// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on 24-bit, 32-bit and float documents: the level rules at the values that decide
// them, Convert against the 16-bit reading, Paste across formats, and undo, redo and the journal
// giving back every held value bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/convert_format.h"
#include "editor/disk_budget.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "editor/recording.h"
#include "editor/select_range.h"
#include "editor/tools.h"
#include "support/wav_bytes.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

// A document of `format` holding `values` (as doubles: integers or floats), opened from a file.
struct WideDoc {
    WideDoc(const SampleFormat& format, const std::vector<double>& values, uint16_t channels = 1) {
        state.messages = &sink;
        clsWaveFile made;
        made.NewFile(44100, static_cast<int16_t>(channels), format, static_cast<int32_t>(values.size()));
        made.VisitValues([&](auto v) {
            for (size_t i = 0; i < values.size(); ++i) v[i] = static_cast<typename decltype(v)::value_type>(values[i]);
        });
        path = dir.File("open.wav");
        made.SaveFile(path);
        EXPECT_TRUE(OpenDocument(state, path));
    }
    std::vector<double> Values() const {
        std::vector<double> out;
        state.wave.VisitValues([&](auto v) { out.assign(v.begin(), v.end()); });
        return out;
    }
    void Select(int32_t s, int32_t e) {
        state.lngSelStart = s;
        state.lngSelEnd = e;
    }
    void SelectAll() { Select(1, state.wave.DLen()); }
    TempDir dir;
    RecordingSink sink;
    EditorState state;
    std::string path;
};

// NaN equals NaN here: the held bits are what matters.
bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

constexpr double k23 = 8388608.0, k31 = 2147483648.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();

TEST(WideEdits, LevelRulesAtTheValuesThatDecideThem) {
    struct Case {
        const char* name;
        SampleFormat format;
        std::vector<double> before;
        std::function<void(WideDoc&)> run;
        std::vector<double> after;
    };
    const SampleFormat i24 = SampleFormat::Int(24), i32 = SampleFormat::Int(32), f32 = SampleFormat::Float32();
    const std::vector<Case> cases = {
        // Halves to even; a product beyond the range keeps its value.
        {"amplify 24", i24, {3, 5, -5, k23 - 1, 5592405, -5592405},
         [](WideDoc& d) { d.SelectAll(), Amplify(d.state, 1.5f); }, {4, 8, -8, k23 - 1, 5592405, -k23}},
        {"amplify 32 (products beyond double's significand)", i32, {1431655765, 1431655764, -1431655765, 3},
         [](WideDoc& d) { d.SelectAll(), Amplify(d.state, 1.5f); }, {1431655765, 2147483646, -2147483648.0, 4}},
        {"amplify float, no clamp, NaN held", f32, {1.0, -0.75, kNaN, kInf},
         [](WideDoc& d) { d.SelectAll(), Amplify(d.state, 2.0f); }, {2.0, -1.5, kNaN, kInf}},
        {"normalize 24 to 0 dB", i24, {-4194304, 100, 0, 1},
         [](WideDoc& d) { d.SelectAll(), Normalize(d.state, 0); }, {-8388607, 200, 0, 2}},
        {"normalize 32 to 0 dB", i32, {k31 / 2, -3, 0, 0},
         [](WideDoc& d) { d.SelectAll(), Normalize(d.state, 0); }, {k31 - 1, -6, 0, 0}},
        {"normalize float skips NaN and infinities", f32, {0.25, -0.5, kNaN, kInf},
         [](WideDoc& d) { d.SelectAll(), Normalize(d.state, 0); }, {0.5, -1.0, kNaN, kInf}},
        {"gain 24 clamps", i24, {k23 - 1, -k23, 1000, 0},
         [](WideDoc& d) { d.SelectAll(), Gain(d.state, 20); }, {k23 - 1, -k23, 10000, 0}},
        {"silence float", f32, {0.5, kNaN, -kInf, 1e-20},
         [](WideDoc& d) { d.SelectAll(), SilenceSelection(d.state); }, {0, 0, 0, 0}},
        // Mix: the file halved, the clipboard's values halved onto it from the frame after the
        // selection's first (as in 16-bit files), the top of the range kept.
        {"mix-paste 24", i24, {k23 - 1, k23 - 1, 3, -3},
         [](WideDoc& d) {
             d.Select(1, 2), Copy(d.state), d.Select(1, 1), SetPasteMode(d.state, kPasteMix), Paste(d.state);
         },
         {4194304, k23 - 1, 2, -2}},
        {"mix-paste float", f32, {1.0, 1.0, 0.5, -0.25},
         [](WideDoc& d) {
             d.Select(1, 2), Copy(d.state), d.Select(1, 1), SetPasteMode(d.state, kPasteMix), Paste(d.state);
         },
         {0.5, 1.0, 0.25, -0.125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WideDoc d(c.format, c.before);
        c.run(d);
        EXPECT_TRUE(Same(d.Values(), c.after));
    }
}

TEST(WideEdits, GainOnFloatsCountsWhatLeavesFullScale) {
    WideDoc d(SampleFormat::Float32(), {0.9, 0.4, -0.6, kNaN, kInf});
    d.SelectAll();
    EXPECT_EQ(CountGainClamps(d.state, 6), 2);
    EXPECT_EQ(Gain(d.state, 6), 2);
    EXPECT_GT(d.Values()[0], 1.0) << "no clamp";
}

// Convert to 16 bits gives each value's 16-bit reading; Undo gives back the format and every
// value, Redo the conversion again.
TEST(WideEdits, ConvertIsTheSixteenBitReadingAndUndoesBitForBit) {
    std::mt19937 rng(7);
    for (const SampleFormat f : {SampleFormat::Int(24), SampleFormat::Int(32), SampleFormat::Float32()}) {
        SCOPED_TRACE(f.Word());
        std::vector<double> v(4001);
        for (double& x : v)
            x = f.IsFloat() ? std::uniform_real_distribution<double>(-1.2, 1.2)(rng)
                            : std::floor(std::uniform_real_distribution<double>(-f.FullScale(), f.FullScale())(rng));
        v[0] = f.IsFloat() ? 1.5 / 32768 : 384;  // a half, to even
        WideDoc d(f, v, 1);
        const std::vector<double> held = d.Values();
        const SampleBuffer units = d.state.wave.Units();
        ConvertFormat(d.state, SampleFormat::Int(16));
        ASSERT_EQ(d.state.wave.Format(), SampleFormat::Int(16));
        std::vector<double> want;
        for (const double x : held)
            want.push_back(f.IsFloat() ? Reading16(static_cast<float>(x)) : Reading16(static_cast<int32_t>(x), f.bits));
        EXPECT_EQ(d.Values(), want);
        ASSERT_TRUE(Undo(d.state));
        EXPECT_EQ(d.state.wave.Format(), f);
        EXPECT_EQ(d.state.wave.Units(), units);
        ASSERT_TRUE(Redo(d.state));
        EXPECT_EQ(d.Values(), want);
        // Widening back is exact: integers shifted, floats v / 32768.
        ConvertFormat(d.state, f);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(d.Values()[i], f.IsFloat() ? want[i] / 32768 : want[i] * std::ldexp(1.0, f.bits - 16)) << i;
    }
}

TEST(WideEdits, PasteConvertsAClipboardOfAnotherFormat) {
    WideDoc from(SampleFormat::Float32(), {0.5, -1.0, 2.0, 1.5 / 8388608});
    from.SelectAll();
    Copy(from.state);
    WideDoc to(SampleFormat::Int(24), {1, 2, 3, 4, 5});
    to.state.intClip = from.state.intClip;
    to.state.clipFormat = from.state.clipFormat;
    to.state.lngClipRate = from.state.lngClipRate;
    to.state.intClipChannels = from.state.intClipChannels;
    to.Select(2, 2);
    SetPasteMode(to.state, kPasteOverwrite);
    Paste(to.state);
    // Rounded x 2^23, clamped, from the frame after the selection's first.
    EXPECT_EQ(to.Values(), (std::vector<double>{1, 2, -8388608, k23 - 1, 2}));
}

// Every command on stereo 24-bit and float documents, then Undo back to the start and Redo to
// the end: the held bits come back each way, with the steps in memory and in the spill file.
TEST(WideEdits, EveryCommandUndoesAndRedoesBitForBit) {
    for (const bool spilled : {false, true})
    for (const SampleFormat f : {SampleFormat::Int(24), SampleFormat::Float32()}) {
        SCOPED_TRACE(std::string(f.Word()) + (spilled ? ", spilled" : ""));
        std::vector<double> v(20000);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = f.IsFloat() ? std::sin(0.01 * static_cast<double>(i)) * 1.1 : std::floor(std::sin(0.01 * i) * 8000000);
        WideDoc d(f, v, 2);
        if (spilled) {
            auto budget = std::make_shared<DiskBudget>(d.dir.File("cache"), uint64_t{1} << 30);
            budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
            d.state.history.SpillTo(d.dir.File("cache"), budget);
            d.state.history.SetCapBytes(4);  // every step beyond memory, Expand's kept values too
        }
        const SampleBuffer start = d.state.wave.Units();
        const std::vector<std::function<void(EditorState&)>> steps = {
            [](EditorState& s) { Amplify(s, 1.5f); },          [](EditorState& s) { Fade(s, 1); },
            [](EditorState& s) { Reverse(s); },                [](EditorState& s) { Compress(s, 0.5f); },
            [](EditorState& s) { Expand(s, 4.0f / 3.0f); },    [](EditorState& s) { Expand(s, 2.0f); },
            [](EditorState& s) { Gain(s, 3); },                [](EditorState& s) { Normalize(s, -1); },
            [](EditorState& s) { Copy(s), SetPasteMode(s, kPasteInsert), Paste(s); },
            [](EditorState& s) { Cut(s); },                    [](EditorState& s) { InsertSilence(s, 7); },
            [](EditorState& s) { SwapLeftRight(s); },          [](EditorState& s) { TrimToSelection(s); },
            [](EditorState& s) { ConvertFormat(s, SampleFormat::Int(16)); },
            [](EditorState& s) { Copy(s), SetPasteMode(s, kPasteMix), Paste(s); },
        };
        std::vector<SampleBuffer> after;
        for (size_t k = 0; k < steps.size(); ++k) {
            d.Select(static_cast<int32_t>(1001 + 2 * k), std::min(static_cast<int32_t>(9000 + 6 * k), d.state.wave.DLen()));
            steps[k](d.state);
            after.push_back(d.state.wave.Units());
        }
        for (size_t k = steps.size(); k-- > 0;) {
            ASSERT_EQ(d.state.wave.Units(), after[k]) << "before undo " << k;
            ASSERT_TRUE(Undo(d.state));
        }
        EXPECT_EQ(d.state.wave.Units(), start);
        EXPECT_EQ(d.state.wave.Format(), f);
        for (size_t k = 0; k < steps.size(); ++k) {
            ASSERT_TRUE(Redo(d.state));
            ASSERT_EQ(d.state.wave.Units(), after[k]) << "redo " << k;
        }
    }
}

// Snapping to a zero crossing reads the held values: the quieter neighbour of a sign change, and
// for frames the quietest sum; a float NaN is never the quiet one.
TEST(WideEdits, ZeroCrossingsOfHeldValues) {
    WideDoc mono(SampleFormat::Int(24), {5000000, 3000000, 70000, -65536, -4000000, -5000000});
    EXPECT_EQ(NearestZeroCrossing(mono.state.wave, 0), 3);
    WideDoc stereo(SampleFormat::Float32(), {0.5, 0.5, kNaN, 0.0, 0.25, -0.25, 0.5, 0.5}, 2);
    EXPECT_EQ(NearestZeroCrossing(stereo.state.wave, 0), 2);
}

// The journal keeps the held units and the format of each change: a conversion among the edits
// comes back as it stood.
TEST(WideEdits, TheJournalRebuildsAWideDocument) {
    std::vector<double> v(6000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 16000000 - 8000000);
    WideDoc d(SampleFormat::Int(24), v, 2);
    const std::string folder = d.dir.File("recovery");
    DocumentJournal journal(folder);
    journal.Attach(d.state);
    d.Select(1, 6000);
    Amplify(d.state, 0.5f);
    d.Select(101, 2000);
    Delete(d.state);
    ConvertFormat(d.state, SampleFormat::Float32());
    d.Select(1, 400);
    Fade(d.state, 1);
    journal.Flush();
    const auto c = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(c);
    RecordingSink sink;
    EditorState r;
    r.messages = &sink;
    ASSERT_TRUE(static_cast<bool>(RecoverDocument(r, *c, true)));
    EXPECT_EQ(r.wave.Format(), SampleFormat::Float32());
    EXPECT_EQ(r.wave.Units(), d.state.wave.Units());
}

// A take's journal records count values given by the recorder and hold units: a take shown in
// a 24-bit document comes back in its place, with its selection.
TEST(WideEdits, AJournaledTakeComesBackInAWideDocument) {
    std::vector<double> v(4000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(static_cast<int64_t>(i) * 1999 % 9000000 - 4500000);
    WideDoc d(SampleFormat::Int(24), v, 2);
    DocumentJournal journal(d.dir.File("recovery"));
    journal.Attach(d.state);
    const int32_t position = 1001, values = 600;  // 300 frames at frame 501
    std::vector<int32_t> take(values);
    for (int32_t i = 0; i < values; ++i) take[static_cast<size_t>(i)] = 7000000 - 9973 * i;
    SampleBuffer& units = d.state.wave.MutableUnits();
    const auto* p = reinterpret_cast<const int16_t*>(take.data());
    units.insert(units.begin() + 2 * (position - 1), p, p + 2 * values);
    journal.NoteTake(d.state, position, 4000, 0, values, JournalEdit::Take::Kept);
    journal.Flush();
    const auto c = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(c);
    RecordingSink sink;
    EditorState r;
    r.messages = &sink;
    ASSERT_TRUE(static_cast<bool>(RecoverDocument(r, *c, true)));
    EXPECT_EQ(r.wave.Units(), d.state.wave.Units());
    EXPECT_EQ(r.lngSelStart, position);
    EXPECT_EQ(r.lngSelEnd, position + values - 1);
}

// A take in a wider document is journaled in whole values while it grows: killed then, the
// document comes back with the take as far as it was journaled.
TEST(WideEdits, AGrowingTakeIsJournaledInWholeValues) {
    WideDoc d(SampleFormat::Int(24), {1, -1, 8388607, -8388608}, 2);
    DocumentJournal journal(d.dir.File("recovery"));
    journal.Attach(d.state);
    d.Select(3, 3);
    RecordingTake take(d.state);
    take.JournalTo(&journal);
    const std::vector<int32_t> values{70000, -70000, 8388607, -8388608};
    const auto* p = reinterpret_cast<const int16_t*>(values.data());
    take.Append(std::span<const int16_t>(p, 2 * values.size()));
    take.Journal();
    journal.Flush();
    const auto c = ReadJournal(journal.JournalPath());
    ASSERT_TRUE(c);
    ASSERT_FALSE(c->edits.empty());
    EXPECT_EQ(c->edits.back().take, JournalEdit::Take::Growing);
    EditorState r;
    r.messages = &d.sink;
    ASSERT_TRUE(static_cast<bool>(RecoverDocument(r, *c, true)));
    EXPECT_EQ(r.wave.Format().bits, 24);
    EXPECT_EQ(r.wave.Units(), d.state.wave.Units());
}

}  // namespace
}  // namespace sonvira::test
