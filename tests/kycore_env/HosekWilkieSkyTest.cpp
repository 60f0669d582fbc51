/*
 * Checks the clear-sky model against measured daylight, against the expected effect of haze, and
 * at the limits of its parameters. A sky is built from turbidity, ground albedo and the sun's
 * elevation in radians, then asked for radiance by two cosines: that of the angle to the zenith
 * and that of the angle to the sun. The sun's elevation thus enters twice, in the constructor and
 * in the sun vector, and the two must agree.
 */
#include "EnvTestUtil.h"
#include "kycore/HosekWilkieSky.h"

#include <gtest/gtest.h>

using namespace kycore;

namespace {

float degrees(float d) { return d * kPi / 180.0f; }

// Integrates the sky over the horizontal plane. Both d and sun must be unit vectors, since d.z and
// the dot product are used directly as cosines.
Rgb skyIrradiance(const HosekWilkieSky& sky, const Vec3& sun)
{
    return envtest::horizontalIrradiance([&](const Vec3& d) { return sky.radiance(d.z, dot(d, sun)); });
}

}  // namespace

// Measured clear-sky diffuse illuminance on a horizontal plane lies around 10 to 25 klx for a
// high sun and a few klx near sunrise; the model, in cd/m^2, must land in those bands.
TEST(HosekWilkieSky, DiffuseIlluminanceOfAClearSkyIsThatOfARealOne) {
    const struct { float elevationDeg; float minLux, maxLux; } cases[] = {
        {5.0f, 3000.0f, 10000.0f},
        {30.0f, 10000.0f, 20000.0f},
        {60.0f, 14000.0f, 25000.0f},
    };
    for (const auto& c : cases) {
        const HosekWilkieSky sky(3.0f, 0.2f, degrees(c.elevationDeg));
        const float lux = skyIrradiance(sky, envtest::fromElevation(degrees(c.elevationDeg))).luminance();
        EXPECT_GT(lux, c.minLux) << "sun at " << c.elevationDeg << " degrees";
        EXPECT_LT(lux, c.maxLux) << "sun at " << c.elevationDeg << " degrees";
    }
}

TEST(HosekWilkieSky, ClearSkyIsBlueAndHazierSkyIsBrighterAndGreyer) {
    const Vec3 sun = envtest::fromElevation(degrees(45.0f));
    const Rgb clear = skyIrradiance(HosekWilkieSky(2.0f, 0.2f, degrees(45.0f)), sun);
    const Rgb hazy = skyIrradiance(HosekWilkieSky(8.0f, 0.2f, degrees(45.0f)), sun);
    EXPECT_GT(clear.b, 1.4f * clear.r);
    EXPECT_GT(hazy.luminance(), clear.luminance());
    // Compares ratios of blue to red, because the hazy sky is brighter overall and absolute values
    // would say nothing about its hue.
    EXPECT_LT(hazy.b / hazy.r, clear.b / clear.r);
}

TEST(HosekWilkieSky, BrightestNearTheSunAndNonNegativeEverywhere) {
    const float elevation = degrees(35.0f);
    const HosekWilkieSky sky(3.0f, 0.1f, elevation);
    const Vec3 sun = envtest::fromElevation(elevation);
    const Vec3 nearSun = envtest::fromElevation(elevation + degrees(3.0f));
    // Same elevation as the sun but turned by half a circle, so the height above the horizon is
    // equal and only the distance to the sun differs.
    const Vec3 opposite = envtest::fromElevation(degrees(35.0f), kPi);
    EXPECT_GT(sky.radiance(nearSun.z, dot(nearSun, sun)).luminance(),
              3.0f * sky.radiance(opposite.z, dot(opposite, sun)).luminance());
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 20; ++j) {
            // Steps the zenith cosine from 0 to 1 and the sun cosine from -1 to 1, both ends
            // included. Some pairs belong to no real direction with the sun at 35 degrees, yet
            // they must give usable values too.
            const Rgb l = sky.radiance(i / 20.0f, -1.0f + j / 10.0f);
            EXPECT_GE(l.r, 0.0f);
            EXPECT_GE(l.b, 0.0f);
            EXPECT_TRUE(std::isfinite(l.g));
        }
    }
}

TEST(HosekWilkieSky, ParametersOutsideTheDatasetAreClamped) {
    const HosekWilkieSky low(0.0f, -1.0f, -0.5f);
    const HosekWilkieSky edge(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(low.turbidity(), 1.0f);
    EXPECT_FLOAT_EQ(low.solarElevation(), 0.0f);
    // Equal radiance also shows that the albedo of -1 was treated as 0, which no getter is asked
    // about here.
    EXPECT_FLOAT_EQ(low.radiance(0.5f, 0.3f).g, edge.radiance(0.5f, 0.3f).g);
    const HosekWilkieSky high(40.0f, 3.0f, 3.0f);
    EXPECT_FLOAT_EQ(high.turbidity(), 10.0f);
    EXPECT_FLOAT_EQ(high.solarElevation(), 0.5f * kPi);
}
