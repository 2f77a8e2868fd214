// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole-buffer passes on all cores. Every pass given here works element by element (or is a
// reduction whose result does not depend on its order), so its result is the same to the bit on
// any number of threads; the blocks are fixed by the size alone, never by the thread count.

#include <cstdint>
#include <functional>

namespace sonvira {

class SampleBuffer;

// Samples per block of a parallel pass: large enough that scheduling costs nothing beside the
// work, small enough that fifteen cores share a 10-second sound.
inline constexpr int64_t kParallelBlock = int64_t{1} << 16;

// Runs use(begin, end) over [0, n) in blocks of `block`, on the cores that are free. The blocks
// may run in any order and at once: `use` must write only its own block. An exception thrown by
// one block reaches the caller once all blocks that started have ended.
void ForEachRange(int64_t n, const std::function<void(int64_t begin, int64_t end)>& use,
                  int64_t block = kParallelBlock);

// Elements per round of a long pass that reports as it goes: on all cores a round of 2^23 samples
// (16 MiB) takes a few milliseconds, so a cancel between rounds is seen at once. Smaller rounds
// cost more than they give: a round that writes fresh memory waits on the page faults of its few
// huge pages.
inline constexpr int64_t kReportRound = int64_t{1} << 23;

using RoundReport = std::function<void(int64_t done, int64_t total)>;
using RangeUse = std::function<void(int64_t begin, int64_t end)>;

// ForEachRange over [0, n) in rounds of whole blocks, calling between(done, n) on the calling
// thread before each round; `between` may throw (the cancel error), which ends the pass there.
// The blocks are those of one ForEachRange over [0, n), so the result is the same as its. Each
// round has RoundOf(block) elements (`round`, in whole blocks, when given), the last fewer; a
// round of one block runs on the calling thread.
void ForEachRound(int64_t n, const RoundReport& between, const RangeUse& use, int64_t block = kParallelBlock,
                  int64_t round = 0);

// ForEachRound over n units of `width` samples that `to` grows by: the room of each round is made
// just before it (first touched while it is filled), and fill(begin, end) writes units
// begin..end of the new room, counted from its start.
void AppendInRounds(SampleBuffer& to, int64_t n, int64_t width, const RoundReport& between, const RangeUse& fill,
                    int64_t block = kParallelBlock, int64_t round = 0);

// The elements of a round of ForEachRound with blocks of `block`: kReportRound (or the one set by
// WithReportRound) rounded down to whole blocks, at least one block.
int64_t RoundOf(int64_t block = kParallelBlock);

// Runs `work` with rounds of about `elements` for the passes inside it (on this thread): tests
// see the reports of many rounds in a small document.
void WithReportRound(int64_t elements, const std::function<void()>& work);

// Runs `work` with at most `threads` threads for the passes inside it (tests and benchmarks
// compare 1, 2 and 15 threads).
void WithThreads(int threads, const std::function<void()>& work);

// Runs `work` with every ForEachRange inside it (on this thread) running its blocks one after
// another from the last to the first: with the in-order run of one thread, tests see a pass whose
// result depends on the order of its blocks.
void WithBlocksBackwards(const std::function<void()>& work);

// The threads a pass may use here.
int ParallelThreads();

}  // namespace sonvira
