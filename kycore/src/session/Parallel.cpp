#include "kycore/Parallel.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>

namespace kycore {

void parallelFor(int begin, int end, int grain, const std::function<void(int first, int last)>& body)
{
    if (end <= begin)
        return;
    grain = std::max(grain, 1);
    if (end - begin <= grain) {
        body(begin, end);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int>(begin, end, static_cast<std::size_t>(grain)),
                      [&](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); });
}

}  // namespace kycore
