// Work shared out over the machine's cores through oneTBB, for callers outside the render
// sessions (a picture's rows read from a view). parallelFor returns when every part is done;
// the body runs on several threads at once, each call on its own range [first, last).
#pragma once

#include <functional>

namespace kycore {

// Splits [begin, end) into ranges of at least `grain` items (one call for fewer items), on at
// most `threads` threads (0: as many as the machine has). The work goes to the workers and back
// through an atomic the thread sanitizer sees, as oneTBB's own hand-over is not instrumented.
void parallelFor(int begin, int end, int grain, const std::function<void(int first, int last)>& body, int threads = 0);

}  // namespace kycore
