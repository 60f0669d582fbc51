// Every kind of emitter against its own density, from one table: the light it sends through a
// sphere around it, estimated from its samples (value x cosine / pdf at points all over the
// sphere), is the flux physics gives it (for the sky, the light falling on the sphere), and
// each sample's density is the density the integrators weigh a ray with when it hits the
// emitter there (none for lights without area).
#include "RenderFixtures.h"

#include "geometry/SceneAccel.h"
#include "lights/LightSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using namespace kytest;

Material glowing(float glow, const Rgb& colour = Rgb(1.0f))
{
    Material m;
    m.baseColor = colour;
    m.glow = glow;
    return m;
}

// A placement turned 30 degrees about z, scaled by s and moved to t.
Transform placed(float s, const Vec3& t)
{
    Transform x;
    const float c = std::cos(0.5236f) * s, n = std::sin(0.5236f) * s;
    x.m[0][0] = c;
    x.m[0][1] = -n;
    x.m[1][0] = n;
    x.m[1][1] = c;
    x.m[2][2] = s;
    x.m[0][3] = t.x;
    x.m[1][3] = t.y;
    x.m[2][3] = t.z;
    return x;
}

struct KindCase {
    const char* name;
    // Adds the one emitter to the scene and returns the flux (lm) it sends through a sphere
    // around it (for the sky: the light arriving on the sphere's inside from everywhere).
    std::function<double(Scene&)> build;
    Vec3 centre;    // of the sphere
    float radius;
    bool delta;     // a light without area
};

const KindCase kKinds[] = {
    {"point",
     [](Scene& s) {
         Light l;
         l.position = {0.3f, -0.2f, 1.0f};
         l.fluxLumens = 1200.0f;
         s.addLight(l);
         return 1200.0;
     },
     {0.3f, -0.2f, 1.0f}, 2.0f, true},
    {"spot",
     [](Scene& s) {
         Light l;
         l.kind = LightKind::Spot;
         l.position = {0, 0, 1};
         l.direction = normalize(Vec3(0.4f, 0.2f, -1.0f));
         l.beamAngleRadians = 0.9f;
         l.diffuser = 0.4f;
         l.fluxLumens = 800.0f;
         s.addLight(l);
         return 800.0;
     },
     {0.1f, 0, 1}, 2.0f, true},
    {"photometric",
     [](Scene& s) {
         Light l;
         l.kind = LightKind::Photometric;
         l.position = {0, 0, 2};
         l.direction = normalize(Vec3(0.2f, 0, -1));
         l.goniometry.verticalDegrees = {0, 30, 60, 90};
         l.goniometry.horizontalDegrees = {0, 90};
         l.goniometry.candela = {500, 400, 150, 0, 300, 300, 200, 0};
         l.fluxLumens = 500.0f;
         s.addLight(l);
         return 500.0;
     },
     {0, 0, 2}, 3.0f, true},
    {"linear",
     [](Scene& s) {
         Light l;
         l.kind = LightKind::Linear;
         l.position = {-0.6f, 0.1f, 1.5f};
         l.edgeU = {1.2f, 0.3f, 0};
         l.fluxLumens = 250.0f;
         s.addLight(l);
         return 250.0;
     },
     {0, 0.25f, 1.5f}, 2.5f, true},
    {"area",
     [](Scene& s) {
         Light l;
         l.kind = LightKind::Area;
         l.position = {-0.25f, -0.15f, 1.0f};
         l.edgeU = {0, 0.3f, 0};
         l.edgeV = {0.5f, 0, 0.1f};
         l.fluxLumens = 1000.0f;
         s.addLight(l);
         return 1000.0;
     },
     {0, 0, 1}, 1.5f, false},
    {"glowing triangle",
     [](Scene& s) {
         // Both sides glow: 2 pi A L.
         const Material m = glowing(0.3f);
         Mesh mesh;
         mesh.positions = {{-0.4f, -0.3f, 1}, {0.6f, -0.2f, 1}, {0.0f, 0.5f, 1.2f}};
         mesh.indices = {0, 1, 2};
         mesh.material = s.addMaterial(m);
         const double area = 0.5 * length(cross(mesh.positions[1] - mesh.positions[0], mesh.positions[2] - mesh.positions[0]));
         s.addInstance(s.addMesh(std::move(mesh)), Transform());
         return 2.0 * M_PI * area * m.glowLuminance();
     },
     {0, 0, 1}, 1.5f, false},
    {"placed glowing panel",
     [](Scene& s) {
         // Twelve triangles of two colours (chosen by their own tree), turned, scaled and moved.
         const Material a = glowing(0.3f), b = glowing(0.25f, Rgb(1.0f, 0.5f, 0.25f));
         const uint32_t ma = s.addMaterial(a), mb = s.addMaterial(b);
         Mesh mesh;
         double radiantArea = 0.0;
         for (int i = 0; i < 6; ++i) {
             const float x = -0.3f + 0.1f * float(i);
             const auto base = uint32_t(mesh.positions.size());
             mesh.positions.insert(mesh.positions.end(), {{x, -0.1f, 0}, {x + 0.1f, -0.1f, 0}, {x + 0.1f, 0.1f, 0.02f}, {x, 0.1f, 0.02f}});
             mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
             const Material& m = i % 2 ? b : a;
             mesh.faceMaterials.insert(mesh.faceMaterials.end(), {i % 2 ? mb : ma, i % 2 ? mb : ma});
             const double quad = length(cross(Vec3(0.1f, 0, 0), Vec3(0, 0.2f, 0.02f)));
             radiantArea += quad * (m.baseColor * m.glowLuminance()).luminance();
         }
         mesh.material = ma;
         s.addInstance(s.addMesh(std::move(mesh)), placed(1.5f, {0.2f, 0.1f, 1.0f}));
         return 2.0 * M_PI * radiantArea * 1.5 * 1.5;
     },
     {0.2f, 0.1f, 1.0f}, 1.5f, false},
    {"glowing sphere",
     [](Scene& s) {
         // A placement at half size: a sphere of 0.3 m, pi L over 4 pi r^2.
         const Material m = glowing(0.2f, Rgb(0.5f, 1.0f, 1.0f));
         Mesh mesh;
         mesh.spheres.push_back({Vec3(0.2f, 0, 0), 0.6f, s.addMaterial(m)});
         s.addInstance(s.addMesh(std::move(mesh)), placed(0.5f, {0, 0, 1}));
         return M_PI * (m.baseColor * m.glowLuminance()).luminance() * 4.0 * M_PI * 0.3 * 0.3;
     },
     {0.0866f, 0.05f, 1.0f}, 1.2f, false},
    {"sky",
     [](Scene& s) {
         // Every point of the sphere's inside sees half the sky: pi L on each square metre.
         s.setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(2.0f)));
         return M_PI * 2.0 * 4.0 * M_PI * 3.0 * 3.0;
     },
     {0, 0, 0}, 3.0f, false},
};

// The density with which the set's sampling reaches what the ray from p along wi hits first, as
// the integrators ask for it (area lights, glowing surfaces, the sky); -1 when the ray misses
// the emitter.
float densityOfHit(const Scene& scene, const LightSet& lights, const Vec3& p, const Vec3& wi, float distance)
{
    EmitterHit eh;
    if (lights.intersectAreaLights(p, wi, 1e30f, false, eh))
        return std::fabs(eh.t - distance) <= 1e-3f * distance ? lights.pdfHit(eh.light, p, wi, eh.t) : -1.0f;
    RTCRayHit rh = rayHit(p, wi, 0.0f, 1e30f, kMaskShadow);
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    rtcIntersect1(scene.accel().rtcScene(), &ic, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return std::isinf(distance) ? lights.pdfEnvironment(wi) : -1.0f;
    if (!(std::fabs(rh.ray.tfar - distance) <= 1e-3f * distance))
        return -1.0f;
    const PlacementGeometry g = scene.accel().resolve(rh.hit.geomID, rh.hit.instID[0], rh.hit.geomID);
    const int light = lights.surfaceLight(g.instance, rh.hit.primID, g.spheres);
    return light >= 0 ? lights.pdfHit(light, p, wi, rh.ray.tfar, rh.hit.primID) : -1.0f;
}

TEST(EmitterKinds, SamplesCarryTheFluxAndTheDensityAHitIsWeighedWith)
{
    for (const KindCase& k : kKinds) {
        auto scene = std::make_shared<Scene>();
        const double expected = k.build(*scene);
        ASSERT_TRUE(scene->commit().ok) << k.name;
        const LightSet lights(*scene, 4.0f);
        ASSERT_EQ(lights.count(), 1) << k.name;
        EXPECT_EQ(lights.isPointLike(0), k.delta) << k.name;
        // Points spread evenly over the sphere (a Fibonacci lattice), each looking inwards.
        const int n = 200000;
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0.0f, 0.99999994f);
        double sum = 0.0, worstMismatch = 0.0;
        int compared = 0;
        for (int i = 0; i < n; ++i) {
            const float z = 1.0f - (2.0f * float(i) + 1.0f) / float(n), r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float phi = 2.399963f * float(i);
            const Vec3 out(r * std::cos(phi), r * std::sin(phi), z);
            const Vec3 p = k.centre + out * k.radius;
            LightSample ls;
            if (!lights.sampleOne(0, p, u(rng), u(rng), ls))
                continue;
            ASSERT_EQ(ls.delta, k.delta) << k.name;
            ASSERT_GT(ls.pdf, 0.0f) << k.name;
            const float c = -dot(ls.wi, out);
            if (c > 0.0f)
                sum += double((ls.environment ? ls.envRadiance.sum() : ls.value).luminance()) * c / ls.pdf;
            if (i % 16 != 0)
                continue;
            if (k.delta) {
                EXPECT_EQ(lights.pdfHit(0, p, ls.wi, ls.distance), 0.0f) << k.name;
                continue;
            }
            const float hit = densityOfHit(*scene, lights, p, ls.wi, ls.distance);
            if (hit < 0.0f)
                continue;
            worstMismatch = std::max(worstMismatch, std::fabs(double(hit) / double(ls.pdf) - 1.0));
            ++compared;
        }
        const double flux = 4.0 * M_PI * double(k.radius) * double(k.radius) * sum / n;
        EXPECT_NEAR(flux, expected, 0.005 * expected) << k.name;
        if (!k.delta) {
            EXPECT_GT(compared, n / 64) << k.name;
            EXPECT_LT(worstMismatch, 2e-3) << k.name;
        }
    }
}

}  // namespace
