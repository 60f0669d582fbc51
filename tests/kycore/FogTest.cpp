// Fog in the three engines: a glowing wall seen through it dims as exp(-(scattering +
// absorption) d), so do the light of a lamp or the sun on its way down to a floor and a sky
// seen through black fog (white fog keeps a uniform sky as bright as it is),
// sunlight falling through a roof opening lights the fog it crosses and not the air beside it,
// fog that only scatters neither makes nor loses light in a glowing box, and fog that is off
// or clear changes nothing.
// The phase function integrates to one and its samples scatter forward as much as it says.
#include "RenderFixtures.h"
#include "integrators/Medium.h"
#include "kycore/DaylightSky.h"
#include "kycore/SceneEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using namespace kytest;

// A quad p0 p1 p2 p3 facing towards `facing` (a point it shows its front to).
void addQuad(Mesh& mesh, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const Vec3& facing)
{
    if (dot(cross(p1 - p0, p2 - p0), facing - p0) < 0.0f)
        std::swap(p1, p3);
    const uint32_t b = uint32_t(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {p0, p1, p2, p3});
    mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// The box lo .. hi seen from inside, every face facing the centre; the roof (z = hi.z) left
// open over x0 .. x1, y0 .. y1 when x0 < x1.
Mesh innerBox(const Vec3& lo, const Vec3& hi, uint32_t material, float x0 = 0, float x1 = 0, float y0 = 0, float y1 = 0)
{
    Mesh m;
    m.material = material;
    const Vec3 c = (lo + hi) * 0.5f;
    auto quad = [&](float ax, float ay, float bx, float by, float z, bool roof) {
        addQuad(m, {ax, ay, z}, {bx, ay, z}, {bx, by, z}, {ax, by, z}, roof ? Vec3(c.x, c.y, lo.z) : Vec3(c.x, c.y, hi.z));
    };
    quad(lo.x, lo.y, hi.x, hi.y, lo.z, false);
    if (x0 < x1) {
        quad(lo.x, lo.y, hi.x, y0, hi.z, true);
        quad(lo.x, y1, hi.x, hi.y, hi.z, true);
        quad(lo.x, y0, x0, y1, hi.z, true);
        quad(x1, y0, hi.x, y1, hi.z, true);
    } else {
        quad(lo.x, lo.y, hi.x, hi.y, hi.z, true);
    }
    addQuad(m, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, c);
    addQuad(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, c);
    addQuad(m, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, c);
    addQuad(m, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, c);
    return m;
}

Fog fogOf(float scattering, float absorption, float direction, float color)
{
    Fog f;
    f.enabled = true;
    f.scatteringPerMeter = scattering;
    f.absorptionPerMeter = absorption;
    f.direction = direction;
    f.color = Rgb(color);
    return f;
}

RenderSettings settingsFor(Engine engine)
{
    RenderSettings s;
    s.engine = engine;
    s.maxThreads = 4;
    return s;
}

const char* engineName(Engine e)
{
    return e == Engine::Standard ? "Standard" : (e == Engine::Hybrid ? "Hybrid" : "Path Tracer");
}

TEST(FogPhase, IntegratesToOneAndScattersForwardAsMuchAsItsAsymmetry)
{
    for (float g : {-0.7f, 0.0f, 0.4f, 0.9f}) {
        const Medium m(fogOf(1.0f, 0.0f, g, 1.0f), Vec3(-1, -1, -1), Vec3(1, 1, 1));
        const Vec3 dir = normalize(Vec3(0.3f, -0.5f, 0.8f));
        // Over the sphere in cos(theta) about dir: 2 pi times the integral of the lobe.
        double integral = 0.0;
        const int steps = 200000;
        for (int i = 0; i < steps; ++i) {
            const float c = -1.0f + 2.0f * (float(i) + 0.5f) / float(steps);
            Vec3 t, b;
            orthonormalBasis(dir, t, b);
            const Vec3 wi = dir * c + t * std::sqrt(1.0f - c * c);
            integral += double(m.phase(dir, wi)) * 2.0 * kPi * (2.0 / steps);
        }
        EXPECT_NEAR(integral, 1.0, 0.01) << g;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        double meanCos = 0.0;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            float pdf;
            const Vec3 wi = m.samplePhase(dir, u(rng), u(rng), pdf);
            ASSERT_NEAR(pdf, m.phase(dir, wi), 1e-3f * pdf) << g;
            meanCos += double(dot(dir, wi));
        }
        EXPECT_NEAR(meanCos / n, g, 0.01) << g;
    }
}

// A wall glowing with 20 cd/m^2 at distance d in front of the camera; fog that scatters
// nothing on (black) so that only extinction acts on the wall's light.
TEST(Fog, DimsAGlowingWallAsExtinctionOverItsDistance)
{
    struct Case {
        float scattering, absorption, distance;
    } cases[] = {{0.2f, 0.0f, 5.0f}, {0.1f, 0.1f, 5.0f}, {0.0f, 0.5f, 3.0f}, {0.3f, 0.15f, 2.0f}};
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid, Engine::Standard}) {
        for (const Case& c : cases) {
            auto scene = std::make_shared<Scene>();
            Material glow;
            glow.baseColor = Rgb(1.0f);
            glow.glow = 0.1f;
            const uint32_t mat = scene->addMaterial(glow);
            Mesh wall;
            wall.material = mat;
            const float s = 2.0f * c.distance, d = c.distance;
            addQuad(wall, {-s, d, -s}, {s, d, -s}, {s, d, s}, {-s, d, s}, Vec3(0, 0, 0));
            scene->addInstance(scene->addMesh(std::move(wall)), Transform());
            scene->setFog(fogOf(c.scattering, c.absorption, 0.0f, 0.0f));
            ASSERT_TRUE(scene->commit().ok);
            const RenderRun run = render(scene, lookAt({0, 0, 0}, {0, 1, 0}, 0.03f), 48, 48, settingsFor(engine), 64);
            const double seen = mean(luminances(*run.film));
            const double expected = glow.glowLuminance() * std::exp(-(c.scattering + c.absorption) * d);
            EXPECT_NEAR(seen / expected, 1.0, 0.03) << engineName(engine) << " " << c.scattering << " " << c.absorption;
        }
    }
}

// A floor lit from straight above by a lamp 3 m up or by the sun, seen from 2 m above it:
// black fog dims the light on its way down and again on its way to the camera.
TEST(Fog, DimsTheLightOnAFloorAlongItsShadowRays)
{
    const float sigma = 0.25f, eye = 2.0f, lamp = 3.0f;
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid, Engine::Standard}) {
        for (bool sun : {false, true}) {
            double seen[2];
            for (int withFog = 0; withFog < 2; ++withFog) {
                auto scene = std::make_shared<Scene>();
                Material white;
                white.baseColor = Rgb(0.8f);
                scene->addInstance(scene->addMesh(floorMesh(4.0f, scene->addMaterial(white))), Transform());
                if (sun) {
                    DaylightSettings day;
                    day.sunDirection = Vec3(0, 0, 1);
                    SceneEnvironment::Setup env;
                    env.daylight = std::make_shared<DaylightSky>(day);
                    env.skyOn = false;
                    scene->setEnvironment(std::make_shared<SceneEnvironment>(env));
                } else {
                    Light l;
                    l.position = {0.0f, 0.0f, lamp};
                    scene->addLight(l);
                }
                if (withFog)
                    scene->setFog(fogOf(sigma * 0.6f, sigma * 0.4f, 0.0f, 0.0f));
                ASSERT_TRUE(scene->commit().ok);
                RenderSettings s = settingsFor(engine);
                s.ambient = AmbientLevel::Off;
                const Camera camera = lookAt({0, 0, eye}, {0, 0, 0}, 0.03f, {0, 1, 0});
                seen[withFog] = mean(luminances(*render(scene, camera, 32, 32, s, 32).film));
            }
            // The fog reaches the camera's height, which is above the sun's way in; the lamp
            // stands above it and widens the box.
            const float down = sun ? eye : lamp;
            EXPECT_NEAR(seen[1] / seen[0], std::exp(-sigma * (down + eye)), 0.02 * std::exp(-sigma * (down + eye)))
                << engineName(engine) << (sun ? " sun" : " lamp");
        }
    }
}

// A uniform sky of 1 cd/m^2 seen through 11 m of fog (the box from the camera to two white balls
// above and below the view): black fog fades it as exp(-(scattering + absorption) d); white fog that only
// scatters keeps it, the light scattered out of the view made up by the sky's light scattered
// into it, in the unbiased engines, while single scattering makes up only part of it.
TEST(Fog, SkySeenThroughFogFadesByWhatTheFogStopsAndDoesNotScatterBack)
{
    const float sigma = 0.06f, depth = 11.0f;
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid, Engine::Standard}) {
        for (float color : {0.0f, 1.0f}) {
            auto scene = std::make_shared<Scene>();
            Material white;
            white.baseColor = Rgb(1.0f);
            Mesh ball;
            const uint32_t mat = scene->addMaterial(white);
            ball.spheres.push_back({Vec3(0, -(depth - 1.0f), -5), 1.0f, mat});
            ball.spheres.push_back({Vec3(0, -(depth - 1.0f), 5), 1.0f, mat});
            scene->addInstance(scene->addMesh(std::move(ball)), Transform());
            scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
            scene->setFog(fogOf(color > 0.0f ? sigma : 0.6f * sigma, color > 0.0f ? 0.0f : 0.4f * sigma, 0.2f, color));
            ASSERT_TRUE(scene->commit().ok);
            RenderSettings s = settingsFor(engine);
            s.maxBounces = 64;
            s.ambient = AmbientLevel::Off;
            const double seen = mean(luminances(*render(scene, lookAt({0, 0, 0}, {0, -1, 0}, 0.03f), 32, 32, s, 32).film));
            const double faded = std::exp(-sigma * depth);
            const std::string name = std::string(engineName(engine)) + (color > 0.0f ? " white" : " black");
            if (color == 0.0f) {
                EXPECT_NEAR(seen / faded, 1.0, 0.02) << name;
            } else if (engine == Engine::Standard) {
                EXPECT_GT(seen, 1.05 * faded) << name;
                EXPECT_LT(seen, 0.98) << name;
            } else {
                EXPECT_NEAR(seen, 1.0, 0.02) << name;
            }
        }
    }
}

// A dark room (every surface black) lit only by the sun through an opening in its roof, open
// or glazed with a clear pane that is a daylight portal; the camera looks across the shaft of
// light at the far wall.
std::shared_ptr<Scene> sunlitRoom(const Fog* fog, bool glazed = false)
{
    auto scene = std::make_shared<Scene>();
    Material black;
    black.baseColor = Rgb(0.0f);
    const uint32_t mat = scene->addMaterial(black);
    scene->addInstance(scene->addMesh(innerBox({-2, 0, 0}, {2, 6, 3}, mat, -0.5f, 0.5f, 2.5f, 3.5f)), Transform());
    if (glazed) {
        Material clear;
        clear.baseColor = Rgb(1.0f);
        clear.transparency = 1.0f;
        Mesh pane;
        pane.material = scene->addMaterial(clear);
        addQuad(pane, {-0.5f, 2.5f, 3}, {0.5f, 2.5f, 3}, {0.5f, 3.5f, 3}, {-0.5f, 3.5f, 3}, Vec3(0, 3, 0));
        scene->addInstance(scene->addMesh(std::move(pane)), Transform());
        scene->addDaylightPortal({1, {}});
    }
    DaylightSettings day;
    day.sunDirection = normalize(Vec3(0.0f, 0.02f, 1.0f));
    SceneEnvironment::Setup env;
    env.daylight = std::make_shared<DaylightSky>(day);
    env.skyOn = false;
    scene->setEnvironment(std::make_shared<SceneEnvironment>(env));
    if (fog)
        scene->setFog(*fog);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

// Mean luminance of the film's columns x0 .. x1 (inclusive).
double columns(const Film& film, int x0, int x1)
{
    double sum = 0.0;
    int n = 0;
    const auto mult = unitMultipliers();
    for (int y = 0; y < film.height(); ++y)
        for (int x = x0; x <= x1; ++x, ++n)
            sum += film.combined(x, y, mult).luminance();
    return sum / n;
}

TEST(Fog, SunbeamLightsTheFogItCrossesAndNotTheAirBesideIt)
{
    const Fog fog = fogOf(0.08f, 0.02f, 0.3f, 1.0f);
    const Camera camera = lookAt({0, 0.5f, 1.5f}, {0, 6, 1.5f}, 1.05f);
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid, Engine::Standard}) {
        double open = 0.0;
        for (bool glazed : {false, true}) {
            const std::string name = std::string(engineName(engine)) + (glazed ? " glazed" : " open");
            // Columns 12 .. 19 of 32 look through the shaft, 0 .. 6 and 25 .. 31 pass beside it.
            const RenderRun foggy = render(sunlitRoom(&fog, glazed), camera, 32, 24, settingsFor(engine), 16);
            const double beam = columns(*foggy.film, 12, 19);
            const double beside = 0.5 * (columns(*foggy.film, 0, 6) + columns(*foggy.film, 25, 31));
            EXPECT_GT(beam, 0.0) << name;
            EXPECT_GT(beam, 5.0 * beside) << name;
            if (engine == Engine::Standard) {
                EXPECT_EQ(beside, 0.0) << name << ": single scattering sees the shaft only where it looks through it";
            }
            // A clear pane with nothing to reflect lets the shaft through as the opening does.
            if (glazed) {
                EXPECT_NEAR(beam / open, 1.0, 0.1) << name;
            }
            open = beam;
            const RenderRun clear = render(sunlitRoom(nullptr, glazed), camera, 32, 24, settingsFor(engine), 4);
            EXPECT_EQ(columns(*clear.film, 12, 19), 0.0) << name;
        }
    }
}

// Fog that is switched off, or on with nothing to scatter or absorb, leaves the image as it
// is without fog, to the last bit (its numbers are not even drawn).
TEST(Fog, OffOrClearLeavesTheImageAsWithoutFog)
{
    Fog off = fogOf(0.3f, 0.2f, 0.5f, 0.5f);
    off.enabled = false;
    const Fog clear = fogOf(0.0f, 0.0f, 0.5f, 0.5f);
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid, Engine::Standard}) {
        std::vector<double> images[3];
        const Fog* fogs[3] = {nullptr, &off, &clear};
        for (int k = 0; k < 3; ++k) {
            auto scene = sphereScene(0.5f, std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
            if (fogs[k])
                scene->setFog(*fogs[k]);
            ASSERT_TRUE(scene->commit().ok);
            images[k] = luminances(*render(scene, lookAt({0, -4, 0.5f}, {0, 0, 0}, 0.8f), 16, 12, settingsFor(engine), 2).film);
        }
        EXPECT_GT(mean(images[0]), 0.0) << engineName(engine);
        EXPECT_EQ(images[1], images[0]) << engineName(engine) << " off";
        EXPECT_EQ(images[2], images[0]) << engineName(engine) << " clear";
    }
}

// Inside a closed box whose walls glow with K times their albedo a = 1/2, radiance is
// a K / (1 - a) = K everywhere; fog that scatters all it stops leaves it so, fog that absorbs
// half of it darkens the box.
TEST(Fog, ScatteringOnlyFogKeepsAGlowingBoxAsBrightAsWithout)
{
    struct Case {
        const char* name;
        bool fog;
        float color;
        double low, high;  // of the mean over K
    } cases[] = {{"clear", false, 1.0f, 0.98, 1.02}, {"white fog", true, 1.0f, 0.98, 1.02}, {"grey fog", true, 0.5f, 0.3, 0.9}};
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid}) {
        for (const Case& c : cases) {
            auto scene = std::make_shared<Scene>();
            Material wall;
            wall.baseColor = Rgb(0.5f);
            wall.glow = 0.1f;
            const uint32_t mat = scene->addMaterial(wall);
            scene->addInstance(scene->addMesh(innerBox({-1, -1, -1}, {1, 1, 1}, mat)), Transform());
            if (c.fog)
                scene->setFog(fogOf(0.8f, 0.0f, 0.4f, c.color));
            ASSERT_TRUE(scene->commit().ok);
            RenderSettings s = settingsFor(engine);
            s.maxBounces = 64;
            const RenderRun run = render(scene, lookAt({0, 0, 0}, {1, 0.3f, 0.2f}, 1.2f), 32, 32, s, 32);
            const double k = double(wall.glowLuminance());
            const double seen = mean(luminances(*run.film)) / k;
            EXPECT_GT(seen, c.low) << engineName(engine) << " " << c.name;
            EXPECT_LT(seen, c.high) << engineName(engine) << " " << c.name;
        }
    }
}

}  // namespace
