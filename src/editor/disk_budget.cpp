// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/disk_budget.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace sonvira {

uint64_t FreeDiskBytes(const std::string& folder) {
    // The cache folder may not exist before the first spill: its parent's disk is the one it
    // will be on.
    std::string at = folder;
    while (!at.empty()) {
        struct statvfs fs {};
        if (::statvfs(at.c_str(), &fs) == 0) return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
        const auto slash = at.find_last_of('/');
        if (slash == std::string::npos) break;
        at = slash == 0 ? (at == "/" ? std::string() : std::string("/")) : at.substr(0, slash);
    }
    return 0;
}

DiskBudget::DiskBudget(std::string folder, uint64_t maxBytes) : folder_(std::move(folder)), max_(maxBytes) {}

uint64_t DiskBudget::LimitLocked() const {
    const uint64_t free = probe_ ? probe_() : FreeDiskBytes(folder_);
    // What is charged is already off the free space: it counts as free for the quarter.
    const uint64_t whole = free > UINT64_MAX - charged_ ? UINT64_MAX : free + charged_;
    const uint64_t quarter = whole / 4;
    return std::min(max_, quarter);
}

bool DiskBudget::TryCharge(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    const uint64_t limit = LimitLocked();
    if (charged_ > limit || bytes > limit - charged_) return false;
    charged_ += bytes;
    return true;
}

void DiskBudget::Charge(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    charged_ += bytes;
}

void DiskBudget::Refund(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    charged_ -= std::min(bytes, charged_);
}

uint64_t DiskBudget::Charged() const {
    std::lock_guard lock(mutex_);
    return charged_;
}

uint64_t DiskBudget::Limit() const {
    std::lock_guard lock(mutex_);
    return LimitLocked();
}

void DiskBudget::SetFreeSpaceProbe(std::function<uint64_t()> probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
}

}  // namespace sonvira
