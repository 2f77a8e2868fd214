// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk space one document may take in the user's folders, shared by whatever writes there
// for it: the undo history's spill file and the recovery journal. The limit is 8 GiB or a quarter
// of the space that would be free without those files, whichever is smaller; the free space is
// asked of the disk at every charge, so a disk that fills meanwhile lowers it at once.
//
// Thread-safe: the history charges from the command's thread, the journal from its writer.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace sonvira {

class DiskBudget {
public:
    static constexpr uint64_t kMaxBytes = uint64_t{8} << 30;

    // The free space is that of the file system holding `folder` (or its nearest existing
    // parent); a folder that cannot be asked counts as a full disk.
    explicit DiskBudget(std::string folder, uint64_t maxBytes = kMaxBytes);

    // Takes `bytes` when they fit under the limit with everything charged before; false, with
    // nothing taken, otherwise.
    bool TryCharge(uint64_t bytes);
    // Counts `bytes` that are written anyway (the journal's records), even past the limit: they
    // leave that much less for the charges that may be refused.
    void Charge(uint64_t bytes);
    // Gives back bytes charged either way (a file shrank or was deleted).
    void Refund(uint64_t bytes);

    uint64_t Charged() const;
    uint64_t Limit() const;

    // Replaces the disk's free space by `probe` (tests).
    void SetFreeSpaceProbe(std::function<uint64_t()> probe);

private:
    uint64_t LimitLocked() const;

    mutable std::mutex mutex_;
    std::string folder_;
    uint64_t max_;
    uint64_t charged_ = 0;
    std::function<uint64_t()> probe_;
};

// Free bytes for an unprivileged writer on the file system holding `folder` or its nearest
// existing parent; 0 when none can be asked.
uint64_t FreeDiskBytes(const std::string& folder);

}  // namespace sonvira
