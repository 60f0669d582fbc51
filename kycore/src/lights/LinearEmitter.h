// A linear light: a segment sending light to every side, its flux spread evenly along it (each
// sample takes one point of it with the whole light's intensity). A camera sees it, where
// visible, as a tube of LightSet's bulb radius.
#pragma once

#include "kycore/Light.h"
#include "lights/EmitterSample.h"
#include "lights/LightTree.h"

namespace kycore {

// Sampling and emission both turn u1 into the point m_start + m_along * u1, so u1 from 0 to 1
// covers the segment evenly.
class LinearEmitter {
public:
    static constexpr bool kPointLike = true;

    explicit LinearEmitter(const Light& l)
        : m_start(l.position), m_along(l.edgeU),
          m_intensity(emission::normalizedColor(l.color) * (std::max(0.0f, l.fluxLumens) / (4.0f * kPi))),
          m_power(std::max(0.0f, l.fluxLumens)), m_channel(std::clamp(l.channel, 0, kLightingChannelCount - 1)), m_visible(l.visible)
    {
    }

    Rgb intensity(const Vec3&) const { return m_intensity; }

    bool sample(const Vec3& p, float u1, float, LightSample& out) const
    {
        return emission::sampleFromPoint(m_start + m_along * u1, p, m_channel, [&](const Vec3& d) { return intensity(d); }, out);
    }
    // A segment has no area for a chosen direction to hit, so the density is zero.
    float pdf(const Vec3&, const Vec3&, float, uint32_t) const { return 0.0f; }
    LightBounds bounds() const
    {
        LightBounds b;
        // Components of m_along may be negative, so the ends are sorted per axis.
        b.lo = minVec(m_start, m_start + m_along);
        b.hi = maxVec(m_start, m_start + m_along);
        b.intensity = m_intensity.luminance();
        b.everyDirection = true;
        return b;
    }
    float power() const { return m_power; }
    bool emit(float pick, float u1, float, float u3, float u4, EmittedRay& out) const
    {
        out.channel = m_channel;
        out.origin = m_start + m_along * u1;
        out.direction = emission::uniformSphere(u3, u4);
        // Dividing by the uniform sphere's density 1 / (4 pi) and by pick keeps the estimate
        // unbiased; a pick of 0.25 quadruples the power carried.
        out.power = intensity(out.direction) * (4.0f * kPi / pick);
        return !out.power.isBlack();
    }
    int channel() const { return m_channel; }

    const Vec3& position() const { return m_start; }
    bool visible() const { return m_visible; }
    // The tube of the bulb's radius along the segment.
    bool intersectBulb(const Vec3& org, const Vec3& dir, float radius, float& t) const
    {
        const float len2 = dot(m_along, m_along);
        if (!(len2 > 0.0f))
            return false;
        const Vec3 axis = m_along * (1.0f / std::sqrt(len2));
        const Vec3 oc = org - m_start;
        // Removing the parts along the axis leaves a ray against a circle in the plane across it.
        const Vec3 dPerp = dir - axis * dot(dir, axis), oPerp = oc - axis * dot(oc, axis);
        const float a = dot(dPerp, dPerp), b = dot(oPerp, dPerp), c = dot(oPerp, oPerp) - radius * radius;
        const float disc = b * b - a * c;
        // a is zero for a ray parallel to the tube, which would divide by zero below.
        if (!(a > 0.0f) || disc < 0.0f)
            return false;
        // The nearer root; it is negative when the origin is inside the tube, so callers must
        // check t's range.
        t = (-b - std::sqrt(disc)) / a;
        const float along = dot(oc + dir * t, axis);
        // Squaring loses the sign, hence the separate test for the start. The ends are not capped.
        return along >= 0.0f && along * along <= len2;
    }
    // The silhouette seen from the side, not the surface: radius 0.01 and length 2 give 0.04.
    float bulbArea(float radius) const { return 2.0f * radius * length(m_along); }

private:
    Vec3 m_start, m_along;
    Rgb m_intensity;
    float m_power;
    int m_channel;
    bool m_visible;
};

}  // namespace kycore
