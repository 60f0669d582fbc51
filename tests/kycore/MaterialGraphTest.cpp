// Materials made of patterns: procedure trees mixing leaves, tile joints and procedural bumps,
// rendered in a white furnace where a convex object shows its albedo times the environment.
#include "RenderFixtures.h"

#include "kycore/MaterialGraph.h"
#include "shading/Bump.h"
#include "shading/Procedures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kytest;

namespace {

// Two rather than one, so a result that failed to scale with the environment would show: an albedo
// of 0.41 must read 0.82.
constexpr float kEnv = 2.0f;

// Everything else keeps the defaults of Material, so the albedo is the one thing that differs
// between two greys.
Material grey(float albedo)
{
    Material m;
    m.baseColor = Rgb(albedo);
    return m;
}

// A sphere showing `material` in a furnace of radiance kEnv; the mean luminance of its centre.
double furnaceMean(const Material& material, Engine engine, int threads = 2, int passes = 16,
                   std::shared_ptr<Film>* filmOut = nullptr)
{
    // The scene is built anew on each call, so runs share nothing but the material and whatever
    // graph it points to.
    auto scene = std::make_shared<Scene>();
    const uint32_t mat = scene->addMaterial(material);
    Mesh mesh;
    mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, mat});
    scene->addInstance(scene->addMesh(std::move(mesh)), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(kEnv), 0));
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    // With ambient off, the environment is the only light, and what the sphere shows is its albedo
    // times kEnv.
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = threads;
    const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, settings, passes);
    if (filmOut)
        *filmOut = run.film;
    // Only the middle of the picture is averaged, which keeps the sphere's outline and the
    // background out of the mean.
    return centreLuminance(*run.film, 6);
}

// Builds a material whose look comes from a graph, with nodes[0] as the root. At least one leaf is
// required, because the first one is read without a check.
Material blendOf(std::vector<Material> leaves, std::vector<ProcedureNode> nodes)
{
    auto graph = std::make_shared<MaterialGraph>();
    graph->leaves = std::move(leaves);
    graph->procedures = std::move(nodes);
    // The outer material starts as a copy of the first leaf. The copy has to come before the next
    // line, which moves the graph pointer away.
    Material m = graph->leaves.front();
    m.graph = std::move(graph);
    return m;
}

// A child is either leafRef(i), an index into the leaves, or a plain number, an index into the
// procedures. What proportion means depends on the type: for Blend it is the second child's
// weight, for Tile and the patterns it is the first child's share.
ProcedureNode node(ProcedureType type, int32_t first, int32_t second, float proportion)
{
    ProcedureNode n;
    n.type = type;
    n.child[0] = first;
    n.child[1] = second;
    n.proportion = proportion;
    return n;
}

struct MixCase {
    const char* name;
    Material material;
    // Before the environment is applied; the test multiplies it by kEnv.
    double expectedAlbedo;
};

class Mixing : public ::testing::TestWithParam<MixCase> {};

// The tolerance is 0.1 on a scale of 2, tight enough to catch swapped weights: BlendPointThree
// must read 0.82, while 0.7 of the light leaf would read 1.38.
TEST_P(Mixing, FurnaceShowsTheWeightedMeanOfTheLeaves) {
    const MixCase& c = GetParam();
    for (Engine engine : {Engine::PathTracer, Engine::Standard})
        EXPECT_NEAR(furnaceMean(c.material, engine), c.expectedAlbedo * kEnv, 0.05 * kEnv)
            << c.name << " engine " << int(engine);
}

std::vector<MixCase> mixCases()
{
    const Material dark = grey(0.2f), light = grey(0.9f), mid = grey(0.5f);
    // The proportion of 0 would leave a Blend with the dark leaf alone, albedo 0.2. Here 0.55 is
    // expected, so the mix has to come from the angles set below.
    ProcedureNode angular = node(ProcedureType::AngularBlend, leafRef(0), leafRef(1), 0.0f);
    angular.angleStart = 0.0f;
    angular.angleStop = kPi;  // a sphere's normals cover the angles to up with weight sin: mean 1/2
    // Nested expects 0.1 + 0.225 + 0.125 = 0.45; its child 1 is the second procedure in the list,
    // not a leaf. The FirstChild case carries a proportion of 0.7 that must be ignored: blending
    // by it would give 0.69 instead of 0.2.
    return {
        {"BlendPointThree", blendOf({dark, light}, {node(ProcedureType::Blend, leafRef(0), leafRef(1), 0.3f)}),
         0.7 * 0.2 + 0.3 * 0.9},
        {"BlendNone", blendOf({dark, light}, {node(ProcedureType::Blend, leafRef(0), leafRef(1), 0.0f)}), 0.2},
        {"BlendAll", blendOf({dark, light}, {node(ProcedureType::Blend, leafRef(0), leafRef(1), 1.0f)}), 0.9},
        // Root: half the first leaf, half a nested blend of the other two.
        {"Nested",
         blendOf({dark, light, mid}, {node(ProcedureType::Blend, leafRef(0), 1, 0.5f),
                                      node(ProcedureType::Blend, leafRef(1), leafRef(2), 0.5f)}),
         0.5 * 0.2 + 0.25 * 0.9 + 0.25 * 0.5},
        {"UnknownTypeShowsFirstChild",
         blendOf({dark, light}, {node(ProcedureType::FirstChild, leafRef(0), leafRef(1), 0.7f)}), 0.2},
        {"AngularOverAHalfTurn", blendOf({dark, light}, {angular}), 0.5 * 0.2 + 0.5 * 0.9},
    };
}

// The case name becomes part of the test name, so it must be unique in the suite and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Procedures, Mixing, ::testing::ValuesIn(mixCases()),
                         [](const ::testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

// The share of a pattern's second child over steps^2 evenly spread points (an R2 sequence,
// which no tile grid aliases with) of a parallelogram on a plane.
double secondShare(const ProcedureNode& n, const Vec3& origin, const Vec3& du, const Vec3& dv, const Vec3& normal,
                   int steps)
{
    double sum = 0.0;
    // Must be above zero, or the mean below is 0 / 0.
    const int count = steps * steps;
    for (int i = 0; i < count; ++i) {
        // The point is worked out in double: with 400 steps the product passes 120000, where
        // neighbouring floats are about 0.008 apart and the fraction would be coarse. Point 0 is
        // (0.5, 0.5), point 1 about (0.255, 0.070).
        const double a = std::fmod(0.5 + 0.7548776662466927 * i, 1.0), b = std::fmod(0.5 + 0.5698402909980532 * i, 1.0);
        sum += Procedures::secondWeight(n, origin + du * float(a) + dv * float(b), normal);
    }
    return sum / double(count);
}

struct TileCase {
    const char* name;
    // Joint widths count as part of the tile size: a tile of 0.2 with a joint of 0.02 repeats
    // every 0.2 and shows 0.18 of tile.
    float tileX, tileY, jointX, jointY, offset;
    // Whole tiles make the expected share exact wherever sampling starts, and shifting the rows by
    // the offset does not change it. FloorSquare spans 2 / 0.2 = 10 tiles each way.
    Vec3 normal, du, dv;  // the plane and an area of whole tiles on it
};

class Tile : public ::testing::TestWithParam<TileCase> {};

TEST_P(Tile, GroutCoversTheJointsShareOfEachTile) {
    const TileCase& c = GetParam();
    // The first child is the tile and the second the grout, so the proportion is the tile's part
    // of one repeat: 1 - 0.02 / 0.2 = 0.9.
    ProcedureNode n = node(ProcedureType::Tile, leafRef(0), leafRef(1), 1.0f - c.jointX / c.tileX);
    n.proportionY = 1.0f - c.jointY / c.tileY;
    n.scale = Vec3(c.tileX, c.tileY, 0.0f);
    n.tileOffset = c.offset;
    const double tileArea = double(c.tileX) * c.tileY;
    // Taking the tile face from the whole counts the crossing of the two joints once. FloorSquare
    // gives 1 - 0.18 * 0.18 / 0.04 = 0.19, where adding the two joint shares would give 0.2.
    const double groutShare = 1.0 - double(c.tileX - c.jointX) * double(c.tileY - c.jointY) / tileArea;
    // The origin lies off the tile grid and away from zero on all axes, so the share may not
    // depend on a convenient starting point.
    EXPECT_NEAR(secondShare(n, Vec3(0.013f, -0.021f, 0.37f), c.du, c.dv, c.normal, 400), groutShare, 0.01) << c.name;
    // Every point is tile or joint, nothing between.
    const float w = Procedures::secondWeight(n, Vec3(0.5f * c.jointX, 0.5f * c.tileY, 0.0f) + c.normal * 0.0f,
                                             c.normal);
    // Exact comparison is meant here, since a softened joint edge would give a weight in between.
    EXPECT_TRUE(w == 0.0f || w == 1.0f);
}

// The expected grout shares are 0.19, about 0.227, 0.36 and 0.3. Each plane orientation picks a
// different pair of axes for the tile, the last one has a normal along a negative axis, and its
// zero jointX leaves joints in one direction only.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Tile,
    ::testing::Values(TileCase{"FloorSquare", 0.2f, 0.2f, 0.02f, 0.02f, 0.0f, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}},
                      TileCase{"FloorBrickOffset", 0.3f, 0.1f, 0.01f, 0.02f, 0.5f, {0, 0, 1}, {3, 0, 0}, {0, 2, 0}},
                      TileCase{"WallFacingX", 0.25f, 0.5f, 0.05f, 0.1f, 0.25f, {1, 0, 0}, {0, 2.5f, 0}, {0, 0, 3}},
                      TileCase{"WallFacingY", 0.1f, 0.1f, 0.0f, 0.03f, 0.0f, {0, -1, 0}, {2, 0, 0}, {0, 0, 2}}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

struct PatternCase {
    const char* name;
    ProcedureType type;
    // The first child's share; the test raises it by 0.3 and expects the second child to lose
    // ground.
    float proportion;
};

class Pattern : public ::testing::TestWithParam<PatternCase> {};

// Veins, speckles, rings and fractal noise vary over the surface, stay within 0..1, and a larger
// first-child share gives the second child less room.
TEST_P(Pattern, VariesAndFollowsItsProportion) {
    const PatternCase& c = GetParam();
    ProcedureNode n = node(c.type, leafRef(0), leafRef(1), c.proportion);
    n.scale = Vec3(0.1f, 0.1f, 0.1f);
    n.blend = 0.1f;
    n.octaves = 4;
    // Each starts at the opposite end of the range, so the first sample sets both.
    double mn = 1.0, mx = 0.0;
    for (int i = 0; i < 400; ++i) {
        // x runs over more than 50 pattern sizes. y and z repeat after 37 and 23 steps, which
        // share no factor, so no pair of them comes back within the 400 points.
        const Vec3 p(0.0137f * float(i), 0.0071f * float(i % 37), 0.0093f * float(i % 23));
        const double w = Procedures::secondWeight(n, p, Vec3(0, 0, 1));
        ASSERT_GE(w, 0.0);
        ASSERT_LE(w, 1.0);
        mn = std::min(mn, w);
        mx = std::max(mx, w);
    }
    // The limits stay short of 0 and 1 because a finite set of samples may miss the extremes.
    EXPECT_LT(mn, 0.2) << c.name;
    EXPECT_GT(mx, 0.8) << c.name;
    // Fractal is held only to the range and variation checks above.
    if (c.type != ProcedureType::Fractal) {
        ProcedureNode more = n;
        // Capped because a share cannot exceed 1. Marble goes from 0.5 to 0.8 and Granite from 0.4
        // to 0.7, so the listed cases stay below the cap.
        more.proportion = std::min(1.0f, c.proportion + 0.3f);
        const Vec3 o(0.01f, 0.02f, 0.03f);
        // Both shares use the same 10000 points, so the difference comes from the proportion and
        // not from the sampling. The drop must exceed 0.05, not merely exist.
        EXPECT_LT(secondShare(more, o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 100),
                  secondShare(n, o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 100) - 0.05)
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Pattern,
                         ::testing::Values(PatternCase{"Marble", ProcedureType::Marble, 0.5f},
                                           PatternCase{"Granite", ProcedureType::Granite, 0.4f},
                                           PatternCase{"Wood", ProcedureType::Wood, 0.5f},
                                           PatternCase{"Fractal", ProcedureType::Fractal, 0.5f}),
                         [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// A sphere lit by a point light beside the camera: its image, pixel by pixel.
std::vector<double> litImage(const Material& material)
{
    auto scene = std::make_shared<Scene>();
    const uint32_t mat = scene->addMaterial(material);
    Mesh mesh;
    mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, mat});
    scene->addInstance(scene->addMesh(std::move(mesh)), Transform());
    // One light from the side makes the shading depend on the normal, which an even furnace hides.
    Light light;
    light.kind = LightKind::Point;
    light.position = {2, -3, 2};
    light.fluxLumens = 2000.0f;
    scene->addLight(light);
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, settings, 4);
    std::vector<double> out;
    // Row by row, so equal indices in two images are the same pixel.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            out.push_back(run.film->combined(x, y, unitMultipliers()).luminance());
    return out;
}

class Bumps : public ::testing::TestWithParam<BumpPattern> {};

// Light in a furnace is equal from all directions, so tilting the normal must leave the mean at
// about 0.6 * 2 = 1.2. Under a point light the same tilt has to show, which proves that the bump
// is applied at all.
TEST_P(Bumps, ChangeShadingButKeepTheFurnaceAlbedo) {
    Material plain = grey(0.6f);
    Material bumped = plain;
    bumped.bumpCount = 1;
    bumped.bumps[0].pattern = GetParam();
    bumped.bumps[0].strength = 1.0f;
    bumped.bumps[0].scale = Vec3(0.2f, 0.2f, 0.2f);
    EXPECT_NEAR(furnaceMean(bumped, Engine::PathTracer), furnaceMean(plain, Engine::PathTracer), 0.04 * kEnv);

    const std::vector<double> a = litImage(plain), b = litImage(bumped);
    // The summed difference is measured against the plain image's total, so the limit of 0.05 does
    // not depend on the light's strength. If the plain image were black, 0 / 0 would fail the
    // check too.
    double diff = 0.0, sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff += std::fabs(a[i] - b[i]);
        sum += a[i];
    }
    EXPECT_GT(diff / sum, 0.05) << "pattern " << int(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Patterns, Bumps,
                         ::testing::Values(BumpPattern::Sandpaper, BumpPattern::Rubble, BumpPattern::Wrinkled,
                                           BumpPattern::Marbled, BumpPattern::Pyramid));

// A strength of 5 on cells of 0.01 gives steep slopes, the hardest case for keeping the normal
// above the surface.
TEST(BumpNormal, StaysOnTheOutsideOfTheGeometry) {
    Material m;
    m.bumpCount = 1;
    m.bumps[0].strength = 5.0f;
    m.bumps[0].pattern = BumpPattern::Pyramid;
    m.bumps[0].scale = Vec3(0.01f, 0.01f, 0.01f);
    const Vec3 ng(0, 0, 1);
    for (int i = 0; i < 200; ++i) {
        // The steps are about an eighth of a cell in x and a thirteenth in y, so the samples land
        // on different parts of the pyramids.
        const Vec3 p(0.00123f * float(i), 0.00077f * float(i), 0.0f);
        // The callback returns its vector unchanged, so the result can be compared with ng
        // directly.
        const Vec3 n = Bump::perturb(m, p, ng, ng, [](const Vec3& v) { return v; });
        EXPECT_GT(dot(n, ng), 0.0f);
        EXPECT_NEAR(length(n), 1.0f, 1e-4f);
    }
}

TEST(PatternedMaterial, SameImageOnAnyThreadCount) {
    ProcedureNode marble = node(ProcedureType::Marble, leafRef(0), leafRef(1), 0.5f);
    marble.scale = Vec3(0.3f, 0.3f, 0.3f);
    Material m = blendOf({grey(0.2f), grey(0.9f)}, {marble});
    // The graph is copied, changed and put back, so the bumped leaf is reached through the
    // procedure and not through the outer material.
    auto graph = std::make_shared<MaterialGraph>(*m.graph);
    graph->leaves[1].bumpCount = 1;
    graph->leaves[1].bumps[0].pattern = BumpPattern::Wrinkled;
    m.graph = graph;
    std::shared_ptr<Film> one, four;
    // Two passes leave the image noisy, so a sample that depended on the thread count would show.
    // The returned mean is not needed, only the film.
    furnaceMean(m, Engine::PathTracer, 1, 2, &one);
    furnaceMean(m, Engine::PathTracer, 4, 2, &four);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const Rgb a = one->combined(x, y, unitMultipliers()), b = four->combined(x, y, unitMultipliers());
            // Equality is exact: adding the same samples in another order could already change the
            // last bits of a float.
            ASSERT_EQ(a.r, b.r);
            ASSERT_EQ(a.g, b.g);
            ASSERT_EQ(a.b, b.b);
        }
}

// A 4 x 4 picture, white, whose coverage is 0 (a hole) on the listed texels and 1 elsewhere.
std::shared_ptr<const Texture> maskPicture(const std::vector<int>& holes)
{
    // Texels are numbered row by row, so index 5 is column 1 of row 1. Indices must stay within 0
    // to 15, and an empty list leaves the picture solid.
    TextureTexels tex;
    tex.width = tex.height = 4;
    tex.pixels.assign(16, Rgb(1.0f));
    tex.coverage.assign(16, 1.0f);
    for (int h : holes)
        tex.coverage[size_t(h)] = 0.0f;
    return Texture::make(tex);
}

// A black plate whose only map cuts holes of the picture, tiled every `tile` metres.
Material cutOutPlate(std::shared_ptr<const Texture> picture, float tile)
{
    // Black reflects nothing, so any light seen at the plate has come through a hole.
    Material m = grey(0.0f);
    m.cutouts = true;
    m.colorMaps[0].image = std::move(picture);
    m.colorMaps[0].tileWidthMeters = m.colorMaps[0].tileHeightMeters = tile;
    // Keeps the picture's white out of the plate's colour.
    m.colorMaps[0].colorChannel = false;
    m.colorMaps[0].transparentMask = true;
    return m;
}

struct HoleCase {
    const char* name;
    std::vector<int> holes;
    // The number of holes over 16 texels, so four holes give 0.25.
    double openArea;
};

class CutOut : public ::testing::TestWithParam<HoleCase> {};

// Looking down at the black plate, the environment shows through the holes only.
TEST_P(CutOut, CameraSeesThroughItsOpenArea) {
    const HoleCase& c = GetParam();
    for (Engine engine : {Engine::PathTracer, Engine::Standard}) {
        auto scene = std::make_shared<Scene>();
        scene->addInstance(scene->addMesh(floorMesh(5.0f, scene->addMaterial(cutOutPlate(maskPicture(c.holes), 0.05f)))),
                           Transform());
        scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
        ASSERT_TRUE(scene->commit().ok);
        RenderSettings settings;
        settings.engine = engine;
        settings.ambient = AmbientLevel::Off;
        settings.maxThreads = 2;
        // The view runs straight along z, so the up vector has to be another axis.
        const RenderRun run = render(scene, lookAt({0, 0, 2}, {0, 0, 0}, 0.5f, {0, 1, 0}), 32, 32, settings, 8);
        // The environment's radiance is 1, so the mean luminance is the open share itself.
        EXPECT_NEAR(centreLuminance(*run.film, 16), c.openArea, 0.03) << c.name << " engine " << int(engine);
    }
}

// A point light over a floor, the plate between them: the floor receives the open share.
TEST_P(CutOut, ShadowsPassThroughItsOpenArea) {
    const HoleCase& c = GetParam();
    // Renders the same floor with or without the plate; the picture may be null when there is no
    // plate.
    auto floorLuminance = [](bool plate, const std::shared_ptr<const Texture>& picture) {
        auto scene = std::make_shared<Scene>();
        scene->addInstance(scene->addMesh(floorMesh(50.0f, scene->addMaterial(grey(0.5f)))), Transform());
        if (plate)
            scene->addInstance(scene->addMesh(floorMesh(3.0f, scene->addMaterial(cutOutPlate(picture, 0.02f)))),
                               Transform::translation({0, 0, 1}));
        // The light is 2 m above the plate and 3 m above the floor, so the 0.02 m pattern falls on
        // the floor 1.5 times larger, repeating every 0.03 m.
        Light light;
        light.kind = LightKind::Point;
        light.position = {0, 0, 3};
        light.fluxLumens = 1000.0f;
        scene->addLight(light);
        EXPECT_TRUE(scene->commit().ok);
        RenderSettings settings;
        settings.ambient = AmbientLevel::Off;
        settings.maxThreads = 2;
        // Below the plate, looking down at the floor.
        const RenderRun run = render(scene, lookAt({0, -0.3f, 0.6f}, {0, 0, 0}, 0.6f), 32, 32, settings, 8);
        return centreLuminance(*run.film, 16);
    };
    // Dividing by the unshaded floor cancels the light's flux, its falloff and the floor's albedo.
    // The check that follows guards that division.
    const double open = floorLuminance(false, nullptr);
    ASSERT_GT(open, 0.0);
    EXPECT_NEAR(floorLuminance(true, maskPicture(c.holes)) / open, c.openArea, 0.04) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Areas, CutOut,
                         ::testing::Values(HoleCase{"Solid", {}, 0.0}, HoleCase{"OneColumn", {0, 4, 8, 12}, 0.25},
                                           HoleCase{"Checker", {0, 2, 5, 7, 8, 10, 13, 15}, 0.5},
                                           HoleCase{"AllButOne", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0.9375}),
                         [](const ::testing::TestParamInfo<HoleCase>& info) { return std::string(info.param.name); });

}  // namespace
