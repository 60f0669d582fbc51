// How a view shows its image in a window without knowing the window: the windows library installs
// a display sink once at start-up; CKyView::DisplayRaytracingInWindow asks the sink for the
// window's size, composes the display image for it and hands the pixels to the sink.
// Both sink functions may be called on any thread (the render thread draws at pass ends); the
// sink copies the pixels before returning and never touches a window from a foreign thread.
#pragma once

#include "KyVersion.h"

#include <cstdint>

struct KyDisplaySink {
    // The window's drawable size in pixels; false when the handle is not a window the sink knows.
    bool (*windowSize)(void* window, int* width, int* height) = nullptr;
    // Shows width x height pixels, 0xAARRGGBB, top row first, in the window; false when it cannot.
    bool (*show)(void* window, const std::uint32_t* pixels, int width, int height) = nullptr;
};

extern "C" {
// Installs the sink (copied); a sink with a null function uninstalls it.
KY_EXPORT void KySetDisplaySink(const KyDisplaySink* sink);
}

// The installed sink, or null. Used by CKyView.
KY_EXPORT const KyDisplaySink* KyInstalledDisplaySink();
