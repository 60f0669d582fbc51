// Renders with an analytic answer: a furnace in which a convex object shows its albedo times
// the environment, and a point light of known flux over a diffuse floor.
#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace kytest;

namespace {

struct FurnaceCase {
    const char* name;  // also the test's name
    Engine engine;
    float albedo;
};

class Furnace : public ::testing::TestWithParam<FurnaceCase> {};

TEST_P(Furnace, ConvexObjectShowsAlbedoTimesEnvironment) {
    const FurnaceCase c = GetParam();
    const float envRadiance = 2.0f;
    auto scene = sphereScene(c.albedo, std::make_shared<ConstantEnvironment>(Rgb(envRadiance), 0));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = c.engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, settings, 16);
    ASSERT_EQ(run.film->passes(), 16);
    const double centre = centreLuminance(*run.film, 4);
    EXPECT_NEAR(centre, c.albedo * envRadiance, 0.02 * envRadiance) << c.name;
    // The sphere lies in its lighting channel, the environment seen around it in the background.
    EXPECT_NEAR(run.film->channelValue(0, 0, kBackgroundChannel).g, envRadiance, 1e-4);
    EXPECT_FLOAT_EQ(run.film->alpha(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(run.film->alpha(12, 12), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, Furnace,
                         ::testing::Values(FurnaceCase{"PathTracerWhite", Engine::PathTracer, 1.0f},
                                           FurnaceCase{"PathTracerGrey", Engine::PathTracer, 0.5f},
                                           FurnaceCase{"StandardWhite", Engine::Standard, 1.0f},
                                           FurnaceCase{"StandardGrey", Engine::Standard, 0.5f}),
                         [](const ::testing::TestParamInfo<FurnaceCase>& info) { return std::string(info.param.name); });

// L = albedo / pi * E, E = flux / (4 pi h^2) straight below a point light.
double floorRadiance(Engine engine, float heightMeters, float flux, float albedo)
{
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(albedo);
    const uint32_t mat = scene->addMaterial(m);
    scene->addInstance(scene->addMesh(floorMesh(50.0f, mat)), Transform());
    Light light;
    light.kind = LightKind::Point;
    light.position = {0, 0, heightMeters};
    light.fluxLumens = flux;
    scene->addLight(light);
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    // The camera looks straight down from beside the light at the point below it.
    const Camera cam = lookAt({0, 0, heightMeters}, {0, 0, 0}, 0.002f, {0, 1, 0});
    const RenderRun run = render(scene, cam, 8, 8, settings, 4);
    return centreLuminance(*run.film, 2);
}

TEST(InverseSquare, PointLightOfKnownFluxOverDiffuseFloor) {
    const float flux = 1000.0f, albedo = 0.5f;
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        for (float h : {1.0f, 2.0f, 4.0f}) {
            const double expected = albedo / M_PI * flux / (4.0 * M_PI * h * h);
            EXPECT_NEAR(floorRadiance(engine, h, flux, albedo), expected, 0.01 * expected)
                << "height " << h << " engine " << int(engine);
        }
    }
}

TEST(InverseSquare, SpotCarriesItsFluxInsideTheCone) {
    // A spot aimed down with a hard edge: E = I / h^2 with I = flux / solid angle of the cone.
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(1.0f);
    scene->addInstance(scene->addMesh(floorMesh(50.0f, scene->addMaterial(m))), Transform());
    Light spot;
    spot.kind = LightKind::Spot;
    spot.position = {0, 0, 2};
    spot.direction = {0, 0, -1};
    spot.beamAngleRadians = 1.0f;
    spot.diffuser = 0.0f;
    spot.fluxLumens = 500.0f;
    scene->addLight(spot);
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    const RenderRun run = render(scene, lookAt({0, 0, 2}, {0, 0, 0}, 0.002f, {0, 1, 0}), 8, 8, settings, 2);
    const double omega = 2.0 * M_PI * (1.0 - std::cos(0.5));
    const double expected = 1.0 / M_PI * (500.0 / omega) / 4.0;
    EXPECT_NEAR(centreLuminance(*run.film, 2), expected, 0.01 * expected);
}

}  // namespace

namespace {

// A closed room (inward and outward faces alike) with one window hole, optionally glazed.
std::shared_ptr<Scene> roomWithWindow(bool glazed)
{
    auto scene = std::make_shared<Scene>();
    Material wall;
    wall.baseColor = Rgb(0.7f);
    Material glass;
    glass.baseColor = Rgb(1.0f);
    glass.transparency = 1.0f;
    glass.ior = 1.5f;
    const uint32_t w = scene->addMaterial(wall), g = scene->addMaterial(glass);
    Mesh m;
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint32_t mat) {
        const uint32_t base = uint32_t(m.positions.size());
        m.positions.insert(m.positions.end(), {a, b, c, d});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        m.faceMaterials.insert(m.faceMaterials.end(), {mat, mat});
    };
    quad({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, w);  // floor
    quad({0, 0, 3}, {0, 4, 3}, {4, 4, 3}, {4, 0, 3}, w);  // ceiling
    quad({0, 4, 0}, {4, 4, 0}, {4, 4, 3}, {0, 4, 3}, w);  // north
    quad({0, 0, 0}, {0, 4, 0}, {0, 4, 3}, {0, 0, 3}, w);  // west
    quad({4, 0, 0}, {4, 0, 3}, {4, 4, 3}, {4, 4, 0}, w);  // east
    // South wall at y = 0 with a hole x 1..3, z 1..2.
    quad({0, 0, 0}, {0, 0, 3}, {1, 0, 3}, {1, 0, 0}, w);
    quad({3, 0, 0}, {3, 0, 3}, {4, 0, 3}, {4, 0, 0}, w);
    quad({1, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 0}, w);
    quad({1, 0, 2}, {1, 0, 3}, {3, 0, 3}, {3, 0, 2}, w);
    if (glazed) {
        quad({1, 0.02f, 1}, {3, 0.02f, 1}, {3, 0.02f, 2}, {1, 0.02f, 2}, g);
        quad({1, -0.02f, 1}, {1, -0.02f, 2}, {3, -0.02f, 2}, {3, -0.02f, 1}, g);
    }
    m.material = w;
    scene->addInstance(scene->addMesh(std::move(m)), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

TEST(Daylight, SkyLightEntersThroughAnOpenAndAGlazedWindow) {
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        for (bool glazed : {false, true}) {
            RenderSettings s;
            s.engine = engine;
            s.indirect = IndirectMode::Interior;
            s.maxThreads = 2;
            // From the north wall looking at the floor near the window.
            const RenderRun run = render(roomWithWindow(glazed), lookAt({2, 3.8f, 2.5f}, {2, 0.5f, 0}, 1.0f), 16, 16, s, 8);
            const double lum = centreLuminance(*run.film, 6);
            EXPECT_GT(lum, 5.0) << "engine " << int(engine) << (glazed ? " glazed" : " open");
        }
    }
}

}  // namespace

namespace {

// Mean combined luminance of each quarter of the film.
std::array<double, 4> quarterLuminances(const Film& film)
{
    std::array<double, 4> q{};
    const auto mult = unitMultipliers();
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x)
            q[size_t((2 * y / film.height()) * 2 + 2 * x / film.width())] += film.combined(x, y, mult).luminance();
    return q;
}

TEST(StandardAmbient, StandsInForTheLightTheRoomReceivesThroughItsWindow) {
    // The room takes in a small part of the sky's light; the ambient term must be what arrives
    // inside, not the sky's whole power, so each quarter of the image agrees with the path
    // tracer's.
    const auto scene = roomWithWindow(false);
    const Camera cam = lookAt({2, 3.8f, 2.5f}, {2, 0.5f, 0.5f}, 1.4f);
    RenderSettings pt;
    pt.maxThreads = 4;
    const auto reference = quarterLuminances(*render(scene, cam, 24, 24, pt, 1024).film);
    struct Case {
        IndirectMode indirect;
        int bounces;
        double tolerance;
    } cases[] = {{IndirectMode::Interior, 2, 0.06}, {IndirectMode::Interior, 1, 0.1}, {IndirectMode::Exterior, 1, 0.1},
                 {IndirectMode::Off, 0, 0.1}};
    for (const Case& c : cases) {
        RenderSettings s;
        s.engine = Engine::Standard;
        s.ambient = AmbientLevel::High;
        s.indirect = c.indirect;
        s.indirectBounces = c.bounces;
        s.maxThreads = 4;
        const auto standard = quarterLuminances(*render(scene, cam, 24, 24, s, 128).film);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(standard[k], reference[k], c.tolerance * reference[k])
                << "quarter " << k << ", indirect " << int(c.indirect) << " with " << c.bounces << " bounces";
    }
}

}  // namespace

namespace {

// The floor below an area light that shines up at a mirror ceiling: all it gets is the
// caustic the mirror throws.
double causticFloor(bool disabled)
{
    auto scene = std::make_shared<Scene>();
    Material floor, mirror;
    floor.baseColor = Rgb(0.5f);
    mirror.baseColor = Rgb(0.0f);
    mirror.reflectionIntensity = 1.0f;
    mirror.reflectionSharpness = 1.0f;
    const uint32_t f = scene->addMaterial(floor), m = scene->addMaterial(mirror);
    scene->addInstance(scene->addMesh(floorMesh(5.0f, f)), Transform());
    Mesh ceiling = floorMesh(5.0f, m);
    for (Vec3& p : ceiling.positions)
        p.z = 2.0f;
    ceiling.indices = {0, 2, 1, 0, 3, 2};
    scene->addInstance(scene->addMesh(std::move(ceiling)), Transform());
    Light l;
    l.kind = LightKind::Area;
    l.position = {-0.25f, -0.25f, 1.0f};
    l.edgeU = {0.5f, 0, 0};
    l.edgeV = {0, 0.5f, 0};  // facing up
    l.fluxLumens = 1000.0f;
    scene->addLight(l);
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings s;
    s.causticsDisabled = disabled;
    s.ambient = AmbientLevel::Off;
    s.maxBounces = 1;  // the light's image in the mirror, not the floor's own seen there
    return centreLuminance(*render(scene, lookAt({0, 0, 0.9f}, {0, 0, 0}, 0.01f, {0, 1, 0}), 8, 8, s, 256).film, 4);
}

TEST(DisableCaustics, ThePathTracerLeavesOutLightThroughMirrorsButKeepsTheRest) {
    // Seen in the mirror the light's image is at 3 m: E = pi L F of a 0.5 m square at that height.
    const double x = 0.25 / 3.0, sx = std::sqrt(1.0 + x * x);
    const double factor = 4.0 * (2.0 * x / sx * std::atan(x / sx)) / (2.0 * M_PI);
    const double expected = 0.5 * (1000.0 / (M_PI * 0.25)) * factor;
    EXPECT_NEAR(causticFloor(false), expected, 0.03 * expected);
    EXPECT_EQ(causticFloor(true), 0.0);
}

}  // namespace
