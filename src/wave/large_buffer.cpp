// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace sonvira {

void AdviseHugePages(const void* p, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    // A 5 MiB range starting at 1 MiB gives first 2 MiB and last 6 MiB, so 4 MiB are advised.
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p, (void)bytes;
#endif
}

}  // namespace sonvira
