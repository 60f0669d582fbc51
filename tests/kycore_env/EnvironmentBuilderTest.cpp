// The document's sun, sky and backgrounds as the renderer's environment.
#include "render/CKyEnvironmentBuilder.h"

#include <gtest/gtest.h>

using namespace kycore;

namespace {

float degrees(float d) { return d * kPi / 180.0f; }

}  // namespace

TEST(CKyEnvironmentBuilder, SunFollowsNorthAndGivenAnglesOverrideDateAndTime) {
    CKySun sun;
    sun.SetFlags(CKySun::kAnglesGivenDirectly);
    sun.SetAzimuth(degrees(90.0f));  // east
    sun.SetAltitude(degrees(30.0f));
    // Azimuth 90 and altitude 30 give (cos 30, 0, sin 30) = (0.866, 0, 0.5) while north is +Y.
    const Vec3 east = CKyEnvironmentBuilder::SunDirection(sun);
    EXPECT_NEAR(east.x, std::cos(degrees(30.0f)), 1e-5f);
    EXPECT_NEAR(east.z, 0.5f, 1e-5f);
    sun.SetNorth(degrees(90.0f));  // north points along +X: east is then -Y
    const Vec3 turned = CKyEnvironmentBuilder::SunDirection(sun);
    EXPECT_NEAR(turned.y, -std::cos(degrees(30.0f)), 1e-5f);
    // North goes back to +Y first, otherwise the comparison with east would fail for that reason
    // and not because of the time.
    sun.SetNorth(0.0f);
    // Changing the date and time changes nothing while the angles are given directly...
    sun.SetTime(300);
    // Both are unit vectors, so a dot product of 1 means the same direction.
    EXPECT_NEAR(dot(CKyEnvironmentBuilder::SunDirection(sun), east), 1.0f, 1e-6f);
    // ...and everything when they are computed: summer noon at Greenwich is high in the south.
    sun.SetFlags(0);
    // Clearing the flag switches to the computed position. Longitude 0 and time zone 0 keep clock
    // noon close to solar noon; the day is near the June solstice and the time is in minutes, 720
    // for noon.
    sun.SetLatitude(51.48f);
    sun.SetLongitude(0.0f);
    sun.SetTimeZone(0.0f);
    sun.SetDate(171);
    sun.SetTime(720);
    const Vec3 noon = CKyEnvironmentBuilder::SunDirection(sun);
    EXPECT_LT(noon.y, -0.3f);
    // At solar noon the altitude is 90 - latitude + declination: 90 - 51.5 + 23.4 is about 62
    // degrees.
    EXPECT_NEAR(std::asin(noon.z), degrees(62.0f), degrees(1.0f));
}

TEST(CKyEnvironmentBuilder, NightSunGivesNoLightAndBackgroundCodesChooseWhatRaysSee) {
    CKyDoc doc;
    CKyToolkit toolkit;
    doc.Sun()->SetFlags(CKySun::kAnglesGivenDirectly);
    doc.Sun()->SetAltitude(degrees(-10.0f));
    EXPECT_EQ(CKyEnvironmentBuilder::Build(doc, toolkit)->sun(), nullptr);

    doc.Sun()->SetAltitude(degrees(45.0f));
    KyLightingSettings l = doc.LightingSettings();
    l.m_CustomVisibleSkyOn = 1;
    l.m_Backgrounds[0].m_Colors[0][0] = 0.25f;
    l.m_Backgrounds[0].m_Multiplier = 4.0f;
    l.m_CustomReflectedSkyOn = 2;  // as the visible background
    l.m_CustomRefractedSkyOn = 2;  // the sky
    doc.SetLightingSettings(l);
    const auto env = CKyEnvironmentBuilder::Build(doc, toolkit);
    ASSERT_NE(env->sun(), nullptr);
    const Vec3 up{0, 0, 1};
    ChannelRgb camera, reflected, refracted, lighting;
    env->radiance(up, RayKind::Camera, camera);
    env->radiance(up, RayKind::Reflected, reflected);
    env->radiance(up, RayKind::Refracted, refracted);
    env->radiance(up, RayKind::Lighting, lighting);
    // A colour of 1 is as bright as a white card in the open: five times the ground of albedo 0.2.
    ChannelRgb ground;
    env->radiance({0, 0, -1}, RayKind::Lighting, ground);
    EXPECT_NEAR(camera.channel[kBackgroundChannel].r, ground.sum().luminance() / 0.2f, 0.01f * ground.sum().luminance() / 0.2f);
    EXPECT_FLOAT_EQ(reflected.channel[kBackgroundChannel].r, camera.channel[kBackgroundChannel].r);
    EXPECT_GT(lighting.sum().b, 1000.0f);
    EXPECT_FLOAT_EQ(refracted.sum().b, lighting.sum().b);
}

TEST(CKyEnvironmentBuilder, HdrSkyIsFoundInTheDataFolderAndAMissingOneCastsNoLight) {
    CKyDoc doc;
    CKyToolkit toolkit;
    KyLightingSettings l = doc.LightingSettings();
    // With the sun off, the estimated power below can come only from the HDR sky.
    l.m_SunOn = 0;
    l.m_SkyType = 2;
    l.m_HdrFilename = u"rnl_probe.hdr";
    l.m_HdrIntensity = 2.0f;
    l.m_SkyChannel = 3;
    doc.SetLightingSettings(l);
    const auto env = CKyEnvironmentBuilder::Build(doc, toolkit);
    EXPECT_EQ(env->sun(), nullptr);
    EXPECT_GT(env->estimatedPower(1.0f), 0.0f);
    EnvironmentSample s;
    ASSERT_TRUE(env->sample(0.5f, 0.5f, s));
    EXPECT_GT(s.radiance.channel[3].luminance(), 0.0f);
    // The probe's key light, doubled by the intensity.
    EnvironmentMap probe;
    std::string error;
    // The same file is loaded again on its own as the reference for the environment's value.
    ASSERT_TRUE(probe.load(toolkit.FindPath(u"rnl_probe.hdr"), error)) << error;
    const Vec3 key{std::cos(degrees(35.0f)) * std::sin(degrees(-135.0f)), std::cos(degrees(35.0f)) * std::cos(degrees(-135.0f)),
                   std::sin(degrees(35.0f))};
    // HDR values are Radiance-style: 1 stands for 179 cd/m^2.
    const float expected = 2.0f * CKyEnvironmentBuilder::kHdrUnitCandela * probe.lookup(key).g;
    // The intensity 2 and the 179 cd/m^2 unit make 358 times the file's value. The probe is looked
    // up without a rotation, so the environment must not turn it either.
    EXPECT_NEAR(env->skyRadiance(key).g, expected, 0.01f * expected);

    l.m_HdrFilename = u"no such sky.hdr";
    doc.SetLightingSettings(l);
    // A file that cannot be found still yields an environment, one with no power, so callers get a
    // valid object.
    EXPECT_EQ(CKyEnvironmentBuilder::Build(doc, toolkit)->estimatedPower(1.0f), 0.0f);
    // The file the sky form stores with the sky's background wins.
    doc.SetBgHdrFilename(u"rnl_probe.hdr", 3);
    // The settings still name the missing file, so any power has to come from the name stored with
    // background 3.
    EXPECT_GT(CKyEnvironmentBuilder::Build(doc, toolkit)->estimatedPower(1.0f), 0.0f);
}

TEST(CKyEnvironmentBuilder, ColourSkyLightsWithItsGradientAndTheSunStillShines) {
    CKyDoc doc;
    CKyToolkit toolkit;
    doc.Sun()->SetFlags(CKySun::kAnglesGivenDirectly);
    doc.Sun()->SetAltitude(degrees(50.0f));
    KyLightingSettings l = doc.LightingSettings();
    for (const int type : {3, 4}) {
        l.m_SkyType = type;
        KyBackground& sky = l.m_Backgrounds[3];
        sky.m_ColorType = 0;
        sky.m_Colors[0][0] = sky.m_Colors[0][1] = sky.m_Colors[0][2] = 0.5f;
        sky.m_Multiplier = 1.0f;
        doc.SetLightingSettings(l);
        const auto env = CKyEnvironmentBuilder::Build(doc, toolkit);
        ASSERT_NE(env->sun(), nullptr) << type;
        // Half as bright as a white card in the sun: E / pi with E the sun's on the ground.
        const float sunLux = env->sun()->normalIlluminance().luminance() * std::sin(degrees(50.0f));
        EXPECT_NEAR(env->skyRadiance({0, 0, 1}).g, 0.5f * sunLux / kPi, 1e-3f * sunLux) << type;
        EXPECT_GT(env->sunProbability(), 0.5f) << type;
    }
}
