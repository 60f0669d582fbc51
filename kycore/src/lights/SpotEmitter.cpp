/*
 * Turns a light's beam angle, diffuser and flux into a cone of light with a soft edge. The
 * constructor fixes the two cone cosines first, because falloff() reads them while the constructor
 * integrates the profile that scales the intensity. bounds() and emit() then work from the outer
 * cosine, so neither reaches past the cone's edge.
 */
#include "lights/SpotEmitter.h"

namespace kycore {

SpotEmitter::SpotEmitter(const Light& l)
    : BulbEmitter(l), m_axis(normalize(l.direction))
{
    const float half = std::clamp(l.beamAngleRadians * 0.5f, 1e-3f, kPi * 0.5f);
    const float inner = half * (1.0f - std::clamp(l.diffuser, 0.0f, 1.0f));
    m_cosOuter = std::cos(half);
    m_cosInner = std::cos(inner);
    // Solid angle of the falloff profile, so the cone carries exactly the flux.
    double omega = 0.0;
    const int steps = 512;
    for (int i = 0; i < steps; ++i) {
        const double th = (i + 0.5) * double(half) / steps;
        omega += 2.0 * double(kPi) * falloff(float(std::cos(th))) * std::sin(th) * double(half) / steps;
    }
    m_intensity = emission::normalizedColor(l.color) * float(m_power / std::max(omega, 1e-9));
}

float SpotEmitter::falloff(float cosTheta) const
{
    // A smooth step from the outer cone's cosine to the inner one's.
    if (m_cosInner <= m_cosOuter)
        return cosTheta >= m_cosInner ? 1.0f : 0.0f;
    const float t = std::clamp((cosTheta - m_cosOuter) / (m_cosInner - m_cosOuter), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

LightBounds SpotEmitter::bounds() const
{
    LightBounds b = pointBounds(m_intensity.luminance());
    b.everyDirection = false;
    b.axis = m_axis;
    b.spread = 0.0f;
    b.emission = std::acos(std::clamp(m_cosOuter, -1.0f, 1.0f));
    return b;
}

bool SpotEmitter::emit(float pick, float, float, float u3, float u4, EmittedRay& out) const
{
    out.channel = m_channel;
    const float cosT = 1.0f - u3 * (1.0f - m_cosOuter), sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    Vec3 t, b;
    orthonormalBasis(m_axis, t, b);
    const float phi = 2.0f * kPi * u4;
    out.origin = m_position;
    out.direction = normalize(m_axis * cosT + (t * std::cos(phi) + b * std::sin(phi)) * sinT);
    // Directions are uniform over the cone, so their density is one over its solid angle, and
    // dividing by it multiplies by 2 pi (1 - cosOuter): a half-angle of 60 degrees gives 2 pi
    // times 0.5, or pi.
    out.power = intensity(out.direction) * (2.0f * kPi * (1.0f - m_cosOuter) / pick);
    return !out.power.isBlack();
}

}  // namespace kycore
