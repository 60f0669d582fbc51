// The per-object render-property record that the object-properties tab and the host exchange.
// Plain data, laid out field by field as the host expects; owned by whoever allocates it.
#pragma once

#include "ZemTypes.h"

struct CObjPropInfo {
    // Every flag holds 0 (off), 1 (on) or 2 (the selected objects differ).
    std::int32_t m_DaylightPortal = 0;
    std::int32_t m_Thin = 0;
    std::int32_t m_Caustics = 0;
    std::int32_t m_Alpha = 0;
    std::int32_t m_Faceted = 0;
    std::int32_t m_LuminaireGlow = 0;
    std::int32_t m_LuminaireNoShadows = 0;
    std::int32_t m_LuminaireNoLighting = 0;
    std::int32_t m_ReverseNormals = 0;
    std::int32_t m_MonteCarlo = 0;
    std::int32_t m_Gather = 0;
    std::int32_t m_NoTransparentAlpha = 0;
    // 0 none, 1 one object, more: several.
    std::int32_t m_nSelected = 0;
    // Negative when the selected objects differ; the magnitude is shown.
    float m_Tesselation = 1.0f;
    // Name of the selected object, meaningful when exactly one is selected.
    ZChar m_Name[zem::kNameChars] = {};
};
