// Renders with an answer physics gives, as one table over the three engines: a furnace in which
// a convex object shows its albedo times the environment (a constant one, and the scene
// environment's HDR sky), a floor under the noon sun and sky, point lights and spots of known
// flux over a diffuse floor, a lamp panel hiding a point light, the sky through an open and a
// glazed window, frosted glass before a lamp without area and before a small lamp of the same
// intensity, lamps without area seen directly, and a mirror's caustic with "Disable Caustics"
// off and on. A row an engine cannot pass by its design names the reason in the table and is
// reported as skipped with it.
#include "RenderFixtures.h"
#include "kycore/DaylightSky.h"
#include "kycore/SceneEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace kytest;

namespace {

const char* engineName(Engine e)
{
    switch (e) {
    case Engine::Standard: return "Standard";
    case Engine::PathTracer: return "PathTracer";
    case Engine::Hybrid: return "Hybrid";
    }
    return "Unknown";
}

// ---- Furnace -------------------------------------------------------------------------------

void furnace(Engine engine, float albedo)
{
    const float envRadiance = 2.0f;
    auto scene = sphereScene(albedo, std::make_shared<ConstantEnvironment>(Rgb(envRadiance), 0));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, settings, 16);
    ASSERT_EQ(run.film->passes(), 16);
    EXPECT_NEAR(centreLuminance(*run.film, 4), albedo * envRadiance, 0.02 * envRadiance);
    // The sphere lies in its lighting channel, the environment seen around it in the background.
    EXPECT_NEAR(run.film->channelValue(0, 0, kBackgroundChannel).g, envRadiance, 1e-4);
    EXPECT_FLOAT_EQ(run.film->alpha(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(run.film->alpha(12, 12), 1.0f);
}

// The furnace under the scene environment's sky: a constant HDR picture in lighting channel 2.
void furnaceUnderHdrSky(Engine engine)
{
    SceneEnvironment::Setup setup;
    auto hdr = std::make_shared<Backdrop>();
    hdr->picture.map = std::make_shared<const EnvironmentMap>(32, 16, std::vector<Rgb>(32 * 16, Rgb(3.0f)));
    setup.skyBackdrop = hdr;
    setup.sunOn = false;
    setup.skyChannel = 2;
    auto scene = sphereScene(0.5f, std::make_shared<SceneEnvironment>(setup));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, settings, 16, nullptr, nullptr, 3);
    EXPECT_NEAR(centreLuminance(*run.film, 2), 1.5, 0.03);
    EXPECT_NEAR(run.film->channelValue(0, 0, kBackgroundChannel).g, 3.0, 1e-3);
    EXPECT_NEAR(run.film->channelValue(12, 12, 2).g, 1.5, 0.05);
}

// A diffuse floor under the clear noon sun and sky shows albedo / pi times the illuminance the
// daylight model predicts.
void noonSunAndSky(Engine engine)
{
    DaylightSettings d;
    d.sunDirection = normalize(Vec3{0.3f, -0.4f, 0.86f});
    auto sky = std::make_shared<const DaylightSky>(d);
    const double predicted =
        sky->sun().normalIlluminance().luminance() * sky->sun().direction().z + sky->skyIlluminance().luminance();
    SceneEnvironment::Setup setup;
    setup.daylight = sky;
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(0.5f);
    scene->addInstance(scene->addMesh(floorMesh(1000.0f, scene->addMaterial(m))), Transform());
    scene->setEnvironment(std::make_shared<SceneEnvironment>(setup));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings s;
    s.engine = engine;
    s.ambient = AmbientLevel::Off;
    s.maxThreads = 2;
    s.maxBounces = 1;  // the path tracer weighs light samples against the bounce that follows
    const RenderRun run = render(scene, lookAt({0, 0, 2}, {0, 0.001f, 0}, 0.3f), 24, 24, s, 32);
    const double expected = 0.5 * predicted / kPi;
    EXPECT_NEAR(centreLuminance(*run.film, 6), expected, 0.03 * expected);
}

// ---- Inverse square ------------------------------------------------------------------------

// L = albedo / pi * E, E = flux / (4 pi h^2) straight below a point light.
double floorRadiance(Engine engine, float heightMeters, float flux, float albedo)
{
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(albedo);
    const uint32_t mat = scene->addMaterial(m);
    scene->addInstance(scene->addMesh(floorMesh(50.0f, mat)), Transform());
    Light light;
    light.kind = LightKind::Point;
    light.position = {0, 0, heightMeters};
    light.fluxLumens = flux;
    scene->addLight(light);
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    // The camera looks straight down from beside the light at the point below it.
    const Camera cam = lookAt({0, 0, heightMeters}, {0, 0, 0}, 0.002f, {0, 1, 0});
    const RenderRun run = render(scene, cam, 8, 8, settings, 4);
    return centreLuminance(*run.film, 2);
}

void pointLightOverFloor(Engine engine)
{
    const float flux = 1000.0f, albedo = 0.5f;
    for (float h : {1.0f, 2.0f, 4.0f}) {
        const double expected = albedo / M_PI * flux / (4.0 * M_PI * h * h);
        EXPECT_NEAR(floorRadiance(engine, h, flux, albedo), expected, 0.01 * expected) << "height " << h;
    }
}

void spotInsideItsCone(Engine engine)
{
    // A spot aimed down with a hard edge: E = I / h^2 with I = flux / solid angle of the cone.
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(1.0f);
    scene->addInstance(scene->addMesh(floorMesh(50.0f, scene->addMaterial(m))), Transform());
    Light spot;
    spot.kind = LightKind::Spot;
    spot.position = {0, 0, 2};
    spot.direction = {0, 0, -1};
    spot.beamAngleRadians = 1.0f;
    spot.diffuser = 0.0f;
    spot.fluxLumens = 500.0f;
    scene->addLight(spot);
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    const RenderRun run = render(scene, lookAt({0, 0, 2}, {0, 0, 0}, 0.002f, {0, 1, 0}), 8, 8, settings, 2);
    const double omega = 2.0 * M_PI * (1.0 - std::cos(0.5));
    const double expected = 1.0 / M_PI * (500.0 / omega) / 4.0;
    EXPECT_NEAR(centreLuminance(*run.film, 2), expected, 0.01 * expected);
}

// A point light 2 m above a diffuse floor of albedo 0.5 with a 1 m square lamp panel between,
// 1 m up and shining down: the panel hides the point light from the floor straight below, which
// shows the panel's light alone, E = pi L F.
void lampPanelShadowsPointLight(Engine engine)
{
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(0.5f);
    scene->addInstance(scene->addMesh(floorMesh(50.0f, scene->addMaterial(m))), Transform());
    Light point;
    point.kind = LightKind::Point;
    point.position = {0, 0, 2};
    point.fluxLumens = 1000.0f;
    scene->addLight(point);
    Light panel;
    panel.kind = LightKind::Area;
    panel.position = {-0.5f, -0.5f, 1.0f};
    panel.edgeU = {0, 1, 0};
    panel.edgeV = {1, 0, 0};  // edgeU x edgeV = -z: facing the floor
    panel.fluxLumens = 100.0f;
    scene->addLight(panel);
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxBounces = 1;  // no light back from the panel's floor to the floor
    const RenderRun run = render(scene, lookAt({0, 0, 0.5f}, {0, 0, 0}, 0.002f, {0, 1, 0}), 8, 8, settings, 64);
    const double x = 0.5, sx = std::sqrt(1.0 + x * x);
    const double factor = 4.0 * (2.0 * x / sx * std::atan(x / sx)) / (2.0 * M_PI);
    const double expected = 0.5 * (100.0 / M_PI) * factor;
    // The point light seen past the panel would add 0.5 / pi * 1000 / (4 pi 2^2) = 3.2 cd/m2.
    EXPECT_NEAR(centreLuminance(*run.film, 2), expected, 0.03 * expected);
}

// ---- Daylight through a window -------------------------------------------------------------

// A closed room (inward and outward faces alike) with one window hole, optionally glazed.
std::shared_ptr<Scene> roomWithWindow(bool glazed)
{
    auto scene = std::make_shared<Scene>();
    Material wall;
    wall.baseColor = Rgb(0.7f);
    Material glass;
    glass.baseColor = Rgb(1.0f);
    glass.transparency = 1.0f;
    glass.ior = 1.5f;
    const uint32_t w = scene->addMaterial(wall), g = scene->addMaterial(glass);
    Mesh m;
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint32_t mat) {
        const uint32_t base = uint32_t(m.positions.size());
        m.positions.insert(m.positions.end(), {a, b, c, d});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        m.faceMaterials.insert(m.faceMaterials.end(), {mat, mat});
    };
    quad({0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, w);  // floor
    quad({0, 0, 3}, {0, 4, 3}, {4, 4, 3}, {4, 0, 3}, w);  // ceiling
    quad({0, 4, 0}, {4, 4, 0}, {4, 4, 3}, {0, 4, 3}, w);  // north
    quad({0, 0, 0}, {0, 4, 0}, {0, 4, 3}, {0, 0, 3}, w);  // west
    quad({4, 0, 0}, {4, 0, 3}, {4, 4, 3}, {4, 4, 0}, w);  // east
    // South wall at y = 0 with a hole x 1..3, z 1..2.
    quad({0, 0, 0}, {0, 0, 3}, {1, 0, 3}, {1, 0, 0}, w);
    quad({3, 0, 0}, {3, 0, 3}, {4, 0, 3}, {4, 0, 0}, w);
    quad({1, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 0}, w);
    quad({1, 0, 2}, {1, 0, 3}, {3, 0, 3}, {3, 0, 2}, w);
    if (glazed) {
        quad({1, 0.02f, 1}, {3, 0.02f, 1}, {3, 0.02f, 2}, {1, 0.02f, 2}, g);
        quad({1, -0.02f, 1}, {1, -0.02f, 2}, {3, -0.02f, 2}, {3, -0.02f, 1}, g);
    }
    m.material = w;
    scene->addInstance(scene->addMesh(std::move(m)), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

void skyThroughWindow(Engine engine, bool glazed)
{
    RenderSettings s;
    s.engine = engine;
    s.indirect = IndirectMode::Interior;
    s.maxThreads = 2;
    // From the north wall looking at the floor near the window.
    const RenderRun run = render(roomWithWindow(glazed), lookAt({2, 3.8f, 2.5f}, {2, 0.5f, 0}, 1.0f), 16, 16, s, 8);
    EXPECT_GT(centreLuminance(*run.film, 6), 5.0);
}

// ---- Frosted glass -------------------------------------------------------------------------

// A frosted pane 2 m x 2 m x 2 cm in the plane y = 0, its faces turned outwards.
Mesh frostedPane(uint32_t material)
{
    Mesh m;
    const float h = 0.01f;
    m.positions = {{-1, -h, -1}, {1, -h, -1}, {1, -h, 1}, {-1, -h, 1}, {-1, h, -1}, {1, h, -1}, {1, h, 1}, {-1, h, 1}};
    // Front (-y) and back (+y).
    m.indices = {0, 1, 2, 0, 2, 3, 4, 7, 6, 4, 6, 5};
    m.material = material;
    return m;
}

Material frostedGlass(float sharpness)
{
    Material glass;
    glass.baseColor = Rgb(1.0f);
    glass.transparency = 1.0f;
    glass.ior = 1.5f;
    glass.roughTransparency = true;
    glass.reflectionSharpness = sharpness;
    return glass;
}

// The camera looks at the pane's centre from 3 m in front; a lamp 1 m behind the pane is either
// a point light of the given flux or a 5 cm square lamp facing the pane whose intensity along
// its axis is the point light's (a Lambertian square of flux F has I = F / pi there). The square
// is reached by light sampling and by sampling the glass, the point only by light sampling, so
// the two agree only if evaluating the glass towards a light matches sampling it.
std::shared_ptr<Scene> paneScene(float sharpness, bool pointLamp, float fluxLumens)
{
    auto scene = std::make_shared<Scene>();
    scene->addInstance(scene->addMesh(frostedPane(scene->addMaterial(frostedGlass(sharpness)))), Transform());
    Light lamp;
    if (pointLamp) {
        lamp.kind = LightKind::Point;
        lamp.position = {0, 1, 0};
        lamp.fluxLumens = fluxLumens;
    } else {
        const float side = 0.05f;
        lamp.kind = LightKind::Area;
        lamp.position = {-0.5f * side, 1, -0.5f * side};
        lamp.edgeU = {side, 0, 0};
        lamp.edgeV = {0, 0, side};  // edgeU x edgeV = -y: facing the pane
        lamp.fluxLumens = fluxLumens / 4.0f;
    }
    scene->addLight(lamp);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

void frostedPaneBeforeLamps(Engine engine, float sharpness)
{
    RenderSettings s;
    s.engine = engine;
    s.maxThreads = 4;
    const Camera cam = lookAt({0, -3, 0}, {0, 0, 0}, 0.1f);
    const float flux = 4000.0f;
    const RenderRun point = render(paneScene(sharpness, true, flux), cam, 24, 24, s, 48);
    const RenderRun lamp = render(paneScene(sharpness, false, flux), cam, 24, 24, s, 48);
    const double lp = centreLuminance(*point.film, 8), ll = centreLuminance(*lamp.film, 8);
    // The pane glows: a clear interface would pass the lamp's light to the camera only along
    // the one line of sight that meets the lamp.
    EXPECT_GT(lp, 1.0);
    EXPECT_NEAR(lp / ll, 1.0, 0.08) << "point " << lp << " cd/m2, lamp " << ll << " cd/m2";
}

// ---- Lamps without area seen directly ------------------------------------------------------

// A light 2 m in front of a camera that sees nothing else; a small floor far below sets the
// scene's size, so that the bulb is small beside its distance (1 cm at 2 m) as it is in a room.
std::shared_ptr<Scene> lampInView(LightKind kind, bool visible, const Vec3& aim, float fluxLumens)
{
    auto scene = std::make_shared<Scene>();
    Mesh floor = floorMesh(0.5f, scene->addMaterial(Material{}));
    for (Vec3& p : floor.positions)
        p.z = -3.0f;
    scene->addInstance(scene->addMesh(std::move(floor)), Transform());
    Light l;
    l.kind = kind;
    l.position = {0, 2, 0};
    l.direction = aim;
    l.beamAngleRadians = 1.0f;
    l.fluxLumens = fluxLumens;
    l.visible = visible;
    if (kind == LightKind::Linear) {
        l.position = {-0.02f, 2, 0};
        l.edgeU = {0.04f, 0, 0};
    }
    scene->addLight(l);
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

// Illuminance at the camera from what it sees: the sum of luminance times each pixel's solid
// angle (a pinhole with the horizontal field of view fov).
double illuminanceAtCamera(const Film& film, float fov)
{
    const double s = 2.0 * std::tan(0.5 * fov) / film.width();
    const auto mult = unitMultipliers();
    double e = 0.0;
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x) {
            const double tx = (x + 0.5 - 0.5 * film.width()) * s, ty = (y + 0.5 - 0.5 * film.height()) * s;
            e += film.combined(x, y, mult).luminance() * s * s / std::pow(1.0 + tx * tx + ty * ty, 1.5);
        }
    return e;
}

void bulbsGiveTheirIlluminance(Engine engine)
{
    struct LampCase {
        const char* what;
        LightKind kind;
        bool visible;
        Vec3 aim;
        double expectedLux;  // < 0: more than the omnidirectional light's
    };
    const float flux = 1000.0f;
    const double omniLux = flux / (4.0 * M_PI) / (2.0 * 2.0);
    const LampCase cases[] = {
        {"visible omnidirectional", LightKind::Point, true, {0, 0, -1}, omniLux},
        {"hidden omnidirectional", LightKind::Point, false, {0, 0, -1}, 0.0},
        {"visible spot aimed at the camera", LightKind::Spot, true, {0, -1, 0}, -1.0},
        {"visible spot aimed away", LightKind::Spot, true, {0, 1, 0}, 0.0},
        // A segment of isotropic emitters seen side-on.
        {"visible linear", LightKind::Linear, true, {0, 0, -1}, omniLux},
    };
    const float fov = 0.06f;
    RenderSettings s;
    s.maxThreads = 2;
    s.engine = engine;
    for (const LampCase& c : cases) {
        const RenderRun run = render(lampInView(c.kind, c.visible, c.aim, flux), lookAt({0, 0, 0}, {0, 1, 0}, fov), 48, 48, s, 16);
        const double e = illuminanceAtCamera(*run.film, fov);
        if (c.expectedLux > 0.0)
            EXPECT_NEAR(e, c.expectedLux, 0.03 * c.expectedLux) << c.what;
        else if (c.expectedLux < 0.0)
            EXPECT_GT(e, 4.0 * omniLux) << c.what;
        else
            EXPECT_EQ(e, 0.0) << c.what;
        // Where the bulb is seen the image is covered.
        EXPECT_EQ(run.film->alpha(24, 24) > 0.5f, c.expectedLux != 0.0) << c.what;
    }
}

// ---- A mirror's caustic --------------------------------------------------------------------

// The floor below an area light that shines up at a mirror ceiling: all it gets is the
// caustic the mirror throws.
double causticFloor(Engine engine, bool disabled)
{
    auto scene = std::make_shared<Scene>();
    Material floor, mirror;
    floor.baseColor = Rgb(0.5f);
    mirror.baseColor = Rgb(0.0f);
    mirror.reflectionIntensity = 1.0f;
    mirror.reflectionSharpness = 1.0f;
    mirror.reflectiveCaustics = true;  // the Hybrid engine's photons reflect off it
    const uint32_t f = scene->addMaterial(floor), m = scene->addMaterial(mirror);
    scene->addInstance(scene->addMesh(floorMesh(5.0f, f)), Transform());
    Mesh ceiling = floorMesh(5.0f, m);
    for (Vec3& p : ceiling.positions)
        p.z = 2.0f;
    ceiling.indices = {0, 2, 1, 0, 3, 2};
    scene->addInstance(scene->addMesh(std::move(ceiling)), Transform());
    Light l;
    l.kind = LightKind::Area;
    l.position = {-0.25f, -0.25f, 1.0f};
    l.edgeU = {0.5f, 0, 0};
    l.edgeV = {0, 0.5f, 0};  // facing up
    l.fluxLumens = 1000.0f;
    scene->addLight(l);
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings s;
    s.engine = engine;
    s.causticsDisabled = disabled;
    s.ambient = AmbientLevel::Off;
    s.indirect = IndirectMode::Interior;  // the Standard engine's one diffuse bounce reaches the mirror
    s.maxBounces = 1;  // the light's image in the mirror, not the floor's own seen there
    // The Hybrid engine gathers photons within a few pixels' footprint: enough of them land in
    // the 9 cm of floor the camera sees (over which the caustic changes by a tenth of a per cent).
    s.hybrid.lightsPhotons = 50;
    return centreLuminance(*render(scene, lookAt({0, 0, 0.9f}, {0, 0, 0}, 0.1f, {0, 1, 0}), 8, 8, s, 256).film, 4);
}

void mirrorCaustic(Engine engine)
{
    // Seen in the mirror the light's image is at 3 m: E = pi L F of a 0.5 m square at that height.
    const double x = 0.25 / 3.0, sx = std::sqrt(1.0 + x * x);
    const double factor = 4.0 * (2.0 * x / sx * std::atan(x / sx)) / (2.0 * M_PI);
    const double expected = 0.5 * (1000.0 / (M_PI * 0.25)) * factor;
    EXPECT_NEAR(causticFloor(engine, false), expected, 0.03 * expected);
}

void causticsDisabled(Engine engine)
{
    EXPECT_EQ(causticFloor(engine, true), 0.0);
}

// ---- The table -----------------------------------------------------------------------------

constexpr std::array<Engine, 3> kEngines = {Engine::Standard, Engine::PathTracer, Engine::Hybrid};

struct PhysicsCase {
    const char* name;
    std::function<void(Engine)> check;
    // Why an engine cannot pass the row by its design (null: it must), in kEngines' order.
    std::array<const char*, 3> cannot{};
};

// "Disable Caustics" is a setting of the Path Tracer and the Hybrid engine (RenderSettings).
const char* const kCausticsSwitchIsNotStandards =
    "Disable Caustics does not apply to the Standard engine: its diffuse bounce still meets the lamp in the mirror";

const std::vector<PhysicsCase>& physicsCases()
{
    static const std::vector<PhysicsCase> cases = {
        {"FurnaceWhite", [](Engine e) { furnace(e, 1.0f); }},
        {"FurnaceGrey", [](Engine e) { furnace(e, 0.5f); }},
        {"FurnaceUnderHdrSky", furnaceUnderHdrSky},
        {"NoonSunAndSky", noonSunAndSky},
        {"InverseSquarePointLight", pointLightOverFloor},
        {"InverseSquareSpotCone", spotInsideItsCone},
        {"LampPanelShadowsPointLight", lampPanelShadowsPointLight},
        {"SkyThroughOpenWindow", [](Engine e) { skyThroughWindow(e, false); }},
        {"SkyThroughGlazedWindow", [](Engine e) { skyThroughWindow(e, true); }},
        {"FrostedGlassRough", [](Engine e) { frostedPaneBeforeLamps(e, 0.5f); }},
        {"FrostedGlassSmooth", [](Engine e) { frostedPaneBeforeLamps(e, 0.7f); }},
        {"BulbsGiveTheirIlluminance", bulbsGiveTheirIlluminance},
        {"MirrorCaustic", mirrorCaustic},
        {"CausticsDisabled", causticsDisabled, {kCausticsSwitchIsNotStandards, nullptr, nullptr}},
    };
    return cases;
}

struct PhysicsRow {
    size_t index;  // into physicsCases()
    Engine engine;
    const char* cannot;
};

void PrintTo(const PhysicsRow& row, std::ostream* os)
{
    *os << physicsCases()[row.index].name << " under the " << engineName(row.engine) << " engine";
}

std::vector<PhysicsRow> physicsRows()
{
    std::vector<PhysicsRow> rows;
    for (size_t i = 0; i < physicsCases().size(); ++i)
        for (size_t k = 0; k < kEngines.size(); ++k)
            rows.push_back({i, kEngines[k], physicsCases()[i].cannot[k]});
    return rows;
}

class Physics : public ::testing::TestWithParam<PhysicsRow> {};

TEST_P(Physics, RenderGivesTheAnalyticAnswer)
{
    const PhysicsRow row = GetParam();
    if (row.cannot)
        GTEST_SKIP() << engineName(row.engine) << " cannot pass " << physicsCases()[row.index].name << ": " << row.cannot;
    physicsCases()[row.index].check(row.engine);
}

INSTANTIATE_TEST_SUITE_P(AllEngines, Physics, ::testing::ValuesIn(physicsRows()),
                         [](const ::testing::TestParamInfo<PhysicsRow>& info) {
                             return std::string(physicsCases()[info.param.index].name) + "_" + engineName(info.param.engine);
                         });

}  // namespace

namespace {

// Mean combined luminance of each quarter of the film.
std::array<double, 4> quarterLuminances(const Film& film)
{
    std::array<double, 4> q{};
    const auto mult = unitMultipliers();
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x)
            q[size_t((2 * y / film.height()) * 2 + 2 * x / film.width())] += film.combined(x, y, mult).luminance();
    return q;
}

TEST(StandardAmbient, StandsInForTheLightTheRoomReceivesThroughItsWindow) {
    // The room takes in a small part of the sky's light; the ambient term must be what arrives
    // inside, not the sky's whole power, so each quarter of the image agrees with the path
    // tracer's.
    const auto scene = roomWithWindow(false);
    const Camera cam = lookAt({2, 3.8f, 2.5f}, {2, 0.5f, 0.5f}, 1.4f);
    RenderSettings pt;
    pt.maxThreads = 4;
    const auto reference = quarterLuminances(*render(scene, cam, 24, 24, pt, 1024).film);
    struct Case {
        IndirectMode indirect;
        int bounces;
        double tolerance;
    } cases[] = {{IndirectMode::Interior, 2, 0.06}, {IndirectMode::Interior, 1, 0.1}, {IndirectMode::Exterior, 1, 0.1},
                 {IndirectMode::Off, 0, 0.1}};
    for (const Case& c : cases) {
        RenderSettings s;
        s.engine = Engine::Standard;
        s.ambient = AmbientLevel::High;
        s.indirect = c.indirect;
        s.indirectBounces = c.bounces;
        s.maxThreads = 4;
        const auto standard = quarterLuminances(*render(scene, cam, 24, 24, s, 128).film);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(standard[k], reference[k], c.tolerance * reference[k])
                << "quarter " << k << ", indirect " << int(c.indirect) << " with " << c.bounces << " bounces";
    }
}

}  // namespace
