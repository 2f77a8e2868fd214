// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history past its memory cap: steps in the spill file come back bit for bit, a full
// disk or an unwritable cache drops steps with one note and never corrupts, and a spill file
// left by a killed process goes at the next start while a running one's stays.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command_runner.h"
#include "editor/disk_budget.h"
#include "editor/edits.h"
#include "editor/spill_file.h"
#include "editor/tools.h"
#include "support/as_user.h"
#include "test_edits_fixture.h"

namespace sonvira::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLength = 50000;  // 100 kB a whole-buffer step

Samples Noise(int n, uint32_t seed) {
    Samples v(static_cast<size_t>(n));
    for (int16_t& s : v) s = static_cast<int16_t>((seed = seed * 1664525u + 1013904223u) >> 16);
    return v;
}

// A stereo document whose memory cap holds one and a half whole-buffer steps, spilling into
// `cache` under a budget of `diskBytes` on a disk that seems to have a terabyte free.
struct SpillDoc : Doc {
    explicit SpillDoc(const std::string& cache, uint64_t diskBytes = uint64_t{1} << 30)
        : Doc(Noise(kLength, 7), 2), folder(cache) {
        budget = std::make_shared<DiskBudget>(folder, diskBytes);
        budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
        state.history.SetCapBytes(kLength * 3);
        state.history.SpillTo(folder, budget);
    }
    // Whole-buffer edits, each different; the buffer after each.
    std::vector<SampleBuffer> Edits(int n) {
        std::vector<SampleBuffer> after;
        for (int i = 0; i < n; ++i) {
            Select(1, kLength);
            if (i % 3 == 2) Reverse(state);
            else RunCommand(state, [i](Edit& e) {
                e.MapEach(1, kLength, [i](std::span<int16_t> p, int64_t) {
                    for (int16_t& x : p) x = static_cast<int16_t>(x ^ (i + 1));
                });
            });
            after.push_back(Buffer());
        }
        return after;
    }
    size_t Notes() const { return sink.notes.size(); }
    std::string folder;
    std::shared_ptr<DiskBudget> budget;
};

// Undoes every step and redoes it again, against the buffers the edits left; empty when all
// came back bit for bit.
std::string WalkBack(SpillDoc& d, const SampleBuffer& original, const std::vector<SampleBuffer>& after) {
    const size_t n = d.state.history.UndoCount();
    for (size_t k = n; k > 0; --k) {
        if (!Undo(d.state)) return "undo " + std::to_string(k) + " failed";
        const SampleBuffer& want = k >= 2 ? after[after.size() - n + k - 2] : (n == after.size() ? original : after[after.size() - n - 1]);
        if (d.Buffer() != want) return "undo " + std::to_string(k) + " gave other samples";
    }
    for (size_t k = 0; k < n; ++k) {
        if (!Redo(d.state)) return "redo " + std::to_string(k) + " failed";
        if (d.Buffer() != after[after.size() - n + k]) return "redo " + std::to_string(k) + " gave other samples";
    }
    return {};
}

TEST(SpilledHistory, StepsPastTheMemoryCapGoToDiskAndComeBackBitForBit) {
    TempDir cache;
    SpillDoc d((cache.Path() / "sonvira").string());
    const SampleBuffer original = d.Buffer();
    const std::vector<SampleBuffer> after = d.Edits(10);
    EXPECT_EQ(d.state.history.UndoCount(), 10u);
    EXPECT_GE(d.state.history.SpilledCount(), 9u);
    EXPECT_LE(d.state.history.StoredBytes(), d.state.history.CapBytes());
    EXPECT_EQ(d.budget->Charged(), d.state.history.DiskBytes());
    ASSERT_NE(d.state.history.Spill(), nullptr);
    const std::string path = d.state.history.Spill()->Path();
    EXPECT_TRUE(fs::exists(path));
    // A running history's file is locked: the sweep of another start leaves it.
    EXPECT_EQ(RemoveStaleSpillFiles(d.folder), 0);
    EXPECT_TRUE(fs::exists(path));

    EXPECT_EQ(WalkBack(d, original, after), "");
    // Half way back, then a new edit: the redo steps, on disk or not, give their space back.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Undo(d.state));
    d.Edits(1);
    EXPECT_EQ(d.state.history.RedoCount(), 0u);
    EXPECT_EQ(d.state.history.UndoCount(), 6u);
    EXPECT_EQ(d.budget->Charged(), d.state.history.DiskBytes());
    EXPECT_EQ(d.state.history.Spill()->BlockBytes(), d.state.history.DiskBytes());
    EXPECT_EQ(d.Notes(), 0u) << "nothing was dropped";

    // A new document: the file and its space are gone.
    d.state.history.Clear();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(d.budget->Charged(), 0u);
}

// A document several times the memory cap, as a long file is to the real one: cuts and inserts at
// its start record only what they remove, so every one of ten in a row keeps its step, in memory
// or (a run over the cap) in the spill file, and all of them undo and redo bit for bit.
TEST(SpilledHistory, CutsAndInsertsAtTheStartOfADocumentMuchLargerThanTheCapKeepEveryStep) {
    constexpr int32_t kRate = 8000, kFrames = 100000;  // 12.5 s of stereo, 400 kB
    const struct {
        const char* name;
        int32_t seconds;
        bool spill;
        size_t cap;
    } cases[] = {
        // Five removed seconds, 160 kB, fit in memory alone.
        {"a second each, no spill file", 1, false, 200000},
        {"a second each", 1, true, 100000},
        {"four seconds each, over the cap", 4, true, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cache;
        Doc d(Noise(2 * kFrames, 11), 2, kRate);
        auto budget = std::make_shared<DiskBudget>((cache.Path() / "sonvira").string(), uint64_t{1} << 30);
        budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
        d.state.history.SetCapBytes(c.cap);
        if (c.spill) d.state.history.SpillTo((cache.Path() / "sonvira").string(), budget);
        const int32_t run = 2 * kRate * c.seconds;
        std::vector<SampleBuffer> states{d.Buffer()};
        for (int i = 0; i < 10; ++i) {
            d.Select(1, run);
            switch (i % 4) {
                case 0: Delete(d.state); break;
                case 1: InsertSilence(d.state, run / 2); break;
                case 2: Cut(d.state); break;
                default: SetPasteMode(d.state, kPasteInsert); d.Select(1, 1); Paste(d.state); break;
            }
            states.push_back(d.Buffer());
            ASSERT_NE(states.back(), states[states.size() - 2]) << "step " << i << " did nothing";
        }
        EXPECT_EQ(d.sink.notes, std::vector<std::string>{});
        ASSERT_EQ(d.state.history.UndoCount(), 10u);
        EXPECT_LE(d.state.history.StoredBytes(), c.cap);
        if (c.seconds * 2 * kRate * sizeof(int16_t) > c.cap) {
            EXPECT_GE(d.state.history.SpilledCount(), 2u);
        }
        for (size_t k = 10; k > 0; --k) {
            ASSERT_TRUE(Undo(d.state)) << "undo " << k;
            ASSERT_EQ(d.Buffer(), states[k - 1]) << "undo " << k;
        }
        for (size_t k = 1; k <= 10; ++k) {
            ASSERT_TRUE(Redo(d.state)) << "redo " << k;
            ASSERT_EQ(d.Buffer(), states[k]) << "redo " << k;
        }
        EXPECT_EQ(d.sink.notes, std::vector<std::string>{});
        EXPECT_EQ(budget->Charged(), d.state.history.DiskBytes());
    }
}

TEST(SpilledHistory, AFullDiskOrAnUnwritableCacheDropsStepsWithOneNoteAndKeepsTheRestExact) {
    struct Case {
        const char* name;
        uint64_t budget = uint64_t{1} << 30;
        rlim_t fileLimit = RLIM_INFINITY;
        bool readOnlyFolder = false;
        const char* note;
    } cases[] = {
        {"a budget of one step", 110000, RLIM_INFINITY, false, History::kDroppedText},
        {"a budget of nothing", 0, RLIM_INFINITY, false, History::kDroppedText},
        {"a file size limit", uint64_t{1} << 30, 250000, false, History::kUnwritableText},
        {"a cache folder the user cannot write", uint64_t{1} << 30, RLIM_INFINITY, true, History::kUnwritableText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cache;
        const std::string folder = (cache.Path() / "sonvira").string();
        fs::create_directory(folder);
        if (!c.readOnlyFolder) {
            GiveToUnprivileged(cache.Path().string());
            GiveToUnprivileged(folder);
        }
        // As an unprivileged user, so that the folder's mode really holds under root (CI).
        const std::string report = AsUnprivilegedUser([&]() -> std::string {
            if (c.fileLimit != RLIM_INFINITY) {
                ::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
                const rlimit lim{c.fileLimit, c.fileLimit};
                if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return "setrlimit failed";
            }
            SpillDoc d(folder, c.budget);
            const SampleBuffer original = d.Buffer();
            const std::vector<SampleBuffer> after = d.Edits(6);
            std::ostringstream out;
            if (d.sink.notes != std::vector<std::string>{c.note}) {
                out << d.sink.notes.size() << " notes";
                for (const auto& n : d.sink.notes) out << " [" << n << "]";
                return out.str();
            }
            const size_t kept = d.state.history.UndoCount();
            if (kept < 1 || kept >= 6) return "kept " + std::to_string(kept) + " steps";
            if (d.state.history.StoredBytes() > d.state.history.CapBytes()) return "over the memory cap";
            if (d.budget->Charged() > c.budget) return "over the disk budget";
            if (std::string w = WalkBack(d, original, after); !w.empty()) return w;
            d.Edits(3);
            if (d.sink.notes.size() != 1) return "told again";
            return {};
        });
        EXPECT_EQ(report, "");
    }
}

TEST(SpilledHistory, ASpillFileCutShortCostsItsStepsAndNeverTheBuffer) {
    TempDir cache;
    SpillDoc d((cache.Path() / "sonvira").string());
    d.Edits(5);
    const size_t spilled = d.state.history.SpilledCount();
    ASSERT_GE(spilled, 3u);
    // Something outside the program empties the file.
    ASSERT_EQ(::truncate(d.state.history.Spill()->Path().c_str(), 0), 0);
    const SampleBuffer now = d.Buffer();
    // The newest steps are in memory; the first from disk fails to read and is dropped with
    // everything older.
    size_t undone = 0;
    while (d.state.history.CanUndo() && Undo(d.state)) ++undone;
    EXPECT_EQ(undone, 5 - spilled);
    EXPECT_FALSE(d.state.history.CanUndo());
    EXPECT_EQ(d.sink.notes, std::vector<std::string>{History::kUnwritableText});
    // What Undo did give back still redoes to the buffer before.
    while (Redo(d.state)) {
    }
    EXPECT_EQ(d.Buffer(), now);
}

TEST(SpillFile, AFileLeftByAKilledProcessGoesAtTheNextStartARunningOneStays) {
    TempDir cache;
    const std::string folder = (cache.Path() / "sonvira").string();
    const pid_t child = ::fork();
    if (child == 0) {
        // Killed with its file open: nothing deletes it.
        SpillFile f(folder);
        SpillFile::Extent at;
        std::string why;
        const int16_t x[4] = {1, 2, 3, 4};
        f.Write(x, sizeof x, nullptr, 0, at, why);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    SpillFile running(folder);
    { std::ofstream(folder + "/notes.txt") << "not ours"; }
    auto spills = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".spill";
        return n;
    };
    ASSERT_EQ(spills(), 2);
    EXPECT_EQ(RemoveStaleSpillFiles(folder), 1);
    EXPECT_EQ(spills(), 1);
    EXPECT_TRUE(fs::exists(running.Path()));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SpillFile, FreedExtentsAreReusedAndTheFileShrinksToItsLastLiveBlock) {
    TempDir cache;
    SpillFile f(cache.Path().string());
    std::string why;
    auto put = [&](size_t samples, int16_t v) {
        const Samples s(samples, v);
        SpillFile::Extent at;
        EXPECT_TRUE(f.Write(s.data(), samples * 2, nullptr, 0, at, why)) << why;
        return at;
    };
    const auto a = put(3000, 1), b = put(10000, 2), c = put(1, 3);
    f.Free(b);
    const auto d = put(5000, 4);  // into b's hole
    EXPECT_EQ(d.offset, b.offset);
    EXPECT_EQ(f.BlockBytes(), SpillFile::Blocks(6000) + SpillFile::Blocks(10000) + SpillFile::Blocks(2));
    Samples back(5000);
    ASSERT_TRUE(f.Read(d, back.data(), why));
    EXPECT_EQ(back, Samples(5000, 4));
    ASSERT_TRUE(f.Read(c, back.data(), why));
    EXPECT_EQ(back[0], 3);
    f.Free(c);
    f.Free(d);
    EXPECT_EQ(fs::file_size(f.Path()), SpillFile::Blocks(6000));
    f.Free(a);
    EXPECT_EQ(fs::file_size(f.Path()), 0u);
    EXPECT_EQ(f.BlockBytes(), 0u);
}

}  // namespace
}  // namespace sonvira::test
