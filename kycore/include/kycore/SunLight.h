// The sun as a light: a disc of the sun's apparent size in the sky, whose radiance is the
// extraterrestrial solar illuminance dimmed by the atmosphere along the sun's air mass (Rayleigh
// and aerosol extinction at the turbidity) and by cloud. A value type, safe to copy and to read
// from any thread.
#pragma once

#include "kycore/Math.h"

namespace kycore {

class SunLight {
public:
    // The sun's mean angular radius seen from the earth: 0.2666 degrees (a 0.533 degree disc).
    static constexpr float kAngularRadius = 0.2666f * kPi / 180.0f;
    // Luminous solar constant: illuminance of the sun at the earth's mean distance, outside the
    // atmosphere, in lux.
    static constexpr float kExtraterrestrialIlluminance = 128000.0f;

    SunLight() = default;
    // direction: unit vector toward the sun (world +Z up). cloudiness 0..1 dims the disc by
    // (1 - c)^2 and widens it (softer shadows) up to ten times its size.
    SunLight(const Vec3& direction, float turbidity, float cloudiness);

    // Fraction of each channel that reaches the ground through a clear atmosphere of the given
    // turbidity with the sun at that elevation; 0 below the horizon.
    static Rgb transmittance(float elevationRadians, float turbidity);

    bool isLit() const { return !m_radiance.isBlack(); }
    const Vec3& direction() const { return m_direction; }
    float angularRadius() const { return m_angularRadius; }
    float cosAngularRadius() const { return m_cosAngularRadius; }
    float solidAngle() const { return m_solidAngle; }
    // Radiance inside the disc, cd/m^2 (linear sRGB).
    const Rgb& radiance() const { return m_radiance; }
    // Illuminance on a plane facing the sun, per channel, lux.
    Rgb normalIlluminance() const { return m_radiance * m_solidAngle; }
    // Scales the radiance (intensity, studio brightness).
    void scale(float factor) { m_radiance *= std::max(factor, 0.0f); }

    // True when direction (unit) falls inside the disc.
    bool contains(const Vec3& direction) const { return dot(direction, m_direction) >= m_cosAngularRadius; }
    // A direction inside the disc, uniformly over its solid angle, from two uniform numbers.
    Vec3 sampleDirection(float u1, float u2) const;

private:
    Vec3 m_direction{0.0f, 0.0f, 1.0f};
    Rgb m_radiance;
    float m_angularRadius = kAngularRadius;
    float m_cosAngularRadius = std::cos(kAngularRadius);
    float m_solidAngle = 2.0f * kPi * (1.0f - std::cos(kAngularRadius));
};

}  // namespace kycore
