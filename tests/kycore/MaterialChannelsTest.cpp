// Image maps beyond colour: the reflection, highlight, transparency and transmitted-colour
// channels, inverted channels, bump maps and normal maps, and the procedures' blend pictures,
// tile variation, node bumps and veneers. Shading functions are checked directly where they
// are exposed; the channels also in small renders.
#include "ChannelFixtures.h"
#include "RenderFixtures.h"

#include "kycore/MaterialGraph.h"
#include "shading/Bsdf.h"
#include "shading/MapShading.h"
#include "shading/Procedures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace kytest;

namespace {

constexpr float kDegrees = 180.0f / kPi;

// The texels of a w x h picture whose texel (x, y) (row 0 at the bottom) has the given value.
TextureTexels texelsOf(int w, int h, const std::function<Rgb(int, int)>& texel)
{
    TextureTexels tex;
    tex.width = w;
    tex.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tex.pixels.push_back(texel(x, y));
    return tex;
}

std::shared_ptr<const Texture> picture(int w, int h, const std::function<Rgb(int, int)>& texel)
{
    return Texture::make(texelsOf(w, h, texel));
}

std::shared_ptr<const Texture> uniformPicture(const Rgb& c)
{
    return picture(4, 4, [c](int, int) { return c; });
}

ColorMap channelMap(std::shared_ptr<const Texture> image, float tileMeters = 1.0f)
{
    ColorMap map;
    map.image = std::move(image);
    map.tileWidthMeters = map.tileHeightMeters = tileMeters;
    map.colorChannel = false;
    return map;
}

// ---- Channels, through the shading function ------------------------------------------------

struct ChannelCase {
    const char* name;
    float pictureValue;       // grey of a uniform picture
    bool specular, transparency, invert;
    float strength;
    float coverage;           // of the picture (a mask)
    float ownReflection, ownTransparency;
    float expectedReflection, expectedTransparency;
};

class Channels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(Channels, TakeTheirShareOfThePicturesValue) {
    const ChannelCase& c = GetParam();
    TextureTexels texels = texelsOf(4, 4, [&c](int, int) { return Rgb(c.pictureValue); });
    if (c.coverage < 1.0f)
        texels.coverage.assign(16, c.coverage);
    const auto image = Texture::make(texels);
    Material m;
    m.reflectionIntensity = c.ownReflection;
    m.transparency = c.ownTransparency;
    ColorMap& map = m.colorMaps[0] = channelMap(image);
    map.specularChannel = c.specular;
    map.transparencyChannel = c.transparency;
    map.invertChannels = c.invert;
    map.strength = c.strength;
    ASSERT_TRUE(MapShading::hasChannels(m));
    Material out = m;
    MapShading::applyChannels(m, m.baseColor, 0.3f, 0.7f, out);
    EXPECT_NEAR(out.reflectionIntensity, c.expectedReflection, 1e-5f) << c.name;
    EXPECT_NEAR(out.transparency, c.expectedTransparency, 1e-5f) << c.name;
    EXPECT_FALSE(out.ownHighlightTint);
    EXPECT_FALSE(out.ownTransmitColor);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Channels,
    ::testing::Values(
        ChannelCase{"SpecularWhite", 1.0f, true, false, false, 1.0f, 1.0f, 0.2f, 0.0f, 1.0f, 0.0f},
        ChannelCase{"SpecularBlack", 0.0f, true, false, false, 1.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
        ChannelCase{"SpecularHalfStrength", 1.0f, true, false, false, 0.5f, 1.0f, 0.2f, 0.0f, 0.6f, 0.0f},
        ChannelCase{"SpecularInverted", 0.25f, true, false, true, 1.0f, 1.0f, 0.0f, 0.0f, 0.75f, 0.0f},
        ChannelCase{"TransparencyGrey", 0.4f, false, true, false, 1.0f, 1.0f, 0.3f, 0.0f, 0.3f, 0.4f},
        ChannelCase{"TransparencyInverted", 0.4f, false, true, true, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.6f},
        ChannelCase{"TransparencyMaskedOut", 1.0f, false, true, false, 1.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.25f},
        ChannelCase{"TransparencyHalfCovered", 1.0f, false, true, false, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f},
        ChannelCase{"BothChannels", 0.6f, true, true, false, 1.0f, 1.0f, 0.0f, 0.0f, 0.6f, 0.6f}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

TEST(ChannelColours, TintTheHighlightAndTheTransmittedLight) {
    const Rgb red(0.9f, 0.1f, 0.1f), base(0.2f, 0.4f, 0.6f);
    for (bool invert : {false, true}) {
        Material m;
        m.highlightType = HighlightType::Metallic;
        ColorMap& map = m.colorMaps[0] = channelMap(uniformPicture(red));
        map.specularColorChannel = true;
        map.transparentColorChannel = true;
        map.invertChannels = invert;
        map.strength = 0.5f;
        Material out = m;
        MapShading::applyChannels(m, base, 0.0f, 0.0f, out);
        const Rgb picture = invert ? Rgb(0.1f, 0.9f, 0.9f) : red;
        // Half the metallic tint (the base colour), half the picture; the transmitted light the same.
        const Rgb expected = base * 0.5f + picture * 0.5f;
        ASSERT_TRUE(out.ownHighlightTint);
        ASSERT_TRUE(out.ownTransmitColor);
        EXPECT_NEAR(out.highlightTint.r, expected.r, 1e-5f) << invert;
        EXPECT_NEAR(out.highlightTint.b, expected.b, 1e-5f) << invert;
        EXPECT_NEAR(out.transmitColor.g, expected.g, 1e-5f) << invert;
        EXPECT_NEAR(highlightTintOf(out, base).r, expected.r, 1e-5f);
    }
}

// The scattering takes a point's own tints: a mirror reflects in the highlight tint, clear glass
// lets through the transmitted colour instead of its base colour.
TEST(ChannelColours, TheScatteringUsesThePointsOwnTints) {
    const Vec3 up(0, 0, 1), wo = normalize(Vec3(0.3f, 0.0f, 1.0f));
    Material mirror;
    mirror.baseColor = Rgb(0.0f);
    mirror.reflectionIntensity = 1.0f;
    mirror.highlightType = HighlightType::Metallic;
    mirror.ownHighlightTint = true;
    mirror.highlightTint = Rgb(0.9f, 0.2f, 0.1f);
    BsdfSample s;
    ASSERT_TRUE(Bsdf(mirror, Rgb(0.0f), up, up, wo, true).sample(0.5f, 0.5f, 0.5f, s));
    EXPECT_NEAR(s.weight.r, 0.9f, 1e-5f);
    EXPECT_NEAR(s.weight.g, 0.2f, 1e-5f);
    Material glass;
    glass.baseColor = Rgb(1.0f);
    glass.transparency = 1.0f;
    glass.ownTransmitColor = true;
    glass.transmitColor = Rgb(0.1f, 0.5f, 1.0f);
    ASSERT_TRUE(Bsdf(glass, glass.baseColor, up, up, wo, true).sample(0.99f, 0.5f, 0.5f, s));
    EXPECT_EQ(s.lobe, LobeTransmission);
    EXPECT_NEAR(s.weight.r, 0.1f, 1e-5f);
    EXPECT_NEAR(s.weight.g, 0.5f, 1e-5f);
}

TEST(ChannelColours, InvertedColourChannelShowsTheNegative) {
    Material m;
    m.baseColor = Rgb(0.5f);
    ColorMap& map = m.colorMaps[0] = channelMap(uniformPicture(Rgb(1.0f, 0.25f, 0.0f)));
    map.colorChannel = true;
    map.invertChannels = true;
    const Rgb c = MapShading::applyColors(m, m.baseColor, 0.1f, 0.1f);
    EXPECT_NEAR(c.r, 0.0f, 1e-5f);
    EXPECT_NEAR(c.g, 0.75f, 1e-5f);
    EXPECT_NEAR(c.b, 1.0f, 1e-5f);
}

// ---- Channels, rendered ---------------------------------------------------------------------

// A 16 x 1 picture: the left half white, the right half black.
std::shared_ptr<const Texture> halfWhite()
{
    return picture(16, 1, [](int x, int) { return Rgb(x < 8 ? 1.0f : 0.0f); });
}

// Looking straight down at a plate 2 m wide (x = -1..1) in a furnace of radiance 1: a black
// mirror whose specular map is white on x >= 0 shows the environment there only.
TEST(SpecularMap, ReflectsOnTheWhiteHalfOnly) {
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        Material m;
        m.baseColor = Rgb(0.0f);
        m.reflectionSharpness = 1.0f;
        // The picture's tile spans the plate from x = 0 (u / 2 in 0..0.5 white, -0.5..0 black).
        ColorMap& map = m.colorMaps[0] = channelMap(halfWhite(), 2.0f);
        map.specularChannel = true;
        const std::shared_ptr<Film> film = plateFromAbove(m, engine, 2);
        EXPECT_NEAR(columnsLuminance(*film, 2, 14), 0.0, 0.01) << "engine " << int(engine);
        EXPECT_NEAR(columnsLuminance(*film, 18, 30), 1.0, 0.02) << "engine " << int(engine);
    }
}

struct TransparencyCase {
    const char* name;
    float value;
    bool invert;
    float strength;
    double expected;
};

class TransparencyMap : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(TransparencyMap, LetsLightThroughInProportion) {
    const TransparencyCase& c = GetParam();
    Material plate;
    plate.baseColor = Rgb(1.0f);
    ColorMap& map = plate.colorMaps[0] = channelMap(uniformPicture(Rgb(c.value)), 0.5f);
    map.transparencyChannel = true;
    map.invertChannels = c.invert;
    map.strength = c.strength;
    EXPECT_NEAR(seenThrough(plate), c.expected, 0.025) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shares, TransparencyMap,
                         ::testing::Values(TransparencyCase{"Quarter", 0.25f, false, 1.0f, 0.25},
                                           TransparencyCase{"ThreeQuarters", 0.75f, false, 1.0f, 0.75},
                                           TransparencyCase{"InvertedQuarter", 0.25f, true, 1.0f, 0.75},
                                           TransparencyCase{"WhiteAtHalfStrength", 1.0f, false, 0.5f, 0.5},
                                           TransparencyCase{"Black", 0.0f, false, 1.0f, 0.0}),
                         [](const ::testing::TestParamInfo<TransparencyCase>& info) { return std::string(info.param.name); });

TEST(TransparentColourMap, FiltersTheLightLetThrough) {
    Material plate;
    plate.baseColor = Rgb(1.0f);
    plate.transparency = 1.0f;
    ColorMap& map = plate.colorMaps[0] = channelMap(uniformPicture(Rgb(0.0f, 0.0f, 1.0f)), 0.5f);
    map.transparentColorChannel = true;
    // Pure blue lets through the blue part of the white floor's luminance only.
    EXPECT_NEAR(seenThrough(plate), 0.0722, 0.005);
}

// ---- Bump maps and normal maps ------------------------------------------------------------

// A flat frame: u along world x, v along world y, normal +z.
TextureFrame flatFrame(const Vec3& dpdu = {1, 0, 0}, const Vec3& dpdv = {0, 1, 0})
{
    TextureFrame f;
    f.dpdu = dpdu;
    f.dpdv = dpdv;
    f.valid = true;
    return f;
}

// A 64 x 1 picture rising linearly from black to white across the tile.
TextureTexels rampTexels()
{
    return texelsOf(64, 1, [](int x, int) { return Rgb((float(x) + 0.5f) / 64.0f); });
}

std::shared_ptr<const Texture> ramp()
{
    return Texture::make(rampTexels());
}

struct BumpCase {
    const char* name;
    float bump;
    float rotationRadians;
    bool mirror, invert;
    float u, v;           // the point, metres
    Vec3 dpdu, dpdv;
    Vec3 expectedTilt;    // unit direction the normal leans to
    float expectedDegrees;
};

class BumpMap : public ::testing::TestWithParam<BumpCase> {};

// White stands 1 % of the tile width (times the bump) above black: a ramp rising across one tile
// tilts the normal by atan(0.01 bump), against the direction it rises in.
TEST_P(BumpMap, RampTiltsTheNormalByTheExpectedAngle) {
    const BumpCase& c = GetParam();
    Material m;
    ColorMap& map = m.colorMaps[0] = channelMap(ramp(), 0.2f);
    map.bump = c.bump;
    map.rotationRadians = c.rotationRadians;
    map.mirrorTiles = c.mirror;
    map.invertChannels = c.invert;
    map.strength = 0.3f;  // the bump's own value decides, not the channels' strength
    ASSERT_TRUE(MapShading::hasDetail(m));
    const Vec3 up(0, 0, 1);
    const Vec3 n = MapShading::perturbNormal(m, c.u, c.v, flatFrame(c.dpdu, c.dpdv), up, up);
    EXPECT_NEAR(length(n), 1.0f, 1e-5f);
    EXPECT_NEAR(std::acos(std::clamp(dot(n, up), -1.0f, 1.0f)) * kDegrees, c.expectedDegrees, 0.01f) << c.name;
    const Vec3 lean = n - up * dot(n, up);
    EXPECT_GT(dot(normalize(lean), c.expectedTilt), 0.999f) << c.name;
}

const float kTilt5 = std::atan(0.05f) * kDegrees;  // bump 5
const float kTilt2 = std::atan(0.02f) * kDegrees;  // bump 2

INSTANTIATE_TEST_SUITE_P(
    Ramps, BumpMap,
    ::testing::Values(
        BumpCase{"RisingAlongX", 5.0f, 0.0f, false, false, 0.05f, 0.3f, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, kTilt5},
        BumpCase{"NegativeBumpSinks", -5.0f, 0.0f, false, false, 0.05f, 0.3f, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, kTilt5},
        BumpCase{"Inverted", 2.0f, 0.0f, false, true, 0.13f, 0.0f, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, kTilt2},
        BumpCase{"TurnedAQuarter", 5.0f, kPi / 2.0f, false, false, 0.3f, 0.05f, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, kTilt5},
        // In an odd mirrored tile the ramp falls along x.
        BumpCase{"MirroredTile", 5.0f, 0.0f, true, false, 0.25f, 0.0f, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, kTilt5},
        // Texture coordinates running along world y: the relief follows them.
        BumpCase{"CoordinatesAlongY", 5.0f, 0.0f, false, false, 0.05f, 0.0f, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, kTilt5}),
    [](const ::testing::TestParamInfo<BumpCase>& info) { return std::string(info.param.name); });

TEST(BumpMap, FlatPictureMaskAndMissingFrameChangeNothing) {
    const Vec3 up(0, 0, 1);
    Material flat;
    flat.colorMaps[0] = channelMap(uniformPicture(Rgb(0.7f)), 0.2f);
    flat.colorMaps[0].bump = 5.0f;
    EXPECT_NEAR(dot(MapShading::perturbNormal(flat, 0.05f, 0.05f, flatFrame(), up, up), up), 1.0f, 1e-6f);
    Material masked;
    TextureTexels uncovered = rampTexels();
    uncovered.coverage.assign(64, 0.0f);
    masked.colorMaps[0] = channelMap(Texture::make(uncovered), 0.2f);
    masked.colorMaps[0].bump = 5.0f;
    EXPECT_NEAR(dot(MapShading::perturbNormal(masked, 0.05f, 0.05f, flatFrame(), up, up), up), 1.0f, 1e-6f);
    Material ramped;
    ramped.colorMaps[0] = channelMap(ramp(), 0.2f);
    ramped.colorMaps[0].bump = 5.0f;
    EXPECT_NEAR(dot(MapShading::perturbNormal(ramped, 0.05f, 0.05f, TextureFrame{}, up, up), up), 1.0f, 1e-6f);
}

// A normal map's picture as stored: 0.5 + 0.5 * the tangent-space normal.
std::shared_ptr<const Texture> normalPicture(const Vec3& n)
{
    const Vec3 u = normalize(n);
    return uniformPicture(Rgb(0.5f + 0.5f * u.x, 0.5f + 0.5f * u.y, 0.5f + 0.5f * u.z));
}

struct NormalCase {
    const char* name;
    Vec3 mapNormal;  // tangent space
    float strength;
    bool invert;
    float rotationRadians;
    Vec3 dpdu, dpdv;
    Vec3 expected;   // world space
};

class NormalMap : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalMap, TurnsTheNormalInTheMapsTangentSpace) {
    const NormalCase& c = GetParam();
    Material m;
    ColorMap& map = m.colorMaps[0] = channelMap(normalPicture(c.mapNormal), 0.3f);
    map.kind = MapKind::Normal;
    map.normalStrength = c.strength;
    map.invertChannels = c.invert;
    map.rotationRadians = c.rotationRadians;
    const Vec3 up(0, 0, 1);
    const Vec3 n = MapShading::perturbNormal(m, 0.1f, 0.1f, flatFrame(c.dpdu, c.dpdv), up, up);
    const Vec3 e = normalize(c.expected);
    EXPECT_NEAR(n.x, e.x, 1e-4f) << c.name;
    EXPECT_NEAR(n.y, e.y, 1e-4f) << c.name;
    EXPECT_NEAR(n.z, e.z, 1e-4f) << c.name;
}

const float kS = std::sin(0.5f), kC = std::cos(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Pictures, NormalMap,
    ::testing::Values(
        NormalCase{"StraightUpChangesNothing", {0, 0, 1}, 1.0f, false, 0.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        NormalCase{"TiltedAlongX", {kS, 0, kC}, 1.0f, false, 0.0f, {1, 0, 0}, {0, 1, 0}, {kS, 0, kC}},
        NormalCase{"TiltedAlongY", {0, kS, kC}, 1.0f, false, 0.0f, {1, 0, 0}, {0, 1, 0}, {0, kS, kC}},
        NormalCase{"DoubleStrength", {kS, 0, kC}, 2.0f, false, 0.0f, {1, 0, 0}, {0, 1, 0}, {2 * kS, 0, kC}},
        NormalCase{"NoStrength", {kS, 0, kC}, 0.0f, false, 0.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        NormalCase{"InvertedRelief", {kS, 0, kC}, 1.0f, true, 0.0f, {1, 0, 0}, {0, 1, 0}, {-kS, 0, kC}},
        NormalCase{"MapTurnedAQuarter", {kS, 0, kC}, 1.0f, false, kPi / 2.0f, {1, 0, 0}, {0, 1, 0}, {0, kS, kC}},
        NormalCase{"CoordinatesAlongY", {kS, 0, kC}, 1.0f, false, 0.0f, {0, 1, 0}, {-1, 0, 0}, {0, kS, kC}}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return std::string(info.param.name); });

TEST(NormalMap, StaysOnTheOutsideOfTheGeometry) {
    Material m;
    ColorMap& map = m.colorMaps[0] = channelMap(normalPicture({1, 0, 0.01f}), 0.3f);
    map.kind = MapKind::Normal;
    map.normalStrength = 5.0f;
    const Vec3 ng(0, 0, 1);
    const Vec3 ns = normalize(Vec3(0.5f, 0, 1));  // an interpolated normal already leaning
    const Vec3 n = MapShading::perturbNormal(m, 0.0f, 0.0f, flatFrame(), ns, ng);
    EXPECT_GE(dot(n, ng), 0.0499f);
    EXPECT_NEAR(length(n), 1.0f, 1e-5f);
    // A normal map never colours the surface.
    EXPECT_FLOAT_EQ(MapShading::applyColors(m, Rgb(0.3f), 0.0f, 0.0f).r, 0.3f);
}

// Rendered: a normal map of (0.5, 0.5, 1) leaves the image as it is; a tilted one changes it.
TEST(NormalMap, RenderedFlatMapKeepsTheImage) {
    auto litPlate = [](const Material& m) {
        auto scene = std::make_shared<Scene>();
        scene->addInstance(scene->addMesh(floorMesh(1.0f, scene->addMaterial(m))), Transform());
        Light light;
        light.kind = LightKind::Point;
        light.position = {1.5f, 0, 1};
        light.fluxLumens = 1000.0f;
        scene->addLight(light);
        EXPECT_TRUE(scene->commit().ok);
        RenderSettings settings;
        settings.ambient = AmbientLevel::Off;
        settings.maxThreads = 2;
        const RenderRun run = render(scene, lookAt({0, 0, 2}, {0, 0, 0}, 0.6f, {0, 1, 0}), 16, 16, settings, 2);
        return centreLuminance(*run.film, 6);
    };
    Material plain;
    plain.baseColor = Rgb(0.5f);
    Material flat = plain;
    flat.colorMaps[0] = channelMap(uniformPicture(Rgb(0.5f, 0.5f, 1.0f)), 0.2f);
    flat.colorMaps[0].kind = MapKind::Normal;
    Material towardsLight = flat;
    towardsLight.colorMaps[0].image = normalPicture({0.5f, 0, 1});
    const double base = litPlate(plain);
    EXPECT_NEAR(litPlate(flat), base, 1e-6 * base);
    EXPECT_GT(litPlate(towardsLight), 1.2 * base);
}

TEST(MappedMaterial, SameImageOnAnyThreadCount) {
    Material m;
    m.baseColor = Rgb(0.6f);
    m.reflectionSharpness = 0.7f;
    m.colorMaps[0] = channelMap(ramp(), 0.3f);
    m.colorMaps[0].specularChannel = true;
    m.colorMaps[0].transparencyChannel = true;
    m.colorMaps[0].bump = 3.0f;
    m.colorMaps[1] = channelMap(normalPicture({0.3f, -0.2f, 1.0f}), 0.2f);
    m.colorMaps[1].kind = MapKind::Normal;
    m.colorMaps[1].rotationRadians = 0.4f;
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        auto scene = std::make_shared<Scene>();
        const uint32_t mat = scene->addMaterial(m);
        scene->addInstance(scene->addMesh(floorMesh(1.0f, mat)), Transform());
        Mesh ball;
        ball.spheres.push_back({Vec3(0, 0, 0.4f), 0.4f, mat});
        scene->addInstance(scene->addMesh(std::move(ball)), Transform());
        scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
        ASSERT_TRUE(scene->commit().ok);
        RenderSettings settings;
        settings.engine = engine;
        settings.ambient = AmbientLevel::Off;
        std::vector<Rgb> images[2];
        for (int threads : {1, 3}) {
            settings.maxThreads = threads;
            const RenderRun run = render(scene, lookAt({0, -2.5f, 1.5f}, {0, 0, 0.3f}, 0.8f), 16, 16, settings, 2);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    images[threads == 1 ? 0 : 1].push_back(run.film->combined(x, y, unitMultipliers()));
        }
        for (size_t i = 0; i < images[0].size(); ++i) {
            ASSERT_EQ(images[0][i].r, images[1][i].r) << "engine " << int(engine) << " pixel " << i;
            ASSERT_EQ(images[0][i].b, images[1][i].b) << "engine " << int(engine) << " pixel " << i;
        }
    }
}

// ---- Procedures: blend pictures, tile variation, node bumps, veneers --------------------------

ProcedureNode twoLeafNode(ProcedureType type)
{
    ProcedureNode n;
    n.type = type;
    n.child[0] = leafRef(0);
    n.child[1] = leafRef(1);
    return n;
}

TEST(BlendPicture, ItsLuminanceIsTheSecondChildsShare) {
    ProcedureNode n = twoLeafNode(ProcedureType::Blend);
    n.proportion = 0.9f;  // not used once there is a picture
    n.image = picture(4, 1, [](int x, int) { return Rgb(float(x) / 3.0f); });
    n.imageTileWidthMeters = 0.4f;
    n.imageTileHeightMeters = 0.1f;
    for (int x = 0; x < 4; ++x) {
        PatternPoint at;
        at.u = (float(x) + 0.5f) * 0.1f + 0.4f;  // texel centres, one tile on
        at.v = 0.05f;
        EXPECT_NEAR(Procedures::secondWeight(n, at), float(x) / 3.0f, 1e-5f) << x;
        // Mirrored: the next tile runs backwards.
        ProcedureNode mirrored = n;
        mirrored.imageMirrorTiles = true;
        EXPECT_NEAR(Procedures::secondWeight(mirrored, at), float(3 - x) / 3.0f, 1e-5f) << x;
    }
}

MaterialGraph tileGraph(const Rgb& colourVariation, const Vec3& positionVariation)
{
    MaterialGraph g;
    Material tile, joint;
    tile.baseColor = Rgb(0.5f);
    joint.baseColor = Rgb(0.1f);
    g.leaves = {tile, joint};
    ProcedureNode n = twoLeafNode(ProcedureType::Tile);
    n.scale = Vec3(0.2f, 0.1f, 0.0f);
    n.proportion = 0.9f;
    n.proportionY = 0.8f;
    n.colorVariation = colourVariation;
    n.positionVariation = positionVariation;
    g.procedures = {n};
    return g;
}

// Points spread evenly over 2 x 2 m of floor (an R2 sequence) with the choice number of each.
template <typename F>
void overTheFloor(int count, F f)
{
    for (int i = 0; i < count; ++i) {
        PatternPoint at;
        at.p = Vec3(float(std::fmod(0.5 + 0.7548776662466927 * i, 1.0)) * 2.0f,
                    float(std::fmod(0.5 + 0.5698402909980532 * i, 1.0)) * 2.0f, 0.0f);
        at.u = at.p.x;
        at.v = at.p.y;
        f(at, float(std::fmod(0.5 + 0.6180339887498949 * i, 1.0)));
    }
}

TEST(TileVariation, ChangesTileColoursButNotTheGroutShare) {
    const MaterialGraph plain = tileGraph(Rgb(0.0f), Vec3()), varied = tileGraph(Rgb(0.3f, 0.2f, 0.1f), Vec3(0.05f, 0.05f, 0.0f));
    int groutPlain = 0, groutVaried = 0;
    std::set<float> scales;
    overTheFloor(20000, [&](const PatternPoint& at, float u) {
        const PatternChoice a = Procedures::choose(plain, at, u, false);
        const PatternChoice b = Procedures::choose(varied, at, u, false);
        groutPlain += a.leaf == &plain.leaves[1];
        groutVaried += b.leaf == &varied.leaves[1];
        EXPECT_EQ(a.colorScale.r, 1.0f);
        if (b.leaf == &varied.leaves[1]) {
            // The joint keeps its colour and place.
            EXPECT_EQ(b.colorScale.r, 1.0f);
            EXPECT_EQ(b.offset.x, 0.0f);
            return;
        }
        EXPECT_GE(b.colorScale.r, 0.7f);
        EXPECT_LE(b.colorScale.r, 1.3f);
        // One random factor per tile, scaled per component.
        EXPECT_NEAR(b.colorScale.g - 1.0f, (b.colorScale.r - 1.0f) * 2.0f / 3.0f, 1e-5f);
        EXPECT_LE(std::fabs(b.offset.x), 0.05f);
        EXPECT_FLOAT_EQ(b.du, b.offset.x);
        EXPECT_FLOAT_EQ(b.dv, b.offset.y);
        scales.insert(b.colorScale.r);
    });
    EXPECT_EQ(groutPlain, groutVaried);
    EXPECT_NEAR(groutPlain / 20000.0, 1.0 - 0.9 * 0.8, 0.01);
    // 2 x 2 m holds 200 tiles: many different colours.
    EXPECT_GT(scales.size(), 100u);
}

TEST(TileVariation, OneTileHasOneColourAndOneShift) {
    const MaterialGraph g = tileGraph(Rgb(0.5f), Vec3(0.1f, 0.2f, 0.3f));
    auto at = [](float x, float y) {
        PatternPoint p;
        p.p = Vec3(x, y, 0.0f);
        return p;
    };
    // Two points of the tile whose joint starts at (0.4, 0.3); one in the next tile.
    const PatternChoice a = Procedures::choose(g, at(0.43f, 0.33f), 0.9f, false);
    const PatternChoice b = Procedures::choose(g, at(0.58f, 0.39f), 0.9f, false);
    const PatternChoice c = Procedures::choose(g, at(0.63f, 0.33f), 0.9f, false);
    ASSERT_EQ(a.leaf, &g.leaves[0]);
    ASSERT_EQ(b.leaf, &g.leaves[0]);
    ASSERT_EQ(c.leaf, &g.leaves[0]);
    EXPECT_EQ(a.colorScale.r, b.colorScale.r);
    EXPECT_EQ(a.offset.z, b.offset.z);
    EXPECT_NE(a.colorScale.r, c.colorScale.r);
    EXPECT_NE(a.offset.z, c.offset.z);
}

// The tile's joint is a groove NodeBump x half its width deep, bevelled over a quarter of the
// width at each edge: there the slope is the bump itself.
TEST(NodeBump, TileJointIsAGroove) {
    MaterialGraph g = tileGraph(Rgb(0.0f), Vec3());
    g.procedures[0].proportion = 0.9f;   // joints 0.02 m wide across x
    g.procedures[0].proportionY = 1.0f;  // none across y
    struct Case {
        float x;
        float bump;
        float expectedSlopeT;
    };
    for (const Case& c : {Case{0.1f, 1.0f, 0.0f},     // middle of a tile
                          Case{0.21f, 1.0f, 0.0f},    // groove bottom
                          Case{0.2215f, 1.0f, 1.0f},  // rising out of the groove towards +x
                          Case{0.2185f, 1.0f, 1.0f},
                          Case{0.2015f, 0.5f, -0.5f},  // falling into it
                          Case{0.2215f, -2.0f, -2.0f}}) {
        g.procedures[0].bump = c.bump;
        PatternPoint at;
        at.p = Vec3(c.x, 0.05f, 0.0f);
        at.tObject = Vec3(1, 0, 0);
        at.bObject = Vec3(0, 1, 0);
        const PatternChoice choice = Procedures::choose(g, at, 0.5f, true);
        EXPECT_NEAR(choice.slopeT, c.expectedSlopeT, 1e-4f) << c.x << " bump " << c.bump;
        EXPECT_NEAR(choice.slopeB, 0.0f, 1e-6f) << c.x;
        EXPECT_EQ(Procedures::choose(g, at, 0.5f, false).slopeT, 0.0f);
    }
}

TEST(NodeBump, BlendPictureBumpsLikeABumpMap) {
    MaterialGraph g;
    g.leaves = {Material{}, Material{}};
    ProcedureNode n = twoLeafNode(ProcedureType::Blend);
    n.image = ramp();
    n.imageTileWidthMeters = 0.2f;
    n.bump = 2.0f;
    g.procedures = {n};
    PatternPoint at;
    at.u = 0.05f;
    at.tObject = Vec3(1, 0, 0);
    at.bObject = Vec3(0, 1, 0);
    at.duT = 1.0f;  // u runs along the first tangent
    at.dvB = 1.0f;
    const PatternChoice choice = Procedures::choose(g, at, 0.5f, true);
    // The second child (white) lies lower: the surface falls along u by 1 % of the tile per tile.
    EXPECT_NEAR(choice.slopeT, -0.02f, 1e-4f);
    EXPECT_NEAR(choice.slopeB, 0.0f, 1e-6f);
}

TEST(Veneer, EveryParallelFaceShowsTheSameSheet) {
    for (ProcedureType type : {ProcedureType::Wood, ProcedureType::Marble, ProcedureType::Granite, ProcedureType::Fractal}) {
        ProcedureNode n = twoLeafNode(type);
        n.scale = Vec3(0.05f, 0.05f, 0.05f);
        n.blend = 0.3f;
        n.proportion = 0.5f;
        n.veneer = true;
        ProcedureNode solid = n;
        solid.veneer = false;
        int differs = 0;
        for (int i = 0; i < 200; ++i) {
            const float s = 0.013f * float(i), t = 0.0071f * float(i % 41);
            // A floor at two heights, and two walls facing x.
            EXPECT_EQ(Procedures::secondWeight(n, {s, t, 0.0f}, {0, 0, 1}), Procedures::secondWeight(n, {s, t, 0.37f}, {0, 0, 1}));
            EXPECT_EQ(Procedures::secondWeight(n, {0.0f, s, t}, {1, 0, 0}), Procedures::secondWeight(n, {0.61f, s, t}, {-1, 0, 0}));
            // The sheet is the solid's section through y = 0.
            EXPECT_EQ(Procedures::secondWeight(n, {s, t, 0.2f}, {0, 0, 1}), Procedures::secondWeight(solid, {s, 0.0f, t}, {0, 1, 0}));
            differs += Procedures::secondWeight(solid, {s, t, 0.0f}, {0, 0, 1}) != Procedures::secondWeight(solid, {s, t, 0.37f}, {0, 0, 1});
        }
        EXPECT_GT(differs, 20) << int(type);  // without the veneer the faces differ
    }
}

}  // namespace
