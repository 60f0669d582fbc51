/*
 * Keeps one copy of the display sink for the process. Passing null or a sink lacking either
 * function leaves none installed, and readers then get null.
 */
#include "kyobjects/KyDisplaySink.h"

#include <atomic>

namespace {

KyDisplaySink gSink;
std::atomic<bool> gInstalled{false};

}  // namespace

extern "C" void KySetDisplaySink(const KyDisplaySink* sink)
{
    // Installed once at start-up, before any render thread runs.
    gInstalled.store(false, std::memory_order_release);
    if (sink && sink->windowSize && sink->show) {
        // Copied before the flag is set.
        gSink = *sink;
        gInstalled.store(true, std::memory_order_release);
    }
}

const KyDisplaySink* KyInstalledDisplaySink()
{
    return gInstalled.load(std::memory_order_acquire) ? &gSink : nullptr;
}
