// Choosing daylight portals per shading point, in a row of rooms with many windows and a
// terrace outside (bench/WindowRow.h): only points that can see the sky through a window get
// portal samples (none on the terrace, in the street or on the roof), the density reported is
// the density sampled, the image keeps its mean against plain path tracing indoors and
// outdoors, agrees pixel by pixel with weighing every portal at every point, and does not
// depend on the thread count.
#include "PortalFixtures.h"
#include "WindowRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kytest;

namespace {

std::shared_ptr<Scene> windowRow(int rooms, int windows, bool portals)
{
    auto scene = windowrow::build({rooms, windows, portals});
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

Vec3 uniformDirection(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float z = 1.0f - 2.0f * u(rng), phi = 2.0f * kPi * u(rng);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

struct PointCase {
    const char* name;
    Vec3 p;
    bool indoors;
};

class RowPoints : public ::testing::TestWithParam<PointCase> {};

// Three rooms (x in [0, 12]) with four windows each in the north wall.
TEST_P(RowPoints, OnlyPointsIndoorsSampleThroughPortals) {
    const PointCase c = GetParam();
    const auto scene = windowRow(3, 4, true);
    const PortalRig rig = portalRig(*scene);
    const PortalSet& portals = *rig.portals;
    ASSERT_EQ(portals.portalCount(), 12u);
    EXPECT_EQ(portals.leadingTriangleCount(), 48u);  // every pane leads to the sky
    EXPECT_EQ(portals.matters(c.p), c.indoors) << c.name;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int seen = 0, sampled = 0, alongTheWall = 0;
    for (int i = 0; i < 20000; ++i)
        seen += portals.pdf(c.p, uniformDirection(rng)) > 0.0f;
    for (int i = 0; i < 2000; ++i) {
        Vec3 wi;
        float pdf;
        if (!portals.sample(c.p, u(rng), u(rng), wi, pdf))
            continue;
        ++sampled;
        // Through the window wall, not along it (a point on a pane does not choose the pane
        // it lies on: the directions to it lie in its plane).
        alongTheWall += std::fabs(wi.y) < 1e-4f;
    }
    EXPECT_EQ(alongTheWall, 0) << c.name;
    if (c.indoors) {
        EXPECT_GT(seen, 0) << c.name;
        EXPECT_EQ(sampled, 2000) << c.name;
    } else {
        EXPECT_EQ(seen, 0) << c.name;
        EXPECT_EQ(sampled, 0) << c.name;
    }
    // Weighing every portal, each point samples through them.
    const PortalRig every = portalRig(*scene, PortalChoice::Every);
    EXPECT_TRUE(every.portals->matters(c.p));
}

INSTANTIATE_TEST_SUITE_P(
    Points, RowPoints,
    ::testing::Values(PointCase{"MiddleRoomCentre", {6.0f, 0.0f, 1.5f}, true},
                      PointCase{"FirstRoomFarCorner", {0.2f, -1.8f, 0.1f}, true},
                      PointCase{"LastRoomBelowTheSill", {11.0f, 1.9f, 0.3f}, true},
                      // On the room face of a pane: only the panes it can see through are chosen.
                      PointCase{"OnAPane", {4.5f, 1.995f - 2e-6f, 1.5f}, true},
                      PointCase{"OnTheSouthWallInside", {6.0f, -2.0f, 1.5f}, true},
                      PointCase{"OnTheSouthWallOutside", {6.0f, -2.2f, 1.5f}, false},
                      PointCase{"Terrace", {6.0f, -6.0f, 0.5f}, false},
                      PointCase{"StreetBeforeTheWindows", {6.0f, 6.0f, 1.5f}, false},
                      PointCase{"OnTheRoof", {6.0f, 0.0f, 3.5f}, false},
                      PointCase{"WestOfTheBuilding", {-3.0f, 0.0f, 1.0f}, false}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

class RowDensity : public ::testing::TestWithParam<PointCase> {};

// The density pdf() reports is the one sample() draws from. With q the reported density and S
// the directions where it is positive, sampling estimates |B n S| for any set B of directions
// as the mean of 1_B / q over its draws (failed draws count 0), and stratified directions
// estimate it by counting; both agree within their standard errors for every cell of an
// equal-area latitude-longitude grid that sampling reaches often enough to tell, and the share of draws that succeed is the integral of q.
TEST_P(RowDensity, ReportedDensityIsTheSampledOne) {
    const PointCase c = GetParam();
    const auto scene = windowRow(3, 4, true);
    for (PortalChoice choice : {PortalChoice::Nearby, PortalChoice::Every}) {
        SCOPED_TRACE(choice == PortalChoice::Nearby ? "nearby" : "every");
        const PortalRig rig = portalRig(*scene, choice);
        const PortalSet& portals = *rig.portals;
        constexpr int kBands = 6, kSectors = 12, kCells = kBands * kSectors;
        const double cellArea = 4.0 * kPi / kCells;
        auto cell = [&](const Vec3& w) {
            const int t = std::clamp(int((w.z + 1.0f) * 0.5f * kBands), 0, kBands - 1);
            const float phi = std::atan2(w.y, w.x) + kPi;
            return t * kSectors + std::clamp(int(phi / (2.0f * kPi) * kSectors), 0, kSectors - 1);
        };
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        // By sampling.
        const int n = 100000;
        std::vector<double> s1(kCells, 0.0), s2(kCells, 0.0);
        int successes = 0;
        for (int i = 0; i < n; ++i) {
            Vec3 wi;
            float pdf;
            if (!portals.sample(c.p, u(rng), u(rng), wi, pdf))
                continue;
            ++successes;
            ASSERT_GT(pdf, 0.0f);
            const double x = 1.0 / pdf;
            s1[size_t(cell(wi))] += x;
            s2[size_t(cell(wi))] += x * x;
        }
        // By counting, over a grid of strata in each cell with two jittered directions in
        // each (their difference gives the stratum's variance); the integral of q likewise.
        constexpr int kGrid = 32;
        double integral = 0.0, integralVar = 0.0, supportTotal = 0.0;
        int checked = 0;
        for (int k = 0; k < kCells; ++k) {
            const int band = k / kSectors, sector = k % kSectors;
            double count = 0.0, countVar = 0.0, cellIntegral = 0.0;
            for (int a = 0; a < kGrid; ++a)
                for (int b = 0; b < kGrid; ++b) {
                    double in[2], q[2];
                    for (int j = 0; j < 2; ++j) {
                        const float z = -1.0f + 2.0f * (float(band) + (float(a) + u(rng)) / kGrid) / kBands;
                        const float phi = -kPi + 2.0f * kPi * (float(sector) + (float(b) + u(rng)) / kGrid) / kSectors;
                        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
                        q[j] = portals.pdf(c.p, {r * std::cos(phi), r * std::sin(phi), z});
                        in[j] = q[j] > 0.0 ? 1.0 : 0.0;
                    }
                    count += 0.5 * (in[0] + in[1]);
                    countVar += 0.25 * (in[0] - in[1]) * (in[0] - in[1]);
                    cellIntegral += 0.5 * (q[0] + q[1]);
                    integralVar += 0.25 * (q[0] - q[1]) * (q[0] - q[1]);
                }
            integral += cellIntegral;
            const double strata = double(kGrid * kGrid);
            // Cells sampling rarely reaches (fewer than 50 draws expected) tell nothing.
            if (double(n) * cellArea * cellIntegral / strata < 50.0)
                continue;
            const double byCounting = cellArea * count / strata, countingError = cellArea * std::sqrt(countVar) / strata;
            const double bySampling = s1[size_t(k)] / n;
            const double samplingError = std::sqrt(std::max(0.0, s2[size_t(k)] / n - bySampling * bySampling) / n);
            EXPECT_NEAR(bySampling, byCounting, 4.5 * std::hypot(samplingError, countingError) + 1e-5)
                << c.name << ", cell " << k;
            supportTotal += byCounting;
            ++checked;
        }
        const double strataTotal = double(kCells) * kGrid * kGrid;
        integral *= 4.0 * kPi / strataTotal;
        const double integralError = 4.0 * kPi * std::sqrt(integralVar) / strataTotal;
        const double share = double(successes) / n;
        EXPECT_NEAR(share, integral, 4.5 * std::hypot(integralError, std::sqrt(share * (1.0 - share) / n)) + 1e-4);
        EXPECT_GT(supportTotal, 0.01) << c.name;
        EXPECT_GE(checked, 3) << c.name;  // the windows cover several cells
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, RowDensity,
    ::testing::Values(PointCase{"MiddleRoomCentre", {6.0f, 0.0f, 1.5f}, true},
                      PointCase{"NearAWindow", {5.0f, 1.6f, 1.4f}, true},
                      // On the room face of a pane (glass that scatters is shaded there).
                      PointCase{"OnAPane", {4.5f, 1.995f - 2e-6f, 1.5f}, true},
                      PointCase{"FirstRoomFarCorner", {0.2f, -1.8f, 0.1f}, true}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

constexpr int kWidth = 12, kHeight = 8, kRooms = 4, kWindows = 6;

enum class Portals { None, Nearby, Every };

std::vector<double> renderRow(Portals portals, Engine engine, bool terrace, int passes, uint32_t seed, int threads = 2)
{
    RenderSettings settings = daylightSettings(engine, threads, seed);
    settings.portalChoice = portals == Portals::Every ? PortalChoice::Every : PortalChoice::Nearby;
    const auto scene = windowRow(kRooms, kWindows, portals != Portals::None);
    const Camera camera = terrace ? windowrow::terraceCamera(kRooms) : windowrow::roomCamera(1);
    const RenderRun run = render(scene, camera, kWidth, kHeight, settings, passes);
    EXPECT_EQ(run.film->passes(), passes);
    return luminances(*run.film);
}

Estimate rowEstimate(Portals portals, Engine engine, bool terrace, int passes, int renders, uint32_t seed)
{
    return estimateOf([&](uint32_t s) { return renderRow(portals, engine, terrace, passes, s); }, renders, seed);
}

struct ImageCase {
    const char* name;
    Engine engine;
    bool terrace;
};

class RowImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(RowImage, ChosenPortalsKeepTheMeanOfPlainSampling) {
    const ImageCase c = GetParam();
    const Estimate plain = rowEstimate(Portals::None, c.engine, c.terrace, 48, 8, 501u);
    const Estimate nearby = rowEstimate(Portals::Nearby, c.engine, c.terrace, 16, 6, 601u);
    ASSERT_GT(plain.mean, 0.0);
    expectSameMean(nearby, plain, c.name);
}

INSTANTIATE_TEST_SUITE_P(Views, RowImage,
                         ::testing::Values(ImageCase{"RoomPathTracer", Engine::PathTracer, false},
                                           ImageCase{"TerracePathTracer", Engine::PathTracer, true},
                                           ImageCase{"RoomStandard", Engine::Standard, false}),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(RowImageEvery, ChosenPortalsGiveTheImageOfWeighingEveryPortal) {
    // 24 windows: the image of choosing among the windows that matter and the image of weighing
    // every window at every point agree in their mean and pixel by pixel (the mean squared
    // difference over the pixels' combined variances stays near one; a systematic difference
    // in some pixels would raise it far).
    const Estimate nearby = rowEstimate(Portals::Nearby, Engine::PathTracer, false, 12, 8, 701u);
    const Estimate every = rowEstimate(Portals::Every, Engine::PathTracer, false, 12, 8, 801u);
    expectSameMean(nearby, every, "room");
    double chi2 = 0.0;
    for (size_t i = 0; i < nearby.image.size(); ++i) {
        const double d = nearby.image[i] - every.image[i];
        const double var = nearby.pixelError[i] * nearby.pixelError[i] + every.pixelError[i] * every.pixelError[i];
        ASSERT_GT(var, 0.0) << "pixel " << i;
        chi2 += d * d / var;
    }
    chi2 /= double(nearby.image.size());
    EXPECT_LT(chi2, 3.0);
}

TEST(RowImageThreads, SameImageWhateverTheThreadCount) {
    const std::vector<double> one = renderRow(Portals::Nearby, Engine::PathTracer, false, 3, 11u, 1);
    const std::vector<double> three = renderRow(Portals::Nearby, Engine::PathTracer, false, 3, 11u, 3);
    ASSERT_EQ(one.size(), three.size());
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(one[i], three[i]) << "pixel " << i;
}

}  // namespace
