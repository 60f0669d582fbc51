// Progress record that the renderer hands to CKyView::Notify on its render thread.
// Four 32-bit fields in this order; valid only during the call.
#pragma once

#include <cstdint>

struct CKyRaytraceNotify {
    // Values of m_Type.
    static constexpr std::int32_t kBegin = 1;      // rendering begins
    static constexpr std::int32_t kPreparing = 2;  // the scene is being prepared
    static constexpr std::int32_t kPrepared = 3;   // the scene is ready, the first pass starts
    static constexpr std::int32_t kFailure = 4;    // the renderer failed and stops
    static constexpr std::int32_t kProgress = 5;   // a batch of scanlines of the pass is done
    static constexpr std::int32_t kPassEnd = 6;    // a pass is complete

    std::int32_t m_Type = 0;
    std::uint32_t m_Elapsed = 0;  // milliseconds since the render started
    std::int32_t m_Pass = 0;      // pass number, 1 for the first
    std::int32_t m_Scanline = 0;  // scanlines done within the pass
};

static_assert(sizeof(CKyRaytraceNotify) == 16, "CKyRaytraceNotify is four 32-bit fields");
