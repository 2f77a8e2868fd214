#pragma once
// The whole-buffer passes on all cores. Every pass given here works element by element (or is a
// reduction whose result does not depend on its order), so its result is the same to the bit on
// any number of threads; the blocks are fixed by the size alone, never by the thread count.

#include <cstdint>
#include <functional>

namespace sonvira {

// Samples per block of a parallel pass: large enough that scheduling costs nothing beside the
// work, small enough that fifteen cores share a 10-second sound.
inline constexpr int64_t kParallelBlock = int64_t{1} << 16;

// Runs use(begin, end) over [0, n) in blocks of `block`, on the cores that are free. The blocks
// may run in any order and at once: `use` must write only its own block. An exception thrown by
// one block reaches the caller once all blocks that started have ended.
void ForEachRange(int64_t n, const std::function<void(int64_t begin, int64_t end)>& use,
                  int64_t block = kParallelBlock);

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
