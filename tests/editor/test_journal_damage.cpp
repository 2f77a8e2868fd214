// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged journals: what each kind of damage costs, that the reading says so, and that neither
// the reader nor the replay takes more memory than the journal and the document hold.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "editor/channels.h"
#include "editor/command_runner.h"
#include "editor/edits.h"
#include "editor/journal.h"
#include "editor/tools.h"
#include "support/journal_bytes.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

constexpr int kLength = 4000;

Samples Wave(int n) {
    Samples v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i * 131) % 16000 - 8000);
    return v;
}

// A journal of five edits and the document after each (index 0: the file as opened).
struct Journal {
    Journal() : doc(Wave(kLength)) {
        after.push_back(doc.Buffer());
        {
            DocumentJournal journal(doc.dir.File("recovery"));
            journal.Attach(doc.state);
            Amplify(doc.Select(100, 600).state, 2.0f);
            after.push_back(doc.Buffer());
            Delete(doc.Select(1001, 1500).state);
            after.push_back(doc.Buffer());
            Amplify(doc.Select(2000, 2400).state, 0.5f);
            after.push_back(doc.Buffer());
            InsertSilence(doc.Select(300, 300).state, 200);
            after.push_back(doc.Buffer());
            Amplify(doc.Select(10, 50).state, 1.5f);
            after.push_back(doc.Buffer());
            journal.Flush();
            path = journal.JournalPath();
        }
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        records = JournalRecords(bytes);
    }
    Doc doc;
    std::vector<SampleBuffer> after;
    std::string path, bytes;
    std::vector<size_t> records;  // [0] the origin, [k] edit k
};

// Fields of an edit's record, as offsets into its payload.
constexpr size_t kSelStart = 26, kSelEnd = 30, kPasteMode = 34, kFirstRunAt = 43;

long RssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST(JournalDamage, EachDamageCostsOnlyWhatFollowsItIsToldAndStaysWithinTheJournalsMemory) {
    const Journal j;
    ASSERT_EQ(j.records.size(), 6u);
    const auto& r = j.records;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int read;          // edits read; -1: not even the origin
        size_t unread;     // records the reading could not use
        bool damaged;
        size_t recovered;  // edits whose state the replay gives
    };
    const Case cases[] = {
        {"a length bit flipped (1 GiB more)", [&](std::string& b) { b[r[3] + 8 + 3] ^= 0x40; }, 2, 3, true, 2},
        // As long past the end as a record cut short by a kill: told, but not kept as damage.
        {"a length bit flipped in the last record", [&](std::string& b) { b[r[5] + 8 + 4] ^= 0x01; }, 4, 1, false, 4},
        {"a sample bit flipped", [&](std::string& b) { b[r[1] + 200] ^= 0x10; }, 0, 5, true, 0},
        {"a run of zeros inside a record", [&](std::string& b) { std::fill(b.begin() + r[4] + 20, b.begin() + r[4] + 84, 0); },
         3, 2, true, 3},
        {"the file cut inside the last record", [&](std::string& b) { b.resize(r[5] + 30); }, 4, 1, false, 4},
        {"the file cut inside a record header", [&](std::string& b) { b.resize(r[5] + 7); }, 4, 1, false, 4},
        {"the file's magic flipped", [&](std::string& b) { b[0] ^= 1; }, -1, 7, true, 0},
        {"the origin damaged", [&](std::string& b) { b[r[0] + 20] ^= 1; }, -1, 6, true, 0},
        {"a selection past the end, checksum fixed", [&](std::string& b) { PutChecked<int32_t>(b, r[3], kSelStart, 8323113); },
         5, 0, false, 2},
        {"a negative selection, checksum fixed", [&](std::string& b) { PutChecked<int32_t>(b, r[3], kSelStart, -2147483147); },
         5, 0, false, 2},
        {"a selection end past the end, checksum fixed", [&](std::string& b) { PutChecked<int32_t>(b, r[2], kSelEnd, 99999); },
         5, 0, false, 1},
        {"a paste mode out of range, checksum fixed", [&](std::string& b) { PutChecked<uint8_t>(b, r[4], kPasteMode, 7); },
         5, 0, false, 3},
        {"a run past the end, checksum fixed", [&](std::string& b) { PutChecked<int64_t>(b, r[3], kFirstRunAt, 4000000); },
         2, 3, true, 2},
        {"a run at a huge position, checksum fixed",
         [&](std::string& b) { PutChecked<int64_t>(b, r[3], kFirstRunAt, INT64_MAX - 10); }, 2, 3, true, 2},
    };
    const std::string copy = j.doc.dir.File("damaged.journal");
    const long allowedKb = static_cast<long>(j.bytes.size() + kLength * 2 * 4) / 1024 + 16 * 1024;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string b = j.bytes;
        k.damage(b);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << b;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const long before = RssKb();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeFds[0]);
            std::ostringstream out;
            const JournalReading reading = InspectJournal(copy);
            out << (reading.contents ? static_cast<int>(reading.contents->edits.size()) : -1) << ' ' << reading.unread
                << ' ' << reading.damaged;
            if (reading.contents) {
                RecordingSink sink;
                EditorState s;
                s.messages = &sink;
                const RecoveryResult res = RecoverDocument(s, *reading.contents, true);
                // The state after the last edit applied, whatever came after it.
                const size_t got = res.applied;
                out << ' ' << got << ' ' << res.rejected << ' '
                    << (got < j.after.size() && s.wave.Samples() == j.after[got]);
            }
            const std::string text = out.str();
            if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(3);
            _exit(0);
        }
        close(pipeFds[1]);
        std::string report;
        char buf[256];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        rusage use {};
        wait4(pid, &status, 0, &use);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
        std::ostringstream expected;
        expected << k.read << ' ' << k.unread << ' ' << k.damaged;
        if (k.read >= 0)
            expected << ' ' << k.recovered << ' ' << (k.read - static_cast<int>(k.recovered)) << ' ' << true;
        EXPECT_EQ(report, expected.str());
        EXPECT_LE(use.ru_maxrss - before, allowedKb);
    }
}

// Every bit flip (a sample of them) and random fields with their checksum made to hold: the
// reading and the replay never throw, and the document is one the edits passed through (a flip)
// or at least a sound one (a field that checks: its values may be new).
TEST(JournalDamage, FlippedBitsAndFieldsThatCheckEndAtASoundDocument) {
    const Journal j;
    const std::string copy = j.doc.dir.File("damaged.journal");
    const auto replay = [&](const std::string& b, bool prefix) -> std::string {
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << b;
        const JournalReading reading = InspectJournal(copy);
        if (!reading.contents) return {};
        RecordingSink sink;
        EditorState s;
        s.messages = &sink;
        try {
            const RecoveryResult r = RecoverDocument(s, *reading.contents, true);
            const auto len = static_cast<int32_t>(s.wave.Samples().size());
            if (r && (s.lngSelStart < 1 || s.lngSelStart > len || s.lngSelEnd < 1 || s.lngSelEnd > len))
                return "a selection outside the document";
            if (prefix && (r.applied >= j.after.size() || s.wave.Samples() != j.after[r.applied]))
                return "not the document after " + std::to_string(r.applied) + " edits";
            // What was replayed can be taken back, step by step.
            while (Undo(s)) {
            }
        } catch (const std::exception& e) {
            return std::string("threw: ") + e.what();
        }
        return {};
    };
    int failures = 0;
    for (size_t bit = 0; bit < j.bytes.size() * 8 && failures < 5; bit += 5) {
        std::string b = j.bytes;
        b[bit / 8] = static_cast<char>(b[bit / 8] ^ (1 << (bit % 8)));
        const std::string why = replay(b, true);
        if (!why.empty()) ADD_FAILURE() << "bit " << bit << ": " << why, ++failures;
    }
    std::mt19937 rng(25);
    for (int round = 0; round < 1500 && failures < 5; ++round) {
        std::string b = j.bytes;
        const size_t record = j.records[1 + rng() % (j.records.size() - 1)];
        uint64_t length = 0;
        std::memcpy(&length, b.data() + record + 8, 8);
        // The fixed fields and the first run's, where a wrong value does the most harm.
        const size_t field = rng() % std::min<uint64_t>(length, 67);
        const uint32_t values[] = {0, 1, 0xff, 0x7fffffff, 0x80000000, 0xffffffff, static_cast<uint32_t>(rng())};
        PutChecked<uint32_t>(b, record, std::min<size_t>(field, length - 4), values[rng() % 7]);
        const std::string why = replay(b, false);
        if (!why.empty()) ADD_FAILURE() << "round " << round << ", field " << field << ": " << why, ++failures;
    }
}

// Large commands that can run again are named in the journal, not copied: recovery runs them
// again over the document before them. A stereo file; every edit but the Delete is named.
struct NamedJournal {
    NamedJournal() : doc(Wave(kLength), 2) {
        const int64_t namedFrom = DocumentJournal::nameCommandsFrom;
        DocumentJournal::nameCommandsFrom = 0;
        after.push_back(doc.Buffer());
        {
            DocumentJournal journal(doc.dir.File("recovery"));
            journal.Attach(doc.state);
            SetEditChannel(doc.state, 2);
            Amplify(doc.Select(1, kLength).state, 1.5f);
            after.push_back(doc.Buffer());
            SetEditChannel(doc.state, 0);
            Fade(doc.Select(201, 1400).state, 1);
            after.push_back(doc.Buffer());
            Delete(doc.Select(101, 300).state);  // a change of length: its record holds what it removed
            after.push_back(doc.Buffer());
            Reverse(doc.Select(1, 3000).state);
            after.push_back(doc.Buffer());
            Amplify(doc.Select(1, doc.state.wave.DLen()).state, 0.8f);
            after.push_back(doc.Buffer());
            journal.Flush();
            path = journal.JournalPath();
            written = journal.DiskBytes();
        }
        DocumentJournal::nameCommandsFrom = namedFrom;
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    Doc doc;
    std::vector<SampleBuffer> after;
    std::string path, bytes;
    int64_t written = 0;
};

TEST(JournalCommand, NamedCommandsRunAgainBitForBit) {
    const NamedJournal j;
    EXPECT_LT(j.written, kLength);  // less than half the document's bytes for four whole-range edits
    const auto c = ReadJournal(j.path);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->edits.size(), 5u);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(c->edits[k].command.has_value(), k != 2) << k;
    RecordingSink sink;
    EditorState s;
    s.messages = &sink;
    const RecoveryResult r = RecoverDocument(s, *c, true);
    EXPECT_EQ(r.applied, 5u);
    EXPECT_EQ(s.wave.Samples(), j.doc.Buffer());
    EXPECT_EQ(s.lngSelStart, j.doc.state.lngSelStart);
    EXPECT_EQ(s.lngSelEnd, j.doc.state.lngSelEnd);
    EXPECT_EQ(s.intEditChannel, 0);
    for (size_t k = 5; k > 0; --k) {
        ASSERT_TRUE(Undo(s));
        EXPECT_EQ(s.wave.Samples(), j.after[k - 1]) << k;
    }
}

TEST(JournalCommand, ANamedCommandWhoseFieldsCannotStandEndsTheReplayAtTheEditBefore) {
    const NamedJournal j;
    const std::vector<size_t> records = JournalRecords(j.bytes);
    ASSERT_EQ(records.size(), 6u);
    // Offsets in a named record: kind 0, factor 1, selection 5 and 9, channel 13.
    struct Case {
        const char* what;
        size_t edit;  // 1-based
        std::function<void(std::string&, size_t)> damage;
    };
    const Case cases[] = {
        {"an unknown command", 1, [](std::string& b, size_t at) { PutChecked(b, at, 0, uint8_t{ReplayableCommand::Last + 1}); }},
        {"a factor that is not a number", 1, [](std::string& b, size_t at) { PutChecked(b, at, 1, std::nanf("")); }},
        {"a selection past the end", 4, [](std::string& b, size_t at) { PutChecked(b, at, 9, int32_t{1} << 30); }},
        {"a selection that ends before it starts", 2, [](std::string& b, size_t at) { PutChecked(b, at, 5, int32_t{1401}); }},
        {"a channel the file lacks", 5, [](std::string& b, size_t at) { PutChecked(b, at, 13, int16_t{3}); }},
        {"a fade neither in nor out", 2, [](std::string& b, size_t at) { PutChecked(b, at, 1, 0.5f); }},
        {"a reverse with a factor", 4, [](std::string& b, size_t at) { PutChecked(b, at, 1, 2.0f); }},
    };
    const std::string copy = j.doc.dir.File("damaged.journal");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string b = j.bytes;
        k.damage(b, records[k.edit]);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << b;
        const JournalReading reading = InspectJournal(copy);
        ASSERT_TRUE(reading.contents);
        RecordingSink sink;
        EditorState s;
        s.messages = &sink;
        const RecoveryResult r = RecoverDocument(s, *reading.contents, true);
        EXPECT_EQ(r.applied, k.edit - 1);
        EXPECT_EQ(r.rejected + reading.unread, 6 - k.edit);
        if (k.edit > 1) EXPECT_EQ(s.wave.Samples(), j.after[k.edit - 1]);
        EXPECT_EQ(s.intEditChannel, 0);
    }
}

}  // namespace
}  // namespace sonvira::test
