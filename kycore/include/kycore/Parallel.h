// Work shared out over the machine's cores through oneTBB, for callers outside the render
// sessions (a picture's rows read from a view). parallelFor returns when every part is done;
// the body runs on several threads at once, each call on its own range [first, last).
#pragma once

#include <functional>

namespace kycore {

// Splits [begin, end) into ranges of at least `grain` items (one call for fewer items).
void parallelFor(int begin, int end, int grain, const std::function<void(int first, int last)>& body);

}  // namespace kycore
