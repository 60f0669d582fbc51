#include "kycore/SunLight.h"

namespace kycore {

namespace {

// Colour of sunlight outside the atmosphere in linear sRGB (a little warmer than D65), scaled to
// luminance 1.
constexpr Rgb kExtraterrestrialColour{1.0f / 0.9571f, 0.95f / 0.9571f, 0.90f / 0.9571f};
// Wavelengths (micrometres) that stand for the red, green and blue channels.
constexpr float kWavelength[3] = {0.612f, 0.549f, 0.465f};

// Relative optical air mass (Kasten and Young 1989) for the sun at this elevation.
float airMass(float elevationRadians)
{
    const float elevationDeg = elevationRadians * 180.0f / kPi;
    const float zenith = 90.0f - elevationDeg;
    return 1.0f / (std::cos(zenith * kPi / 180.0f) + 0.50572f * std::pow(96.07995f - zenith, -1.6364f));
}

}  // namespace

Rgb SunLight::transmittance(float elevationRadians, float turbidity)
{
    if (elevationRadians <= 0.0f)
        return Rgb(0.0f);
    const float m = airMass(elevationRadians);
    // Angstrom turbidity coefficient for the Linke-like turbidity used by the sky model.
    const float beta = std::max(0.04608f * turbidity - 0.04586f, 0.0f);
    float t[3];
    for (int c = 0; c < 3; ++c) {
        const float lambda = kWavelength[c];
        const float rayleigh = 0.008735f * std::pow(lambda, -4.08f);
        const float aerosol = beta * std::pow(lambda, -1.3f);
        t[c] = std::exp(-(rayleigh + aerosol) * m);
    }
    return {t[0], t[1], t[2]};
}

SunLight::SunLight(const Vec3& direction, float turbidity, float cloudiness)
    : m_direction(normalize(direction))
{
    cloudiness = std::clamp(cloudiness, 0.0f, 1.0f);
    m_angularRadius = kAngularRadius * (1.0f + 9.0f * cloudiness);
    m_cosAngularRadius = std::cos(m_angularRadius);
    m_solidAngle = 2.0f * kPi * (1.0f - m_cosAngularRadius);
    const float elevation = std::asin(std::clamp(m_direction.z, -1.0f, 1.0f));
    const float clear = (1.0f - cloudiness) * (1.0f - cloudiness);
    const Rgb illuminance = kExtraterrestrialColour * transmittance(elevation, turbidity)
        * (kExtraterrestrialIlluminance * clear);
    m_radiance = illuminance / m_solidAngle;
}

Vec3 SunLight::sampleDirection(float u1, float u2) const
{
    const float cosTheta = 1.0f - u1 * (1.0f - m_cosAngularRadius);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * kPi * u2;
    Vec3 t, b;
    orthonormalBasis(m_direction, t, b);
    return normalize(t * (sinTheta * std::cos(phi)) + b * (sinTheta * std::sin(phi)) + m_direction * cosTheta);
}

}  // namespace kycore
