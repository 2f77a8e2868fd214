// SPDX-License-Identifier: GPL-3.0-or-later
// The disk budget the spilled undo history and the recovery journal share.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "editor/disk_budget.h"

namespace sonvira::test {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(DiskBudget, LimitIsTheSmallerOfTheMaximumAndAQuarterOfTheFreeSpace) {
    struct Case {
        uint64_t free, charged, limit;
    } cases[] = {
        {100 * kGiB, 0, 8 * kGiB},   // a large disk: the maximum
        {32 * kGiB, 0, 8 * kGiB},    // exactly where the two meet
        {8 * kGiB, 0, 2 * kGiB},     // a small disk: a quarter
        {6 * kGiB, 2 * kGiB, 2 * kGiB},  // what is charged counts as free for the quarter
        {0, 0, 0},                   // a full disk (or one that cannot be asked)
    };
    for (const Case& c : cases) {
        DiskBudget b("", 8 * kGiB);
        b.SetFreeSpaceProbe([&c] { return c.free; });
        b.Charge(c.charged);
        EXPECT_EQ(b.Limit(), c.limit) << c.free << " free, " << c.charged << " charged";
    }
}

TEST(DiskBudget, ChargesAreRefusedPastTheLimitAndCountedAcrossWriters) {
    // A disk of 500 free bytes that the charged files really fill.
    uint64_t disk = 500, used = 0;
    DiskBudget b("", 1000);
    b.SetFreeSpaceProbe([&] { return disk - used; });
    auto spill = [&](uint64_t n) { return b.TryCharge(n) ? (used += n, true) : false; };
    EXPECT_TRUE(spill(60));
    EXPECT_TRUE(spill(40));
    EXPECT_FALSE(spill(26));  // a quarter of 500 is 125
    EXPECT_TRUE(spill(25));
    EXPECT_EQ(b.Charged(), 125u);
    // The journal writes past the limit; the history's next charge is refused until it shrinks.
    b.Charge(100);
    used += 100;
    EXPECT_FALSE(spill(1));
    b.Refund(100);
    used -= 100;
    EXPECT_TRUE(spill(0));
    // Another program filling the disk lowers the limit below what is already charged.
    disk = used;
    EXPECT_FALSE(spill(1));
    b.Refund(1000);  // more than charged: nothing negative
    EXPECT_EQ(b.Charged(), 0u);
    // A small maximum wins over a large disk.
    disk = uint64_t{1} << 40;
    used = 0;
    EXPECT_TRUE(spill(1000));
    EXPECT_FALSE(spill(1));
}

TEST(DiskBudget, FreeSpaceOfAFolderNotYetMadeIsItsParentsDisk) {
    const auto dir = std::filesystem::temp_directory_path();
    const uint64_t parent = FreeDiskBytes(dir.string());
    EXPECT_GT(parent, 0u);
    const uint64_t missing = FreeDiskBytes((dir / "no-such-folder-here" / "nor-this").string());
    // Other builders write meanwhile: the same disk within 1 GiB.
    EXPECT_NEAR(static_cast<double>(missing), static_cast<double>(parent), static_cast<double>(kGiB));
    EXPECT_EQ(FreeDiskBytes("relative-nowhere"), 0u);
    DiskBudget real(dir.string());
    EXPECT_LE(real.Limit(), DiskBudget::kMaxBytes);
}

}  // namespace
}  // namespace sonvira::test
