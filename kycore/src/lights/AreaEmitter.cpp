/*
 * Samples, evaluates and intersects a one-sided parallelogram light of constant radiance. The
 * constructor derives area, normal and radiance, which all the other methods rely on, so valid()
 * should be checked before using them. sample() draws a direction either by solid angle or by
 * area, and pdf() gives the matching density through density().
 */
#include "lights/AreaEmitter.h"

#include "lights/SolidAngle.h"

namespace kycore {

AreaEmitter::AreaEmitter(const Light& l, EmitterSampling sampling)
    : m_corner(l.position), m_e1(l.edgeU), m_e2(l.edgeV), m_power(std::max(0.0f, l.fluxLumens)),
      m_channel(std::clamp(l.channel, 0, kLightingChannelCount - 1)), m_visible(l.visible),
      m_perPoint(sampling == EmitterSampling::PerPoint)
{
    const Vec3 c = cross(m_e1, m_e2);
    m_area = length(c);
    // Written as a negation so that a NaN area is refused as well; the radiance and normal are
    // then never computed.
    if (!(m_area > 0.0f))
        return;
    m_normal = c / m_area;
    // A diffuse surface emits flux = pi x area x radiance, solved here for the radiance: 1000
    // lumens over an area of 2 give about 159.
    m_radiance = emission::normalizedColor(l.color) * (std::max(0.0f, l.fluxLumens) / (kPi * m_area));
    const float l1 = dot(m_e1, m_e1), l2 = dot(m_e2, m_e2);
    m_invE1Length2 = l1 > 0.0f ? 1.0f / l1 : 0.0f;
    m_invE2Length2 = l2 > 0.0f ? 1.0f / l2 : 0.0f;
}

bool AreaEmitter::sample(const Vec3& p, float u1, float u2, LightSample& out) const
{
    out.environment = false;
    out.channel = m_channel;
    // One-sided: nothing reaches a point behind the light.
    const Vec3 a = m_corner - p;
    // a runs from p to the light's plane, so a negative product with the normal means that p is on
    // the lit side.
    if (!(dot(a, m_normal) < 0.0f))
        return false;
    out.value = m_radiance;
    out.delta = false;
    if (m_perPoint) {
        // The parallelogram as two triangles, chosen by the solid angle each covers.
        const Vec3 b = a + m_e1, c = b + m_e2, d = a + m_e2;
        const float first = triangleSolidAngle(a, b, c), omega = first + triangleSolidAngle(a, c, d);
        if (useSolidAngle(omega)) {
            const float share = first / omega;
            const bool one = u1 < share;
            // Stretches u1 back over 0 to 1 so one random number serves both choices: with share
            // 0.25, u1 = 0.5 picks the second triangle and becomes 0.25 / 0.75 = 0.333.
            const float u = one ? u1 / share : (u1 - share) / (1.0f - share);
            float t;
            if (!sampleSphericalTriangle(normalize(a), normalize(one ? b : c), normalize(one ? c : d), one ? first : omega - first,
                                         std::min(u, 0.99999994f), u2, out.wi) ||
                !planeDistance(p, out.wi, m_corner, m_normal, t) || !(-dot(out.wi, m_normal) > 1e-6f))
                return false;
            out.distance = t;
            out.pdf = 1.0f / omega;
            return true;
        }
    }
    const Vec3 d = a + m_e1 * u1 + m_e2 * u2;
    const float d2 = dot(d, d);
    if (!(d2 > 0.0f))
        return false;
    const float invDistance = inverseSqrt(d2);
    out.distance = d2 * invDistance;
    out.wi = d * invDistance;
    const float cosL = -dot(out.wi, m_normal);
    if (cosL <= 1e-6f)
        return false;
    // Turns the uniform density 1 / area into one per solid angle: d2 = 4, cosL = 0.5 and area 2
    // give 4.
    out.pdf = d2 / (cosL * m_area);
    return true;
}

float AreaEmitter::pdf(const Vec3& p, const Vec3& wi, float t, uint32_t) const
{
    const float cosL = -dot(wi, m_normal);
    if (cosL <= 1e-6f)
        return 0.0f;
    return density(p, t, cosL);
}

float AreaEmitter::density(const Vec3& p, float t, float cosL) const
{
    // Must make the same choice as sample(), from the same omega and the same useSolidAngle test,
    // or the density would not match the drawn directions.
    if (m_perPoint) {
        const Vec3 a = m_corner - p, b = a + m_e1, c = b + m_e2, d = a + m_e2;
        const float omega = triangleSolidAngle(a, b, c) + triangleSolidAngle(a, c, d);
        if (useSolidAngle(omega))
            return 1.0f / omega;
    }
    return cosL > 1e-6f ? t * t / (cosL * m_area) : 0.0f;
}

LightBounds AreaEmitter::bounds() const
{
    LightBounds b;
    b.lo = b.hi = m_corner;
    const Vec3 corners[3] = {m_corner + m_e1, m_corner + m_e2, m_corner + m_e1 + m_e2};
    for (const Vec3& c : corners) {
        b.lo = minVec(b.lo, c);
        b.hi = maxVec(b.hi, c);
    }
    b.intensity = m_radiance.luminance() * m_area;
    b.everyDirection = false;
    b.axis = m_normal;
    b.spread = 0.0f;
    b.emission = 0.5f * kPi;
    return b;
}

bool AreaEmitter::emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const
{
    out.channel = m_channel;
    out.origin = m_corner + m_e1 * u1 + m_e2 * u2;
    out.direction = emission::cosineAround(m_normal, u3, u4);
    // The cosine in the emitted light cancels against the cosine-weighted direction density,
    // leaving pi x area, divided by pick, which must not be zero.
    out.power = m_radiance * (kPi * m_area / pick);
    return !out.power.isBlack();
}

bool AreaEmitter::intersect(const Vec3& org, const Vec3& dir, float tMax, float& t) const
{
    const float denom = dot(dir, m_normal);
    if (denom >= -1e-8f)
        return false;  // one-sided: seen only from the front
    t = dot(m_corner - org, m_normal) / denom;
    // The negated test also rejects a NaN distance.
    if (!(t > 1e-5f) || t >= tMax)
        return false;
    const Vec3 q = org + dir * t - m_corner;
    const float a = dot(q, m_e1) * m_invE1Length2;
    const float b = dot(q, m_e2) * m_invE2Length2;
    return !(a < 0.0f || a > 1.0f || b < 0.0f || b > 1.0f);
}

}  // namespace kycore
