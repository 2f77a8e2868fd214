// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <sys/resource.h>

#include "wave/sample_buffer.h"

#include <algorithm>
#include <utility>

namespace sonvira {

namespace {

thread_local bool tBackwards = false;
thread_local int64_t tRound = kReportRound;

// Runs `work` with a setting of this thread changed, put back however it ends.
template <class T>
void WithSetting(T& setting, T value, const std::function<void()>& work) {
    const T was = std::exchange(setting, value);
    try {
        work();
    } catch (...) {
        setting = was;
        throw;
    }
    setting = was;
}

// Under a limit on the address space (ulimit -v) a worker thread may fail to start, and the
// library ends the whole process for it instead of failing the pass; one thread keeps an out of
// memory an ordinary error there. The result is the same either way.
bool AddressSpaceLimited() {
    static const bool limited = [] {
        rlimit limit{};
        return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    }();
    return limited;
}

}  // namespace

void ForEachRange(int64_t n, const std::function<void(int64_t, int64_t)>& use, int64_t block) {
    if (n <= 0) return;
    if (block < 1) block = 1;
    // A pass of one block is not worth waking a thread for.
    if (n <= block) return use(0, n);
    const int64_t blocks = (n + block - 1) / block;
    if (tBackwards) {
        for (int64_t b = blocks - 1; b >= 0; --b) use(b * block, std::min(n, (b + 1) * block));
        return;
    }
    if (AddressSpaceLimited()) {
        for (int64_t b = 0; b < blocks; ++b) use(b * block, std::min(n, (b + 1) * block));
        return;
    }
    // simple_partitioner keeps every range at one block, so `use` sees the same blocks whatever
    // the number of threads.
    tbb::parallel_for(
        tbb::blocked_range<int64_t>(0, blocks, 1),
        [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t b = r.begin(); b != r.end(); ++b) use(b * block, std::min(n, (b + 1) * block));
        },
        tbb::simple_partitioner());
}

int64_t RoundOf(int64_t block) {
    if (block < 1) block = 1;
    return std::max<int64_t>(1, tRound / block) * block;
}

void ForEachRound(int64_t n, const RoundReport& between, const RangeUse& use, int64_t block, int64_t round) {
    if (block < 1) block = 1;
    round = round > 0 ? std::max<int64_t>(1, round / block) * block : RoundOf(block);
    for (int64_t r = 0; r < n; r += round) {
        if (between) between(r, n);
        const int64_t m = std::min(round, n - r);
        ForEachRange(m, [&](int64_t b, int64_t e) { use(r + b, r + e); }, block);
    }
}

void AppendInRounds(SampleBuffer& to, int64_t n, int64_t width, const RoundReport& between, const RangeUse& fill,
                    int64_t block, int64_t round) {
    if (block < 1) block = 1;
    round = round > 0 ? std::max<int64_t>(1, round / block) * block : RoundOf(block);
    const size_t start = to.size();
    ForEachRound(
        n,
        [&](int64_t done, int64_t total) {
            if (between) between(done, total);
            to.resize(start + static_cast<size_t>(std::min(total, done + round) * width));
        },
        fill, block, round);
}

void WithReportRound(int64_t elements, const std::function<void()>& work) {
    WithSetting(tRound, std::max<int64_t>(1, elements), work);
}

void WithThreads(int threads, const std::function<void()>& work) {
    tbb::task_arena arena(threads < 1 ? 1 : threads);
    arena.execute(work);
}

void WithBlocksBackwards(const std::function<void()>& work) { WithSetting(tBackwards, true, work); }

int ParallelThreads() { return AddressSpaceLimited() ? 1 : tbb::this_task_arena::max_concurrency(); }

}  // namespace sonvira
