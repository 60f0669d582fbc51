// Choosing among many emitters by what they could give the shading point: the probability the
// light tree reports is the frequency with which it picks, lamps behind a one-sided light's back
// or far away get little or nothing, the image keeps its mean against choosing by power alone,
// and renders stay the same on any number of threads.
#include "RenderFixtures.h"

#include "geometry/SceneAccel.h"
#include "lights/LightSet.h"
#include "lights/LightTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace kytest;

void addQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint32_t mat)
{
    const auto base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    m.faceMaterials.insert(m.faceMaterials.end(), {mat, mat});
}

Light areaLight(const Vec3& corner, const Vec3& u, const Vec3& v, float flux)
{
    Light l;
    l.kind = LightKind::Area;
    l.position = corner;
    l.edgeU = u;
    l.edgeV = v;
    l.fluxLumens = flux;
    return l;
}

// Three rooms of 2 x 2 m side by side along x (walls between them, 2 m high, no ceiling), each
// with its own mix of lamps: area lights facing down (and one facing up), points, spots, a
// linear light, a photometric downlight and a glowing luminaire of 16 triangles placed in
// every room (instanced), under a dim uniform sky.
std::shared_ptr<Scene> roomsScene()
{
    auto scene = std::make_shared<Scene>();
    Material plain;
    plain.baseColor = Rgb(0.6f);
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = 0.25f;
    const uint32_t wall = scene->addMaterial(plain), lamp = scene->addMaterial(glow);
    Mesh rooms;
    addQuad(rooms, {-3, -1, 0}, {3, -1, 0}, {3, 1, 0}, {-3, 1, 0}, wall);
    for (float x : {-1.0f, 1.0f}) {
        addQuad(rooms, {x, -1, 0}, {x, 1, 0}, {x, 1, 2}, {x, -1, 2}, wall);
        addQuad(rooms, {x, 1, 0}, {x, -1, 0}, {x, -1, 2}, {x, 1, 2}, wall);
    }
    rooms.material = wall;
    scene->addInstance(scene->addMesh(std::move(rooms)), Transform());

    Mesh panel;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) {
            const float x = -0.2f + 0.1f * float(j), y = -0.1f + 0.1f * float(i);
            addQuad(panel, {x, y, 0}, {x + 0.1f, y, 0}, {x + 0.1f, y + 0.1f, 0}, {x, y + 0.1f, 0}, lamp);
        }
    panel.material = lamp;
    const uint32_t luminaire = scene->addMesh(std::move(panel));

    for (int room = 0; room < 3; ++room) {
        const float cx = -2.0f + 2.0f * float(room);
        for (int k = 0; k < 3; ++k)
            scene->addLight(areaLight({cx - 0.7f + 0.5f * float(k), -0.6f + 0.4f * float(k), 1.8f}, {0, 0.25f, 0},
                                      {0.25f, 0, 0}, 300.0f + 100.0f * float(k)));
        Light point;
        point.position = {cx + 0.5f, 0.5f, 1.2f};
        point.fluxLumens = 400.0f;
        scene->addLight(point);
        Light spot;
        spot.kind = LightKind::Spot;
        spot.position = {cx - 0.4f, 0.4f, 1.9f};
        spot.direction = normalize(Vec3(0.3f, -0.2f, -1.0f));
        spot.beamAngleRadians = 0.6f;
        spot.fluxLumens = 600.0f;
        scene->addLight(spot);
        Light tube;
        tube.kind = LightKind::Linear;
        tube.position = {cx - 0.8f, 0.8f, 1.5f};
        tube.edgeU = {1.2f, 0, 0};
        tube.fluxLumens = 250.0f;
        scene->addLight(tube);
        Light downlight;
        downlight.kind = LightKind::Photometric;
        downlight.position = {cx + 0.6f, -0.6f, 1.95f};
        downlight.goniometry.verticalDegrees = {0, 30, 60, 90};
        downlight.goniometry.horizontalDegrees = {0};
        downlight.goniometry.candela = {500, 400, 150, 0};
        downlight.fluxLumens = 500.0f;
        scene->addLight(downlight);
        scene->addInstance(luminaire, Transform::translation({cx, 0.0f, 1.97f}));
    }
    // Facing up, lighting nothing but the sky above it.
    scene->addLight(areaLight({-2.2f, 0.6f, 1.9f}, {0.3f, 0, 0}, {0, 0.3f, 0}, 800.0f));
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(2.0f)));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

// Frequencies of the choices of n stratified pick numbers at p, by emitter.
std::vector<double> pickFrequencies(const LightSet& lights, const Vec3& p, int n)
{
    std::vector<double> freq(size_t(lights.count()), 0.0);
    for (int k = 0; k < n; ++k) {
        int index;
        float prob;
        if (lights.choose(p, (float(k) + 0.5f) / float(n), index, prob))
            freq[size_t(index)] += 1.0 / n;
    }
    return freq;
}

TEST(LightTree, ProbabilityIsTheFrequencyOfItsPicks)
{
    // Emitters of every orientation kind at random places, of random intensity; or lamps that
    // send light to every side, which far points choose among by intensity alone.
    for (const bool everyDirection : {false, true}) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<LightBounds> items;
        for (int i = 0; i < 150; ++i) {
            LightBounds b;
            const Vec3 c(4.0f * u(rng), 4.0f * u(rng), 2.0f * u(rng));
            const float r = i % 3 == 0 ? 0.0f : 0.3f * (1.0f + u(rng));
            b.lo = c - Vec3(r, r, 0.5f * r);
            b.hi = c + Vec3(r, r, 0.5f * r);
            b.intensity = 100.0f * (1.1f + u(rng));
            b.axis = normalize(Vec3(u(rng), u(rng), u(rng)));
            b.everyDirection = everyDirection;
            switch (everyDirection ? 0 : i % 4) {
            case 0: break;  // every direction
            case 1: b.spread = 0.0f; break;  // one-sided surface
            case 2: b.spread = 0.0f; b.emission = 0.4f; break;  // spot
            default: b.spread = 0.0f; b.twoSided = true; break;
            }
            items.push_back(b);
        }
        items[7].intensity = 0.0f;  // never chosen
        const LightTree tree(items);
        ASSERT_FALSE(tree.empty());
        EXPECT_LT(tree.depth(), 10);

        // Among the emitters, beside them, far off (branches or all of them chosen by
        // intensity), on one.
        const Vec3 points[] = {{0, 0, 0}, {3.5f, -3.5f, 1.0f}, {0.2f, 0.1f, 5.0f}, {-10, 2, -1}, {30, 30, 10}, items[3].lo};
        const int n = 1 << 16;
        for (const Vec3& p : points) {
            std::vector<double> freq(items.size(), 0.0);
            for (int k = 0; k < n; ++k) {
                float uk = (float(k) + 0.5f) / float(n), prob;
                int item;
                if (tree.pick(p, uk, item, prob)) {
                    freq[size_t(item)] += 1.0 / n;
                    ASSERT_FLOAT_EQ(prob, tree.probability(p, item));
                    ASSERT_GE(uk, 0.0f);
                    ASSERT_LT(uk, 1.0f);
                }
            }
            // Picks fail only where a whole branch can reach nothing of p.
            double total = 0.0;
            for (size_t i = 0; i < items.size(); ++i) {
                const double expected = tree.probability(p, int(i));
                total += expected;
                EXPECT_NEAR(freq[i], expected, 2.0 / n + 1e-3 * expected) << "item " << i;
            }
            EXPECT_GT(total, 0.5);
            EXPECT_LT(total, 1.0 + 1e-4);
            EXPECT_EQ(tree.probability(p, 7), 0.0f);
            if (everyDirection) {
                EXPECT_NEAR(total, 1.0, 1e-4);  // every lamp reaches every point
                if (p.x == 30.0f) {  // all of them by intensity
                    EXPECT_NEAR(tree.probability(p, 0) / tree.probability(p, 1), items[0].intensity / items[1].intensity, 1e-4);
                }
            }
        }
    }
}

TEST(LightSetChoice, ReportedProbabilityIsTheFrequencyOfTheChoice)
{
    const auto scene = roomsScene();
    const LightSet lights(*scene, 4.0f);
    ASSERT_GE(lights.environmentIndex(), 0);
    ASSERT_GT(lights.lightsShare(), 0.5f);
    // Room centres on the floor, a corner, next to a lamp, above the rooms.
    const Vec3 points[] = {{-2, 0, 0}, {0, 0, 0.01f}, {2.9f, 0.9f, 0.5f}, {-1.9f, 0.5f, 1.2f}, {0, 0, 3}};
    const int n = 1 << 16;
    for (const Vec3& p : points) {
        const std::vector<double> freq = pickFrequencies(lights, p, n);
        double total = 0.0;
        for (int i = 0; i < lights.count(); ++i) {
            const double expected = lights.pickProbability(i, p);
            total += expected;
            EXPECT_NEAR(freq[size_t(i)], expected, 2.0 / n + 1e-3 * expected) << "emitter " << i;
        }
        EXPECT_GT(total, 0.5);
        EXPECT_LT(total, 1.0 + 1e-4);
        // The sky keeps its fixed share wherever the point is.
        EXPECT_FLOAT_EQ(float(lights.pickProbability(lights.environmentIndex(), p)), 1.0f - lights.lightsShare());
    }
}

TEST(LightSetChoice, SampledDensityIsTheDensityTheHitReports)
{
    // Area lights and the glowing triangles of instanced luminaires (chosen by their own tree).
    const auto scene = roomsScene();
    const LightSet lights(*scene, 4.0f);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int areas = 0, triangles = 0;
    for (const Vec3& p : {Vec3(-2, 0, 0.01f), Vec3(0.3f, -0.2f, 0.5f), Vec3(2.5f, 0.5f, 1.0f), Vec3(-1.9f, 0.1f, 1.9f)})
        for (int i = 0; i < 1500; ++i) {
            LightSample ls;
            if (!lights.sample(p, u(rng), u(rng), u(rng), ls) || ls.delta || ls.environment)
                continue;
            EmitterHit hit;
            if (lights.intersectAreaLights(p, ls.wi, 1e30f, false, hit)) {
                if (std::fabs(hit.t - ls.distance) > 1e-3f * ls.distance)
                    continue;  // another light lies in front
                EXPECT_NEAR(lights.pdfHit(hit.light, p, ls.wi, hit.t), ls.pdf, 1e-3f * ls.pdf);
                ++areas;
                continue;
            }
            RTCRayHit rh{};
            rh.ray = {p.x, p.y, p.z, 0.0f, ls.wi.x, ls.wi.y, ls.wi.z, 0.0f, 1e30f, 0xFFFFFFFFu, 0, 0};
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            RTCIntersectContext ic;
            rtcInitIntersectContext(&ic);
            rtcIntersect1(scene->accel().rtcScene(), &ic, &rh);
            ASSERT_NE(rh.hit.geomID, RTC_INVALID_GEOMETRY_ID);
            if (std::fabs(rh.ray.tfar - ls.distance) > 1e-3f * ls.distance)
                continue;  // a wall in between
            const uint32_t instance = scene->accel().resolve(rh.hit.geomID, rh.hit.instID[0], rh.hit.geomID).instance;
            const int light = lights.triangleLight(instance, rh.hit.primID);
            ASSERT_GE(light, 0);
            EXPECT_NEAR(lights.pdfHit(light, p, ls.wi, rh.ray.tfar, rh.hit.primID), ls.pdf, 2e-3f * ls.pdf);
            ++triangles;
        }
    EXPECT_GT(areas, 100);
    EXPECT_GT(triangles, 60);
}

TEST(LightSetChoice, LightsBehindAOneSidedLightOrFarAwayGetLittle)
{
    // A point under a light facing it, a light of the same flux facing away, and one 30 m away.
    auto scene = std::make_shared<Scene>();
    Material m;
    scene->addInstance(scene->addMesh(floorMesh(1.0f, scene->addMaterial(m))), Transform());
    scene->addLight(areaLight({-0.25f, -0.25f, 2}, {0, 0.5f, 0}, {0.5f, 0, 0}, 1000.0f));   // faces down
    scene->addLight(areaLight({-0.25f, -0.25f, 2.1f}, {0.5f, 0, 0}, {0, 0.5f, 0}, 1000.0f)); // faces up
    scene->addLight(areaLight({30, -0.25f, 2}, {0, 0.5f, 0}, {0.5f, 0, 0}, 1000.0f));       // far
    Light spot;
    spot.kind = LightKind::Spot;
    spot.position = {0.5f, 0, 2};
    spot.direction = {1, 0, 0};  // away from the point
    spot.beamAngleRadians = 0.5f;
    spot.fluxLumens = 1000.0f;
    scene->addLight(spot);
    Light downlight;  // under the point, shining down
    downlight.kind = LightKind::Photometric;
    downlight.position = {0, 0.2f, -0.5f};
    downlight.goniometry.verticalDegrees = {0, 45, 90};
    downlight.goniometry.horizontalDegrees = {0};
    downlight.goniometry.candela = {300, 200, 50};
    downlight.fluxLumens = 1000.0f;
    scene->addLight(downlight);
    ASSERT_TRUE(scene->commit().ok);
    const Vec3 p(0, 0, 0);

    const LightSet tree(*scene, 16.0f, LightSet::kAreaLightLoopLimit, LightSelection::Tree);
    ASSERT_EQ(tree.count(), 5);
    EXPECT_GE(tree.pickProbability(0, p), 0.99f);  // facing it
    EXPECT_EQ(tree.pickProbability(1, p), 0.0f);   // its back to the point
    EXPECT_LE(tree.pickProbability(2, p), 0.005f); // far away
    EXPECT_EQ(tree.pickProbability(3, p), 0.0f);   // aimed elsewhere
    EXPECT_EQ(tree.pickProbability(4, p), 0.0f);   // shining away
    // Above them the light facing up is the one that counts; beside the downlight, at its
    // height, its last angle still lights the point, so it must keep a chance there.
    EXPECT_GE(tree.pickProbability(1, {0, 0, 3}), 0.99f);
    EXPECT_GT(tree.pickProbability(4, {0.3f, 0.2f, -0.5f}), 0.0f);
    EXPECT_EQ(tree.pickProbability(4, {0.3f, 0.2f, -0.45f}), 0.0f);
    // Chosen by power alone, each gets its share everywhere.
    const LightSet power(*scene, 16.0f, LightSet::kAreaLightLoopLimit, LightSelection::Power);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(power.pickProbability(i, p), 0.2f);
}

double regionMean(const Film& film, int x0, int x1)
{
    double s = 0.0;
    for (int y = 0; y < film.height(); ++y)
        for (int x = x0; x < x1; ++x)
            s += film.combined(x, y, unitMultipliers()).luminance();
    return s / double((x1 - x0) * film.height());
}

TEST(LightSetChoice, ImageKeepsItsMeanAgainstChoosingByPowerAlone)
{
    const auto scene = roomsScene();
    const Camera top = lookAt({0, -0.01f, 7.0f}, {0, 0, 0}, 1.0f);
    RenderSettings settings;
    settings.maxBounces = 2;
    settings.maxThreads = 4;
    const int w = 48, h = 16, passes = 384;
    settings.lightSelection = LightSelection::Tree;
    const RenderRun tree = render(scene, top, w, h, settings, passes);
    settings.lightSelection = LightSelection::Power;
    const RenderRun power = render(scene, top, w, h, settings, passes);
    // Each room (a third of the image) within the noise of the passes.
    for (int room = 0; room < 3; ++room) {
        const double a = regionMean(*tree.film, room * w / 3, (room + 1) * w / 3);
        const double b = regionMean(*power.film, room * w / 3, (room + 1) * w / 3);
        EXPECT_GT(b, 10.0);
        EXPECT_NEAR(a, b, 0.02 * b) << "room " << room;
    }
}

TEST(LightSetChoice, RendersAlikeOnAnyNumberOfThreads)
{
    const auto scene = roomsScene();
    const Camera top = lookAt({0, -0.01f, 7.0f}, {0, 0, 0}, 1.0f);
    RenderSettings settings;
    settings.maxBounces = 2;
    settings.maxThreads = 1;
    const RenderRun one = render(scene, top, 24, 8, settings, 4);
    settings.maxThreads = 4;
    const RenderRun four = render(scene, top, 24, 8, settings, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            const Rgb a = one.film->combined(x, y, unitMultipliers()), b = four.film->combined(x, y, unitMultipliers());
            ASSERT_EQ(a.r, b.r);
            ASSERT_EQ(a.g, b.g);
            ASSERT_EQ(a.b, b.b);
        }
}

TEST(LightSetChoice, EveryEngineWeighsAGlowingTriangleHitByItsOwnDensity)
{
    // A glowing fan of triangles of very unequal size just above a rough floor: BSDF rays that
    // meet the small triangles are weighed against light sampling with those triangles'
    // densities, in the Hybrid engine as in the Path Tracer, so both show the same floor.
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(0.8f);
    Material glow;
    glow.baseColor = Rgb(1.0f);
    glow.glow = 0.3f;
    scene->addInstance(scene->addMesh(floorMesh(2.0f, scene->addMaterial(floor))), Transform());
    Mesh fan;  // 16 triangles from the rim of a square to a point near one corner
    fan.positions.push_back({0.45f, 0.45f, 0.3f});
    for (int i = 0; i < 16; ++i) {
        const float t = -0.5f + 0.25f * float(i % 4);
        const Vec3 rim[4] = {{t, -0.5f, 0.3f}, {0.5f, t, 0.3f}, {-t, 0.5f, 0.3f}, {-0.5f, -t, 0.3f}};
        fan.positions.push_back(rim[i / 4]);
    }
    for (uint32_t i = 0; i < 16; ++i)
        fan.indices.insert(fan.indices.end(), {0, 1 + (i + 1) % 16, 1 + i});
    fan.material = scene->addMaterial(glow);
    scene->addInstance(scene->addMesh(std::move(fan)), Transform());
    ASSERT_TRUE(scene->commit().ok);
    // From below the fan's plane (the camera sees the floor beside and under it).
    const Camera cam = lookAt({0, -1.2f, 0.25f}, {0, 0, 0}, 1.2f);
    RenderSettings settings;
    settings.maxBounces = 1;
    settings.ambient = AmbientLevel::Off;
    settings.engine = Engine::PathTracer;
    const RenderRun path = render(scene, cam, 24, 16, settings, 256);
    settings.engine = Engine::Hybrid;
    settings.causticsDisabled = true;
    const RenderRun hybrid = render(scene, cam, 24, 16, settings, 256);
    const double a = regionMean(*path.film, 0, 24), b = regionMean(*hybrid.film, 0, 24);
    EXPECT_GT(a, 1.0);
    EXPECT_NEAR(b, a, 0.01 * a);
}

}  // namespace
