// Turns linear film values (cd/m^2) into display colours: exposure from an adaptation
// luminance, brightness, burn (highlight compression), saturation and the sRGB transfer curve.
// docs/shading.md gives the formulas. Immutable; cheap to copy; usable from any thread.
#pragma once

#include "kycore/Math.h"

namespace kycore {

struct ToneSettings {
    float brightness = 0.0f;  // -1..1, two stops each way
    float burn = 0.0f;        // -1..1: -1 compresses highlights most, 1 clips like film burn-out
    float saturation = 1.0f;  // 0 grey, 1 as rendered
};

class ToneMapper {
public:
    ToneMapper() = default;
    ToneMapper(const ToneSettings& settings, float adaptationLuminance);
    // From the values a tone mapper keeps (see exposureScale, whitePointTerm, saturation).
    ToneMapper(float scale, float invWhite2, float saturation) : m_scale(scale), m_invWhite2(invWhite2), m_saturation(saturation) {}

    // Display colour, sRGB-encoded; may exceed 1 where the image burns out.
    Rgb display(const Rgb& linear) const
    {
        const float y = linear.luminance() * m_scale;
        if (!(y > 0.0f))
            return {};
        const float yd = y * (1.0f + y * m_invWhite2) / (1.0f + y);
        Rgb c = linear * (m_scale * yd / y);
        c = Rgb(yd) + (c - Rgb(yd)) * m_saturation;
        return {encode(c.r), encode(c.g), encode(c.b)};
    }
    float exposureScale() const { return m_scale; }
    float whitePointTerm() const { return m_invWhite2; }
    float saturation() const { return m_saturation; }

    static float encode(float v)
    {
        if (v <= 0.0f)
            return 0.0f;
        return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    }

private:
    float m_scale = 1.0f;
    float m_invWhite2 = 0.0f;
    float m_saturation = 1.0f;
};

}  // namespace kycore
