// Renders through the kernel with the scene environment: the backgrounds that camera, mirror and
// glass see independently of the lighting sky. (The furnace under a constant HDR and the floor
// under the noon sun and sky are rows of the engines' physics table, tests/kycore/PhysicsTest.cpp.)
#include "kycore/RenderFixtures.h"
#include "kycore/SceneEnvironment.h"

#include <gtest/gtest.h>

using namespace kytest;

namespace {

// Colour and multiplier are kept apart: solid({1, 0, 0}, 5) stands for a red of 5, which the
// background test expects to read back as the product of the two. Only colours[0] is set, and no
// picture is attached.
std::shared_ptr<const Backdrop> solid(const Rgb& c, float multiplier = 1.0f)
{
    auto b = std::make_shared<Backdrop>();
    b->colours[0] = c;
    b->multiplier = multiplier;
    return b;
}

// Every one of the 32 x 16 texels has the same value, so neither the direction of a ray nor the
// filtering between texels can alter what is looked up, and the expected radiance can be worked
// out by hand.
std::shared_ptr<const Backdrop> constantHdr(float value)
{
    auto b = std::make_shared<Backdrop>();
    b->picture.map = std::make_shared<const EnvironmentMap>(32, 16, std::vector<Rgb>(32 * 16, Rgb(value)));
    return b;
}

RenderSettings quick(Engine engine)
{
    RenderSettings s;
    s.engine = engine;
    s.ambient = AmbientLevel::Off;
    s.maxThreads = 2;
    return s;
}

// Averages the 4 x 4 pixels from 10 to 13 in both directions, which is the middle of the 24 x 24
// films rendered here. The indices are fixed, so another film size needs other bounds. Averaging
// 16 pixels lowers the noise before the comparison.
Rgb centre(const Film& film)
{
    Rgb sum;
    const auto m = unitMultipliers();
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 14; ++x)
            sum += film.combined(x, y, m);
    return sum / 16.0f;
}

}  // namespace

// Each background has a primary colour of its own at strength 5, so a ray that picks the wrong one
// shows up as a wrong hue and not merely as a wrong brightness. The white sky of 1 would show in
// all three components.
TEST(EnvironmentRender, CameraMirrorAndGlassEachSeeTheirOwnBackground) {
    const struct { const char* name; bool mirror; Rgb expected; } cases[] = {
        {"mirror", true, {0, 1, 0}},
        {"glass", false, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SceneEnvironment::Setup setup;
        setup.skyBackdrop = constantHdr(1.0f);  // lights the scene; seen by no ray here
        setup.sunOn = false;
        setup.visible = {false, solid({1, 0, 0}, 5.0f)};
        setup.reflected = {false, solid({0, 1, 0}, 5.0f)};
        setup.refracted = {false, solid({0, 0, 1}, 5.0f)};
        auto scene = std::make_shared<Scene>();
        Material m;
        // Black leaves no diffuse reflection, so the sky cannot add its light to what the mirror
        // shows.
        m.baseColor = Rgb(0.0f);
        if (c.mirror) {
            m.reflectionIntensity = 1.0f;
            m.reflectionSharpness = 1.0f;
        } else {
            m.baseColor = Rgb(1.0f);  // the tint of what passes through
            m.transparency = 1.0f;
            // An index of 1 lets rays through without bending them, and with the Fresnel share at
            // zero nothing is reflected. The centre therefore shows the refracted background
            // alone, {0, 0, 5}.
            m.ior = 1.0f;
            m.transparencyFresnel = 0.0f;
        }
        // The material comes first because the sphere stores its index.
        const uint32_t mat = scene->addMaterial(m);
        Mesh mesh;
        mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, mat});
        scene->addInstance(scene->addMesh(std::move(mesh)), Transform());
        scene->setEnvironment(std::make_shared<SceneEnvironment>(setup));
        ASSERT_TRUE(scene->commit().ok);
        const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, quick(Engine::PathTracer), 4, nullptr, nullptr, 1);
        const Rgb seen = centre(*run.film);
        EXPECT_NEAR(seen.r, 5.0f * c.expected.r, 0.25f) << c.name;
        EXPECT_NEAR(seen.g, 5.0f * c.expected.g, 0.25f) << c.name;
        EXPECT_NEAR(seen.b, 5.0f * c.expected.b, 0.25f) << c.name;
        // The corner ray misses the sphere and must find the camera's own red, whichever material
        // is being tried.
        const Rgb corner = run.film->combined(0, 0, unitMultipliers());
        EXPECT_NEAR(corner.r, 5.0f, 1e-3f) << c.name;
        EXPECT_NEAR(corner.g, 0.0f, 1e-3f) << c.name;
    }
}
