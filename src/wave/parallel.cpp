#include "wave/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <sys/resource.h>

#include <utility>

namespace sonvira {

namespace {

thread_local bool tBackwards = false;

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

void WithThreads(int threads, const std::function<void()>& work) {
    tbb::task_arena arena(threads < 1 ? 1 : threads);
    arena.execute(work);
}

void WithBlocksBackwards(const std::function<void()>& work) {
    const bool was = std::exchange(tBackwards, true);
    try {
        work();
    } catch (...) {
        tBackwards = was;
        throw;
    }
    tBackwards = was;
}

int ParallelThreads() { return AddressSpaceLimited() ? 1 : tbb::this_task_arena::max_concurrency(); }

}  // namespace sonvira
