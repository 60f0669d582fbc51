/*
 * Models daylight as a clear sky and an overcast sky mixed by cloudiness, plus a sun and a
 * uniformly lit ground. The constructor does the costly work: it cleans the settings, fixes the
 * weights and scales, then integrates the dome to find the light reaching the ground. After that,
 * radiance evaluates the dome for directions at or above the horizon and returns the stored ground
 * radiance below it.
 */
#include "kycore/DaylightSky.h"

namespace kycore {

namespace {

constexpr float kStudioElevation = 60.0f * kPi / 180.0f;
// Below the horizon the sky fades out over civil twilight.
constexpr float kTwilightDepth = 6.0f * kPi / 180.0f;
// An overcast sky is slightly cooler than white; luminance 1.
constexpr Rgb kOvercastColour{0.94f / 0.9978f, 1.0f / 0.9978f, 1.08f / 0.9978f};

float elevationOf(const Vec3& direction) { return std::asin(std::clamp(direction.z, -1.0f, 1.0f)); }

// The squared falloff reaches zero six degrees below the horizon: at -3 degrees t is 0.5 and the
// factor 0.25.
float twilightFactor(float elevation)
{
    if (elevation >= 0.0f)
        return 1.0f;
    const float t = std::clamp(1.0f + elevation / kTwilightDepth, 0.0f, 1.0f);
    return t * t;
}

// Moves the channels away from or towards the grey of equal luminance: 0 gives grey, 1 leaves the
// colour as it is. Values above 1 can push a channel below zero, hence the clamps.
Rgb saturate(const Rgb& c, float saturation)
{
    const float y = c.luminance();
    return {std::max(0.0f, y + saturation * (c.r - y)), std::max(0.0f, y + saturation * (c.g - y)),
            std::max(0.0f, y + saturation * (c.b - y))};
}

DaylightSettings sanitized(DaylightSettings s)
{
    s.sunDirection = normalize(s.sunDirection);
    // std::clamp lets NaN through, so finiteness is tested first and a default takes its place.
    s.cloudiness = std::clamp(std::isfinite(s.cloudiness) ? s.cloudiness : 0.0f, 0.0f, 1.0f);
    s.turbidity = std::clamp(std::isfinite(s.turbidity) ? s.turbidity : 3.0f, 1.0f, 10.0f);
    s.groundAlbedo = std::clamp(s.groundAlbedo, 0.0f, 1.0f);
    s.skyIntensity = std::isfinite(s.skyIntensity) ? std::max(s.skyIntensity, 0.0f) : 1.0f;
    s.sunIntensity = std::isfinite(s.sunIntensity) ? std::max(s.sunIntensity, 0.0f) : 1.0f;
    s.skySaturation = std::isfinite(s.skySaturation) ? std::max(s.skySaturation, 0.0f) : 1.0f;
    return s;
}

// Haze grows as the clouds gather.
float effectiveTurbidity(const DaylightSettings& s) { return std::min(10.0f, s.turbidity + 4.0f * s.cloudiness); }

}  // namespace

// The initialisers of m_clear and m_sun read m_settings, so it must be declared before them in the
// class. The clear model gets an elevation of at least zero; twilight is handled by the fade
// factor instead.
DaylightSky::DaylightSky(const DaylightSettings& settings)
    : m_settings(sanitized(settings)),
      m_clear(effectiveTurbidity(m_settings), m_settings.groundAlbedo, std::max(0.0f, elevationOf(m_settings.sunDirection))),
      m_sun(m_settings.sunDirection, effectiveTurbidity(m_settings), m_settings.cloudiness)
{
    const float elevation = elevationOf(m_settings.sunDirection);
    const float fade = twilightFactor(elevation);
    m_clearWeight = (1.0f - m_settings.cloudiness) * fade;
    // Horizontal illuminance of an overcast sky, 300 + 21000 sin(elevation) lux, is 7/9 pi times
    // its zenith luminance.
    const float overcastLux = (300.0f + 21000.0f * std::max(0.0f, std::sin(elevation))) * fade;
    // Full cloud with the sun overhead gives 21300 lux, hence a zenith luminance of about 8717.
    m_overcastZenith = m_settings.cloudiness * overcastLux / (7.0f / 9.0f * kPi);

    float sunScale = m_settings.sunIntensity;
    if (m_settings.studioBrightness) {
        DaylightSettings reference = m_settings;
        // Must be cleared, or building the reference sky would build another one without end.
        reference.studioBrightness = false;
        reference.skyIntensity = 1.0f;
        reference.sunIntensity = 1.0f;
        const float azimuth = std::atan2(m_settings.sunDirection.x, m_settings.sunDirection.y);
        reference.sunDirection = {std::cos(kStudioElevation) * std::sin(azimuth),
                                  std::cos(kStudioElevation) * std::cos(azimuth), std::sin(kStudioElevation)};
        const DaylightSky ref(reference);
        // Matches the brightness to the same sky with the sun at 60 degrees and the same azimuth.
        // The user's intensities are left out of the reference and multiplied in afterwards, so
        // they still take effect.
        const float own = integrateDome().luminance();
        // After twilight the dome is black and cannot be scaled up to the reference.
        if (own > 0.0f)
            m_skyScale = ref.skyIlluminance().luminance() / own;
        const float ownSun = m_sun.normalIlluminance().luminance();
        if (ownSun > 0.0f)
            sunScale *= ref.sun().normalIlluminance().luminance() / ownSun;
    }
    m_skyScale *= m_settings.skyIntensity;
    m_sun.scale(elevation > 0.0f ? sunScale : 0.0f);
    // Needs the final m_skyScale, as integrateDome applies it; likewise the sun must be scaled
    // before its share of the ground light is taken.
    m_skyIlluminance = integrateDome();
    const Rgb sunOnGround = m_sun.normalIlluminance() * std::max(0.0f, m_settings.sunDirection.z);
    // A diffuse ground reflects albedo / pi of its illuminance as radiance, the same in all
    // directions.
    m_groundRadiance = (m_skyIlluminance + sunOnGround) * (m_settings.groundAlbedo * kInvPi);
}

Rgb DaylightSky::domeRadiance(const Vec3& d) const
{
    const float cosTheta = std::max(d.z, 0.0f);
    Rgb sky;
    if (m_clearWeight > 0.0f)
        sky = m_clear.radiance(cosTheta, dot(d, m_settings.sunDirection)) * m_clearWeight;
    // The overcast luminance rises from a third of the zenith value at the horizon to the full
    // value overhead.
    if (m_overcastZenith > 0.0f)
        sky += kOvercastColour * (m_overcastZenith * (1.0f + 2.0f * cosTheta) / 3.0f);
    sky *= m_skyScale;
    return m_settings.skySaturation == 1.0f ? sky : saturate(sky, m_settings.skySaturation);
}

Rgb DaylightSky::integrateDome() const
{
    // Midpoint rule over the upper hemisphere, fine enough (well under 1%) for the smooth dome.
    constexpr int kTheta = 48, kPhi = 96;
    const float dTheta = 0.5f * kPi / kTheta, dPhi = 2.0f * kPi / kPhi;
    Rgb sum;
    for (int i = 0; i < kTheta; ++i) {
        const float theta = (i + 0.5f) * dTheta;
        // The cosine turns radiance into horizontal illuminance and the sine belongs to the solid
        // angle; a constant radiance of 1 sums to about pi.
        const float weight = std::cos(theta) * std::sin(theta) * dTheta * dPhi;
        for (int j = 0; j < kPhi; ++j) {
            const float phi = (j + 0.5f) * dPhi;
            sum += domeRadiance({std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)}) * weight;
        }
    }
    return sum;
}

Rgb DaylightSky::radiance(const Vec3& direction) const
{
    return direction.z >= 0.0f ? domeRadiance(direction) : m_groundRadiance;
}

}  // namespace kycore
