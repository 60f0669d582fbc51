// The placements' render properties and the document's colour bleed and Monte Carlo
// reflections, each rendered with and without and checked in the direction its light takes.
#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kytest;

namespace {

// An axis-aligned quad facing +normalAxis (or -), centred at c, half-size a along the next axis
// (x -> y -> z -> x) and b along the one after.
Mesh quad(const Vec3& c, int normalAxis, bool positive, float a, float b, uint32_t material)
{
    const int u = (normalAxis + 1) % 3, v = (normalAxis + 2) % 3;
    auto corner = [&](float su, float sv) {
        Vec3 p = c;
        (&p.x)[u] += su * a;
        (&p.x)[v] += sv * b;
        return p;
    };
    Mesh m;
    m.positions = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    // (u, v, n) is right-handed: counter-clockwise in u-v faces +n.
    m.indices = positive ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
    m.material = material;
    return m;
}

// A closed 2 m box of white walls facing inwards, with a point light of 2000 lm at its centre.
std::shared_ptr<Scene> lampBox(const Material& wall, const ObjectProperties& props = {})
{
    auto scene = std::make_shared<Scene>();
    const uint32_t mat = scene->addMaterial(wall);
    for (int axis = 0; axis < 3; ++axis)
        for (const bool high : {false, true}) {
            Vec3 c(0, 0, 1);
            (&c.x)[axis] += high ? 1.0f : -1.0f;
            scene->addInstance(scene->addMesh(quad(c, axis, !high, 1.0f, 1.0f, mat)), Transform(), props);
        }
    Light l;
    l.kind = LightKind::Point;
    l.position = {0, 0, 1.2f};
    l.fluxLumens = 2000.0f;
    scene->addLight(l);
    return scene;
}

RenderSettings settingsFor(Engine engine)
{
    RenderSettings s;
    s.engine = engine;
    s.maxThreads = 4;
    s.ambient = AmbientLevel::Off;
    s.indirect = IndirectMode::Interior;
    s.indirectBounces = 4;
    return s;
}

double luminanceOf(std::shared_ptr<Scene> scene, const Camera& camera, const RenderSettings& s, int passes, int half = 4)
{
    EXPECT_TRUE(scene->commit().ok);
    return centreLuminance(*render(scene, camera, 24, 24, s, passes).film, half);
}

Rgb centreColour(const Film& film, int half)
{
    Rgb sum;
    for (int y = film.height() / 2 - half; y < film.height() / 2 + half; ++y)
        for (int x = film.width() / 2 - half; x < film.width() / 2 + half; ++x)
            sum += film.combined(x, y, unitMultipliers());
    return sum;
}

const Camera kBoxCamera = lookAt({0, -0.9f, 1.0f}, {0, 1, 0.6f}, 1.2f);

}  // namespace

// Gather off: no diffuse bounce leaves the walls, so they show their direct light alone, as a
// render without indirect light does; on, the walls' interreflection brightens them several
// times (albedo 0.8).
TEST(ObjectProperties, WallsThatDoNotGatherShowOnlyDirectLight) {
    Material white;
    white.baseColor = Rgb(0.8f);
    for (const Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        ObjectProperties noGather;
        noGather.gathers = false;
        const double gathered = luminanceOf(lampBox(white), kBoxCamera, settingsFor(engine), 64);
        const double alone = luminanceOf(lampBox(white, noGather), kBoxCamera, settingsFor(engine), 64);
        RenderSettings direct = settingsFor(engine);
        direct.indirect = IndirectMode::Off;
        direct.maxBounces = 0;
        const double reference = luminanceOf(lampBox(white), kBoxCamera, direct, 64);
        EXPECT_GT(gathered, 2.0 * alone) << int(engine);
        EXPECT_NEAR(alone, reference, 0.03 * reference) << int(engine);
    }
}

// Monte Carlo reflections in the Standard engine: with indirect light off, what a glossy mirror
// shows of a room gathers one diffuse bounce more where they are on (the document's switch or
// the object's property), so the reflection is brighter; the Path Tracer samples every glossy
// reflection already and is not changed.
TEST(ObjectProperties, MonteCarloReflectionsGatherADiffuseBounceInTheStandardEngine) {
    Material white;
    white.baseColor = Rgb(0.8f);
    auto mirrorBox = [&](bool objectFlag) {
        auto scene = lampBox(white);
        Material gloss;
        gloss.baseColor = Rgb(0.9f);
        gloss.reflectionIntensity = 1.0f;
        gloss.reflectionSharpness = 0.8f;
        gloss.highlightType = HighlightType::Metallic;
        ObjectProperties p;
        p.monteCarlo = objectFlag;
        // A glossy panel in front of the back wall, facing the camera.
        scene->addInstance(scene->addMesh(quad({0, 0.9f, 1.0f}, 1, false, 0.8f, 0.8f, scene->addMaterial(gloss))), Transform(), p);
        return scene;
    };
    RenderSettings s = settingsFor(Engine::Standard);
    s.indirect = IndirectMode::Off;
    const double plain = luminanceOf(mirrorBox(false), kBoxCamera, s, 64);
    const double byObject = luminanceOf(mirrorBox(true), kBoxCamera, s, 64);
    RenderSettings everywhere = s;
    everywhere.monteCarloReflections = true;
    const double byDocument = luminanceOf(mirrorBox(false), kBoxCamera, everywhere, 64);
    EXPECT_GT(byObject, 1.2 * plain);
    EXPECT_NEAR(byDocument, byObject, 0.03 * byObject);

    RenderSettings pt = settingsFor(Engine::PathTracer);
    const double ptPlain = luminanceOf(mirrorBox(false), kBoxCamera, pt, 32);
    pt.monteCarloReflections = true;
    EXPECT_DOUBLE_EQ(luminanceOf(mirrorBox(true), kBoxCamera, pt, 32), ptPlain);
}

// Colour bleed 0: a white floor beside a red wall receives no red tint, at the same brightness
// it has with the tint; at 1 the wall's red bleeds onto it. The red wall itself stays red.
TEST(ObjectProperties, ColourBleedZeroLeavesNoTintOnAWhiteFloorBesideARedWall) {
    auto room = [] {
        auto scene = std::make_shared<Scene>();
        Material white, red;
        white.baseColor = Rgb(0.9f);
        red.baseColor = Rgb(0.9f, 0.05f, 0.05f);
        scene->addInstance(scene->addMesh(quad({0, 0, 0}, 2, true, 3.0f, 3.0f, scene->addMaterial(white))), Transform());
        scene->addInstance(scene->addMesh(quad({0, 0.5f, 1.5f}, 1, false, 1.5f, 3.0f, scene->addMaterial(red))), Transform());
        scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
        EXPECT_TRUE(scene->commit().ok);
        return scene;
    };
    const Camera floor = lookAt({0, -1.0f, 1.2f}, {0, 0.1f, 0}, 0.3f);
    const Camera wall = lookAt({0, -1.0f, 1.2f}, {0, 0.5f, 1.5f}, 0.2f);
    for (const Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        RenderSettings s = settingsFor(engine);
        const Rgb tinted = centreColour(*render(room(), floor, 24, 24, s, 64).film, 6);
        s.colorBleed = 0.0f;
        const Rgb grey = centreColour(*render(room(), floor, 24, 24, s, 64).film, 6);
        const Rgb redWall = centreColour(*render(room(), wall, 8, 8, s, 4).film, 2);
        EXPECT_GT(tinted.r, 1.1f * tinted.g) << int(engine);
        EXPECT_NEAR(grey.r, grey.g, 0.01f * grey.g) << int(engine);
        EXPECT_NEAR(grey.luminance(), tinted.luminance(), 0.03f * tinted.luminance()) << int(engine);
        EXPECT_GT(redWall.r, 10.0f * redWall.g) << int(engine);
    }
}

// A thin sheet of glass (IOR 1.5) turned 45 degrees to the view shifts nothing behind it: the
// edge between a black and a white half of a wall stays where it is without the glass; the same
// sheet refracting as a body's face moves it.
TEST(ObjectProperties, ThinGlassShiftsNothingBehindIt) {
    auto scene = [](int glass) {  // 0 none, 1 a refracting face, 2 a thin sheet
        auto s = std::make_shared<Scene>();
        Material black, white, clear;
        black.baseColor = Rgb(0.0f);
        white.baseColor = Rgb(1.0f);
        clear.transparency = 1.0f;
        clear.ior = 1.5f;
        clear.baseColor = Rgb(1.0f);
        s->addInstance(s->addMesh(quad({-1.5f, 3, 0}, 1, false, 2.0f, 1.5f, s->addMaterial(black))), Transform());
        s->addInstance(s->addMesh(quad({1.5f, 3, 0}, 1, false, 2.0f, 1.5f, s->addMaterial(white))), Transform());
        if (glass) {
            Mesh sheet;
            sheet.positions = {{-1, 0, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 0, 1}};  // 45 degrees about z
            sheet.indices = {0, 1, 2, 0, 2, 3};
            sheet.material = s->addMaterial(clear);
            ObjectProperties p;
            p.thin = glass == 2;
            s->addInstance(s->addMesh(std::move(sheet)), Transform(), p);
        }
        s->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
        EXPECT_TRUE(s->commit().ok);
        return s;
    };
    // The first column of the middle row at least half as bright as the white half.
    auto edge = [](const Film& f) {
        const int y = f.height() / 2;
        const double white = f.combined(f.width() - 1, y, unitMultipliers()).luminance();
        for (int x = 0; x < f.width(); ++x)
            if (f.combined(x, y, unitMultipliers()).luminance() > 0.5 * white)
                return x;
        return -1;
    };
    const Camera camera = lookAt({0, -2, 0}, {0, 3, 0}, 0.8f);
    for (const Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        RenderSettings s = settingsFor(engine);
        const int bare = edge(*render(scene(0), camera, 64, 8, s, 8).film);
        const int thin = edge(*render(scene(2), camera, 64, 8, s, 8).film);
        const int bent = edge(*render(scene(1), camera, 64, 8, s, 8).film);
        ASSERT_GT(bare, 20) << int(engine);
        ASSERT_LT(bare, 44) << int(engine);
        EXPECT_NEAR(thin, bare, 1) << int(engine) << " " << bent;
        EXPECT_GT(std::abs(bent - bare), 4) << int(engine) << " " << thin;
    }
}

// Alpha: an object with "Alpha Channel" off writes none; a clear glass ball lets the alpha of
// the background behind it through unless its transparency is kept from the alpha (by the
// object or the document).
TEST(ObjectProperties, AlphaFollowsTheObjectAndItsTransparency) {
    struct Case {
        const char* name;
        float transparency;
        bool writesAlpha, objectTransparentAlpha, documentTransparentAlpha;
        float low, high;
    };
    const Case cases[] = {
        {"opaque", 0.0f, true, true, true, 0.99f, 1.0f},
        {"no alpha", 0.0f, false, true, true, 0.0f, 0.0f},
        {"clear glass", 1.0f, true, true, true, 0.0f, 0.2f},
        {"object keeps alpha", 1.0f, true, false, true, 0.99f, 1.0f},
        {"document keeps alpha", 1.0f, true, true, false, 0.99f, 1.0f},
    };
    for (const Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        for (const Case& c : cases) {
            auto scene = std::make_shared<Scene>();
            Material m;
            m.baseColor = Rgb(0.8f);
            m.transparency = c.transparency;
            m.ior = 1.0f;
            Mesh mesh;
            mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, scene->addMaterial(m)});
            ObjectProperties p;
            p.writesAlpha = c.writesAlpha;
            p.transparentAlpha = c.objectTransparentAlpha;
            scene->addInstance(scene->addMesh(std::move(mesh)), Transform(), p);
            scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
            ASSERT_TRUE(scene->commit().ok);
            RenderSettings s = settingsFor(engine);
            s.transparentAlpha = c.documentTransparentAlpha;
            const auto film = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.3f), 8, 8, s, 16).film;
            const float a = film->alpha(4, 4);
            EXPECT_GE(a, c.low) << c.name << " " << int(engine);
            EXPECT_LE(a, c.high) << c.name << " " << int(engine);
        }
    }
}

// Glow off: a glowing panel over a floor neither glows nor lights the floor. Dont Receive: a
// white ball lit by the sky shows only its own glow (black without one).
TEST(ObjectProperties, GlowOffDarkensAndDontReceiveShowsOnlyTheGlow) {
    for (const Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        for (const bool glows : {true, false}) {
            auto scene = std::make_shared<Scene>();
            Material floor, lamp;
            floor.baseColor = Rgb(0.8f);
            lamp.baseColor = Rgb(1.0f);
            lamp.glow = 0.5f;
            scene->addInstance(scene->addMesh(quad({0, 0, 0}, 2, true, 2.0f, 2.0f, scene->addMaterial(floor))), Transform());
            ObjectProperties p;
            p.glows = glows;
            scene->addInstance(scene->addMesh(quad({0, 0, 1}, 2, false, 0.3f, 0.3f, scene->addMaterial(lamp))), Transform(), p);
            const double lit = luminanceOf(scene, lookAt({0, -1.5f, 0.5f}, {0, 0, 0}, 0.3f), settingsFor(engine), 16);
            if (glows)
                EXPECT_GT(lit, 100.0) << int(engine);
            else
                EXPECT_EQ(lit, 0.0) << int(engine);
        }
        for (const float glow : {0.0f, 0.5f}) {
            auto scene = std::make_shared<Scene>();
            Material ball;
            ball.baseColor = Rgb(1.0f);
            ball.glow = glow;
            Mesh mesh;
            mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, scene->addMaterial(ball)});
            ObjectProperties p;
            p.receivesLight = false;
            scene->addInstance(scene->addMesh(std::move(mesh)), Transform(), p);
            scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(5000.0f), 0));
            const double seen = luminanceOf(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.2f), settingsFor(engine), 4);
            EXPECT_NEAR(seen, ball.glowLuminance(), 1e-3 * ball.glowLuminance() + 1e-6) << int(engine) << " glow " << glow;
        }
    }
}
