// The Hybrid engine's per-source switches and direct sample counts: sky, sun and a lamp, each in
// a lighting channel of its own (sky 0, sun 1, lamp 2), over a floor and, for light that bounces,
// a wall.
#include "HybridScenes.h"
#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kytest;

namespace {

constexpr int kSize = 16;
constexpr int kChannels = 3;

std::shared_ptr<Scene> daylitScene(bool wall)
{
    auto scene = std::make_shared<Scene>();
    Material white;
    white.baseColor = Rgb(0.6f);
    const uint32_t mat = scene->addMaterial(white);
    scene->addInstance(scene->addMesh(floorMesh(60.0f, mat)), Transform());
    if (wall) {
        // A wall behind the floor the camera sees, facing it and the sun.
        Mesh m;
        m.positions = {{-3, 1, 0}, {3, 1, 0}, {3, 1, 4}, {-3, 1, 4}};
        m.indices = {0, 1, 2, 0, 2, 3};
        m.material = mat;
        scene->addInstance(scene->addMesh(std::move(m)), Transform());
    }
    hybridscene::addLampAndDaylight(*scene);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

Camera downCamera() { return lookAt({0, 0, 2}, {0, 0.001f, 0}, 0.6f); }

RenderSettings hybrid(int32_t clearFlags = 0)
{
    RenderSettings s;
    s.engine = Engine::Hybrid;
    s.maxThreads = 2;
    s.hybrid.flags &= ~clearFlags;
    s.hybrid.skyDirectSamples = 2;
    s.hybrid.sunDirectSamples = 1;
    s.hybrid.lightsDirectSamples = 2;
    return s;
}

// One channel of every pixel.
std::vector<float> channel(const Film& film, int c)
{
    std::vector<float> v;
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x) {
            const Rgb rgb = film.channelValue(x, y, c);
            v.insert(v.end(), {rgb.r, rgb.g, rgb.b});
        }
    return v;
}

double sum(const std::vector<float>& v)
{
    double s = 0.0;
    for (float x : v)
        s += x;
    return s;
}

std::shared_ptr<Film> renderFilm(const std::shared_ptr<Scene>& scene, const RenderSettings& s, int passes,
                                 const Camera& camera = downCamera())
{
    return render(scene, camera, kSize, kSize, s, passes, nullptr, nullptr, kChannels).film;
}

struct SourceCase {
    const char* name;
    int32_t direct;        // the source's direct switch
    int32_t pathTracing;   // its path-tracing switch (0: the sun has none)
    int channel;
};

const SourceCase kSources[] = {
    {"sky", HybridSettings::kSkyDirect, HybridSettings::kSkyPathTracing, 0},
    {"sun", HybridSettings::kSunDirect, 0, 1},
    {"lights", HybridSettings::kLightsDirect, HybridSettings::kLightsPathTracing, 2},
};

TEST(HybridSources, ASourcesDirectSwitchRemovesExactlyItsDirectLight)
{
    // A lone floor: all the light it shows is direct.
    const auto scene = daylitScene(false);
    const auto on = renderFilm(scene, hybrid(), 2);
    for (const SourceCase& c : kSources) {
        ASSERT_GT(sum(channel(*on, c.channel)), 0.0) << c.name;
        const auto off = renderFilm(scene, hybrid(c.direct), 2);
        EXPECT_EQ(sum(channel(*off, c.channel)), 0.0) << c.name << " gives no light";
        for (const SourceCase& other : kSources) {
            if (other.channel == c.channel)
                continue;
            EXPECT_EQ(channel(*off, other.channel), channel(*on, other.channel)) << c.name << " leaves " << other.name;
        }
    }
}

TEST(HybridSources, PathTracingSwitchRemovesOnlyLightAfterFurtherBounces)
{
    const auto lone = daylitScene(false);
    const auto walled = daylitScene(true);
    // Looking at the floor in front of the sunlit wall, which lights it too.
    const Camera camera = lookAt({0, -1.5f, 1.5f}, {0, 0.5f, 0}, 0.6f);
    const auto loneOn = renderFilm(lone, hybrid(), 2, camera);
    const auto walledOn = renderFilm(walled, hybrid(), 2, camera);
    for (const SourceCase& c : kSources) {
        if (!c.pathTracing)
            continue;
        // Nothing bounces off a lone floor: the switch changes nothing there.
        EXPECT_EQ(renderFilm(lone, hybrid(c.pathTracing), 2, camera)->data(), loneOn->data()) << c.name;
        // Off the wall: the source's channel loses the light the wall sends, the others keep theirs.
        const auto off = renderFilm(walled, hybrid(c.pathTracing), 2, camera);
        EXPECT_LT(sum(channel(*off, c.channel)), 0.97 * sum(channel(*walledOn, c.channel))) << c.name;
        EXPECT_GT(sum(channel(*off, c.channel)), 0.0) << c.name << " still lights directly";
        for (const SourceCase& other : kSources) {
            if (other.channel == c.channel)
                continue;
            EXPECT_EQ(channel(*off, other.channel), channel(*walledOn, other.channel)) << c.name << " leaves " << other.name;
        }
    }
}

// Mean luminance of one channel over the image, and its noise: the spread of a pixel between
// renders that differ only by their seed.
struct Measured {
    double mean = 0.0;
    double noise = 0.0;
};

Measured measure(const std::shared_ptr<Scene>& scene, RenderSettings s, int c)
{
    s.seed = 1;
    const auto a = renderFilm(scene, s, 2);
    s.seed = 2;
    const auto b = renderFilm(scene, s, 2);
    double sum = 0.0, squares = 0.0;
    const int n = kSize * kSize;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double va = a->channelValue(x, y, c).luminance(), vb = b->channelValue(x, y, c).luminance();
            sum += va + vb;
            squares += (va - vb) * (va - vb);
        }
    return {sum / (2 * n), std::sqrt(squares / (2 * n))};
}

TEST(HybridSources, MoreDirectSamplesLowerTheNoiseAndKeepTheMean)
{
    const auto scene = daylitScene(false);
    // The lamp is a small source that light samples find far better than BSDF rays; the sky
    // lights a floor almost as well through its BSDF rays, so its light samples gain less.
    struct CountCase {
        const char* name;
        int HybridSettings::*count;
        int channel;
        double noiseRatio;  // at most, sixteen samples over one
    } cases[] = {
        {"sky", &HybridSettings::skyDirectSamples, 0, 0.75},
        {"lights", &HybridSettings::lightsDirectSamples, 2, 0.5},
    };
    for (const CountCase& c : cases) {
        RenderSettings one = hybrid(), many = hybrid();
        one.hybrid.*c.count = 1;
        many.hybrid.*c.count = 16;
        const Measured m1 = measure(scene, one, c.channel), m16 = measure(scene, many, c.channel);
        ASSERT_GT(m1.noise, 0.0) << c.name;
        EXPECT_LT(m16.noise, c.noiseRatio * m1.noise) << c.name << ": one sample " << m1.noise << ", sixteen " << m16.noise;
        // The same light, within the noise of the mean of one-sample images.
        EXPECT_NEAR(m16.mean, m1.mean, 4.0 * m1.noise / kSize) << c.name;
    }
}

}  // namespace
