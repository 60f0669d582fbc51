// Settings of the hybrid engine (engine 4): which light paths are traced directly, which by
// photons, with how many samples, and the progressive photon-mapping radius schedule.
// Plain record of eleven 32-bit fields in this order; copied in and out of CKyDoc.
#pragma once

#include <cstdint>

struct CKyHybridControl {
    // Bit values of m_Flags.
    static constexpr std::int32_t kSkyDirect = 1;
    static constexpr std::int32_t kSkyIndirectCaustics = 2;
    static constexpr std::int32_t kSkyCaustics = 4;
    static constexpr std::int32_t kSunDirect = 8;
    static constexpr std::int32_t kSunIndirectCaustics = 16;
    static constexpr std::int32_t kSunCaustics = 32;
    static constexpr std::int32_t kLightsDirect = 64;
    static constexpr std::int32_t kLightsIndirectCaustics = 128;
    static constexpr std::int32_t kLightsCaustics = 256;
    static constexpr std::int32_t kSkyPathTracing = 512;
    static constexpr std::int32_t kLightsPathTracing = 1024;

    std::int32_t m_Flags = 0xFFFFFF;
    // Direct-lighting samples per pixel and pass (1 ... 32).
    std::int32_t m_nSkyDirect = 4;
    std::int32_t m_nSunDirect = 1;
    std::int32_t m_nLightsDirect = 1;
    // Photons per pixel and pass, in thousands of the image's pixel count (1 ... 32 / 16).
    std::int32_t m_nSkyCaustics = 1;
    std::int32_t m_nSunCaustics = 4;
    std::int32_t m_nLightsCaustics = 1;
    // Initial photon gathering radius in pixels, its per-pass reduction alpha (0..1), the
    // radius floor factor A and the exponent e of the schedule r(i+1)^2 = r(i)^2 (i + alpha)/(i + 1).
    float m_PhotonsR0 = 4.0f;
    float m_PhotonsAlpha = 0.9f;
    float m_PhotonsA = 0.9f;
    std::int32_t m_PhotonsE = 4;

    bool operator==(const CKyHybridControl&) const = default;
};

static_assert(sizeof(CKyHybridControl) == 11 * 4, "CKyHybridControl is eleven 32-bit fields");
