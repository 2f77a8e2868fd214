// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffers of hundreds of megabytes: asked to use transparent huge pages before their first touch,
// since filling them through 4 KiB pages spends much of the time in page faults.

#include <cstddef>
#include <vector>

namespace sonvira {

// Advises the kernel to back the whole 2 MiB pages inside [p, p + bytes) with huge pages.
void AdviseHugePages(const void* p, size_t bytes);

// Reserves room for `n` elements, with the huge-page advice for a large block.
template <class V>
void ReserveLarge(V& v, size_t n) {
    v.reserve(n);
    AdviseHugePages(v.data(), n * sizeof(typename V::value_type));
}

}  // namespace sonvira
