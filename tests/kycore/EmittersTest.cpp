// Emitters in numbers: glowing triangles of instanced placements light like their baked copies
// and as the formula predicts, many area lights light like one light of the same size and
// flux, and rays find area lights alike whether they test each light or use the lights' own
// acceleration structure.
#include "RenderFixtures.h"

#include "geometry/SceneAccel.h"
#include "lights/LightSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace kytest;

// Illuminance factor of a Lambertian rectangle a x b centred at height h above a point of a
// parallel plane: E = pi L F, F the sum of the four corner rectangles' configuration factors.
double rectangleFactor(double a, double b, double h)
{
    const double x = 0.5 * a / h, y = 0.5 * b / h;
    const double sx = std::sqrt(1.0 + x * x), sy = std::sqrt(1.0 + y * y);
    const double corner = (x / sx * std::atan(y / sx) + y / sy * std::atan(x / sy)) / (2.0 * M_PI);
    return 4.0 * corner;
}

// A unit square in the x-y plane centred at the origin, cut into four triangles of unequal
// area by an off-centre point, glowing with material mat.
Mesh glowingSquare(uint32_t mat)
{
    Mesh m;
    m.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0.2f, -0.1f, 0}};
    m.indices = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    m.material = mat;
    return m;
}

Transform glowPlacement(float sx, float sy, const Vec3& at)
{
    // Turned a quarter about z, scaled, moved: the square becomes sy x sx metres.
    Transform t;
    t.m[0][0] = 0.0f;
    t.m[0][1] = -sy;
    t.m[1][0] = sx;
    t.m[1][1] = 0.0f;
    t.m[2][2] = 1.0f;
    t.m[0][3] = at.x;
    t.m[1][3] = at.y;
    t.m[2][3] = at.z;
    return t;
}

constexpr float kFloorAlbedo = 0.5f, kGlow = 0.3f, kHeight = 1.0f, kSizeX = 0.6f, kSizeY = 0.3f;

// The floor lit by one glowing rectangle kHeight above the origin: placed twice (instanced; the
// second placement far away) or baked into world space once.
double glowLitFloor(bool instanced, int threads, std::shared_ptr<Film>* filmOut = nullptr)
{
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(kFloorAlbedo);
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = kGlow;
    const uint32_t f = scene->addMaterial(floor), g = scene->addMaterial(glow);
    scene->addInstance(scene->addMesh(floorMesh(20.0f, f)), Transform());
    const Transform here = glowPlacement(kSizeX, kSizeY, {0, 0, kHeight});
    if (instanced) {
        const uint32_t mesh = scene->addMesh(glowingSquare(g));
        scene->addInstance(mesh, here);
        scene->addInstance(mesh, glowPlacement(kSizeX, kSizeY, {400, 0, kHeight}));
    } else {
        Mesh baked = glowingSquare(g);
        for (Vec3& p : baked.positions)
            p = here.point(p);
        scene->addInstance(scene->addMesh(std::move(baked)), Transform());
    }
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    settings.maxBounces = 1;  // the floor's direct light: its one bounce can only reach the glow
    settings.maxThreads = threads;
    const RenderRun run = render(scene, lookAt({0, 0, 0.5f}, {0, 0, 0}, 0.004f, {0, 1, 0}), 8, 8, settings, 48);
    if (filmOut)
        *filmOut = run.film;
    return centreLuminance(*run.film, 4);
}

TEST(InstancedGlow, LightsTheFloorAsTheFormulaPredictsAndAsItsBakedCopy)
{
    const double radiance = std::pow(kGlow, 4.0) * 200000.0;
    // The square turned a quarter: kSizeY along x, kSizeX along y.
    const double expected = kFloorAlbedo * radiance * rectangleFactor(kSizeY, kSizeX, kHeight);
    const double instanced = glowLitFloor(true, 4), baked = glowLitFloor(false, 4);
    EXPECT_NEAR(instanced, expected, 0.03 * expected);
    EXPECT_NEAR(baked, expected, 0.03 * expected);
    EXPECT_NEAR(instanced, baked, 0.03 * expected);
}

TEST(InstancedGlow, EachPlacementIsOneEmitterChosenByItsPower)
{
    auto scene = std::make_shared<Scene>();
    Material glow;
    glow.glow = 0.5f;
    glow.baseColor = Rgb(1.0f);
    Material plain;
    const uint32_t g = scene->addMaterial(glow), p = scene->addMaterial(plain);
    const uint32_t mesh = scene->addMesh(glowingSquare(g));
    scene->addInstance(mesh, glowPlacement(1.0f, 1.0f, {0, 0, 0}));
    scene->addInstance(mesh, glowPlacement(2.0f, 1.0f, {5, 0, 0}));  // twice the area
    ObjectProperties dull;
    dull.materialOverride = int(p);
    scene->addInstance(mesh, glowPlacement(1.0f, 1.0f, {9, 0, 0}), dull);  // glows not at all
    ASSERT_TRUE(scene->commit().ok);
    const LightSet lights(*scene, 10.0f);
    ASSERT_EQ(lights.count(), 2);
    const int a = lights.triangleLight(0, 3), b = lights.triangleLight(1, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(lights.triangleLight(0, 0), a);
    EXPECT_EQ(lights.triangleLight(2, 0), -1);
    EXPECT_NEAR(lights.powerShare(a), 1.0 / 3.0, 1e-5);
    EXPECT_NEAR(lights.powerShare(b), 2.0 / 3.0, 1e-5);
    const double radiance = std::pow(0.5, 4.0) * 200000.0;
    EXPECT_NEAR(lights.emitterPower(), 2.0 * M_PI * 3.0 * radiance, 1e-3 * lights.emitterPower());

    // A sampled point's density is the density the hit reports for the same triangle.
    const Vec3 from(0.1f, 0.2f, 2.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        LightSample ls;
        if (!lights.sample(from, u(rng), u(rng), u(rng), ls))
            continue;
        RTCRayHit rh{};
        rh.ray = {from.x, from.y, from.z, 0.0f, ls.wi.x, ls.wi.y, ls.wi.z, 0.0f, 1e30f, 0xFFFFFFFFu, 0, 0};
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        RTCIntersectContext ic;
        rtcInitIntersectContext(&ic);
        rtcIntersect1(scene->accel().rtcScene(), &ic, &rh);
        ASSERT_NE(rh.hit.geomID, RTC_INVALID_GEOMETRY_ID);
        const uint32_t instance = scene->accel().resolve(rh.hit.geomID, rh.hit.instID[0], rh.hit.geomID).instance;
        const int light = lights.triangleLight(instance, rh.hit.primID);
        ASSERT_GE(light, 0);
        EXPECT_NEAR(rh.ray.tfar, ls.distance, 1e-4f * ls.distance);
        const float pdf = lights.pdfHit(light, from, ls.wi, rh.ray.tfar, rh.hit.primID);
        EXPECT_NEAR(pdf, ls.pdf, 2e-3f * ls.pdf);
    }
}

TEST(InstancedGlow, PhotonsLeaveThePlacementsWithTheirFlux)
{
    auto scene = std::make_shared<Scene>();
    Material glow;
    glow.glow = 0.4f;
    glow.baseColor = Rgb(1.0f, 0.5f, 0.25f);
    const uint32_t mesh = scene->addMesh(glowingSquare(scene->addMaterial(glow)));
    scene->addInstance(mesh, glowPlacement(1.0f, 2.0f, {0, 0, 1}));
    scene->addInstance(mesh, glowPlacement(0.5f, 0.5f, {3, 0, 2}));
    ASSERT_TRUE(scene->commit().ok);
    const LightSet lights(*scene, 5.0f);
    const double radiance = std::pow(0.4, 4.0) * 200000.0 * Rgb(1.0f, 0.5f, 0.25f).luminance();
    EXPECT_NEAR(lights.emitterPower(), 2.0 * M_PI * (2.0 + 0.25) * radiance, 1e-3 * lights.emitterPower());
    // Each photon carries flux over its density: their mean is the emitters' flux.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    double sum = 0.0;
    int upper = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        EmittedRay ray;
        ASSERT_TRUE(lights.sampleEmission(u(rng), u(rng), u(rng), u(rng), u(rng), ray));
        sum += ray.power.luminance();
        const bool first = std::fabs(ray.origin.z - 1.0f) < 1e-5f;
        ASSERT_TRUE(first || std::fabs(ray.origin.z - 2.0f) < 1e-5f);
        if (first) {
            EXPECT_LE(std::fabs(ray.origin.x), 1.0f + 1e-5f);  // the first square is 2 m along x
            EXPECT_LE(std::fabs(ray.origin.y), 0.5f + 1e-5f);
        }
        upper += first;
    }
    EXPECT_NEAR(sum / n, lights.emitterPower(), 0.01 * lights.emitterPower());
    EXPECT_NEAR(double(upper) / n, 2.0 / 2.25, 0.01);  // photons leave in proportion to area
}

// A ceiling of n x n area lights facing down, tiling a 1 m square 2 m above the floor, of total
// flux 2000 lm.
std::shared_ptr<Scene> ceilingScene(int n)
{
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(kFloorAlbedo);
    scene->addInstance(scene->addMesh(floorMesh(20.0f, scene->addMaterial(floor))), Transform());
    const float side = 1.0f / float(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Light l;
            l.kind = LightKind::Area;
            l.position = {-0.5f + side * float(i), -0.5f + side * float(j), 2.0f};
            l.edgeU = {0, side, 0};
            l.edgeV = {side, 0, 0};
            l.fluxLumens = 2000.0f / float(n * n);
            l.visible = true;
            scene->addLight(l);
        }
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

TEST(ManyAreaLights, SixtyFourLightsLightLikeOneOfTheirSizeAndFlux)
{
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    settings.maxBounces = 1;
    const Camera down = lookAt({0, 0, 1.0f}, {0, 0, 0}, 0.004f, {0, 1, 0});
    const double one = centreLuminance(*render(ceilingScene(1), down, 8, 8, settings, 32).film, 4);
    const double many = centreLuminance(*render(ceilingScene(8), down, 8, 8, settings, 32).film, 4);
    const double radiance = 2000.0 / M_PI;  // flux / (pi A), A = 1 m^2
    const double expected = kFloorAlbedo * radiance * rectangleFactor(1.0, 1.0, 2.0);
    EXPECT_NEAR(one, expected, 0.02 * expected);
    EXPECT_NEAR(many, expected, 0.02 * expected);

    // Seen from below, the visible lights show their radiance where they are and nothing between.
    const Camera up = lookAt({0, 0, 1.0f}, {0, 0, 2.0f}, 1.2f, {0, 1, 0});
    const RenderRun seen = render(ceilingScene(8), up, 24, 24, settings, 1);
    EXPECT_NEAR(centreLuminance(*seen.film, 4), radiance, 1e-3 * radiance);
    EXPECT_FLOAT_EQ(seen.film->alpha(0, 0), 0.0f);  // outside the ceiling: nothing
}

TEST(ManyAreaLights, RaysFindTheSameLightWhetherTestedOneByOneOrThroughTheirAccelerationStructure)
{
    auto scene = std::make_shared<Scene>();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 64; ++i) {
        Light l;
        l.kind = LightKind::Area;
        l.position = {2.0f * u(rng), 2.0f * u(rng), 2.0f * u(rng)};
        // Rectangles of random size and orientation.
        const Vec3 a = normalize(Vec3(u(rng), u(rng), u(rng)));
        Vec3 b, c;
        orthonormalBasis(a, b, c);
        l.edgeU = b * (0.6f + 0.5f * u(rng));
        l.edgeV = c * (0.6f + 0.5f * u(rng));
        l.visible = i % 3 == 0;
        scene->addLight(l);
    }
    // Visible lights without area show bulbs to camera rays: points, spots (some turned away)
    // and a linear light's tube.
    for (int i = 0; i < 48; ++i) {
        Light l;
        l.kind = i % 3 == 0 ? LightKind::Spot : (i == 47 ? LightKind::Linear : LightKind::Point);
        l.position = {2.0f * u(rng), 2.0f * u(rng), 2.0f * u(rng)};
        l.direction = normalize(Vec3(u(rng), u(rng), u(rng)));
        l.edgeU = {0.0f, 0.0f, 1.5f};
        l.visible = true;
        scene->addLight(l);
    }
    ASSERT_TRUE(scene->commit().ok);
    const LightSet oneByOne(*scene, 5.0f, 1000), accelerated(*scene, 5.0f, 0);
    ASSERT_FALSE(oneByOne.areaLightsAccelerated());
    ASSERT_TRUE(accelerated.areaLightsAccelerated());
    int found = 0, differing = 0, bulbs = 0;
    const int rays = 4000;
    for (int i = 0; i < rays; ++i) {
        const Vec3 org(3.0f * u(rng), 3.0f * u(rng), 3.0f * u(rng));
        // Aimed near a light's centre, so that many rays meet one (or graze its edge).
        const Light& l = scene->lights()[size_t(i) % scene->lights().size()];
        const Vec3 target = l.kind == LightKind::Area
            ? l.position + l.edgeU * (0.5f + 0.7f * u(rng)) + l.edgeV * (0.5f + 0.7f * u(rng))
            : l.position + Vec3(u(rng), u(rng), u(rng)) * 0.04f;
        const Vec3 dir = normalize(target - org);
        const float tMax = i % 4 == 0 ? 2.0f : 1e30f;
        for (bool camera : {false, true}) {
            EmitterHit a, b;
            const bool ha = oneByOne.intersectAreaLights(org, dir, tMax, camera, a);
            const bool hb = accelerated.intersectAreaLights(org, dir, tMax, camera, b);
            found += ha;
            // A ray grazing the edge of a light may fall on either side of it; one grazing its
            // plane finds it a little nearer or farther.
            if (ha != hb || (ha && (a.light != b.light || std::fabs(a.t - b.t) > 1e-3f * a.t))) {
                ++differing;
                continue;
            }
            if (ha) {
                EXPECT_NEAR(a.radiance.luminance(), b.radiance.luminance(), 1e-5f * a.radiance.luminance());
                EXPECT_EQ(a.channel, b.channel);
                bulbs += oneByOne.isPointLike(a.light);
            }
        }
    }
    EXPECT_GT(found, rays / 2);  // of 2 x rays tests
    EXPECT_GT(bulbs, rays / 10);
    EXPECT_LE(differing, 2);
}

TEST(ManyAreaLights, ImagesAreTheSameOnAnyNumberOfThreads)
{
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    const Camera view = lookAt({0.3f, -2.5f, 1.2f}, {0, 0, 0.5f}, 1.0f);
    std::shared_ptr<Film> films[2];
    int k = 0;
    for (int threads : {1, 4}) {
        settings.maxThreads = threads;
        films[k++] = render(ceilingScene(8), view, 16, 12, settings, 3).film;
    }
    EXPECT_EQ(films[0]->data(), films[1]->data());
    std::shared_ptr<Film> glow[2];
    glowLitFloor(true, 1, &glow[0]);
    glowLitFloor(true, 3, &glow[1]);
    EXPECT_EQ(glow[0]->data(), glow[1]->data());
}

}  // namespace
