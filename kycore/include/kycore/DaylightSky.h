// The automatic daylight sky: a Hosek-Wilkie clear sky blended toward a CIE standard overcast sky
// by the cloudiness, a diffuse ground below the horizon lit by sun and sky, dusk below the
// horizon, and the sun that belongs to it. Radiance in cd/m^2, so that sun and sky together give
// the illuminance of a real day (about 100,000 lux at a clear summer noon).
//
// Studio brightness keeps sun and sky exactly as bright as they are with the sun 60 degrees
// high, whatever the date, time and place: colours and the sky's distribution still follow the
// sun, but exposure stays put through a sun study or when the sun is low.
//
// Immutable after construction; const members are safe from any thread.
#pragma once

#include "kycore/HosekWilkieSky.h"
#include "kycore/SunLight.h"

namespace kycore {

struct DaylightSettings {
    Vec3 sunDirection{0.0f, 0.0f, 1.0f};  // unit, toward the sun; world +Z up
    float cloudiness = 0.0f;              // 0 clear .. 1 overcast
    float turbidity = 3.0f;               // haze of the clear sky, 1..10
    float groundAlbedo = 0.2f;
    float skyIntensity = 1.0f;            // multiplies the sky (not the sun)
    float skySaturation = 1.0f;           // 0 grey .. 1 natural .. more is more colourful
    float sunIntensity = 1.0f;            // multiplies the sun disc
    bool studioBrightness = false;
};

class DaylightSky {
public:
    explicit DaylightSky(const DaylightSettings& settings);

    // The radiance of the sky dome (above the horizon) or of the ground (below), without the sun
    // disc, arriving from direction (unit, away from the scene).
    Rgb radiance(const Vec3& direction) const;

    const SunLight& sun() const { return m_sun; }
    const DaylightSettings& settings() const { return m_settings; }
    // What the sky dome alone gives on a horizontal plane, lux per channel.
    const Rgb& skyIlluminance() const { return m_skyIlluminance; }
    // What the ground looks like: albedo times the horizontal illuminance of sun and sky over pi.
    const Rgb& groundRadiance() const { return m_groundRadiance; }

private:
    Rgb domeRadiance(const Vec3& direction) const;
    Rgb integrateDome() const;

    DaylightSettings m_settings;
    HosekWilkieSky m_clear;
    SunLight m_sun;
    float m_clearWeight = 1.0f;
    float m_overcastZenith = 0.0f;  // cd/m^2
    float m_skyScale = 1.0f;
    Rgb m_skyIlluminance;
    Rgb m_groundRadiance;
};

}  // namespace kycore
