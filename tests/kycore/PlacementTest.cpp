// Placements: a mesh renders the same whether it is baked in world space or instanced, and
// whether its placement mirrors it or not (a mirror turns the winding of every triangle, which
// must not turn the inside of a glass body out).
#include "RenderFixtures.h"

#include <gtest/gtest.h>

using namespace kytest;

namespace {

// A closed cube of half-size h around the origin, faces wound outwards.
Mesh cube(float h, uint32_t material)
{
    Mesh m;
    m.positions = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
    m.indices = {0, 2, 1, 0, 3, 2,  4, 5, 6, 4, 6, 7,  0, 1, 5, 0, 5, 4,
                 1, 2, 6, 1, 6, 5,  2, 3, 7, 2, 7, 6,  3, 0, 4, 3, 4, 7};
    m.material = material;
    return m;
}

Transform placed(float mirrorX, const Vec3& at)
{
    Transform t = Transform::translation(at);
    t.m[0][0] = mirrorX;
    return t;
}

enum class Placement { Plain, Mirrored, Instanced, InstancedMirrored };

// A glass cube in front of a floor lit by a point light; instanced placements add a second copy
// far out of view so that the mesh is placed twice.
std::shared_ptr<Scene> glassCubeScene(Placement placement)
{
    auto scene = std::make_shared<Scene>();
    Material glass;
    glass.baseColor = Rgb(0.9f, 0.95f, 1.0f);
    glass.transparency = 1.0f;
    glass.ior = 1.5f;
    Material floor;
    floor.baseColor = Rgb(0.6f);
    const uint32_t g = scene->addMaterial(glass), f = scene->addMaterial(floor);
    scene->addInstance(scene->addMesh(floorMesh(4.0f, f)), Transform());
    const uint32_t box = scene->addMesh(cube(0.5f, g));
    const bool mirrored = placement == Placement::Mirrored || placement == Placement::InstancedMirrored;
    scene->addInstance(box, placed(mirrored ? -1.0f : 1.0f, {0, 0, 0.5f}));
    if (placement == Placement::Instanced || placement == Placement::InstancedMirrored)
        scene->addInstance(box, placed(1.0f, {0, 40, 0.5f}));
    Light lamp;
    lamp.position = {0.3f, -1.5f, 2.5f};
    lamp.fluxLumens = 3000.0f;
    scene->addLight(lamp);
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(30.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

TEST(Placement, BakedInstancedAndMirroredGlassRenderAlike) {
    RenderSettings s;
    s.maxThreads = 4;
    const Camera cam = lookAt({0.4f, -3, 1.4f}, {0, 0, 0.4f}, 0.5f);
    const RenderRun plain = render(glassCubeScene(Placement::Plain), cam, 32, 32, s, 24);
    const double reference = centreLuminance(*plain.film, 8);
    ASSERT_GT(reference, 1.0);
    const struct {
        const char* what;
        Placement placement;
    } cases[] = {{"mirrored", Placement::Mirrored},
                 {"instanced", Placement::Instanced},
                 {"instanced and mirrored", Placement::InstancedMirrored}};
    for (const auto& c : cases) {
        const RenderRun run = render(glassCubeScene(c.placement), cam, 32, 32, s, 24);
        EXPECT_NEAR(centreLuminance(*run.film, 8) / reference, 1.0, 0.03) << c.what;
    }
}

}  // namespace
