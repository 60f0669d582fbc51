// Sampling emitters with area: flat ones drawn by solid angle near them and by area far away,
// glowing triangles and area lights give the irradiance the polygon formula predicts at every
// distance either way; glowing spheres, drawn by the cone they cover or by area, give the same
// irradiance and light a floor as the formula says in every engine; the density a sample
// reports is the one a ray that hits the emitter is weighed with; and a two-sided glowing panel
// between two plates lights both alike whichever way its triangles wind.
#include "RenderFixtures.h"

#include "lights/LightSet.h"
#include "lights/SolidAngle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using namespace kytest;

// Irradiance at p on a surface of normal n from a Lambertian polygon of radiance 1 (Lambert's
// formula: half the sum over the edges of the angle each subtends times the cosine between n
// and the normal of the plane through p and the edge), counted on the side the polygon faces.
double polygonIrradiance(const std::vector<Vec3>& corners, const Vec3& p, const Vec3& n)
{
    double sum = 0.0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec3 a = normalize(corners[i] - p), b = normalize(corners[(i + 1) % corners.size()] - p);
        const double theta = std::acos(std::clamp(double(dot(a, b)), -1.0, 1.0));
        sum += theta * double(dot(normalize(cross(a, b)), n));
    }
    return 0.5 * std::fabs(sum);
}

struct Estimate {
    double irradiance = 0.0;
    double worstPdfMismatch = 0.0;  // relative, between a sample's density and pdfHit's
};

// Monte Carlo irradiance at p (normal n) from emitter 0 of the set: value x cos / pdf, no
// occlusion. face: the triangle pdfHit is asked about (a one-triangle emitter) or -1.
Estimate estimate(const LightSet& lights, const Vec3& p, const Vec3& n, int face, int samples = 200000)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 0.99999994f);
    Estimate e;
    double sum = 0.0;
    for (int i = 0; i < samples; ++i) {
        LightSample ls;
        if (!lights.sampleOne(0, p, u(rng), u(rng), ls))
            continue;
        const float c = dot(ls.wi, n);
        if (c > 0.0f)
            sum += double(ls.value.luminance()) * c / ls.pdf;
        if (face >= 0 && i % 64 == 0) {
            const float pdf = lights.pdfHit(0, p, ls.wi, ls.distance, uint32_t(face));
            e.worstPdfMismatch = std::max(e.worstPdfMismatch, std::fabs(double(pdf) / ls.pdf - 1.0));
        }
    }
    e.irradiance = sum / samples;
    return e;
}

struct PointCase {
    const char* name;
    Vec3 p;
    Vec3 n;
    bool areaConverges;  // area sampling's variance allows a 2 % check here
};

// Points from nearly touching the emitter (a large solid angle) to far away, straight below,
// off to the side and at a grazing angle.
const PointCase kPoints[] = {
    {"touching", {0.1f, 0.05f, -0.002f}, {0, 0, 1}, false},
    {"close", {0.2f, -0.1f, -0.05f}, {0, 0, 1}, true},
    {"beside", {0.9f, 0.3f, -0.2f}, {-0.6f, 0, 0.8f}, true},
    {"grazing", {1.5f, 0.0f, -0.03f}, {-1, 0, 0}, true},
    {"far", {3.0f, 2.0f, -20.0f}, {0, 0, 1}, true},
};

TEST(SolidAngleSampling, ConstructionCoversTheTriangleUniformly)
{
    // The octant triangle: a quarter of a hemisphere, pi / 2 sr. Every direction lands inside,
    // and by the octant's symmetry the three regions nearest each axis hold a third each.
    const Vec3 a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
    EXPECT_NEAR(triangleSolidAngle(a, b, c), 0.5 * M_PI, 1e-5);
    EXPECT_NEAR(triangleSolidAngle(a * 3.0f, b * 0.5f, c * 2.0f), 0.5 * M_PI, 1e-5);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 0.99999994f);
    int nearest[3] = {0, 0, 0};
    const int n = 30000;
    for (int i = 0; i < n; ++i) {
        Vec3 w;
        ASSERT_TRUE(sampleSphericalTriangle(a, b, c, triangleSolidAngle(a, b, c), u(rng), u(rng), w));
        ASSERT_GE(w.x, -1e-5f);
        ASSERT_GE(w.y, -1e-5f);
        ASSERT_GE(w.z, -1e-5f);
        ++nearest[w.x >= w.y && w.x >= w.z ? 0 : (w.y >= w.z ? 1 : 2)];
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(double(nearest[k]) / n, 1.0 / 3.0, 0.01) << "region " << k;
}

struct StrategyCase {
    const char* name;
    EmitterSampling sampling;
};
const StrategyCase kStrategies[] = {{"PerPoint", EmitterSampling::PerPoint}, {"Area", EmitterSampling::Area}};

TEST(SolidAngleSampling, GlowingTriangleGivesThePolygonIrradianceEitherWay)
{
    // A glowing triangle in z = 0 of luminance 1, seen from below (its back: both sides glow).
    const std::vector<Vec3> corners = {{-0.4f, -0.3f, 0}, {0.6f, -0.2f, 0}, {0.0f, 0.5f, 0}};
    auto scene = std::make_shared<Scene>();
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = std::pow(1.0f / 200000.0f, 0.25f);
    Mesh m;
    m.positions = corners;
    m.indices = {0, 1, 2};
    m.material = scene->addMaterial(glow);
    scene->addInstance(scene->addMesh(std::move(m)), Transform());
    ASSERT_TRUE(scene->commit().ok);
    const double radiance = glow.glowLuminance();
    for (const StrategyCase& s : kStrategies) {
        const LightSet lights(*scene, 1.0f, LightSet::kAreaLightLoopLimit, LightSelection::Tree, s.sampling);
        for (const PointCase& pc : kPoints) {
            if (s.sampling == EmitterSampling::Area && !pc.areaConverges)
                continue;
            const Vec3 n = normalize(pc.n);
            const double expected = radiance * polygonIrradiance(corners, pc.p, n);
            const Estimate e = estimate(lights, pc.p, n, 0);
            EXPECT_NEAR(e.irradiance, expected, 0.02 * expected) << s.name << " " << pc.name;
            EXPECT_LT(e.worstPdfMismatch, 2e-3) << s.name << " " << pc.name;
        }
    }
}

TEST(SolidAngleSampling, AreaLightGivesThePolygonIrradianceEitherWayAndNothingBehind)
{
    // A 1 x 0.6 m light facing down (-z) in z = 0.
    Light l;
    l.kind = LightKind::Area;
    l.position = {-0.5f, -0.3f, 0};
    l.edgeU = {0, 0.6f, 0};
    l.edgeV = {1.0f, 0, 0};
    l.fluxLumens = 1000.0f;
    auto scene = std::make_shared<Scene>();
    scene->addLight(l);
    ASSERT_TRUE(scene->commit().ok);
    const double radiance = l.fluxLumens / (M_PI * 0.6);
    const std::vector<Vec3> corners = {{-0.5f, -0.3f, 0}, {-0.5f, 0.3f, 0}, {0.5f, 0.3f, 0}, {0.5f, -0.3f, 0}};
    for (const StrategyCase& s : kStrategies) {
        const LightSet lights(*scene, 1.0f, LightSet::kAreaLightLoopLimit, LightSelection::Tree, s.sampling);
        for (const PointCase& pc : kPoints) {
            if (s.sampling == EmitterSampling::Area && !pc.areaConverges)
                continue;
            const Vec3 n = normalize(pc.n);
            const double expected = radiance * polygonIrradiance(corners, pc.p, n);
            const Estimate e = estimate(lights, pc.p, n, 0);
            EXPECT_NEAR(e.irradiance, expected, 0.02 * expected) << s.name << " " << pc.name;
            EXPECT_LT(e.worstPdfMismatch, 2e-3) << s.name << " " << pc.name;
            // Mirrored above the light, behind its back: nothing.
            const Vec3 above(pc.p.x, pc.p.y, -pc.p.z);
            EXPECT_EQ(estimate(lights, above, Vec3(n.x, n.y, -n.z), -1, 200).irradiance, 0.0) << s.name << " " << pc.name;
        }
    }
}

TEST(SolidAngleSampling, GlowingSphereGivesTheSameIrradianceByItsConeAndByItsArea)
{
    // A sphere of 0.4 m at z = 1 glowing with L. Facing its centre from outside, the irradiance
    // is pi L sin^2 of the half-angle it covers; from inside, pi L whichever way the surface
    // faces. Turned away (the cap partly below the surface's horizon) both strategies agree.
    auto scene = std::make_shared<Scene>();
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = 0.2f;
    Mesh m;
    m.spheres.push_back({Vec3(0, 0, 1), 0.4f, scene->addMaterial(glow)});
    scene->addInstance(scene->addMesh(std::move(m)), Transform());
    ASSERT_TRUE(scene->commit().ok);
    const double radiance = glow.glowLuminance();
    struct SphereCase {
        const char* name;
        Vec3 p, n;
        double expected;  // pi L sin^2, or 0 where no formula is at hand
        bool areaConverges;
        // How far a point drawn on the surface by area and the point a ray along its direction
        // meets may disagree in their densities: 20 m away, the surface's normal at a grazing
        // point is known only to about 1e-5 in single precision.
        double areaPdfTolerance = 2e-3;
    };
    auto facing = [&](double d) { return M_PI * radiance * 0.16 / (d * d); };
    const SphereCase cases[] = {
        {"touching", {0, 0, 0.59f}, {0, 0, 1}, facing(0.41), false},
        {"close", {0, 0, 0.4f}, {0, 0, 1}, facing(0.6), true},
        {"beside, turned away", {0.5f, 0.2f, 0.7f}, normalize(Vec3(0.2f, 1.0f, 0.3f)), 0.0, true},
        {"far", {3.0f, 0, -19.0f}, normalize(Vec3(-3.0f, 0, 20.0f)), facing(std::sqrt(9.0 + 400.0)), true, 0.05},
        {"inside", {0.1f, 0, 1.1f}, normalize(Vec3(1, 1, 0)), M_PI * radiance, true},
    };
    const LightSet cone(*scene, 1.0f, LightSet::kAreaLightLoopLimit, LightSelection::Tree, EmitterSampling::PerPoint);
    const LightSet area(*scene, 1.0f, LightSet::kAreaLightLoopLimit, LightSelection::Tree, EmitterSampling::Area);
    for (const SphereCase& c : cases) {
        const Estimate byCone = estimate(cone, c.p, c.n, 0);
        EXPECT_LT(byCone.worstPdfMismatch, 2e-3) << c.name;
        if (c.expected > 0.0) {
            EXPECT_NEAR(byCone.irradiance, c.expected, 0.01 * c.expected) << c.name;
        }
        if (!c.areaConverges)
            continue;
        const Estimate byArea = estimate(area, c.p, c.n, 0, 800000);
        EXPECT_LT(byArea.worstPdfMismatch, c.areaPdfTolerance) << c.name;
        EXPECT_NEAR(byArea.irradiance, byCone.irradiance, 0.02 * byCone.irradiance) << c.name;
    }
}

TEST(SolidAngleSampling, GlowingSphereLightsTheFloorBelowAsTheFormulaSaysInEveryEngine)
{
    // A sphere of 0.3 m glowing 1.2 m above a floor of albedo 0.5, looked at straight below it:
    // L_floor = 0.5 L sin^2, light samples and rays that hit the sphere weighed together.
    for (Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        auto scene = std::make_shared<Scene>();
        Material floor, glow;
        floor.baseColor = Rgb(0.5f);
        glow.baseColor = Rgb(1.0f);
        glow.glow = 0.2f;
        scene->addInstance(scene->addMesh(floorMesh(6.0f, scene->addMaterial(floor))), Transform());
        Mesh ball;
        ball.spheres.push_back({Vec3(0, 0, 1.2f), 0.3f, scene->addMaterial(glow)});
        scene->addInstance(scene->addMesh(std::move(ball)), Transform());
        ASSERT_TRUE(scene->commit().ok);
        RenderSettings settings;
        settings.engine = engine;
        settings.ambient = AmbientLevel::Off;
        settings.maxBounces = 1;
        settings.indirect = IndirectMode::Off;
        const Camera cam = lookAt({0, 0, 0.85f}, {0, 0, 0}, 0.004f, {0, 1, 0});
        const double seen = centreLuminance(*render(scene, cam, 8, 8, settings, 64).film, 4);
        const double expected = 0.5 * glow.glowLuminance() * (0.3 * 0.3) / (1.2 * 1.2);
        EXPECT_NEAR(seen, expected, 0.03 * expected) << int(engine);
    }
}

// The luminance of the plate straight below (up = false) or above a glowing 0.5 m square
// panel at height z between two large plates, the floor and a ceiling 2 m up: a camera just
// beside the panel's centre looks at it. flipped: the panel's triangles wind the other way. The
// plate looked at has an albedo of 0.5, the other one `facing`.
double plateLuminance(Engine engine, float z, bool flipped, bool up, int bounces, float facing)
{
    auto scene = std::make_shared<Scene>();
    Material plate, other;
    plate.baseColor = Rgb(0.5f);
    other.baseColor = Rgb(facing);
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = 0.3f;
    const uint32_t pm = scene->addMaterial(plate), om = scene->addMaterial(other), gm = scene->addMaterial(glow);
    Mesh floor = floorMesh(6.0f, up ? om : pm), ceiling = floorMesh(6.0f, up ? pm : om);
    for (Vec3& p : ceiling.positions)
        p.z = 2.0f;
    ceiling.indices = {0, 2, 1, 0, 3, 2};  // facing down
    scene->addInstance(scene->addMesh(std::move(floor)), Transform());
    scene->addInstance(scene->addMesh(std::move(ceiling)), Transform());
    Mesh panel;
    panel.positions = {{-0.25f, -0.25f, z}, {0.25f, -0.25f, z}, {0.25f, 0.25f, z}, {-0.25f, 0.25f, z}};
    panel.indices = flipped ? std::vector<uint32_t>{0, 2, 1, 0, 3, 2} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
    panel.material = gm;
    scene->addInstance(scene->addMesh(std::move(panel)), Transform());
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxBounces = bounces;
    settings.indirect = bounces > 1 ? IndirectMode::Interior : IndirectMode::Off;
    settings.indirectBounces = bounces - 1;
    const Camera cam = lookAt({0, 0, up ? z + 0.005f : z - 0.005f}, {0, 0, up ? 2.0f : 0.0f}, 0.004f, {0, 1, 0});
    return centreLuminance(*render(scene, cam, 8, 8, settings, 64).film, 4);
}

// Luminance of a plate of albedo 0.5 straight below the centre of the glowing square at the
// distance h: E = pi L F.
double expectedPlate(double h)
{
    const double x = 0.25 / h, sx = std::sqrt(1.0 + x * x);
    const double factor = 4.0 * (2.0 * x / sx * std::atan(x / sx)) / (2.0 * M_PI);
    return 0.5 * std::pow(0.3, 4.0) * 200000.0 * factor;
}

TEST(TwoSidedGlow, PanelBetweenTwoPlatesLightsBothAsTheFormulaSaysWhicheverWayItWinds)
{
    // Half-way, and 15 cm under the ceiling (where a shadow ray measured from the surface
    // instead of from its own origin ended on the panel).
    for (Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid})
        for (float z : {1.0f, 1.85f})
            for (bool flipped : {false, true}) {
                const std::string what = std::string(engine == Engine::PathTracer ? "path tracer"
                                                     : engine == Engine::Standard ? "standard" : "hybrid") +
                                         " at " + std::to_string(z) + (flipped ? ", flipped" : "");
                // Direct light alone (the plate opposite is black).
                const double below = plateLuminance(engine, z, flipped, false, 1, 0.0f);
                const double above = plateLuminance(engine, z, flipped, true, 1, 0.0f);
                EXPECT_NEAR(below, expectedPlate(z), 0.03 * expectedPlate(z)) << what;
                EXPECT_NEAR(above, expectedPlate(2.0 - z), 0.03 * expectedPlate(2.0 - z)) << what;
            }
}

TEST(TwoSidedGlow, PlatesLitThroughEachOtherStayAlike)
{
    for (Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        const double below = plateLuminance(engine, 1.0f, false, false, 1, 0.0f);
        const double belowAll = plateLuminance(engine, 1.0f, false, false, 4, 0.5f);
        const double aboveAll = plateLuminance(engine, 1.0f, false, true, 4, 0.5f);
        EXPECT_GT(belowAll, 1.02 * below) << int(engine);
        EXPECT_NEAR(belowAll, aboveAll, 0.04 * belowAll) << int(engine);
    }
}

}  // namespace
