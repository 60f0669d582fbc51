/*
 * Checks environment maps on their own and then as the sky that a renderer samples. Small analytic
 * skies, given as functions of direction, are turned into latitude-longitude maps or a mirror ball
 * picture, so the right answer for a direction is known without reference files. The map tests
 * cover the direction mapping, rotation, saving and loading, unwrapping and blurring. The last
 * test wraps a map in a backdrop, builds two scene environments from it and compares their random
 * estimates with a numeric integral of the same sky.
 */
#include "EnvTestUtil.h"
#include "kycore/EnvironmentMap.h"
#include "kycore/SceneEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

using namespace kycore;

namespace {

// Prefers TMPDIR when it is set and otherwise asks the standard library for the platform's folder.
std::filesystem::path tempDir()
{
    const char* t = std::getenv("TMPDIR");
    return t ? std::filesystem::path(t) : std::filesystem::temp_directory_path();
}

// An environment that is bright above 30 degrees elevation, blue-grey below the horizon.
Rgb testSky(const Vec3& d)
{
    // For a unit vector d.z is the sine of the elevation, so 0.5 stands for 30 degrees. Directions
    // must be normalized before they are passed in.
    if (d.z > 0.5f)
        return {4.0f, 4.0f, 4.0f};
    return d.z > 0.0f ? Rgb(1.0f, 0.5f, 0.25f) : Rgb(0.1f, 0.1f, 0.2f);
}

// Evaluates f at texel centres, hence the added 0.5, with row 0 nearest to straight up. In a 64 x
// 32 map texel (32, 16) is centred at u = 0.508, v = 0.516, just beside +Y.
EnvironmentMap latLongOf(Rgb (*f)(const Vec3&), int w, int h)
{
    std::vector<Rgb> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y * w + x)] = f(EnvironmentMap::uvToDirection((x + 0.5f) / w, (y + 0.5f) / h));
    return EnvironmentMap(w, h, std::move(px));
}

// The picture a camera looking toward +Y takes of a mirror ball in that environment.
std::vector<Rgb> mirrorBallOf(Rgb (*f)(const Vec3&), int size)
{
    std::vector<Rgb> px(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float bx = (x + 0.5f) / size * 2 - 1, bz = 1 - (y + 0.5f) / size * 2;
            const float r2 = bx * bx + bz * bz;
            // Pixels outside the ball's disc keep their initial value, and skipping them also
            // keeps the square root below from getting a negative argument.
            if (r2 >= 1.0f)
                continue;
            // The camera looks toward +Y, so the visible half of the ball has normals with
            // negative y.
            const Vec3 n{bx, -std::sqrt(1 - r2), bz};
            const Vec3 v{0, 1, 0};
            // Mirrors the view direction at the normal. At the centre n = (0, -1, 0) gives r = (0,
            // -1, 0), back to the camera; toward the rim n is nearly perpendicular to v and r
            // approaches +Y, the region straight behind the ball.
            const Vec3 r = v - n * (2 * dot(v, n));
            px[static_cast<size_t>(y * size + x)] = f(r);
        }
    }
    return px;
}

// Takes the map by value and moves it into shared, constant storage, so a caller that passes a
// named map keeps its own.
std::shared_ptr<const Backdrop> sphericalBackdrop(EnvironmentMap map, float rotation = 0.0f, float multiplier = 1.0f)
{
    auto b = std::make_shared<Backdrop>();
    b->picture.map = std::make_shared<const EnvironmentMap>(std::move(map));
    b->picture.projection = Backdrop::Projection::Spherical;
    b->picture.rotation = rotation;
    b->multiplier = multiplier;
    return b;
}

}  // namespace

TEST(EnvironmentMap, DirectionsAndTexelsCorrespond) {
    const struct { Vec3 d; float u, v; } cases[] = {
        {{0, 1, 0}, 0.5f, 0.5f}, {{1, 0, 0}, 0.75f, 0.5f}, {{-1, 0, 0}, 0.25f, 0.5f}, {{0, 0, 1}, 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        float u, v;
        // Azimuth is undefined at the zenith, yet the table expects u = 0.5 there. The way back is
        // compared by direction, where u makes no difference at the pole.
        EnvironmentMap::directionToUv(c.d, u, v);
        EXPECT_NEAR(u, c.u, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        const Vec3 back = EnvironmentMap::uvToDirection(u, v);
        EXPECT_NEAR(dot(back, c.d), 1.0f, 1e-5f);
    }
}

TEST(EnvironmentMap, RotationTurnsTheMapLikeAnAzimuth) {
    // A map that is bright only toward +Y; turned by 90 degrees it is bright toward +X (east).
    const EnvironmentMap map = latLongOf([](const Vec3& d) { return d.y > 0.9f ? Rgb(1.0f) : Rgb(0.0f); }, 64, 32);
    EXPECT_GT(map.lookup({0, 1, 0}, 0.0f).g, 0.9f);
    EXPECT_GT(map.lookup({1, 0, 0}, 0.5f * kPi).g, 0.9f);
    // Rotation must move the bright spot and not copy it: after the quarter turn +Y has to be
    // dark.
    EXPECT_LT(map.lookup({0, 1, 0}, 0.5f * kPi).g, 0.1f);
}

TEST(EnvironmentMap, SavedHdrAndExrLoadBackAndBrokenFilesAreRefused) {
    const EnvironmentMap map = latLongOf(testSky, 32, 16);
    for (const char* name : {"sky.hdr", "sky.exr"}) {
        const auto path = tempDir() / name;
        std::string error;
        ASSERT_TRUE(map.save(path, error)) << error;
        EnvironmentMap loaded;
        ASSERT_TRUE(loaded.load(path, error)) << error;
        ASSERT_EQ(loaded.width(), 32);
        ASSERT_EQ(loaded.height(), 16);
        EXPECT_EQ(loaded.sourceLayout(), EnvironmentMap::Layout::Equirectangular);
        // Row 2 of 16 lies about 62 degrees up, where the sky is 4.0, so 2 percent allows 0.08.
        // Row 12 is below the horizon with blue 0.2, and its tolerance is absolute. Both leave
        // room for the limited precision of the file formats.
        EXPECT_NEAR(loaded.texel(3, 2).g, map.texel(3, 2).g, 0.02f * map.texel(3, 2).g) << name;
        EXPECT_NEAR(loaded.texel(20, 12).b, map.texel(20, 12).b, 0.02f) << name;
    }
    const auto broken = tempDir() / "broken.hdr";
    // The header announces 100 x 200 texels but just two bytes follow. The stream is a temporary,
    // so the file is flushed and closed before load opens it.
    std::ofstream(broken) << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 100 +X 200\n\x01\x02";
    EnvironmentMap kept = map;
    std::string error;
    EXPECT_FALSE(kept.load(broken, error));
    EXPECT_FALSE(error.empty());
    // A failed load must leave the map as it was, so the width is still that of the 32 x 16
    // original, not the 200 of the broken header.
    EXPECT_EQ(kept.width(), 32);
    EXPECT_FALSE(kept.load(tempDir() / "missing.exr", error));
    EXPECT_EQ(kept.width(), 32);
}

TEST(EnvironmentMap, MirrorBallIsRecognisedAndUnwrapped) {
    const int size = 128;
    const std::vector<Rgb> ball = mirrorBallOf(testSky, size);
    EXPECT_TRUE(EnvironmentMap::looksLikeMirrorBall(size, size, ball));
    const EnvironmentMap latLong = latLongOf(testSky, 64, 32);
    EXPECT_FALSE(EnvironmentMap::looksLikeMirrorBall(64, 32, latLong.pixels()));
    const EnvironmentMap unwrapped = EnvironmentMap::fromMirrorBall(size, size, ball);
    EXPECT_EQ(unwrapped.sourceLayout(), EnvironmentMap::Layout::MirrorBall);
    // Away from the blind spot straight behind the ball the unwrapped map shows the environment.
    int checked = 0;
    // Once normalized, these directions have z of about 0.62, 0.18, -0.44, -0.28 and 1, clear of
    // the sky's hard edges at 0 and 0.5, where a small unwrapping error would pick the wrong
    // colour.
    for (const Vec3 d : {Vec3{0, -1, 0.8f}, Vec3{1, -0.5f, 0.2f}, Vec3{-1, 0.2f, -0.5f}, Vec3{0.3f, -1, -0.3f}, Vec3{0, 0, 1}}) {
        const Vec3 n = normalize(d);
        EXPECT_NEAR(unwrapped.lookup(n).r, testSky(n).r, 0.05f * testSky(n).r + 0.02f) << n.x << " " << n.y << " " << n.z;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

TEST(EnvironmentMap, BlurKeepsTheMeanAndSpreadsABrightSpot) {
    std::vector<Rgb> px(64 * 32, Rgb(0.0f));
    // Lights the single texel (32, 16), next to the middle of the map.
    px[16 * 64 + 32] = Rgb(1000.0f);
    const EnvironmentMap spot(64, 32, px);
    const EnvironmentMap soft = spot.blurred(10.0f * kPi / 180.0f);
    const EnvironmentSampler a(std::vector<float>(64 * 32, 0.0f), 64, 32);
    auto mean = [](const EnvironmentMap& m) {
        return EnvironmentSampler::fromMap(m, 0.0f).averageLuminance();
    };
    EXPECT_NEAR(mean(soft), mean(spot), 0.1f * mean(spot));
    EXPECT_LT(soft.lookup(0.5f, 0.5f).g, 0.2f * 1000.0f);
    // 8 / 360 of the map's width is 8 degrees of azimuth, within the 10 degrees of blur asked for,
    // so some of the spot's light must arrive there.
    EXPECT_GT(soft.lookup(0.5f + 8.0f / 360.0f, 0.5f).g, 0.0f);
    const EnvironmentMap grey = spot.adjusted(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(grey.texel(32, 16).g, 2000.0f);
}

// Irradiance on planes facing several ways under an environment with one bright band, by
// importance and by uniform sampling: both converge to the integral, importance much faster.
// A picture in stated luminances (an HDR file's whiteLuminance) is sampled as bright as it is
// looked up.
TEST(SceneEnvironment, BrightBandImportanceSamplingConvergesToTheUniformMean) {
    for (const float white : {0.0f, 179.0f}) {
        SCOPED_TRACE(white);
        // The band spans elevations from about 16.3 to 18.7 degrees, three or four of the 256
        // rows. It covers 2 percent of the sphere but gives well over nine tenths of the light,
        // which makes it hard to hit by uniform sampling.
        EnvironmentMap band = latLongOf([](const Vec3& d) {
            return std::abs(d.z - 0.3f) < 0.02f ? Rgb(500.0f, 400.0f, 300.0f) : Rgb(0.5f);
        }, 512, 256);
        band.setWhiteLuminance(white);
        SceneEnvironment::Setup setup;
        setup.skyBackdrop = sphericalBackdrop(band, 0.7f);
        setup.sunOn = false;
        const SceneEnvironment importance(setup);
        // The flag is changed between the two constructions, so both environments share the same
        // sky and differ just in how they choose directions.
        setup.importanceSampling = false;
        const SceneEnvironment uniform(setup);
        for (const Vec3 normal : {Vec3{0, 0, 1}, Vec3{1, 0, 0}, normalize(Vec3{0.2f, -0.5f, 0.4f})}) {
            // The helper integrates around +Z, so its directions are turned into a frame whose
            // third axis is the normal. The 400 steps give rings of 0.225 degrees; the default 96
            // would step by almost a degree over a band 2.4 degrees high.
            const Rgb exact = envtest::horizontalIrradiance([&](const Vec3& local) {
                Vec3 t, b;
                orthonormalBasis(normal, t, b);
                return importance.skyRadiance(normalize(t * local.x + b * local.y + normal * local.z));
            }, 400, 400);
            auto estimate = [&](const SceneEnvironment& env, int n, double& stddev) {
                // A fixed seed makes the estimates repeatable, so the tolerances can't fail by
                // chance from one run to the next.
                std::mt19937 rng(3);
                std::uniform_real_distribution<float> uni(0.0f, 1.0f);
                double sum = 0, sum2 = 0;
                for (int i = 0; i < n; ++i) {
                    EnvironmentSample s;
                    double v = 0.0;
                    // The usual estimator, cosine times luminance over pdf. A refused sample, or
                    // one behind the plane, still counts as 0 in the mean; leaving it out would
                    // make the estimate too bright.
                    if (env.sample(uni(rng), uni(rng), s))
                        v = std::max(0.0f, dot(s.direction, normal)) * s.radiance.sum().luminance() / s.pdf;
                    sum += v;
                    sum2 += v * v;
                }
                // Rounding can push the variance slightly below zero, so it is clamped before the
                // root.
                stddev = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
                return sum / n;
            };
            double sdImportance, sdUniform;
            const double ei = estimate(importance, 20000, sdImportance);
            const double eu = estimate(uniform, 400000, sdUniform);
            EXPECT_NEAR(ei, exact.luminance(), 0.03 * exact.luminance());
            EXPECT_NEAR(eu, exact.luminance(), 0.03 * exact.luminance());
            // These are deviations per sample, so the different sample counts don't matter. A
            // variance at least four times smaller means that importance sampling reaches the same
            // error with a quarter of the samples.
            EXPECT_LT(sdImportance * sdImportance * 4.0, sdUniform * sdUniform);
        }
    }
}
