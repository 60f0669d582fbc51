// Light reaching the camera by the less common roads: through frosted glass from lights without
// area, and from visible lights without area seen directly.
#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kytest;

namespace {

// A frosted pane 2 m x 2 m x 2 cm in the plane y = 0, its faces turned outwards.
Mesh frostedPane(uint32_t material)
{
    Mesh m;
    const float h = 0.01f;
    m.positions = {{-1, -h, -1}, {1, -h, -1}, {1, -h, 1}, {-1, -h, 1}, {-1, h, -1}, {1, h, -1}, {1, h, 1}, {-1, h, 1}};
    // Front (-y) and back (+y).
    m.indices = {0, 1, 2, 0, 2, 3, 4, 7, 6, 4, 6, 5};
    m.material = material;
    return m;
}

Material frostedGlass(float sharpness)
{
    Material glass;
    glass.baseColor = Rgb(1.0f);
    glass.transparency = 1.0f;
    glass.ior = 1.5f;
    glass.roughTransparency = true;
    glass.reflectionSharpness = sharpness;
    return glass;
}

// The camera looks at the pane's centre from 3 m in front; a lamp 1 m behind the pane is either
// a point light of the given flux or a 5 cm square lamp facing the pane whose intensity along
// its axis is the point light's (a Lambertian square of flux F has I = F / pi there). The square
// is reached by light sampling and by sampling the glass, the point only by light sampling, so
// the two agree only if evaluating the glass towards a light matches sampling it.
std::shared_ptr<Scene> paneScene(float sharpness, bool pointLamp, float fluxLumens)
{
    auto scene = std::make_shared<Scene>();
    scene->addInstance(scene->addMesh(frostedPane(scene->addMaterial(frostedGlass(sharpness)))), Transform());
    Light lamp;
    if (pointLamp) {
        lamp.kind = LightKind::Point;
        lamp.position = {0, 1, 0};
        lamp.fluxLumens = fluxLumens;
    } else {
        const float side = 0.05f;
        lamp.kind = LightKind::Area;
        lamp.position = {-0.5f * side, 1, -0.5f * side};
        lamp.edgeU = {side, 0, 0};
        lamp.edgeV = {0, 0, side};  // edgeU x edgeV = -y: facing the pane
        lamp.fluxLumens = fluxLumens / 4.0f;
    }
    scene->addLight(lamp);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

struct PaneCase {
    Engine engine;
    float sharpness;
};

class FrostedGlass : public ::testing::TestWithParam<PaneCase> {};

TEST_P(FrostedGlass, PointLightBehindItLightsItAsASmallLampOfTheSameIntensity) {
    const PaneCase c = GetParam();
    RenderSettings s;
    s.engine = c.engine;
    s.maxThreads = 4;
    const Camera cam = lookAt({0, -3, 0}, {0, 0, 0}, 0.1f);
    const float flux = 4000.0f;
    const RenderRun point = render(paneScene(c.sharpness, true, flux), cam, 24, 24, s, 48);
    const RenderRun lamp = render(paneScene(c.sharpness, false, flux), cam, 24, 24, s, 48);
    const double lp = centreLuminance(*point.film, 8), ll = centreLuminance(*lamp.film, 8);
    // The pane glows: a clear interface would pass the lamp's light to the camera only along
    // the one line of sight that meets the lamp.
    EXPECT_GT(lp, 1.0) << "engine " << int(c.engine) << " sharpness " << c.sharpness;
    EXPECT_NEAR(lp / ll, 1.0, 0.08) << "engine " << int(c.engine) << " sharpness " << c.sharpness << ": point " << lp
                                     << " cd/m2, lamp " << ll << " cd/m2";
}

INSTANTIATE_TEST_SUITE_P(BothEnginesTwoRoughnesses, FrostedGlass,
                         ::testing::Values(PaneCase{Engine::PathTracer, 0.5f}, PaneCase{Engine::PathTracer, 0.7f},
                                           PaneCase{Engine::Standard, 0.5f}));

// A light 2 m in front of a camera that sees nothing else; a small floor far below sets the
// scene's size, so that the bulb is small beside its distance (1 cm at 2 m) as it is in a room.
std::shared_ptr<Scene> lampInView(LightKind kind, bool visible, const Vec3& aim, float fluxLumens)
{
    auto scene = std::make_shared<Scene>();
    Mesh floor = floorMesh(0.5f, scene->addMaterial(Material{}));
    for (Vec3& p : floor.positions)
        p.z = -3.0f;
    scene->addInstance(scene->addMesh(std::move(floor)), Transform());
    Light l;
    l.kind = kind;
    l.position = {0, 2, 0};
    l.direction = aim;
    l.beamAngleRadians = 1.0f;
    l.fluxLumens = fluxLumens;
    l.visible = visible;
    if (kind == LightKind::Linear) {
        l.position = {-0.02f, 2, 0};
        l.edgeU = {0.04f, 0, 0};
    }
    scene->addLight(l);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

// Illuminance at the camera from what it sees: the sum of luminance times each pixel's solid
// angle (a pinhole with the horizontal field of view fov).
double illuminanceAtCamera(const Film& film, float fov)
{
    const double s = 2.0 * std::tan(0.5 * fov) / film.width();
    const auto mult = unitMultipliers();
    double e = 0.0;
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x) {
            const double tx = (x + 0.5 - 0.5 * film.width()) * s, ty = (y + 0.5 - 0.5 * film.height()) * s;
            e += film.combined(x, y, mult).luminance() * s * s / std::pow(1.0 + tx * tx + ty * ty, 1.5);
        }
    return e;
}

struct LampCase {
    const char* what;
    LightKind kind;
    bool visible;
    Vec3 aim;
    double expectedLux;  // < 0: more than the omnidirectional light's
};

TEST(VisibleLights, LightsWithoutAreaShowABulbThatGivesTheirIlluminanceAtTheCamera) {
    const float flux = 1000.0f;
    const double omniLux = flux / (4.0 * M_PI) / (2.0 * 2.0);
    const LampCase cases[] = {
        {"visible omnidirectional", LightKind::Point, true, {0, 0, -1}, omniLux},
        {"hidden omnidirectional", LightKind::Point, false, {0, 0, -1}, 0.0},
        {"visible spot aimed at the camera", LightKind::Spot, true, {0, -1, 0}, -1.0},
        {"visible spot aimed away", LightKind::Spot, true, {0, 1, 0}, 0.0},
        // A segment of isotropic emitters seen side-on.
        {"visible linear", LightKind::Linear, true, {0, 0, -1}, omniLux},
    };
    const float fov = 0.06f;
    RenderSettings s;
    s.maxThreads = 2;
    for (const LampCase& c : cases) {
        for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
            s.engine = engine;
            const RenderRun run = render(lampInView(c.kind, c.visible, c.aim, flux), lookAt({0, 0, 0}, {0, 1, 0}, fov), 48, 48, s, 16);
            const double e = illuminanceAtCamera(*run.film, fov);
            if (c.expectedLux > 0.0)
                EXPECT_NEAR(e, c.expectedLux, 0.03 * c.expectedLux) << c.what << ", engine " << int(engine);
            else if (c.expectedLux < 0.0)
                EXPECT_GT(e, 4.0 * omniLux) << c.what << ", engine " << int(engine);
            else
                EXPECT_EQ(e, 0.0) << c.what << ", engine " << int(engine);
            // Where the bulb is seen the image is covered.
            const bool seen = c.expectedLux != 0.0;
            EXPECT_EQ(run.film->alpha(24, 24) > 0.5f, seen) << c.what << ", engine " << int(engine);
        }
    }
}

}  // namespace
