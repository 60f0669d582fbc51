// The render properties the drawing keeps per object (the host side of CObjPropInfo), with the
// document model's defaults. Plain value type.
#pragma once

#include <cstdint>

struct ObjectRenderProps {
    std::int32_t daylightPortal = 0;
    std::int32_t thin = 0;
    std::int32_t caustics = 1;
    std::int32_t alpha = 1;
    std::int32_t faceted = 0;
    std::int32_t luminaireGlow = 1;
    std::int32_t luminaireNoShadows = 0;
    std::int32_t luminaireNoLighting = 0;
    std::int32_t reverseNormals = 0;
    std::int32_t monteCarlo = 0;
    std::int32_t gather = 1;
    std::int32_t noTransparentAlpha = 0;
    float tesselation = 1.0f;

    bool operator==(const ObjectRenderProps&) const = default;
};
