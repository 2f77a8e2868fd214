// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The blocks the history keeps its steps in, shared by the step stack (history.cpp) and the
// storage of steps (history_store.cpp).

#include <cstddef>
#include <limits>

#include "wave/large_buffer.h"
#include "wave/sample_buffer.h"

namespace sonvira::history_blocks {

using Block = SampleBuffer;

inline constexpr size_t kNone = std::numeric_limits<size_t>::max();

inline size_t BytesOf(const Block& b) { return b.capacity() * sizeof(int16_t); }

inline void Release(Block& b) { Block().swap(b); }

// An empty block that can take `count` samples without reallocating. Large blocks ask for
// transparent huge pages before their first touch: a copy into fresh 4 KiB pages spends most of
// its time in page faults.
inline Block NewBlock(size_t count) {
    Block b;
    ReserveLarge(b, count);
    return b;
}

}  // namespace sonvira::history_blocks
