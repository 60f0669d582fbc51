/*
 * Light of one radiance from every direction, put into a single lighting channel whose index is
 * clamped to the valid range. sample() and pdf() have to agree on one uniform density, 1 / (4 pi),
 * and both give 0 for a black radiance, which leaves nothing to sample.
 */
#include "kycore/ConstantEnvironment.h"

#include "sky/FastMath.h"

namespace kycore {

ConstantEnvironment::ConstantEnvironment(const Rgb& radiance, int lightingChannel)
    : m_radiance(radiance), m_channel(std::clamp(lightingChannel, 0, kLightingChannelCount - 1))
{
}

void ConstantEnvironment::radiance(const Vec3&, RayKind kind, ChannelRgb& out) const
{
    out.add(kind == RayKind::Camera ? kBackgroundChannel : m_channel, m_radiance);
}

bool ConstantEnvironment::sample(float u1, float u2, EnvironmentSample& out) const
{
    if (m_radiance.isBlack()) {
        out.pdf = 0.0f;
        return false;
    }
    // Uniform over the sphere.
    const float z = 1.0f - 2.0f * u1;
    // u1 = 0.5 gives z = 0 and the full circle, r = 1; u1 = 0 gives the pole, z = 1 and r = 0.
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    float sinPhi, cosPhi;
    fastmath::sinCos2Pi(u2, sinPhi, cosPhi);
    out.direction = {r * cosPhi, r * sinPhi, z};
    out.radiance.clear();
    out.radiance.add(m_channel, m_radiance);
    out.pdf = 1.0f / (4.0f * kPi);
    return true;
}

float ConstantEnvironment::pdf(const Vec3&) const
{
    return m_radiance.isBlack() ? 0.0f : 1.0f / (4.0f * kPi);
}

float ConstantEnvironment::estimatedPower(float sceneRadiusMeters) const
{
    // Flux through a disc of the scene's radius from a uniform radiance L: pi * L * pi * r^2.
    return kPi * kPi * sceneRadiusMeters * sceneRadiusMeters * m_radiance.luminance();
}

}  // namespace kycore
