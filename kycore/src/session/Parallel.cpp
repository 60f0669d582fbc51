/*
 * Runs a body over an integer range in chunks on TBB threads, or directly on the calling thread
 * when the range fits in one grain; a positive threads limits the work to an arena of that size.
 */
#include "kycore/Parallel.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>

namespace kycore {

void parallelFor(int begin, int end, int grain, const std::function<void(int first, int last)>& body, int threads)
{
    if (end <= begin)
        return;
    grain = std::max(grain, 1);
    if (end - begin <= grain) {
        body(begin, end);
        return;
    }
    // Each body adds to this counter with release, so the acquire load after the loop is ordered
    // after the bodies' writes.
    std::atomic<int> handOver{0};
    handOver.store(1, std::memory_order_release);
    auto run = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(begin, end, static_cast<std::size_t>(grain)),
                          [&](const tbb::blocked_range<int>& r) {
                              (void)handOver.load(std::memory_order_acquire);
                              body(r.begin(), r.end());
                              handOver.fetch_add(1, std::memory_order_release);
                          });
    };
    if (threads > 0) {
        tbb::task_arena arena(threads);
        arena.execute(run);
    } else {
        run();
    }
    (void)handOver.load(std::memory_order_acquire);
}

}  // namespace kycore
