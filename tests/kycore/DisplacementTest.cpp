// Displacement maps move the surface itself: measured by the distance at which rays meet it.
#include "RenderFixtures.h"

#include "geometry/SceneAccel.h"
#include "shading/MapShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace kytest;

std::shared_ptr<const Texture> greyTexture(int w, int h, const std::function<float(int, int)>& value)
{
    TextureTexels t;
    t.width = w;
    t.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.pixels.push_back(Rgb(value(x, y)));
    return Texture::make(t);
}

Material displacing(std::shared_ptr<const Texture> image, float heightMeters, float facetMeters, float zOffset)
{
    Material m;
    m.displacement.map.image = std::move(image);
    m.displacement.map.tileWidthMeters = 1.0f;
    m.displacement.map.tileHeightMeters = 1.0f;
    m.displacement.heightMeters = heightMeters;
    m.displacement.facetSizeMeters = facetMeters;
    m.displacement.zOffset = zOffset;
    return m;
}

// The unit square 0..1 x 0..1 at z = 0, facing up; with texture coordinates (metres) or
// without (box projection).
Mesh unitSquare(uint32_t material, bool uvs)
{
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    if (uvs)
        m.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.material = material;
    return m;
}

// Distance along the ray to the first surface, or infinity.
float hitDistance(const Scene& scene, const Vec3& org, const Vec3& dir)
{
    RTCRayHit rh{};
    rh.ray = {org.x, org.y, org.z, 0.0f, dir.x, dir.y, dir.z, 0.0f, 1e30f, 0xFFFFFFFFu, 0, 0};
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    rtcIntersect1(scene.accel().rtcScene(), &ic, &rh);
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? std::numeric_limits<float>::infinity() : rh.ray.tfar;
}

// How high the surface stands at (x, y) (world), seen from 10 m above.
float surfaceHeight(const Scene& scene, float x, float y)
{
    return 10.0f - hitDistance(scene, {x, y, 10.0f}, {0, 0, -1});
}

struct ConstantCase {
    float grey, zOffset, scale;
    bool uvs;
    int placements;
    float raise;  // expected height of the surface, metres
};

class ConstantMap : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantMap, RaisesThePlaneByHeightTimesValuePlusOffset)
{
    const ConstantCase c = GetParam();
    Scene scene;
    const float height = 0.2f;
    const uint32_t mat = scene.addMaterial(displacing(greyTexture(2, 2, [&](int, int) { return c.grey; }), height, 0.25f, c.zOffset));
    const uint32_t mesh = scene.addMesh(unitSquare(mat, c.uvs));
    for (int i = 0; i < c.placements; ++i) {
        Transform t = Transform::scaling(c.scale);
        t.m[0][3] = 10.0f * float(i);
        scene.addInstance(mesh, t);
    }
    ASSERT_TRUE(scene.commit().ok);
    EXPECT_FALSE(scene.displacementCapped());
    for (int i = 0; i < c.placements; ++i)
        for (const auto& [x, y] : {std::pair{0.3f, 0.4f}, std::pair{0.71f, 0.13f}, std::pair{0.5f, 0.5f}}) {
            const float h = surfaceHeight(scene, 10.0f * float(i) + x * c.scale, y * c.scale);
            EXPECT_NEAR(h, c.raise, 1e-4f) << "placement " << i << " at " << x << ", " << y;
        }
    // Diced to facets of at most the facet size (along the plane), normals still up.
    const Mesh& diced = scene.meshes()[scene.instances()[0].mesh];
    for (size_t f = 0; f < diced.triangleCount(); ++f)
        for (int e = 0; e < 3; ++e) {
            Vec3 d = diced.positions[diced.indices[3 * f + e]] - diced.positions[diced.indices[3 * f + (e + 1) % 3]];
            d.z = 0.0f;
            ASSERT_LE(length(d) * c.scale, 0.25f + 1e-5f);
        }
    for (const Vec3& n : diced.normals)
        EXPECT_NEAR(n.z, 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    ValuesOffsetsScalesAndPlacements, ConstantMap,
    ::testing::Values(ConstantCase{1.0f, 0.0f, 1.0f, false, 1, 0.2f}, ConstantCase{1.0f, -0.5f, 1.0f, false, 1, 0.1f},
                      ConstantCase{1.0f, -1.0f, 1.0f, true, 1, 0.0f}, ConstantCase{0.25f, 0.0f, 1.0f, true, 1, 0.05f},
                      ConstantCase{0.0f, -0.5f, 1.0f, false, 1, -0.1f},
                      // Heights are world metres whatever the placement's scale, baked or instanced.
                      ConstantCase{1.0f, 0.0f, 2.0f, false, 1, 0.2f}, ConstantCase{1.0f, 0.0f, 0.5f, true, 3, 0.2f}));

// A checker of 2 x 2 squares, each 4 x 4 pixels, over a tile of 1 m: white squares at the
// bottom left and top right.
std::shared_ptr<const Texture> checker()
{
    return greyTexture(8, 8, [](int x, int y) { return (x / 4 + y / 4) % 2 == 0 ? 1.0f : 0.0f; });
}

TEST(CheckerMap, MakesItsReliefAtTheMapsPlace)
{
    struct Case {
        bool uvs;
        float rotation, offsetU;
    };
    for (const Case c : {Case{false, 0.0f, 0.0f}, Case{true, 0.0f, 0.0f}, Case{true, kPi * 0.5f, 0.0f}, Case{false, 0.0f, 0.5f}}) {
        Scene scene;
        Material m = displacing(checker(), 0.05f, 0.02f, 0.0f);
        m.displacement.map.rotationRadians = c.rotation;
        m.displacement.map.offsetU = c.offsetU;
        scene.addInstance(scene.addMesh(unitSquare(scene.addMaterial(m), c.uvs)), Transform());
        ASSERT_TRUE(scene.commit().ok);
        // Where a colour map of the same picture and placement shows white, the surface stands high.
        ColorMap placement = m.displacement.map;
        for (float x : {0.25f, 0.75f})
            for (float y : {0.25f, 0.75f}) {
                const MapCoordinates at = MapShading::mapPoint(placement, x, y);
                const float value = placement.image->lookup(at.x, at.y).r;
                EXPECT_NEAR(surfaceHeight(scene, x, y), 0.05f * value, 1e-4f)
                    << "at " << x << ", " << y << " rotation " << c.rotation << " offset " << c.offsetU;
            }
        // Between the squares the surface slopes; it stays whole: every ray from above meets it.
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                const float h = surfaceHeight(scene, (i + 0.5f) / 40.0f, (j + 0.5f) / 40.0f);
                ASSERT_GE(h, -1e-4f);
                ASSERT_LE(h, 0.05f + 1e-4f);
            }
    }
}

TEST(DisplacedCube, StaysClosedAndGrowsByTheHeight)
{
    // A cube of eight shared corners and no normals or texture coordinates, as the material
    // preview makes it: box projection gives each face its own picture coordinates.
    Scene scene;
    const uint32_t mat = scene.addMaterial(displacing(greyTexture(4, 4, [](int x, int y) { return 0.5f + 0.1f * float((x + y) % 2); }),
                                                      0.1f, 0.05f, 0.0f));
    Mesh cube;
    for (int i = 0; i < 8; ++i)
        cube.positions.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    cube.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    cube.material = mat;
    scene.addInstance(scene.addMesh(std::move(cube)), Transform());
    ASSERT_TRUE(scene.commit().ok);
    // Face centres moved out by height x value (0.5 .. 0.6 of 0.1 m).
    for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)}) {
        const Vec3 aside = Vec3(0.13f, 0.21f, 0.17f) - axis * dot(Vec3(0.13f, 0.21f, 0.17f), axis);
        const float t = hitDistance(scene, axis * 3.0f + aside, -axis);
        EXPECT_GT(3.0f - t, 0.5f + 0.05f - 1e-3f);
        EXPECT_LT(3.0f - t, 0.5f + 0.06f + 1e-3f);
    }
    // Rays towards the centre from every side meet the surface, at the edges and corners too.
    std::mt19937 rng(5);
    std::normal_distribution<float> g;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 d = normalize(Vec3(g(rng), g(rng), g(rng)));
        const Vec3 target(0.01f * g(rng), 0.01f * g(rng), 0.01f * g(rng));
        ASSERT_LT(hitDistance(scene, target + d * 4.0f, -d), 4.0f) << "ray " << i;
    }
}

TEST(DisplacementLimit, CapsTheTrianglesAndSaysSo)
{
    for (uint64_t limit : {uint64_t(100), uint64_t(5000)}) {
        Scene scene;
        scene.setDisplacementTriangleLimit(limit);
        const uint32_t mat = scene.addMaterial(displacing(checker(), 0.05f, 0.001f, 0.0f));
        scene.addInstance(scene.addMesh(unitSquare(mat, false)), Transform());
        ASSERT_TRUE(scene.commit().ok);
        const Mesh& diced = scene.meshes()[0];
        EXPECT_TRUE(scene.displacementCapped());
        EXPECT_LE(diced.triangleCount(), limit);
        EXPECT_GT(diced.triangleCount(), limit / 2);
    }
}

TEST(Displacement, LeavesOtherFacesAndMeshesAlone)
{
    Scene scene;
    const uint32_t flat = scene.addMaterial(Material{});
    const uint32_t bumpy = scene.addMaterial(displacing(greyTexture(1, 1, [](int, int) { return 1.0f; }), 0.1f, 0.1f, 0.0f));
    // Two squares side by side in one mesh: the left one displaced, the right one not.
    Mesh two = unitSquare(bumpy, false);
    two.positions.insert(two.positions.end(), {{2, 1, 0}, {2, 0, 0}});
    two.normals.insert(two.normals.end(), {{0, 0, 1}, {0, 0, 1}});
    two.indices.insert(two.indices.end(), {1, 5, 4, 1, 4, 2});
    two.faceMaterials = {bumpy, bumpy, flat, flat};
    scene.addInstance(scene.addMesh(std::move(two)), Transform());
    const uint32_t other = scene.addMesh(unitSquare(flat, false));
    Transform away = Transform::translation({5, 0, 0});
    scene.addInstance(other, away);
    // The same mesh with a displacing material given by the placement.
    ObjectProperties overridden;
    overridden.materialOverride = int(bumpy);
    scene.addInstance(other, Transform::translation({8, 0, 0}), overridden);
    ASSERT_TRUE(scene.commit().ok);
    EXPECT_NEAR(surfaceHeight(scene, 0.5f, 0.5f), 0.1f, 1e-4f);
    // The shared edge moved with the displaced side; the flat side's far edge stays down, so
    // the flat side slopes between them.
    EXPECT_NEAR(surfaceHeight(scene, 1.02f, 0.5f), 0.1f * 0.98f, 1e-4f);
    EXPECT_NEAR(surfaceHeight(scene, 1.7f, 0.5f), 0.1f * 0.3f, 1e-4f);
    EXPECT_NEAR(surfaceHeight(scene, 5.5f, 0.5f), 0.0f, 1e-5f);
    EXPECT_NEAR(surfaceHeight(scene, 8.5f, 0.5f), 0.1f, 1e-4f);
    EXPECT_EQ(scene.meshes()[other].triangleCount(), 2u);
    // Committing again does not displace twice.
    ASSERT_TRUE(scene.commit().ok);
    EXPECT_NEAR(surfaceHeight(scene, 8.5f, 0.5f), 0.1f, 1e-4f);
    EXPECT_NEAR(surfaceHeight(scene, 0.5f, 0.5f), 0.1f, 1e-4f);
}

}  // namespace
