// Path guiding: the learnt direction distributions are true densities that their samples follow,
// they learn where the recorded light came from, and guided renders keep the image's mean, lower
// its noise where light arrives from a small bright patch, and repeat bit for bit.
#include "RenderFixtures.h"
#include "integrators/Guiding.h"
#include "shading/Bsdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kycore;
using namespace kytest;

namespace {

// A quadtree refined twice from a peaked function of direction (most of its mass in a cone
// about `peak`), so it has cells of many sizes.
GuideQuadtree peakedTree(const Vec3& peak)
{
    GuideQuadtree tree;
    for (int round = 0; round < 3; ++round) {
        std::vector<float> cells(tree.nodes().size() * 4, 0.0f);
        const int n = 512;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float x = (float(i) + 0.5f) / n, y = (float(j) + 0.5f) / n;
                const Vec3 d = GuideQuadtree::fromSquare(x, y);
                cells[tree.cell(x, y)] += 0.005f + std::exp(40.0f * (dot(d, peak) - 1.0f));
            }
        tree = tree.refined(cells, 0.01f, 20);
    }
    return tree;
}

// Mean luminance of the films of `seeds` renders.
std::vector<double> imageMeans(const std::shared_ptr<const Scene>& scene, const Camera& cam, RenderSettings s, int passes,
                               int seeds, int size)
{
    std::vector<double> means;
    for (int k = 0; k < seeds; ++k) {
        s.seed = uint32_t(11 + k);
        means.push_back(mean(luminances(*render(scene, cam, size, size, s, passes).film)));
    }
    return means;
}

double average(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

double variance(const std::vector<double>& v)
{
    const double m = average(v);
    double s = 0.0;
    for (double x : v)
        s += (x - m) * (x - m);
    return s / double(v.size() - 1);
}

// A closed 4 m x 4 m x 2.5 m room lit only by a narrow spot light under the ceiling that
// shines down on a small patch of the floor: what the camera sees of walls and ceiling is light
// from the small bright patch, the case guiding is for.
std::shared_ptr<Scene> patchRoom()
{
    auto scene = std::make_shared<Scene>();
    Material white;
    white.baseColor = Rgb(0.7f);
    const uint32_t w = scene->addMaterial(white);
    Mesh room;
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        const uint32_t base = uint32_t(room.positions.size());
        room.positions.insert(room.positions.end(), {a, b, c, d});
        room.indices.insert(room.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    quad({-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0});
    quad({-2, -2, 2.5f}, {-2, 2, 2.5f}, {2, 2, 2.5f}, {2, -2, 2.5f});
    quad({-2, -2, 0}, {-2, 2, 0}, {-2, 2, 2.5f}, {-2, -2, 2.5f});
    quad({2, -2, 0}, {2, -2, 2.5f}, {2, 2, 2.5f}, {2, 2, 0});
    quad({-2, 2, 0}, {2, 2, 0}, {2, 2, 2.5f}, {-2, 2, 2.5f});
    quad({-2, -2, 0}, {-2, -2, 2.5f}, {2, -2, 2.5f}, {2, -2, 0});
    room.material = w;
    scene->addInstance(scene->addMesh(std::move(room)), Transform());
    Light l;
    l.kind = LightKind::Spot;
    l.position = {1.0f, 1.0f, 2.3f};
    l.direction = {0, 0, -1};
    l.beamAngleRadians = 0.15f;
    l.diffuser = 0.0f;
    l.fluxLumens = 5000.0f;
    scene->addLight(l);
    // Guiding is for scenes under a sky: one that never gets in.
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f)));
    scene->commit();
    return scene;
}

Camera patchRoomCamera()
{
    return lookAt({-1.6f, -1.6f, 1.0f}, {1.0f, 1.2f, 1.9f}, 1.2f);
}

RenderSettings pathSettings(bool guiding)
{
    RenderSettings s;
    s.engine = Engine::PathTracer;
    s.maxThreads = 4;
    s.maxBounces = 6;
    s.pathGuiding = guiding;
    return s;
}

}  // namespace

TEST(GuideQuadtree, DensityIntegratesToOneAndItsSamplesFollowIt)
{
    const Vec3 peak = normalize(Vec3(0.3f, -0.5f, 0.8f));
    const GuideQuadtree tree = peakedTree(peak);
    ASSERT_GT(tree.nodes().size(), 20u) << "the fixture should have cells of many sizes";
    // The density over the sphere, summed on a grid finer than the cells.
    const int n = 1024;
    double integral = 0.0;
    const int bins = 8;
    std::vector<double> expected(bins * bins, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = (float(i) + 0.5f) / n, y = (float(j) + 0.5f) / n;
            const double p = double(tree.pdfAt(x, y)) * 4.0 * kPi / (double(n) * n);
            integral += p;
            expected[size_t((i * bins / n) * bins + j * bins / n)] += p;
        }
    EXPECT_NEAR(integral, 1.0, 1e-4);
    // The peak is where the density is: far above uniform there, below it opposite.
    EXPECT_GT(tree.pdf(peak), 20.0f / (4.0f * kPi));
    EXPECT_LT(tree.pdf(-peak), 1.0f / (4.0f * kPi));

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const int samples = 200000;
    std::vector<int> counts(bins * bins, 0);
    int mismatched = 0;
    for (int k = 0; k < samples; ++k) {
        float pdf, x, y;
        const Vec3 d = tree.sample(u(rng), u(rng), pdf, x, y);
        ASSERT_NEAR(length(d), 1.0f, 1e-4f);
        ASSERT_NEAR(pdf, tree.pdfAt(x, y), 1e-4f * pdf);
        // The direction maps back to the same place (but for rounding at cell borders).
        if (std::fabs(tree.pdf(d) - pdf) > 1e-3f * pdf)
            ++mismatched;
        ++counts[size_t(int(x * bins) * bins + int(y * bins))];
    }
    EXPECT_LT(mismatched, samples / 1000);
    for (int b = 0; b < bins * bins; ++b) {
        const double mu = expected[size_t(b)] * samples;
        EXPECT_NEAR(counts[size_t(b)], mu, 5.0 * std::sqrt(mu) + 2.0) << "bin " << b;
    }
}

TEST(GuideField, LearnsWhereTheRecordedLightCameFromAndSplitsWhereRecordsCrowd)
{
    const Vec3 up(0, 0, 1), bright = normalize(Vec3(0.6f, 0.0f, 0.8f));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Records of points near the floor of the unit box: uniform directions over the upper
    // hemisphere (density 1 / 2 pi), light from a cone about `bright` a hundred times the rest.
    auto feed = [&](const GuideField& field) {
        uint64_t* sums = field.sums(1);
        for (int k = 0; k < 20000; ++k) {
            const float z = u(rng), phi = 2.0f * kPi * u(rng), r = std::sqrt(1.0f - z * z);
            const Vec3 d(r * std::cos(phi), r * std::sin(phi), z);
            const float value = dot(d, bright) > 0.95f ? 100.0f : 1.0f;
            float x, y;
            GuideQuadtree::toSquare(d, x, y);
            const Vec3 p(u(rng), u(rng), 0.1f * u(rng));
            field.record(sums, field.leafAt(p, up), x, y, value * 2.0f * kPi);
        }
    };
    GuideField first({0, 0, 0}, {1, 1, 1});
    feed(first);
    // The first renewal learns on the first field's four quadrants, the second on the cells
    // the first refined.
    const auto second = first.next(5000.0);
    EXPECT_GT(second->spatialLeafCount(), 2u);
    feed(*second);
    const auto third = second->next(1e9);
    EXPECT_EQ(third->spatialLeafCount(), second->spatialLeafCount());
    const GuideQuadtree& tree = third->tree(third->leafAt({0.5f, 0.5f, 0.05f}, up));
    const float uniform = 1.0f / (4.0f * kPi);
    // The cone holds 0.314 sr of the hemisphere's 2 pi and 84 % of the light: 33x uniform.
    EXPECT_GT(tree.pdf(bright), 15.0f * uniform);
    EXPECT_LT(tree.pdf(normalize(Vec3(-0.6f, 0.0f, 0.8f))), 2.0f * uniform);
    EXPECT_EQ(tree.pdf(-bright), 0.0f);  // nothing came from below
    // A surface facing the other way learnt nothing.
    EXPECT_TRUE(third->tree(third->leafAt({0.5f, 0.5f, 0.05f}, -up)).empty());
}

TEST(PathGuiding, KeepsTheImagesMeanWhereAPatchLightsTheRoom)
{
    const auto scene = patchRoom();
    const Camera cam = patchRoomCamera();
    const int passes = 48, seeds = 4, size = 64;
    const auto guided = imageMeans(scene, cam, pathSettings(true), passes, seeds, size);
    const auto plain = imageMeans(scene, cam, pathSettings(false), passes, seeds, size);
    const double mg = average(guided), mp = average(plain);
    const double vg = variance(guided), vp = variance(plain);
    ASSERT_GT(mp, 0.0);
    // Same mean within the seeds' own spread (4 standard errors of the difference).
    EXPECT_NEAR(mg, mp, 4.0 * std::sqrt(vg / seeds + vp / seeds) + 1e-3 * mp) << "guided " << mg << " plain " << mp;
}

// The guided bounce of a Lambert surface, weight times a peaked incoming light, averaged over
// many draws, is the exact integral of BSDF times light (by quadrature), with a guide that has
// learnt the peak: each draw's weight is the BSDF over the mixture's density.
TEST(PathGuiding, AGuidedBounceEstimatesTheReflectedLightWithoutBias)
{
    const Vec3 up(0, 0, 1), peak = normalize(Vec3(0.5f, 0.2f, 0.8f));
    auto light = [&](const Vec3& d) { return 1.0f + 200.0f * std::exp(60.0f * (dot(d, peak) - 1.0f)); };
    PathGuide guide({-1, -1, -1}, {1, 1, 1}, 1);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Two iterations of records of the light over the upper hemisphere, drawn uniformly.
    for (int pass = 1; pass <= 2; ++pass) {
        const GuideField& field = guide.field();
        uint64_t* sums = field.sums(1);
        for (int k = 0; k < 40000; ++k) {
            const float z = u(rng), phi = 2.0f * kPi * u(rng), r = std::sqrt(1.0f - z * z);
            const Vec3 d(r * std::cos(phi), r * std::sin(phi), z);
            float x, y;
            GuideQuadtree::toSquare(d, x, y);
            field.record(sums, field.leafAt({0.1f, 0.2f, 0.0f}, up), x, y, light(d) * z * 2.0f * kPi);
        }
        guide.renew(pass);
    }
    ASSERT_GT(guide.field().tree(guide.field().leafAt({0.1f, 0.2f, 0.0f}, up)).pdf(peak), 5.0f / (2.0f * kPi));

    Material m;
    m.baseColor = Rgb(0.8f);
    const Bsdf bsdf(m, m.baseColor, up, up, normalize(Vec3(-0.3f, 0.1f, 1.0f)), true);
    ChannelRgb nothing;
    double sum = 0.0, guidedDraws = 0.0;
    const int draws = 400000;
    for (int k = 0; k < draws; ++k) {
        Sampler sampler(uint32_t(k), 0, 1);
        GuidedPath path(&guide, nothing);
        BsdfSample bs;
        if (!path.sample({0.1f, 0.2f, 0.0f}, bsdf, true, u(rng), u(rng), u(rng), sampler, bs))
            continue;
        sum += double(bs.weight.g) * light(bs.wi);
        guidedDraws += std::fabs(bs.weight.g - 0.8f) > 1e-4f ? 1.0 : 0.0;
    }
    ASSERT_GT(guidedDraws, 0.3 * draws) << "the guide took part";
    // f cos = 0.8 cos / pi over the hemisphere, by quadrature in (cos theta, phi).
    double exact = 0.0;
    const int n = 1000;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float z = (float(i) + 0.5f) / n, phi = 2.0f * kPi * (float(j) + 0.5f) / n, r = std::sqrt(1.0f - z * z);
            const Vec3 d(r * std::cos(phi), r * std::sin(phi), z);
            exact += 0.8 * z / kPi * light(d) * (2.0 * kPi / (double(n) * n));
        }
    EXPECT_NEAR(sum / draws, exact, 0.01 * exact);
}

TEST(PathGuiding, TheSameSeedGivesTheSameImageWhileWorkersRunAhead)
{
    const auto scene = patchRoom();
    const Camera cam = patchRoomCamera();
    RenderSettings s = pathSettings(true);
    s.seed = 7;
    const auto a = render(scene, cam, 40, 24, s, 40).film;
    const auto b = render(scene, cam, 40, 24, s, 40).film;
    const auto la = luminances(*a), lb = luminances(*b);
    ASSERT_EQ(la.size(), lb.size());
    int differing = 0;
    for (size_t i = 0; i < la.size(); ++i)
        differing += la[i] != lb[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // And guiding took part: without it the image differs.
    RenderSettings off = pathSettings(false);
    off.seed = 7;
    const auto c = luminances(*render(scene, cam, 40, 24, off, 40).film);
    EXPECT_NE(la, c);
}

// Walls and ceiling lit by the patch alone: guided bounces find it more often, so two renders of
// different seeds differ less than without guiding.
TEST(PathGuiding, LowersTheNoiseWhereASmallPatchLightsTheRoom)
{
    const auto scene = patchRoom();
    const Camera cam = patchRoomCamera();
    const int passes = 96, size = 128;
    auto noise = [&](bool guiding) {
        RenderSettings s = pathSettings(guiding);
        s.seed = 1;
        const auto a = luminances(*render(scene, cam, size, size, s, passes).film);
        s.seed = 2;
        const auto b = luminances(*render(scene, cam, size, size, s, passes).film);
        double d = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            d += (a[i] - b[i]) * (a[i] - b[i]);
        return d / double(a.size());
    };
    const double guided = noise(true), plain = noise(false);
    EXPECT_LT(guided, 0.85 * plain) << "guided " << guided << " plain " << plain;
}
