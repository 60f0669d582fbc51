// Render properties of one drawing object, carried by every mesh the host makes from it.
// Plain value. Flags are 0 off, 1 on.
#pragma once

struct CKyObjectProps {
    int m_DaylightPortal = 0;       // the object is an opening through which daylight enters
    int m_Thin = 0;                 // a thin sheet: refracts without bending light
    int m_Caustics = 1;             // the object may cast caustics
    int m_Alpha = 1;                // the object makes the image's alpha opaque where seen
    int m_Faceted = 0;              // flat shading: each face its own normal
    int m_LuminaireGlow = 1;        // a luminaire body glows
    int m_LuminaireNoShadows = 0;   // the body of a luminaire casts no shadow
    int m_LuminaireNoLighting = 0;  // the body of a luminaire is not lit
    int m_ReverseNormals = 0;       // faces point the other way
    int m_MonteCarlo = 0;           // glossy reflections on this object are sampled
    int m_Gather = 1;               // the object takes part in indirect lighting gathering
    int m_NoTransparentAlpha = 0;   // transparency of this object does not reach the alpha
    float m_Tesselation = 1.0f;     // tessellation quality factor of curved surfaces

    bool operator==(const CKyObjectProps&) const = default;
};
