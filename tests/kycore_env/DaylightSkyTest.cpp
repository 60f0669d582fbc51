/*
 * Checks the daylight model as light-meter readings in lux, then how an environment built from it
 * hands sun and sky to different kinds of rays. Most tests go from makeDaylight through
 * daylightSetup to a SceneEnvironment, with the sky in channel 1 and the sun in channel 2.
 * Analytic illuminance is compared with a sampled estimate, so the sampling densities and the
 * radiance have to agree with each other.
 */
#include "EnvTestUtil.h"
#include "kycore/DaylightSky.h"
#include "kycore/SceneEnvironment.h"

#include <gtest/gtest.h>

#include <random>

using namespace kycore;

namespace {

float degrees(float d) { return d * kPi / 180.0f; }

// Monte Carlo estimate of the illuminance on a horizontal plane through the environment's
// lighting samples: the number a light meter lying on a diffuse plane would show.
float sampledPlaneIlluminance(const SceneEnvironment& env, int n, uint32_t seed = 1)
{
    // The fixed seed makes the estimate the same on each run, so the tolerances do not fail by
    // chance.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        EnvironmentSample s;
        // Each sample adds radiance times cosine over density. Refused samples and those below the
        // horizon add nothing but still count in n; leaving them out of the divisor would make the
        // result too bright.
        if (env.sample(uni(rng), uni(rng), s) && s.direction.z > 0.0f)
            sum += s.radiance.sum().luminance() * s.direction.z / s.pdf;
    }
    return static_cast<float>(sum / n);
}

// Puts the sun due south at the given elevation in degrees. The tests use cloudiness from 0 for
// clear to 1 for overcast.
std::shared_ptr<const DaylightSky> makeDaylight(float elevationDeg, float cloudiness = 0.0f, bool studio = false)
{
    DaylightSettings s;
    s.sunDirection = envtest::fromElevation(degrees(elevationDeg), degrees(180.0f));
    s.cloudiness = cloudiness;
    s.studioBrightness = studio;
    return std::make_shared<const DaylightSky>(s);
}

SceneEnvironment::Setup daylightSetup(std::shared_ptr<const DaylightSky> sky)
{
    // Separate channels let a test tell sky light from sun light in one result.
    SceneEnvironment::Setup setup;
    setup.daylight = std::move(sky);
    setup.skyChannel = 1;
    setup.sunChannel = 2;
    return setup;
}

}  // namespace

// Summer noon at 50 degrees north: the sun stands about 63 degrees high.
TEST(DaylightSky, ClearSummerNoonGivesTheIlluminanceOfARealDayOnAPlane) {
    const auto sky = makeDaylight(63.0f);
    // The sun's illuminance is given for a plane facing it, so a level plane gets it times the
    // sine of the elevation, which is direction().z: about 0.89 at 63 degrees. The sky's figure is
    // already for the level plane.
    const float predicted = sky->sun().normalIlluminance().luminance() * sky->sun().direction().z
        + sky->skyIlluminance().luminance();
    EXPECT_GT(predicted, 90000.0f);
    EXPECT_LT(predicted, 130000.0f);
    EXPECT_GT(sky->skyIlluminance().luminance(), 10000.0f);

    const SceneEnvironment env(daylightSetup(sky));
    const float measured = sampledPlaneIlluminance(env, 40000);
    // The same quantity reached by two routes: a wrong density or a wrong split between sun and
    // sky would move the sampled figure away from the analytic one.
    EXPECT_NEAR(measured, predicted, 0.02f * predicted);
}

TEST(DaylightSky, SunBelowTheHorizonCastsNoDirectLight) {
    const auto sky = makeDaylight(-4.0f);
    EXPECT_FALSE(sky->sun().isLit());
    const SceneEnvironment env(daylightSetup(sky));
    // An unlit sun is absent from the environment altogether and gets no share of the samples, so
    // none are spent on a black source.
    EXPECT_EQ(env.sun(), nullptr);
    EXPECT_EQ(env.sunProbability(), 0.0f);
    // Dusk: still some sky light, far below daylight.
    const float dusk = sky->skyIlluminance().luminance();
    EXPECT_GT(dusk, 0.0f);
    EXPECT_LT(dusk, 3000.0f);
    // Far enough below the horizon the sky is exactly zero, not just dim.
    const auto night = makeDaylight(-20.0f);
    EXPECT_EQ(night->skyIlluminance().luminance(), 0.0f);
}

TEST(DaylightSky, CloudinessDimsAndSoftensTheSunAndGreysTheSky) {
    const auto clear = makeDaylight(45.0f, 0.0f);
    const auto half = makeDaylight(45.0f, 0.5f);
    const auto overcast = makeDaylight(45.0f, 1.0f);
    EXPECT_LT(half->sun().normalIlluminance().luminance(), 0.3f * clear->sun().normalIlluminance().luminance());
    EXPECT_GT(half->sun().angularRadius(), 3.0f * clear->sun().angularRadius());
    // Without a disc the ground light comes from the sky alone: 300 + 21000 * 0.707 is about 15150
    // lux.
    EXPECT_FALSE(overcast->sun().isLit());
    // Standard overcast sky: 300 + 21000 sin(45 deg) lux on the ground.
    EXPECT_NEAR(overcast->skyIlluminance().luminance(), 300.0f + 21000.0f * std::sin(degrees(45.0f)), 400.0f);
    const Rgb c = overcast->skyIlluminance();
    // Blue over red measures the tint: near 1 is grey, and the clear sky below has to be clearly
    // bluer.
    EXPECT_LT(c.b / c.r, 1.25f);
    const Rgb b = clear->skyIlluminance();
    EXPECT_GT(b.b / b.r, 1.4f);
}

TEST(DaylightSky, StudioBrightnessHoldsTheLevelOfASixtyDegreeSun) {
    const auto reference = makeDaylight(60.0f);
    // The elevations lie on both sides of the 60-degree reference, so the level has to be raised
    // for a low sun and adjusted for a high one. The sun is compared on a plane facing it, which
    // leaves out the sine of its elevation.
    for (float elevation : {8.0f, 30.0f, 80.0f}) {
        const auto studio = makeDaylight(elevation, 0.0f, true);
        EXPECT_NEAR(studio->skyIlluminance().luminance(), reference->skyIlluminance().luminance(),
                    0.01f * reference->skyIlluminance().luminance()) << elevation;
        EXPECT_NEAR(studio->sun().normalIlluminance().luminance(), reference->sun().normalIlluminance().luminance(),
                    0.01f * reference->sun().normalIlluminance().luminance()) << elevation;
    }
}

TEST(DaylightSky, IntensitySaturationAndGround) {
    DaylightSettings s;
    s.sunDirection = envtest::fromElevation(degrees(40.0f));
    // Built before the settings are edited, so the two skies differ only in the three values
    // changed below.
    const DaylightSky base(s);
    s.skyIntensity = 2.0f;
    s.skySaturation = 0.0f;
    s.sunIntensity = 0.5f;
    const DaylightSky changed(s);
    // Saturation is taken to 0 at the same time, so this also requires that greying the sky leaves
    // its luminance alone.
    EXPECT_NEAR(changed.skyIlluminance().luminance(), 2.0f * base.skyIlluminance().luminance(),
                0.01f * base.skyIlluminance().luminance());
    const Rgb zenith = changed.radiance({0, 0, 1});
    EXPECT_NEAR(zenith.r, zenith.b, 1e-3f * zenith.b);
    EXPECT_NEAR(changed.sun().normalIlluminance().g, 0.5f * base.sun().normalIlluminance().g, 1.0f);
    // The ground is a diffuse plane of the given albedo under sun and sky.
    const float groundLux = base.skyIlluminance().luminance() + base.sun().normalIlluminance().luminance() * std::sin(degrees(40.0f));
    // A diffuse plane of albedo 0.2 under E lux has a luminance of 0.2 E / pi, about 0.064 E. The
    // direction points below the horizon, so it meets the ground.
    EXPECT_NEAR(base.radiance({0.3f, 0.0f, -0.95f}).luminance(), 0.2f * groundLux / kPi, 0.01f * groundLux);
}

TEST(SceneEnvironment, SunAndSkyGoToTheirChannelsAndHighlightScalesReflectionsOnly) {
    auto setup = daylightSetup(makeDaylight(50.0f));
    setup.sunHighlight = 3.0f;
    const SceneEnvironment env(setup);
    ASSERT_NE(env.sun(), nullptr);
    // The centre of the disc, so the rays below meet the sun and the sky behind it together.
    const Vec3 toSun = env.sun()->direction();
    ChannelRgb lit, reflected, seen;
    env.radiance(toSun, RayKind::Lighting, lit);
    env.radiance(toSun, RayKind::Reflected, reflected);
    env.radiance(toSun, RayKind::Camera, seen);
    EXPECT_GT(lit.channel[2].g, 1e6f);
    EXPECT_GT(lit.channel[1].g, 0.0f);
    // Only the sun's part is multiplied by 3; the sky in the same reflected ray keeps its lighting
    // value.
    EXPECT_NEAR(reflected.channel[2].g, 3.0f * lit.channel[2].g, 1e-3f * reflected.channel[2].g);
    EXPECT_FLOAT_EQ(reflected.channel[1].g, lit.channel[1].g);
    // For camera rays sun and sky are added up in the background channel, leaving the sky's own
    // channel black. The total equals the lighting value, so the highlight factor does not apply
    // to them.
    EXPECT_NEAR(seen.channel[kBackgroundChannel].g, lit.sum().g, 1e-4f * lit.sum().g);
    EXPECT_TRUE(seen.channel[1].isBlack());
}

TEST(SceneEnvironment, VisibilityAndReflectionSwitchesHideTheSkyFromViewsButNotFromLighting) {
    auto setup = daylightSetup(makeDaylight(30.0f));
    setup.skyVisible = false;
    setup.skyReflected = false;
    const SceneEnvironment env(setup);
    const Vec3 up{0, 0, 1};
    for (const RayKind kind : {RayKind::Camera, RayKind::Reflected}) {
        ChannelRgb out;
        env.radiance(up, kind, out);
        EXPECT_TRUE(out.isBlack()) << int(kind);
    }
    ChannelRgb lit, refracted;
    env.radiance(up, RayKind::Lighting, lit);
    // The reflection switch does not reach refracted rays, which still see the same sky as
    // lighting rays.
    env.radiance(up, RayKind::Refracted, refracted);
    EXPECT_GT(lit.channel[1].b, 0.0f);
    EXPECT_FLOAT_EQ(refracted.channel[1].b, lit.channel[1].b);
    // An own background still shows with the sky hidden.
    auto grey = std::make_shared<Backdrop>();
    grey->colours[0] = Rgb(0.5f);
    setup.visible = {false, grey};
    ChannelRgb own;
    // The setup still has skyVisible off, so a background of its own must not depend on that
    // switch.
    SceneEnvironment(setup).radiance(up, RayKind::Camera, own);
    EXPECT_GT(own.channel[kBackgroundChannel].g, 0.0f);
}

TEST(SceneEnvironment, SunOnlyAndNothingAtAll) {
    auto setup = daylightSetup(makeDaylight(30.0f));
    setup.skyOn = false;
    const SceneEnvironment sunOnly(setup);
    // With no sky to share with, the sun gets all samples, and an arbitrary pair of random numbers
    // has to land inside its disc.
    EXPECT_FLOAT_EQ(sunOnly.sunProbability(), 1.0f);
    EnvironmentSample s;
    ASSERT_TRUE(sunOnly.sample(0.3f, 0.6f, s));
    EXPECT_TRUE(sunOnly.sun()->contains(s.direction));
    EXPECT_TRUE(s.radiance.channel[1].isBlack());
    setup.sunOn = false;
    const SceneEnvironment none(setup);
    // With no source left, sample() answers false, the case an estimator has to count as zero.
    EXPECT_FALSE(none.sample(0.3f, 0.6f, s));
    EXPECT_EQ(none.estimatedPower(10.0f), 0.0f);
}
