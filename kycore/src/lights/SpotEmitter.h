// A spot light: a cone of light about its axis whose edge fades out smoothly over the share of
// its half-angle the diffuser gives, scaled so that the cone carries exactly the light's flux.
#pragma once

#include "lights/BulbEmitter.h"

namespace kycore {

class SpotEmitter : public BulbEmitter<SpotEmitter> {
public:
    explicit SpotEmitter(const Light& l);

    Rgb intensity(const Vec3& d) const
    {
        const float scale = falloff(dot(d, m_axis));
        return scale > 0.0f ? m_intensity * scale : Rgb();
    }

    LightBounds bounds() const;
    // Uniformly over the outer cone.
    bool emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const;

private:
    // The share of the axis's intensity at the cosine cosTheta from the axis.
    float falloff(float cosTheta) const;

    Vec3 m_axis;
    float m_cosOuter = 0.0f, m_cosInner = 1.0f;
    Rgb m_intensity;  // along the axis
};

}  // namespace kycore
