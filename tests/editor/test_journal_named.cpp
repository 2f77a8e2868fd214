// SPDX-License-Identifier: GPL-3.0-or-later
// Named journal records: a large command that can run again, and an Undo or Redo of a step that
// recovery rebuilds too, are written by name. Recovery gives what the edits gave live, bit for
// bit, and copies stay wherever a replay could not be trusted.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <type_traits>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/document.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "editor/marker_edits.h"
#include "editor/tools.h"
#include "support/journal_bytes.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

constexpr int kFrames = 30000;  // stereo: 120000 bytes of samples

Samples Noise(int n) {
    Samples v(static_cast<size_t>(n));
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[static_cast<size_t>(i)] = static_cast<int16_t>((x >> 8) % 52001 - 26000);
    }
    return v;
}

// Commands are named from this many bytes on while it lives.
class NamedFrom {
public:
    explicit NamedFrom(int64_t bytes) : before_(DocumentJournal::nameCommandsFrom) {
        DocumentJournal::nameCommandsFrom = bytes;
    }
    ~NamedFrom() { DocumentJournal::nameCommandsFrom = before_; }

private:
    int64_t before_;
};

void WholeFile(EditorState& s) {
    s.lngSelStart = 1;
    s.lngSelEnd = s.wave.DLen();
}

struct Rebuilt {
    explicit Rebuilt(const std::string& journal) {
        state.messages = &sink;
        contents = ReadJournal(journal);
        if (contents) result = RecoverDocument(state, *contents, true);
    }
    RecordingSink sink;
    EditorState state;
    std::optional<JournalContents> contents;
    RecoveryResult result;
};

void ExpectSameDocument(const EditorState& got, const EditorState& want) {
    EXPECT_TRUE(got.wave.Samples() == want.wave.Samples());
    EXPECT_EQ(got.lngSelStart, want.lngSelStart);
    EXPECT_EQ(got.lngSelEnd, want.lngSelEnd);
    EXPECT_EQ(got.wave.Markers(), want.wave.Markers());
    EXPECT_EQ(got.blnChanged, want.blnChanged);
}

// Undo all the way back, then Redo all the way forward, on both documents alike.
void ExpectSameSteps(EditorState& got, EditorState& want) {
    for (bool (*step)(EditorState&) : {&Undo, &Redo})
        for (;;) {
            const bool a = step(got), b = step(want);
            ASSERT_EQ(a, b);
            if (!a) break;
            ExpectSameDocument(got, want);
        }
}

size_t HeldSamples(const JournalEdit& e) {
    size_t n = 0;
    for (const JournalSplice& r : e.splices) n += r.samples.size();
    return n;
}

TEST(JournalNamed, CommandsAndTheirUndoAndRedoAreNamedAndRecoverBitForBit) {
    struct Case {
        const char* what;
        int channel;  // the channel chosen for the command
        std::function<void(EditorState&)> run;
    };
    const Case cases[] = {
        {"Gain +3.7 dB, clamping", 0, [](EditorState& s) { Gain(s, 3.7); }},
        {"Gain -12.34 dB on the right channel", 2, [](EditorState& s) { Gain(s, -12.34); }},
        {"Gain +39.95 dB, a half tenth", 0, [](EditorState& s) { Gain(s, 39.95); }},
        {"Normalize to -1 dB", 0, [](EditorState& s) { Normalize(s, -1.0); }},
        {"Normalize the left channel to -0.45 dB", 1, [](EditorState& s) { Normalize(s, -0.45); }},
        {"Silence of most of the file", 0,
         [](EditorState& s) {
             s.lngSelStart = 101;
             SilenceSelection(s);
         }},
        {"Swap Left and Right", 0, [](EditorState& s) { SwapLeftRight(s); }},
        {"Left to Both", 0, [](EditorState& s) { LeftToBoth(s); }},
        {"Right to Both", 0, [](EditorState& s) { RightToBoth(s); }},
        {"Mix to Mono", 2, [](EditorState& s) { MixToMono(s); }},
        {"Fade In", 0, [](EditorState& s) { Fade(s, 1); }},
        {"Reverse", 0, [](EditorState& s) { Reverse(s); }},
    };
    // Undo and Redo go through the case's command and the whole-file Amplify before it.
    const char* const endings[] = {"", "u", "ur", "uru", "uu", "uurr"};
    const NamedFrom named(4096);
    for (const Case& k : cases)
        for (const std::string ending : endings) {
            SCOPED_TRACE(std::string(k.what) + ", then " + (ending.empty() ? "nothing" : ending));
            Doc doc(Noise(2 * kFrames), 2);
            DocumentJournal journal(doc.dir.File("recovery"));
            journal.Attach(doc.state);
            AddMarker(doc.state, 400, "kept");
            WholeFile(doc.state);
            Amplify(doc.state, 0.75f);
            SetEditChannel(doc.state, k.channel);
            WholeFile(doc.state);
            k.run(doc.state);
            SetEditChannel(doc.state, 0);
            for (const char c : ending) ASSERT_TRUE(c == 'u' ? Undo(doc.state) : Redo(doc.state));
            journal.Flush();
            // A marker, a command and a few steps: nothing near a copy of the file.
            EXPECT_LT(journal.DiskBytes(), 4096);

            Rebuilt r(journal.JournalPath());
            ASSERT_TRUE(r.contents);
            ASSERT_EQ(r.contents->edits.size(), 3 + ending.size());
            for (size_t i = 1; i < r.contents->edits.size(); ++i) {
                const JournalEdit& e = r.contents->edits[i];
                EXPECT_EQ(HeldSamples(e), 0u) << "record " << i;
                EXPECT_TRUE(e.command || e.step != 0) << "record " << i;
            }
            EXPECT_EQ(r.result.applied, r.contents->edits.size());
            EXPECT_EQ(r.result.rejected, 0u);
            ExpectSameDocument(r.state, doc.state);
            ExpectSameSteps(r.state, doc.state);
        }
}

// Mix to Mono as the first edit: the new journal's origin is the stereo file it mixed, and a copy
// written after it (a compaction) is mono under a mono origin.
TEST(JournalNamed, MixToMonoIsNamedOverTheFileItMixed) {
    const NamedFrom named(4096);
    Doc doc(Noise(2 * kFrames), 2);
    const SampleBuffer stereo = doc.Buffer();
    DocumentJournal journal(doc.dir.File("recovery"));
    journal.Attach(doc.state);
    doc.Select(1001, 40000);
    MixToMono(doc.state);
    journal.Flush();
    {
        Rebuilt r(journal.JournalPath());
        ASSERT_TRUE(r.contents);
        EXPECT_EQ(r.contents->origin.channels, 2);
        ASSERT_EQ(r.contents->edits.size(), 1u);
        EXPECT_TRUE(r.contents->edits[0].command);
        EXPECT_EQ(r.result.applied, 1u);
        EXPECT_EQ(r.state.wave.GetNoOfChannels(), 1);
        ExpectSameDocument(r.state, doc.state);
        ExpectSameSteps(r.state, doc.state);
        // Its step gives the stereo file back, also after the recovery.
        ASSERT_TRUE(Undo(r.state));
        EXPECT_TRUE(r.state.wave.Samples() == stereo);
        EXPECT_EQ(r.state.wave.GetNoOfChannels(), 2);
    }
    {
        // Copied, they make the journal compact itself into one copy of the mono document.
        const NamedFrom copied(int64_t{1} << 40);
        WholeFile(doc.state);
        for (const double db : {-1.0, 1.0, -2.0}) Gain(doc.state, db);
    }
    journal.Flush();
    Rebuilt r(journal.JournalPath());
    ASSERT_TRUE(r.contents);
    EXPECT_EQ(r.contents->origin.channels, 1);
    EXPECT_TRUE(r.contents->edits[0].base);
    EXPECT_EQ(r.state.wave.GetNoOfChannels(), 1);
    ExpectSameDocument(r.state, doc.state);
}

// The named records are the same for every held type: they run the command's own code again.
TEST(JournalNamed, WiderSamplesRecoverBitForBit) {
    const NamedFrom named(4096);
    for (const SampleFormat f : {SampleFormat::Int(24), SampleFormat::Int(32), SampleFormat::Float32()}) {
        SCOPED_TRACE(f.Word());
        TempDir dir;
        const std::string path = dir.File("wide.wav");
        {
            clsWaveFile made;
            made.NewFile(44100, 2, f, 2 * kFrames);
            const Samples noise = Noise(2 * kFrames);
            made.VisitValues([&](auto v) {
                using T = typename decltype(v)::value_type;
                for (size_t i = 0; i < v.size(); ++i)
                    v[i] = std::is_floating_point_v<T> ? static_cast<T>(noise[i] / 32768.0) : static_cast<T>(noise[i] * 97);
            });
            made.SaveFile(path);
        }
        RecordingSink sink;
        EditorState live;
        live.messages = &sink;
        ASSERT_TRUE(OpenDocument(live, path));
        DocumentJournal journal(dir.File("recovery"));
        journal.Attach(live);
        WholeFile(live);
        Gain(live, 4.1);
        WholeFile(live);
        Normalize(live, -0.3);
        WholeFile(live);
        Amplify(live, 0.6f);
        MixToMono(live);
        Undo(live);
        Undo(live);
        Redo(live);
        journal.Flush();
        EXPECT_LT(journal.DiskBytes(), 4096);
        Rebuilt r(journal.JournalPath());
        ASSERT_TRUE(r.contents);
        EXPECT_EQ(r.result.applied, 7u);
        EXPECT_TRUE(r.state.wave.Format() == live.wave.Format());
        ExpectSameDocument(r.state, live);
        ExpectSameSteps(r.state, live);
    }
}

// Where recovery would not rebuild the step an Undo exchanges, the record holds the samples.
TEST(JournalNamed, WhereAReplayCannotBeTrustedTheRecordHoldsTheSamples) {
    struct Case {
        const char* what;
        std::function<void(Doc&, DocumentJournal&)> run;
    };
    const Case cases[] = {
        {"an Undo of a step made before a save",
         [](Doc& d, DocumentJournal& j) {
             Gain(d.state, -3.0);
             SaveDocument(d.state);
             j.End();
             ASSERT_TRUE(Undo(d.state));
         }},
        {"an Undo of the step a compacted journal starts from",
         [](Doc& d, DocumentJournal&) {
             // Copied, they make the journal compact itself into one copy at the third.
             {
                 const NamedFrom copied(int64_t{1} << 40);
                 for (const double db : {-1.0, 1.0, -2.0}) Gain(d.state, db);
             }
             ASSERT_TRUE(Undo(d.state));
         }},
    };
    const NamedFrom named(4096);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Doc doc(Noise(2 * kFrames), 2);
        DocumentJournal journal(doc.dir.File("recovery"));
        journal.Attach(doc.state);
        WholeFile(doc.state);
        k.run(doc, journal);
        journal.Flush();
        Rebuilt r(journal.JournalPath());
        ASSERT_TRUE(r.contents);
        const JournalEdit& last = r.contents->edits.back();
        EXPECT_FALSE(last.command || last.step != 0);
        EXPECT_GE(HeldSamples(last), static_cast<size_t>(2 * kFrames));
        EXPECT_EQ(r.result.rejected, 0u);
        ExpectSameDocument(r.state, doc.state);
    }
}

// A named Undo or Redo is exchanged only over the very step it names: otherwise the replay ends
// at the edit before it, which the window then offers as partly recovered.
TEST(JournalNamed, AStepTheRebuiltHistoryCannotGiveEndsTheReplayAtTheEditBefore) {
    const NamedFrom named(4096);
    Doc doc(Noise(2 * kFrames), 2);
    SampleBuffer afterGain;
    std::string bytes;
    {
        DocumentJournal journal(doc.dir.File("recovery"));
        journal.Attach(doc.state);
        WholeFile(doc.state);
        Amplify(doc.state, 1.5f);
        Gain(doc.state, -6.0);
        afterGain = doc.Buffer();
        Undo(doc.state);
        journal.Flush();
        std::ifstream in(journal.JournalPath(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::vector<size_t> records = JournalRecords(bytes);
    ASSERT_EQ(records.size(), 4u);
    uint64_t gainSerial = 0, amplifySerial = 0;
    std::memcpy(&amplifySerial, bytes.data() + records[1] + 16 + journal_format::kCommandHead + 10, 8);
    std::memcpy(&gainSerial, bytes.data() + records[2] + 16 + journal_format::kCommandHead + 10, 8);
    ASSERT_NE(gainSerial, amplifySerial);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool noHistory;  // the recovering document keeps no undo steps
        size_t applied, unread;
    };
    const Case cases[] = {
        {"the step as written", [](std::string&) {}, false, 3, 0},
        {"a rebuilt history that keeps no steps", [](std::string&) {}, true, 2, 0},
        {"the step of another record named, checksum fixed",
         [&](std::string& b) { PutChecked(b, records[3], 0, amplifySerial); }, false, 2, 0},
        {"a step of no record named, checksum fixed", [&](std::string& b) { PutChecked(b, records[3], 0, uint64_t{99}); },
         false, 2, 0},
        {"a step of serial 0, checksum fixed", [&](std::string& b) { PutChecked(b, records[3], 0, uint64_t{0}); }, false,
         2, 1},
    };
    const std::string copy = doc.dir.File("named.journal");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string b = bytes;
        k.damage(b);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << b;
        const JournalReading reading = InspectJournal(copy);
        ASSERT_TRUE(reading.contents);
        EXPECT_EQ(reading.unread, k.unread);
        RecordingSink sink;
        EditorState s;
        s.messages = &sink;
        if (k.noHistory) s.history.SetCapBytes(0);
        const RecoveryResult r = RecoverDocument(s, *reading.contents, true);
        EXPECT_EQ(r.applied, k.applied);
        EXPECT_EQ(r.rejected + reading.unread, 3 - k.applied);
        EXPECT_TRUE(s.wave.Samples() == (k.applied == 3 ? doc.Buffer() : afterGain));
    }
}

}  // namespace
}  // namespace sonvira::test
