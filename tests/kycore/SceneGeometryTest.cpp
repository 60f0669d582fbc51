// The render's geometry: Embree reads the meshes' own vertices and indices, in full or compact
// leaves, and renders the same either way, whether a mesh stands where it is, is moved once or
// is instanced.
#include "RenderFixtures.h"

#include "geometry/SceneAccel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kytest;

namespace {

// A smooth sphere of radius r around c with normals and texture coordinates.
Mesh smoothSphere(const Vec3& c, float r, uint32_t material)
{
    Mesh m;
    const int rings = 12, segments = 24;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float t = kPi * float(i) / float(rings), p = 2.0f * kPi * float(j) / float(segments);
            const Vec3 n(std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t));
            m.positions.push_back(c + n * r);
            m.normals.push_back(n);
            m.uvs.insert(m.uvs.end(), {float(j) / float(segments), float(i) / float(rings)});
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = uint32_t(i * (segments + 1) + j), b = a + 1, d = a + uint32_t(segments + 1), e = d + 1;
            m.indices.insert(m.indices.end(), {a, d, e, a, e, b});
        }
    m.material = material;
    return m;
}

// A floor, a smooth sphere standing where it is, a box moved and turned once and a small pyramid
// placed three times, under a lamp and a sky.
std::shared_ptr<Scene> shapes(uint64_t compactThreshold)
{
    auto scene = std::make_shared<Scene>();
    scene->setCompactTriangleThreshold(compactThreshold);
    Material grey, red, glossy;
    grey.baseColor = Rgb(0.6f);
    red.baseColor = Rgb(0.8f, 0.2f, 0.1f);
    glossy.baseColor = Rgb(0.3f, 0.5f, 0.8f);
    glossy.reflectionIntensity = 0.5f;
    glossy.reflectionSharpness = 0.8f;
    const uint32_t g = scene->addMaterial(grey), r = scene->addMaterial(red), b = scene->addMaterial(glossy);
    scene->addInstance(scene->addMesh(floorMesh(4.0f, g)), Transform());
    scene->addInstance(scene->addMesh(smoothSphere({-0.6f, 0.2f, 0.5f}, 0.5f, b)), Transform());
    Mesh box;
    box.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}};
    box.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    box.material = r;
    // Turned about z by 0.5 radians, scaled by 0.3 and moved.
    Transform turned;
    const float cs = 0.3f * std::cos(0.5f), sn = 0.3f * std::sin(0.5f);
    turned.m[0][0] = cs;
    turned.m[0][1] = -sn;
    turned.m[1][0] = sn;
    turned.m[1][1] = cs;
    turned.m[2][2] = 0.3f;
    turned.m[0][3] = 0.7f;
    turned.m[1][3] = 0.4f;
    turned.m[2][3] = 0.01f;
    scene->addInstance(scene->addMesh(box), turned);
    Mesh pyramid;
    pyramid.positions = {{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {0.2f, 0.2f, 0}, {-0.2f, 0.2f, 0}, {0, 0, 0.4f}};
    pyramid.indices = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 2, 1, 0, 3, 2};
    pyramid.faceMaterials = {r, b, r, b, g, g};
    const uint32_t p = scene->addMesh(pyramid);
    for (float x : {-0.4f, 0.2f, 0.8f})
        scene->addInstance(p, Transform::translation({x, -0.9f, 0.02f}));
    Light lamp;
    lamp.position = {1.0f, -2.0f, 3.0f};
    lamp.fluxLumens = 4000.0f;
    scene->addLight(lamp);
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(20.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

TEST(SceneGeometry, CompactLeavesRenderAsFullOnes)
{
    RenderSettings s;
    s.maxThreads = 2;
    const Camera cam = lookAt({0.5f, -4.0f, 2.0f}, {0, 0, 0.4f}, 0.7f);
    const RenderRun full = render(shapes(UINT64_MAX), cam, 48, 32, s, 4);
    const RenderRun compact = render(shapes(0), cam, 48, 32, s, 4);
    const std::vector<double> a = luminances(*full.film), c = luminances(*compact.film);
    ASSERT_EQ(a.size(), c.size());
    ASSERT_GT(mean(a), 1.0);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(c[i], a[i], 1e-4 * a[i]) << "pixel " << i;
}

TEST(SceneGeometry, MeshesKeepRoomForTheLastVertexRead)
{
    // Embree reads past the last vertex of the meshes it shares: after commit every mesh,
    // however tightly its vertices were allocated and whether displaced or not, has room there.
    const auto scene = shapes(0);
    for (const Mesh& m : scene->meshes())
        EXPECT_GT(m.positions.capacity(), m.positions.size());
}

}  // namespace
