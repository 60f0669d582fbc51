// The denoiser on small synthetic images, and the features a render records for it.
#include "RenderFixtures.h"
#include "kycore/Denoiser.h"
#include "kycore/Film.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kycore;
using namespace kytest;

namespace {

// A w x h image of one surface: albedo, normal +z, depth 4, light `light` (colour = albedo x
// light) with Gaussian noise of deviation sigma (per component) and that variance recorded.
DenoiseInput surface(int w, int h, Rgb albedo, float light, float sigma, uint32_t seed)
{
    DenoiseInput in;
    in.width = w;
    in.height = h;
    const size_t n = size_t(w) * size_t(h);
    in.color.resize(3 * n);
    in.variance.assign(3 * n, sigma * sigma);
    in.albedo.resize(3 * n);
    in.normal.resize(3 * n);
    in.depth.assign(n, 4.0f);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, sigma);
    for (size_t i = 0; i < n; ++i) {
        const float a[3] = {albedo.r, albedo.g, albedo.b};
        for (size_t c = 0; c < 3; ++c) {
            in.albedo[3 * i + c] = a[c];
            in.color[3 * i + c] = a[c] * light + (sigma > 0.0f ? noise(rng) : 0.0f);
            in.normal[3 * i + c] = c == 2 ? 1.0f : 0.0f;
        }
    }
    return in;
}

float at(const std::vector<float>& rgb, int w, int x, int y, int c)
{
    return rgb[3 * (size_t(y) * size_t(w) + size_t(x)) + size_t(c)];
}

double rmsAgainst(const std::vector<float>& rgb, const DenoiseInput& in, float light)
{
    double s = 0.0;
    for (size_t i = 0; i < rgb.size(); ++i) {
        const double d = rgb[i] - in.albedo[i] * light;
        s += d * d;
    }
    return std::sqrt(s / double(rgb.size()));
}

TEST(Denoiser, FlatNoisyFieldConvergesToItsMean)
{
    struct Case {
        Rgb albedo;
        float sigma;
    };
    for (const Case& c : {Case{Rgb(0.5f), 0.1f}, Case{Rgb(0.8f, 0.3f, 0.1f), 0.3f}, Case{Rgb(0.05f), 0.02f}}) {
        SCOPED_TRACE(c.sigma);
        const DenoiseInput in = surface(64, 64, c.albedo, 1.0f, c.sigma, 3);
        std::vector<float> out;
        ASSERT_TRUE(denoise(in, out).ok);
        // The noise's deviation falls at least fourfold; the mean stays (within 1 %).
        EXPECT_LT(rmsAgainst(out, in, 1.0f), 0.25 * c.sigma);
        double sum = 0.0, truth = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            sum += out[i];
            truth += in.albedo[i];
        }
        EXPECT_NEAR(sum / truth, 1.0, 0.01);
    }
}

TEST(Denoiser, ConstantImageIsReturnedUnchanged)
{
    struct Case {
        const char* name;
        float variance;  // recorded for every pixel; negative: unknown
        bool texture;    // albedo varies from pixel to pixel (the light does not)
    };
    for (const Case& c : {Case{"no noise", 0.0f, false}, Case{"noise expected", 0.04f, false},
                          Case{"unknown variance", -1.0f, false}, Case{"texture", 0.04f, true}}) {
        SCOPED_TRACE(c.name);
        DenoiseInput in = surface(24, 20, Rgb(0.4f, 0.6f, 0.9f), 2.5f, 0.0f, 1);
        std::fill(in.variance.begin(), in.variance.end(), c.variance);
        if (c.texture)
            for (size_t i = 0; i < in.albedo.size(); ++i) {
                in.albedo[i] = 0.1f + 0.8f * float((i * 7919) % 13) / 12.0f;
                in.color[i] = in.albedo[i] * 2.5f;
            }
        std::vector<float> out;
        ASSERT_TRUE(denoise(in, out).ok);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], in.color[i], 1e-4f * in.color[i]) << i;
    }
}

// Two halves, left and right of column 16, differ in one feature; the light differs by less
// than its noise, so only the feature tells them apart. The columns beside the edge keep their
// own side's light (row means, within a fifth of the step).
TEST(Denoiser, EdgeInAFeatureIsNotBlurredAcross)
{
    enum class Edge { Albedo, Normal, Depth };
    for (Edge e : {Edge::Albedo, Edge::Normal, Edge::Depth}) {
        SCOPED_TRACE(int(e));
        const int w = 32, h = 32;
        DenoiseInput in = surface(w, h, Rgb(0.5f), 1.0f, 0.0f, 1);
        std::mt19937 rng(11);
        std::normal_distribution<float> noise(0.0f, 0.15f);
        const float left = 0.4f, right = 0.6f;  // light (colour over albedo)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const bool r = x >= 16;
                float albedo = 0.5f;
                if (e == Edge::Albedo)
                    albedo = r ? 0.9f : 0.3f;
                if (e == Edge::Normal) {
                    in.normal[3 * i] = r ? 1.0f : 0.0f;
                    in.normal[3 * i + 2] = r ? 0.0f : 1.0f;
                }
                if (e == Edge::Depth)
                    in.depth[i] = r ? 9.0f : 3.0f;
                for (size_t c = 0; c < 3; ++c) {
                    in.albedo[3 * i + c] = albedo;
                    in.color[3 * i + c] = albedo * ((r ? right : left) + noise(rng));
                    in.variance[3 * i + c] = albedo * albedo * 0.15f * 0.15f;
                }
            }
        std::vector<float> out;
        ASSERT_TRUE(denoise(in, out).ok);
        for (int x : {15, 16}) {
            double s = 0.0;
            for (int y = 0; y < h; ++y)
                s += at(out, w, x, y, 0) / in.albedo[3 * (size_t(y) * size_t(w) + size_t(x))];
            EXPECT_NEAR(s / h, x >= 16 ? right : left, 0.2f * (right - left)) << "column " << x;
        }
    }
}

TEST(Denoiser, NonFiniteInputNeverSpreads)
{
    const int w = 20, h = 20;
    DenoiseInput in = surface(w, h, Rgb(0.5f), 1.0f, 0.0f, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Bad {
        int x, y;
        std::vector<float>* plane;
        int stride;
        float value;
    };
    const Bad bad[] = {{5, 5, &in.color, 3, nan}, {6, 5, &in.color, 3, inf}, {12, 9, &in.color, 3, -inf},
                       {3, 15, &in.albedo, 3, nan}, {15, 15, &in.depth, 1, inf}, {9, 2, &in.variance, 3, nan},
                       {17, 4, &in.normal, 3, nan}};
    for (const Bad& b : bad)
        (*b.plane)[size_t(b.stride) * (size_t(b.y) * size_t(w) + size_t(b.x))] = b.value;
    std::vector<float> out;
    ASSERT_TRUE(denoise(in, out).ok);
    // Every pixel, the bad ones too, shows the surface's light.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.5f, 1e-4f) << "pixel " << i / 3;
}

// A lone sample far brighter than everything around (its two halves disagree) stays a small
// mark: its neighbours keep their light.
TEST(Denoiser, ASpikeDoesNotBecomeABlotch)
{
    const int w = 31, h = 31;
    DenoiseInput in = surface(w, h, Rgb(0.5f), 1.0f, 0.05f, 5);
    const size_t c = size_t(15) * size_t(w) + 15;
    for (size_t k = 0; k < 3; ++k) {
        in.color[3 * c + k] = 400.0f;
        in.variance[3 * c + k] = 400.0f * 400.0f;
    }
    std::vector<float> out;
    ASSERT_TRUE(denoise(in, out).ok);
    for (int y = 12; y <= 18; ++y)
        for (int x = 12; x <= 18; ++x)
            if (x != 15 || y != 15) {
                EXPECT_NEAR(at(out, w, x, y, 1), 0.5f, 0.1f) << x << "," << y;
            }
}

TEST(Denoiser, LayersAreFilteredWithTheColoursWeights)
{
    const int w = 24, h = 16;
    const DenoiseInput in = surface(w, h, Rgb(0.7f, 0.5f, 0.3f), 1.0f, 0.1f, 9);
    // Two layers summing to the colour: a third and two thirds, with noise of their own.
    std::vector<float> a(in.color.size()), b(in.color.size());
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> share(0.2f, 0.4f);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = in.color[i] * share(rng);
        b[i] = in.color[i] - a[i];
    }
    std::vector<float> whole, outA(a.size()), outB(b.size());
    ASSERT_TRUE(denoise(in, whole).ok);
    ASSERT_TRUE(denoiseLayers(in, {a.data(), b.data()}, {outA.data(), outB.data()}).ok);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR(outA[i] + outB[i], whole[i], 1e-4f) << i;
    // And each layer is smoothed itself.
    double sa = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sa += std::abs(outA[i] - in.albedo[i] * 0.3f);
    EXPECT_LT(sa / double(a.size()), 0.03);
}

TEST(Denoiser, RefusesImagesOfTheWrongSize)
{
    DenoiseInput in = surface(8, 8, Rgb(0.5f), 1.0f, 0.0f, 1);
    in.depth.pop_back();
    std::vector<float> out;
    EXPECT_FALSE(denoise(in, out).ok);
    DenoiseInput empty;
    EXPECT_FALSE(denoise(empty, out).ok);
}

TEST(FilmFeatures, MeansAndHalvesOfTheSamples)
{
    Film film(2, 1, 1);
    ChannelRgb r;
    for (float v : {1.0f, 3.0f, 5.0f, 7.0f}) {
        r.clear();
        r.add(0, Rgb(v));
        film.addSample(0, 0, r, 1.0f, {Rgb(v / 10.0f), Vec3(0, 0, v), v});
    }
    const PixelFeatureMeans f = film.features(0, 0);
    EXPECT_FLOAT_EQ(f.albedo.g, 0.4f);
    EXPECT_FLOAT_EQ(f.normal.z, 4.0f);
    EXPECT_FLOAT_EQ(f.depth, 4.0f);
    EXPECT_EQ(f.samplesA, 2u);
    EXPECT_EQ(f.samplesB, 2u);
    EXPECT_FLOAT_EQ(f.halfA.r, 3.0f);  // samples 1 and 5
    EXPECT_FLOAT_EQ(f.halfB.r, 5.0f);  // samples 3 and 7
    EXPECT_FLOAT_EQ(pixelVariance(f).r, 1.0f);  // (3 - 5)^2 * 2 * 2 / 16
    // A sample without features (as a resumed native image holds): no halves, means kept.
    r.clear();
    film.addSample(0, 0, r, 1.0f);
    EXPECT_EQ(film.features(0, 0).samplesA, 0u);
    EXPECT_FLOAT_EQ(film.features(0, 0).depth, 4.0f);
    EXPECT_LT(pixelVariance(film.features(0, 0)).r, 0.0f);
}

// What the camera sees through a mirror or clear glass: the red wall's albedo, normal and the
// length of the whole path to it.
TEST(FilmFeatures, ThroughMirrorsAndClearGlassToTheFirstRoughSurface)
{
    enum class Via { Nothing, Mirror, Glass };
    for (Via via : {Via::Nothing, Via::Mirror, Via::Glass}) {
        SCOPED_TRACE(int(via));
        auto scene = std::make_shared<Scene>();
        Material red;
        red.baseColor = Rgb(0.8f, 0.1f, 0.1f);
        Material between;
        between.baseColor = Rgb(1.0f);
        if (via == Via::Mirror) {
            between.reflectionIntensity = 1.0f;
            between.reflectionSharpness = 1.0f;
        } else {
            between.transparency = 1.0f;
            between.ior = 1.0f;
        }
        const uint32_t wall = scene->addMaterial(red), mid = scene->addMaterial(between);
        // The wall: the plane y = 3 facing -y.
        Mesh w;
        w.positions = {{-20, 3, -20}, {20, 3, -20}, {20, 3, 20}, {-20, 3, 20}};
        w.indices = {0, 2, 1, 0, 3, 2};
        w.material = wall;
        scene->addInstance(scene->addMesh(std::move(w)), Transform());
        Camera cam;
        float expectedDepth = 0.0f;
        if (via == Via::Mirror) {
            // A mirror floor seen from (0, -4, 2): the ray to the origin goes on towards +y, +z.
            scene->addInstance(scene->addMesh(floorMesh(2.0f, mid)), Transform());
            cam = lookAt({0, -4, 2}, {0, 0, 0}, 0.2f);
            expectedDepth = std::sqrt(20.0f) + std::sqrt(9.0f + 2.25f);
        } else {
            cam = lookAt({0, -4, 0}, {0, 0, 0}, 0.2f);
            expectedDepth = 7.0f;
            if (via == Via::Glass) {
                Mesh pane;  // the plane y = 0, between camera and wall
                pane.positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
                pane.indices = {0, 2, 1, 0, 3, 2};
                pane.material = mid;
                scene->addInstance(scene->addMesh(std::move(pane)), Transform());
            }
        }
        scene->commit();
        RenderSettings s;
        s.maxThreads = 2;
        const RenderRun run = render(scene, cam, 9, 9, s, 4);
        const PixelFeatureMeans f = run.film->features(4, 4);
        EXPECT_NEAR(f.albedo.r, 0.8f, 0.02f);
        EXPECT_NEAR(f.albedo.g, 0.1f, 0.02f);
        EXPECT_NEAR(f.normal.y, -1.0f, 1e-3f);
        EXPECT_NEAR(f.depth, expectedDepth, 0.05f);
        EXPECT_EQ(f.samplesA + f.samplesB, 4u);
    }
}

// A film rendered and denoised channel by channel: re-weighting the channels afterwards gives
// the re-weighted sum of the denoised channels, and the image is smoother than the film.
TEST(FilmFeatures, DenoisedFilmFollowsTheChannelMultipliers)
{
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(0.6f);
    scene->addInstance(scene->addMesh(floorMesh(10.0f, scene->addMaterial(m))), Transform());
    for (int c = 0; c < 2; ++c) {
        Light l;
        l.kind = LightKind::Area;
        l.position = {c ? 0.5f : -1.5f, -0.5f, 2.0f};
        l.edgeU = {0, 1, 0};  // facing down
        l.edgeV = {1, 0, 0};
        l.fluxLumens = 1000.0f;
        l.channel = c;
        scene->addLight(l);
    }
    scene->commit();
    RenderSettings s;
    s.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, -3, 3}, {0, 0, 0}, 0.8f), 32, 24, s, 4, nullptr, nullptr, 2);
    DenoisedFilm d;
    ASSERT_TRUE(denoiseFilm(*run.film, d).ok);
    ChannelMultipliers one = unitMultipliers(), second = unitMultipliers(), first = unitMultipliers();
    second[0] = 0.0f;
    first[1] = 0.0f;
    double roughRaw = 0.0, roughDenoised = 0.0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgb all = d.combined(x, y, one);
            const Rgb sum = d.combined(x, y, first) + d.combined(x, y, second);
            ASSERT_NEAR(all.g, sum.g, 1e-4f * (1.0f + all.g));
            if (x > 0) {
                roughRaw += std::abs(run.film->combined(x, y, one).g - run.film->combined(x - 1, y, one).g);
                roughDenoised += std::abs(all.g - d.combined(x - 1, y, one).g);
            }
        }
    EXPECT_LT(roughDenoised, 0.5 * roughRaw);
}

}  // namespace
