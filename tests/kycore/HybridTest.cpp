// The Hybrid engine: caustics from photons, everything else as the Path Tracer.
#include "HybridScenes.h"
#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kytest;

namespace {

constexpr int kSize = 24;

struct CausticScene {
    bool objectCasts = true;
    bool mirror = false;         // a mirror ball instead of the glass ball
    bool reflectiveCaustics = true;
    bool specular = true;        // false: the ball is diffuse
};

// A ball over a white floor under a small square light, seen from above and in front.
std::shared_ptr<Scene> causticScene(const CausticScene& c = {})
{
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(0.8f);
    const uint32_t floorMat = scene->addMaterial(floor);
    Material ball;
    ball.baseColor = Rgb(1.0f);
    if (c.mirror) {
        ball.reflectionIntensity = 1.0f;
        ball.reflectionSharpness = 1.0f;
        ball.reflectiveCaustics = c.reflectiveCaustics;
    } else if (c.specular) {
        ball.transparency = 1.0f;
        ball.ior = 1.5f;
    } else {
        ball.baseColor = Rgb(0.5f);
    }
    const uint32_t ballMat = scene->addMaterial(ball);
    scene->addInstance(scene->addMesh(floorMesh(2.0f, floorMat)), Transform());
    Mesh sphere;
    sphere.spheres.push_back({Vec3(0, 0, 0.8f), 0.5f, ballMat});
    ObjectProperties props;
    props.castsCaustics = c.objectCasts;
    scene->addInstance(scene->addMesh(std::move(sphere)), Transform(), props);
    scene->addLight(hybridscene::downLamp({-0.3f, 0.3f, 3.0f}, 0.6f, 2000.0f));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

Camera causticCamera()
{
    return lookAt({0, -0.7f, 2.6f}, {0, 0, 0.2f}, 0.8f);
}

RenderSettings settingsFor(Engine engine, uint32_t seed = 0, int threads = 0)
{
    RenderSettings s;
    s.engine = engine;
    s.seed = seed;
    s.maxThreads = threads;
    s.hybrid.lightsPhotons = 16;
    s.hybrid.r0Pixels = 0.5f;  // a tiny image: a narrow kernel
    return s;
}

// Every pixel of a is at least that of b, and a is brighter on the whole by more than margin.
void expectAddsLight(const std::vector<double>& a, const std::vector<double>& b, double margin, const char* what)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_GE(a[i], b[i]) << what << " pixel " << i;
    EXPECT_GT(mean(a), (1.0 + margin) * mean(b)) << what;
}

const std::vector<double>& pathTracerReference()
{
    static const std::vector<double> ref = [] {
        return luminances(*render(causticScene(), causticCamera(), kSize, kSize, settingsFor(Engine::PathTracer, 7), 3000).film);
    }();
    return ref;
}

std::vector<double> renderHybrid(const RenderSettings& s, int passes, const CausticScene& c = {})
{
    return luminances(*render(causticScene(c), causticCamera(), kSize, kSize, s, passes).film);
}

TEST(HybridCaustics, ConvergeToThePathTracersCausticWithFarFewerPasses)
{
    const auto& ref = pathTracerReference();
    RenderSettings off = settingsFor(Engine::Hybrid);
    off.causticsDisabled = true;
    // What the caustic adds to the image, as the path tracer finds it.
    const double caustic = mean(ref) - mean(renderHybrid(off, 64));
    ASSERT_GT(caustic, 0.1 * mean(ref));
    const auto hybrid = renderHybrid(settingsFor(Engine::Hybrid), 64);
    EXPECT_NEAR(mean(hybrid), mean(ref), 0.12 * caustic);
    // Half the passes give the hybrid a smaller error than the path tracer has.
    const auto path = luminances(*render(causticScene(), causticCamera(), kSize, kSize, settingsFor(Engine::PathTracer), 128).film);
    const double eHybrid = hybridscene::blockRmse(hybrid, ref, kSize);
    const double ePath = hybridscene::blockRmse(path, ref, kSize);
    EXPECT_LT(eHybrid, 0.75 * ePath) << "hybrid " << eHybrid << " path tracer " << ePath;
}

struct NoCausticCase {
    const char* name;
    int32_t clearFlags;
    bool disabled;
    CausticScene scene;
};

TEST(HybridCaustics, SwitchedOffSourcesAndSurfacesCastNone)
{
    CausticScene notCasting;
    notCasting.objectCasts = false;
    const auto on = renderHybrid(settingsFor(Engine::Hybrid), 8);
    const NoCausticCase cases[] = {
        {"lights' caustics off", HybridSettings::kLightsCaustics, false, {}},
        {"lights' indirect caustics off", HybridSettings::kLightsIndirectCaustics, false, {}},
        {"caustics disabled", 0, true, {}},
        {"object casts none", 0, false, notCasting},
    };
    std::vector<double> first;
    for (const NoCausticCase& c : cases) {
        RenderSettings s = settingsFor(Engine::Hybrid);
        s.hybrid.flags &= ~c.clearFlags;
        s.causticsDisabled = c.disabled;
        const auto off = renderHybrid(s, 8, c.scene);
        // Every way of switching the caustic off leaves the same image, without it.
        if (first.empty())
            first = off;
        EXPECT_EQ(off, first) << c.name;
        expectAddsLight(on, off, 0.1, c.name);
    }
    // Sky and sun switches leave a lamp's caustic alone.
    RenderSettings s = settingsFor(Engine::Hybrid);
    s.hybrid.flags &= ~(HybridSettings::kSkyCaustics | HybridSettings::kSunCaustics);
    EXPECT_EQ(renderHybrid(s, 8), on);

    // A mirror ball reflects a caustic onto the floor only when its material says so.
    CausticScene mirrorOn;
    mirrorOn.mirror = true;
    CausticScene mirrorOff = mirrorOn;
    mirrorOff.reflectiveCaustics = false;
    expectAddsLight(renderHybrid(settingsFor(Engine::Hybrid), 8, mirrorOn), renderHybrid(settingsFor(Engine::Hybrid), 8, mirrorOff),
                    0.01, "mirror");
}

TEST(HybridCaustics, SameFilmWhateverTheThreadCount)
{
    std::vector<float> first;
    for (int threads : {1, 3, 8}) {
        const auto run = render(causticScene(), causticCamera(), kSize, kSize, settingsFor(Engine::Hybrid, 3, threads), 3);
        if (first.empty())
            first = run.film->data();
        else
            EXPECT_EQ(run.film->data(), first) << threads << " threads";
    }
}

TEST(HybridCaustics, WithoutMirrorsOrGlassRendersAsThePathTracer)
{
    CausticScene diffuse;
    diffuse.specular = false;
    const auto scene = causticScene(diffuse);
    const auto hybrid = render(scene, causticCamera(), kSize, kSize, settingsFor(Engine::Hybrid), 4);
    const auto path = render(scene, causticCamera(), kSize, kSize, settingsFor(Engine::PathTracer), 4);
    EXPECT_EQ(hybrid.film->data(), path.film->data());
}

TEST(HybridCaustics, CausticGoesToItsLightsChannel)
{
    // The same scene with the lamp in channel 2 of three.
    const auto base = causticScene();
    auto chScene = std::make_shared<Scene>();
    for (const Material& m : base->materials())
        chScene->addMaterial(m);
    for (const Mesh& m : base->meshes())
        chScene->addMesh(m);
    for (const Instance& i : base->instances())
        chScene->addInstance(i.mesh, i.toWorld, i.properties);
    Light l = base->lights().front();
    l.channel = 2;
    chScene->addLight(l);
    ASSERT_TRUE(chScene->commit().ok);
    const auto run = render(chScene, causticCamera(), kSize, kSize, settingsFor(Engine::Hybrid), 8, nullptr, nullptr, 3);
    double inTwo = 0.0, elsewhere = 0.0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            inTwo += run.film->channelValue(x, y, 2).luminance();
            elsewhere += run.film->channelValue(x, y, 0).luminance() + run.film->channelValue(x, y, 1).luminance();
        }
    EXPECT_GT(inTwo, 0.0);
    EXPECT_EQ(elsewhere, 0.0);
}

}  // namespace
