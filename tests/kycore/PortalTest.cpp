// Daylight portals: a closed room lit by a uniform sky through one window. Sampling the sky
// through the window must leave the image's mean where plain path tracing puts it (within the
// noise of a long reference) and bring the error at equal passes well down; the portal
// density must integrate to one; the Hybrid engine's photons and the portals must not count the
// same light twice; the image stays the same whatever the thread count.
#include "PortalFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace kytest;

namespace {

void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint32_t material)
{
    const uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    m.faceMaterials.insert(m.faceMaterials.end(), {material, material});
}

enum class Pane { GlassSlab, TintedSlab, ClearOpening, ClearSlab, Hole };

struct Room {
    std::shared_ptr<Scene> scene;
    uint32_t windowInstance = 0;
};

// A 4 x 4 x 3 m room with a 1.2 x 1 m window in its north wall (y = 2), under a uniform sky.
// The window holds a pane of glass 1 cm thick (clear, or tinted with some Fresnel weighting),
// or a clear sheet (IOR 1) marking an opening, or a slab 1 cm thick of that clear sheet (two
// faces that bend and dim nothing), or nothing at all (a hole, which cannot be a portal).
// With glassBox, a glass cube of 0.4 m stands on the floor, a second portal (as a glass bowl is
// one with automatic portals). automatic: both portals are found by their material.
Room windowRoom(Pane pane, bool portal, bool glassBox = false, bool automatic = false)
{
    Room room;
    room.scene = std::make_shared<Scene>();
    Scene& s = *room.scene;
    Material wall;
    wall.baseColor = Rgb(0.6f);
    const uint32_t w = s.addMaterial(wall);
    Material glass;
    glass.baseColor = pane == Pane::TintedSlab ? Rgb(0.5f, 0.8f, 0.9f) : Rgb(1.0f);
    glass.transparency = pane == Pane::TintedSlab ? 0.9f : 1.0f;
    glass.transparencyFresnel = pane == Pane::TintedSlab ? 1.6f : 1.0f;
    glass.ior = pane == Pane::ClearOpening || pane == Pane::ClearSlab ? 1.0f : 1.5f;
    const uint32_t g = s.addMaterial(glass);

    Mesh shell;
    const float x0 = -2, x1 = 2, y0 = -2, y1 = 2, z1 = 3;
    addQuad(shell, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, w);     // floor
    addQuad(shell, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, w);  // ceiling
    addQuad(shell, {x0, y0, 0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, 0}, w);    // south
    addQuad(shell, {x0, y0, 0}, {x0, y1, 0}, {x0, y1, z1}, {x0, y0, z1}, w);    // west
    addQuad(shell, {x1, y0, 0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, 0}, w);    // east
    // The north wall around the opening x in [-0.6, 0.6], z in [1, 2].
    const float wx0 = -0.6f, wx1 = 0.6f, wz0 = 1.0f, wz1 = 2.0f;
    addQuad(shell, {x0, y1, 0}, {x1, y1, 0}, {x1, y1, wz0}, {x0, y1, wz0}, w);
    addQuad(shell, {x0, y1, wz1}, {x1, y1, wz1}, {x1, y1, z1}, {x0, y1, z1}, w);
    addQuad(shell, {x0, y1, wz0}, {wx0, y1, wz0}, {wx0, y1, wz1}, {x0, y1, wz1}, w);
    addQuad(shell, {wx1, y1, wz0}, {x1, y1, wz0}, {x1, y1, wz1}, {wx1, y1, wz1}, w);
    s.addInstance(s.addMesh(std::move(shell)), Transform());

    Mesh window;
    if (pane == Pane::Hole) {
        s.setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
        EXPECT_TRUE(s.commit().ok);
        return room;
    }
    const bool slab = pane != Pane::ClearOpening;
    const float half = slab ? 0.005f : 0.0f;
    addQuad(window, {wx0, y1 - half, wz0}, {wx1, y1 - half, wz0}, {wx1, y1 - half, wz1}, {wx0, y1 - half, wz1}, g);
    if (slab)
        addQuad(window, {wx0, y1 + half, wz0}, {wx0, y1 + half, wz1}, {wx1, y1 + half, wz1}, {wx1, y1 + half, wz0}, g);
    room.windowInstance = uint32_t(s.instances().size());
    s.addInstance(s.addMesh(std::move(window)), Transform());
    if (portal)
        s.addDaylightPortal({room.windowInstance, {}, automatic});
    if (glassBox) {
        Mesh box;
        const float a = 0.8f, b = 1.2f, h = 0.4f;
        addQuad(box, {a, -0.2f, 0.01f}, {b, -0.2f, 0.01f}, {b, 0.2f, 0.01f}, {a, 0.2f, 0.01f}, g);
        addQuad(box, {a, -0.2f, h}, {a, 0.2f, h}, {b, 0.2f, h}, {b, -0.2f, h}, g);
        addQuad(box, {a, -0.2f, 0.01f}, {a, -0.2f, h}, {b, -0.2f, h}, {b, -0.2f, 0.01f}, g);
        addQuad(box, {a, 0.2f, 0.01f}, {b, 0.2f, 0.01f}, {b, 0.2f, h}, {a, 0.2f, h}, g);
        addQuad(box, {a, -0.2f, 0.01f}, {a, 0.2f, 0.01f}, {a, 0.2f, h}, {a, -0.2f, h}, g);
        addQuad(box, {b, -0.2f, 0.01f}, {b, -0.2f, h}, {b, 0.2f, h}, {b, 0.2f, 0.01f}, g);
        const uint32_t boxInstance = uint32_t(s.instances().size());
        s.addInstance(s.addMesh(std::move(box)), Transform());
        s.addDaylightPortal({boxInstance, {}, automatic});
    }
    s.setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
    EXPECT_TRUE(s.commit().ok);
    return room;
}

// Looks from the south of the room at the floor and the walls below the window (the window
// itself, whose edges only show how pixels are covered, stays out of the picture).
Camera roomCamera()
{
    return lookAt({0.0f, -1.5f, 1.2f}, {0.0f, 0.5f, 0.0f}, 1.3f);
}

constexpr int kWidth = 12, kHeight = 8;

std::vector<double> renderRoom(Pane pane, bool portal, Engine engine, int passes, uint32_t seed, int threads = 2,
                               int bounces = 8)
{
    RenderSettings settings = daylightSettings(engine, threads, seed);
    settings.maxBounces = bounces;
    const Room room = windowRoom(pane, portal);
    const RenderRun run = render(room.scene, roomCamera(), kWidth, kHeight, settings, passes);
    EXPECT_EQ(run.film->passes(), passes);
    return luminances(*run.film);
}

Estimate renderEstimate(Pane pane, bool portal, Engine engine, int passes, int renders, uint32_t seed)
{
    return estimateOf([&](uint32_t s) { return renderRoom(pane, portal, engine, passes, s); }, renders, seed);
}

struct PaneCase {
    const char* name;
    Pane pane;
    Engine engine = Engine::PathTracer;
};

class WindowRoom : public ::testing::TestWithParam<PaneCase> {};

TEST_P(WindowRoom, PortalsKeepTheMeanAndCutTheError) {
    const PaneCase c = GetParam();
    // The reference: plain path tracing, long, with sample patterns of its own.
    const Estimate reference = renderEstimate(c.pane, false, c.engine, 96, 10, 991u);
    const std::vector<double> plain = renderRoom(c.pane, false, c.engine, 24, 7u);
    const Estimate portals = renderEstimate(c.pane, true, c.engine, 24, 8, 7u);
    ASSERT_GT(reference.mean, 0.0);
    expectSameMean(portals, reference, c.name);
    // At equal passes (the first of the portal renders has the plain render's pattern).
    const double errPlain = rmse(plain, reference.image), errPortals = rmse(portals.images.front(), reference.image);
    EXPECT_LT(2.0 * errPortals, errPlain) << c.name << ": portals " << errPortals << ", plain " << errPlain;

}

TEST(WindowRoomAutomaticPortals, OnlyTheWindowSeparatesInsideFromOutside) {
    // Found by their glass, the window stays a portal and the cube standing in the room does
    // not; marked by hand, both are.
    for (bool automatic : {true, false}) {
        const Room room = windowRoom(Pane::GlassSlab, true, true, automatic);
        const PortalRig rig = portalRig(*room.scene);
        EXPECT_TRUE(rig.portals->isPortalFace(room.windowInstance, 0)) << automatic;
        EXPECT_TRUE(rig.portals->isPortalFace(room.windowInstance, 2)) << automatic;
        EXPECT_EQ(rig.portals->isPortalFace(room.windowInstance + 1, 0), !automatic);
        EXPECT_EQ(rig.portals->isPortalFace(room.windowInstance + 1, 3), !automatic);
    }
}

TEST(WindowRoomBounces, ClearGlassCrossedOnTheWayOutLeavesTheBouncesToTheRoom) {
    // Glass that bends and dims nothing lights the room as the bare hole does, whatever the
    // bounce limit: its two faces are no bounces.
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid})
        for (int bounces : {1, 2, 8}) {
            const auto renderWith = [&](Pane pane, bool portal, uint32_t seed) {
                return renderRoom(pane, portal, engine, 24, seed, 2, bounces);
            };
            const Estimate hole = estimateOf([&](uint32_t s) { return renderWith(Pane::Hole, false, s); }, 8, 300u);
            const Estimate slab = estimateOf([&](uint32_t s) { return renderWith(Pane::ClearSlab, true, s); }, 8, 400u);
            const Estimate bare = estimateOf([&](uint32_t s) { return renderWith(Pane::ClearSlab, false, s); }, 8, 500u);
            const std::string what = std::string(engine == Engine::PathTracer ? "path tracer" : "hybrid") + ", " +
                                     std::to_string(bounces) + " bounces";
            ASSERT_GT(hole.mean, 0.0) << what;
            expectSameMean(slab, hole, (what + ", through portals").c_str());
            expectSameMean(bare, hole, (what + ", without portals").c_str());
        }
}

TEST(WindowRoomCaustics, DisablingCausticsKeepsTheSkyThroughThePortalsGlass) {
    for (Engine engine : {Engine::PathTracer, Engine::Hybrid}) {
        const auto renderWith = [&](bool disabled, uint32_t seed) {
            RenderSettings settings = daylightSettings(engine, 2, seed);
            settings.causticsDisabled = disabled;
            const Room room = windowRoom(Pane::ClearSlab, true);
            return luminances(*render(room.scene, roomCamera(), kWidth, kHeight, settings, 24).film);
        };
        const Estimate on = estimateOf([&](uint32_t s) { return renderWith(false, s); }, 8, 600u);
        const Estimate off = estimateOf([&](uint32_t s) { return renderWith(true, s); }, 8, 700u);
        ASSERT_GT(on.mean, 0.0);
        expectSameMean(off, on, engine == Engine::PathTracer ? "path tracer" : "hybrid");
    }
}

INSTANTIATE_TEST_SUITE_P(Panes, WindowRoom,
                         ::testing::Values(PaneCase{"GlassSlab", Pane::GlassSlab},
                                           PaneCase{"TintedSlab", Pane::TintedSlab},
                                           PaneCase{"ClearOpening", Pane::ClearOpening},
                                           PaneCase{"StandardEngine", Pane::GlassSlab, Engine::Standard}),
                         [](const ::testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

TEST(WindowRoomHybrid, PhotonsAndPortalsCountTheWindowOnce) {
    // Through clear glass the first bounce's daylight is the photons' part; the portals must
    // leave it to them, so the mean stays where it is without portals (counted twice, that
    // light would raise it by more than half).
    const Estimate without = renderEstimate(Pane::GlassSlab, false, Engine::Hybrid, 96, 6, 3u);
    const Estimate with = renderEstimate(Pane::GlassSlab, true, Engine::Hybrid, 64, 6, 31u);
    ASSERT_GT(without.mean, 0.0);
    expectSameMean(with, without, "hybrid");
    EXPECT_LT(4.0 * std::hypot(with.standardError, without.standardError), 0.3 * without.mean);
}

TEST(WindowRoomThreads, SameImageWhateverTheThreadCount) {
    const std::vector<double> one = renderRoom(Pane::GlassSlab, true, Engine::PathTracer, 3, 11u, 1);
    const std::vector<double> three = renderRoom(Pane::GlassSlab, true, Engine::PathTracer, 3, 11u, 3);
    ASSERT_EQ(one.size(), three.size());
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(one[i], three[i]) << "pixel " << i;
}

struct DensityCase {
    const char* name;
    Vec3 from;
    bool glassBox;
};

class PortalDensity : public ::testing::TestWithParam<DensityCase> {};

// Over uniformly chosen directions, 4 pi times the mean density is the probability that
// sampling finds a direction at all (one, for every way of choosing, at these points inside
// the room). Every sampled direction has the density pdf() gives.
TEST_P(PortalDensity, IntegratesToOneAndMatchesSampling) {
    const DensityCase c = GetParam();
    const Room room = windowRoom(Pane::GlassSlab, true, c.glassBox);
    for (PortalChoice choice : {PortalChoice::Nearby, PortalChoice::Every}) {
        SCOPED_TRACE(choice == PortalChoice::Nearby ? "nearby" : "every");
        const PortalRig rig = portalRig(*room.scene, choice);
        const PortalSet& portals = *rig.portals;
        ASSERT_EQ(portals.triangleCount(), c.glassBox ? 16u : 4u);
        ASSERT_EQ(portals.portalCount(), c.glassBox ? 2u : 1u);
        const float boxArea = 2.0f * 0.4f * 0.4f + 4.0f * 0.4f * 0.39f;
        EXPECT_NEAR(portals.area(), 2.0f * 1.2f * 1.0f + (c.glassBox ? boxArea : 0.0f), 1e-4f);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        double sum = 0.0, sum2 = 0.0;
        const int n = 400000;
        for (int i = 0; i < n; ++i) {
            const float z = 1.0f - 2.0f * u(rng), phi = 2.0f * kPi * u(rng);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const double x = 4.0 * kPi * portals.pdf(c.from, {r * std::cos(phi), r * std::sin(phi), z});
            sum += x;
            sum2 += x * x;
        }
        const double estimate = sum / n, standardError = std::sqrt((sum2 / n - estimate * estimate) / n);
        EXPECT_NEAR(estimate, 1.0, 4.0 * standardError + 0.005) << c.name << ", standard error " << standardError;
        for (int i = 0; i < 200; ++i) {
            Vec3 wi;
            float pdf;
            ASSERT_TRUE(portals.sample(c.from, u(rng), u(rng), wi, pdf));
            EXPECT_NEAR(pdf, portals.pdf(c.from, wi), 1e-3f * pdf);
            if (c.glassBox)
                continue;
            // The direction leads to one of the pane's faces.
            bool onPane = false;
            for (float faceY : {1.995f, 2.005f}) {
                const float t = (faceY - c.from.y) / wi.y;
                const Vec3 q = c.from + wi * t;
                onPane = onPane || (t > 0.0f && std::fabs(q.x) <= 0.601f && q.z >= 0.999f && q.z <= 2.001f);
            }
            EXPECT_TRUE(onPane) << c.name << ": " << wi.x << " " << wi.y << " " << wi.z;
        }
        // Away from the portals no direction finds them.
        EXPECT_EQ(portals.pdf(c.from, normalize(Vec3(-0.3f, -1.0f, 0.2f))), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, PortalDensity,
                         ::testing::Values(DensityCase{"RoomCentre", {0.0f, 0.0f, 1.0f}, false},
                                           DensityCase{"NearTheWindow", {0.5f, 1.7f, 1.2f}, false},
                                           DensityCase{"FarCorner", {-1.9f, -1.9f, 0.1f}, false},
                                           DensityCase{"TwoPortalsCentre", {0.0f, 0.0f, 1.0f}, true},
                                           DensityCase{"TwoPortalsBesideTheBox", {0.5f, 0.0f, 0.3f}, true}),
                         [](const ::testing::TestParamInfo<DensityCase>& info) { return std::string(info.param.name); });

TEST(PortalScene, RefusesPortalsOfMissingPlacementsOrFaces) {
    for (const DaylightPortal& bad : {DaylightPortal{7, {}}, DaylightPortal{0, {2}}}) {
        Scene s;
        s.addInstance(s.addMesh(floorMesh(1.0f, s.addMaterial(Material{}))), Transform());
        s.addDaylightPortal(bad);
        const Result r = s.commit();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("daylight portal"), std::string::npos) << r.error;
    }
}

}  // namespace
