// The clamp of indirect light: a tiny, very bright emitter lights only a ceiling, which lights
// the floor the camera sees; a point light lights the floor directly.
#include "RenderFixtures.h"

#include <gtest/gtest.h>

using namespace kytest;

namespace {

std::shared_ptr<Scene> fireflyScene()
{
    auto scene = std::make_shared<Scene>();
    Material grey;
    grey.baseColor = Rgb(0.5f);
    const uint32_t mat = scene->addMaterial(grey);
    scene->addInstance(scene->addMesh(floorMesh(5.0f, mat)), Transform());
    Mesh ceiling = floorMesh(5.0f, mat);
    for (Vec3& p : ceiling.positions)
        p.z = 2.0f;
    ceiling.indices = {0, 2, 1, 0, 3, 2};  // facing down
    scene->addInstance(scene->addMesh(std::move(ceiling)), Transform());
    Light point;
    point.kind = LightKind::Point;
    point.position = {0.5f, 0.0f, 1.0f};
    point.fluxLumens = 1000.0f;
    scene->addLight(point);
    // 1 cm square facing up, just under the ceiling: the floor never sees its face.
    Light tiny;
    tiny.kind = LightKind::Area;
    tiny.position = {-0.005f, -0.005f, 1.95f};
    tiny.edgeU = {0.01f, 0, 0};
    tiny.edgeV = {0, 0.01f, 0};
    tiny.fluxLumens = 20000.0f;
    scene->addLight(tiny);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

std::vector<double> renderFloor(Engine engine, float clamp, int maxBounces)
{
    static const std::shared_ptr<Scene> scene = fireflyScene();
    RenderSettings s;
    s.engine = engine;
    s.ambient = AmbientLevel::Off;
    s.maxThreads = 2;
    s.maxBounces = maxBounces;
    s.indirectClamp = clamp;
    return luminances(*render(scene, lookAt({0, 0, 0.9f}, {0, 0, 0}, 0.6f, {0, 1, 0}), 16, 16, s, 64).film);
}

class IndirectClamp : public ::testing::TestWithParam<Engine> {};

TEST_P(IndirectClamp, LowersIndirectLightAndKeepsDirectLight) {
    const Engine engine = GetParam();
    const double direct = mean(renderFloor(engine, 0.0f, 0));
    const double full = mean(renderFloor(engine, 0.0f, 8));
    const double clamped = mean(renderFloor(engine, 1.0f, 8));
    ASSERT_GT(direct, 0.0);
    // The ceiling's light is a good share of the floor's without the clamp.
    ASSERT_GT(full - direct, 0.3 * direct);
    // Clamped, the indirect part loses most of its energy but not all of it ...
    EXPECT_LT(clamped - direct, 0.5 * (full - direct));
    EXPECT_GT(clamped, direct);
    // ... and a clamp that lets almost nothing through leaves the direct light.
    const double dark = mean(renderFloor(engine, 1e-6f, 8));
    EXPECT_GE(dark, direct);
    EXPECT_NEAR(dark, direct, 1e-3 * direct);
    // Within a single bounce every sample is direct light: the clamp changes no bit.
    EXPECT_EQ(renderFloor(engine, 1e-6f, 0), renderFloor(engine, 0.0f, 0));
}

TEST_P(IndirectClamp, OffByDefaultAndAboveEverySampleChangesNoBit) {
    EXPECT_EQ(RenderSettings{}.indirectClamp, 0.0f);
    EXPECT_EQ(renderFloor(GetParam(), 1e30f, 8), renderFloor(GetParam(), 0.0f, 8));
}

INSTANTIATE_TEST_SUITE_P(Engines, IndirectClamp, ::testing::Values(Engine::PathTracer, Engine::Hybrid),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(info.param == Engine::Hybrid ? "Hybrid" : "PathTracer");
                         });

}  // namespace
