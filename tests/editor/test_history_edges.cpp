// SPDX-License-Identifier: GPL-3.0-or-later
// The history where it gives steps up: a Redo without room for its undo data, and steps beyond
// the memory cap that trade places through the spill file or fail to get there, with the disk
// budget charged for exactly what the file holds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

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

TEST(HistoryEdges, ARedoWithoutRoomForItsUndoDataGivesUpItAndEveryStepBeforeIt) {
    // Steps: a small Amplify, then a Trim. Back to the start, then a cap too small for what the
    // Trim's Redo takes off the buffer: the Trim cannot be undone, nor the Amplify before it.
    Doc d(Ramp(10000), 1);
    d.state.history.SetCapBytes(1 << 20);
    Amplify(d.Select(1, 10).state, 2.0f);
    const SampleBuffer amplified = d.Buffer();
    TrimToSelection(d.Select(3001, 8000).state);
    const SampleBuffer trimmed = d.Buffer();
    ASSERT_TRUE(Undo(d.state));
    ASSERT_EQ(d.Buffer(), amplified);
    d.state.history.SetCapBytes(12000);
    ASSERT_EQ(d.state.history.UndoCount(), 1u);
    ASSERT_EQ(d.state.history.RedoCount(), 1u);

    ASSERT_TRUE(Redo(d.state));
    EXPECT_EQ(d.Buffer(), trimmed);
    EXPECT_EQ(d.sink.notes, std::vector<std::string>{History::kDroppedText});
    EXPECT_EQ(d.state.history.UndoCount(), 0u) << "a step that cannot be undone was kept";
    EXPECT_FALSE(Undo(d.state));
    EXPECT_EQ(d.Buffer(), trimmed);
    EXPECT_TRUE(d.state.blnChanged);
    EXPECT_FALSE(d.state.history.SavedPointReachable());
}

// A stereo document whose whole-buffer steps (100 kB, then 90 kB after a Delete at the end) are
// all over a memory cap of 30 kB, so that each lives in the spill file alone and trades places
// with the buffer there, through blocks of another size.
std::string OverTheCapWalk(const std::string& folder, bool failing, bool dropped) {
    constexpr int kLength = 50000;
    Doc d(Ramp(kLength), 2);
    auto budget = std::make_shared<DiskBudget>(folder, uint64_t{1} << 30);
    budget->SetFreeSpaceProbe([] { return uint64_t{1} << 40; });
    d.state.history.SetCapBytes(30000);
    d.state.history.SpillTo(folder, budget);
    auto balanced = [&](const std::string& when) -> std::string {
        if (budget->Charged() != d.state.history.DiskBytes())
            return when + ": charged " + std::to_string(budget->Charged()) + ", on disk " +
                   std::to_string(d.state.history.DiskBytes());
        if (const SpillFile* f = d.state.history.Spill(); f && f->BlockBytes() != d.state.history.DiskBytes())
            return when + ": the file's blocks are not what is counted";
        return {};
    };
    auto whole = [&](float f) { Amplify(d.Select(1, static_cast<int32_t>(d.Buffer().size())).state, f); };
    whole(1.5f);
    if (auto e = balanced("the first step"); !e.empty()) return e;
    Delete(d.Select(kLength - 4999, kLength).state);
    if (auto e = balanced("the Delete"); !e.empty()) return e;
    whole(0.5f);
    if (auto e = balanced("the step of the other size"); !e.empty()) return e;
    whole(0.75f);
    if (auto e = balanced("the third whole step"); !e.empty()) return e;
    if (!failing && (d.state.history.SpilledCount() < 3 || !d.sink.notes.empty()))
        return "the steps did not go to the file";
    for (int round = 0; round < 2; ++round) {
        while (Undo(d.state))
            if (auto e = balanced("an Undo"); !e.empty()) return e;
        while (Redo(d.state))
            if (auto e = balanced("a Redo"); !e.empty()) return e;
    }
    if (auto e = balanced("the walk"); !e.empty()) return e;
    if (d.sink.notes.empty() == dropped) return dropped ? "no step was dropped" : "a step was dropped";
    // A new edit after two Undos gives up the steps it can no longer redo.
    Undo(d.state);
    Undo(d.state);
    whole(2.0f);
    if (auto e = balanced("a new edit"); !e.empty()) return e;
    d.state.history.Clear();
    if (budget->Charged() != 0) return "the budget kept " + std::to_string(budget->Charged()) + " bytes";
    return {};
}

TEST(HistoryEdges, StepsOverTheCapTradedOrFailingToSpillGiveTheirBudgetBack) {
    // The second step fails to go to the file, or the third (and they are dropped), or the new
    // blocks of the trades (which then trade in place).
    for (const rlim_t limit : {rlim_t{150000}, rlim_t{250000}, rlim_t{300000}}) {
        SCOPED_TRACE("the file may grow to " + std::to_string(limit) + " bytes");
        TempDir cache;
        const std::string folder = (cache.Path() / "sonvira").string();
        fs::create_directory(folder);
        GiveToUnprivileged(cache.Path().string());
        GiveToUnprivileged(folder);
        // In a child of its own, where the file size limit makes the spill file's writes fail.
        const std::string report = AsUnprivilegedUser([&]() -> std::string {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return "setrlimit failed";
            return OverTheCapWalk(folder, true, limit < 300000);
        });
        EXPECT_EQ(report, "");
    }
    // In this process only after the children: a fork while the passes' threads live may leave
    // the child an allocator lock that one of them held (the sanitizers' allocator then hangs).
    {
        SCOPED_TRACE("traded");
        TempDir cache;
        EXPECT_EQ(OverTheCapWalk((cache.Path() / "sonvira").string(), false, false), "");
    }
}

}  // namespace
}  // namespace sonvira::test
