// Textures: point lookups, the pyramid's filtered lookups over a footprint, the precision and
// size each texture holds, refusals, and lookups from many threads.
#include "RenderFixtures.h"

#include "kycore/Texture.h"
#include "shading/Footprint.h"
#include "shading/MapShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace kycore;
using namespace kytest;

namespace {

TextureTexels texelsOf(int w, int h, const std::function<Rgb(int, int)>& texel)
{
    TextureTexels t;
    t.width = w;
    t.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.pixels.push_back(texel(x, y));
    return t;
}

// Texel (x, y) of a 4 x 2 picture: red x / 3, green y, blue 0.25.
Rgb ramp4x2(int x, int y)
{
    return {float(x) / 3.0f, float(y), 0.25f};
}

struct PointCase {
    const char* name;
    float u, v;
    Rgb expected;
};

class TexturePointLookups : public ::testing::TestWithParam<PointCase> {};

// Without a footprint a lookup interpolates bilinearly between texel centres and wraps at the
// picture's edges.
TEST_P(TexturePointLookups, InterpolateBetweenTexelCentresAndWrap)
{
    const PointCase& c = GetParam();
    const auto tex = Texture::make(texelsOf(4, 2, ramp4x2));
    ASSERT_TRUE(tex);
    const Rgb got = tex->lookup(c.u, c.v);
    EXPECT_NEAR(got.r, c.expected.r, 1e-4f) << c.name;
    EXPECT_NEAR(got.g, c.expected.g, 1e-4f) << c.name;
    EXPECT_NEAR(got.b, c.expected.b, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TexturePointLookups,
    ::testing::Values(PointCase{"a texel centre", 0.375f, 0.25f, {1.0f / 3.0f, 0.0f, 0.25f}},
                      PointCase{"between two centres", 0.5f, 0.25f, {0.5f, 0.0f, 0.25f}},
                      PointCase{"between the rows", 0.375f, 0.5f, {1.0f / 3.0f, 0.5f, 0.25f}},
                      // Half way from the last column's centre to the first's, across the edge.
                      PointCase{"across the right edge", 1.0f, 0.25f, {0.5f, 0.0f, 0.25f}},
                      PointCase{"a whole tile further", 2.375f, -0.75f, {1.0f / 3.0f, 0.0f, 0.25f}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// A 64 x 64 checker of 8 x 8 texel squares, black and white.
std::shared_ptr<const Texture> checker()
{
    return Texture::make(texelsOf(64, 64, [](int x, int y) { return Rgb(((x / 8 + y / 8) & 1) ? 1.0f : 0.0f); }));
}

// A footprint as wide as the tile sees the checker's mean; a point sees black or white.
TEST(TextureFiltering, AFootprintOfAWholeTileSeesTheMean)
{
    const auto tex = checker();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->levels(), 7);  // 64, 32, ..., 1
    TextureFootprint wide;
    wide.dudx = 1.0f;
    wide.dvdy = 1.0f;
    for (float u : {0.01f, 0.3f, 0.77f}) {
        EXPECT_NEAR(tex->lookup(u, 0.4f, wide).r, 0.5f, 0.02f) << u;
        const float point = tex->lookup(u, 0.4f).r;
        EXPECT_TRUE(point < 0.05f || point > 0.95f) << u << ": " << point;
    }
}

// A long thin footprint (a floor seen at a grazing angle) averages along its long axis and keeps
// the detail across it: vertical stripes (varying in u) blur along u, not along v. So does a
// footprint 8 times longer than wide over wider stripes across it. After a rough bounce
// (coarse) the footprint's long axis stands for it: both kinds of stripes average.
TEST(TextureFiltering, ALongFootprintBlursAlongItsLengthOnly)
{
    struct Case {
        const char* name;
        int rowsAStripe;       // of the stripes along u
        float widthTexels;     // of the footprint across u; its length is 32 texels
    };
    for (const Case c : {Case{"64 times longer than wide", 4, 0.5f}, Case{"8 times longer than wide", 16, 4.0f}}) {
        const int rows = c.rowsAStripe;
        const auto stripes = Texture::make(texelsOf(64, 64, [&](int x, int y) {
            return Rgb(((x / 4) & 1) ? 1.0f : 0.0f, ((y / rows) & 1) ? 1.0f : 0.0f, 0.0f);
        }));
        ASSERT_TRUE(stripes);
        TextureFootprint alongU;
        alongU.dudx = 0.5f;                    // 32 texels
        alongU.dvdy = c.widthTexels / 64.0f;
        // At the middle of a dark stripe in v, then of a lit one.
        const float dark = 0.5f * float(rows) / 64.0f, lit = 1.5f * float(rows) / 64.0f;
        const Rgb got = stripes->lookup(0.3f, dark, alongU);
        EXPECT_NEAR(got.r, 0.5f, 0.1f) << c.name << ": the stripes across the long axis average";
        EXPECT_LT(got.g, 0.1f) << c.name << ": the stripes along it stay dark where the point is dark";
        EXPECT_GT(stripes->lookup(0.3f, lit, alongU).g, 0.9f) << c.name;
        TextureFootprint coarse = alongU;
        coarse.coarse = true;
        const Rgb blurred = stripes->lookup(0.3f, dark, coarse);
        EXPECT_NEAR(blurred.r, 0.5f, 0.1f) << c.name << " after a rough bounce";
        EXPECT_GT(blurred.g, 0.2f) << c.name << ": after a rough bounce the stripes along u blur too";
    }
}

struct FootprintCase {
    const char* name;
    float incidenceDegrees;  // from the normal, the ray running along +x
    float rotationDegrees;   // of the map
    bool mirrored;           // the point lies in a mirrored tile
    float tileWidth, tileHeight;
    TextureFootprint expected;  // for a ray 0.01 m wide
};

class TextureFootprints : public ::testing::TestWithParam<FootprintCase> {};

// A ray's cross-section on a floor whose texture coordinates run along x and y: a circle across
// the ray, stretched along the floor by 1 / cos of the incidence (at most 16 times), then turned
// and scaled into the map's tiles as the map's point is.
TEST_P(TextureFootprints, StretchAlongTheSurfaceAndFollowTheMapsPlacement)
{
    const FootprintCase& c = GetParam();
    TextureFrame frame;
    frame.dpdu = Vec3(1, 0, 0);
    frame.dpdv = Vec3(0, 1, 0);
    frame.valid = true;
    const float a = c.incidenceDegrees * kPi / 180.0f;
    const Vec3 dir(std::sin(a), 0.0f, -std::cos(a));
    const SurfaceFootprint onSurface = MapShading::footprint(frame, Vec3(0, 0, 1), dir, 0.01f);
    ColorMap map;
    map.rotationRadians = c.rotationDegrees * kPi / 180.0f;
    map.tileWidthMeters = c.tileWidth;
    map.tileHeightMeters = c.tileHeight;
    MapCoordinates at;
    at.signX = at.signY = c.mirrored ? -1.0f : 1.0f;
    const TextureFootprint got = MapShading::inPicture(map, onSurface, at);
    EXPECT_NEAR(got.dudx, c.expected.dudx, 1e-5f) << c.name;
    EXPECT_NEAR(got.dvdx, c.expected.dvdx, 1e-5f) << c.name;
    EXPECT_NEAR(std::fabs(got.dudy), std::fabs(c.expected.dudy), 1e-5f) << c.name;
    EXPECT_NEAR(std::fabs(got.dvdy), std::fabs(c.expected.dvdy), 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextureFootprints,
    ::testing::Values(FootprintCase{"head_on", 0.0f, 0.0f, false, 1.0f, 1.0f, {0.01f, 0.0f, 0.0f, 0.01f}},
                      FootprintCase{"sixty_degrees", 60.0f, 0.0f, false, 1.0f, 1.0f, {0.02f, 0.0f, 0.0f, 0.01f}},
                      FootprintCase{"grazing_is_capped", 89.9f, 0.0f, false, 1.0f, 1.0f, {0.16f, 0.0f, 0.0f, 0.01f}},
                      FootprintCase{"small_tiles", 60.0f, 0.0f, false, 0.5f, 0.25f, {0.04f, 0.0f, 0.0f, 0.04f}},
                      FootprintCase{"turned_map", 60.0f, 90.0f, false, 1.0f, 1.0f, {0.0f, -0.02f, 0.01f, 0.0f}},
                      FootprintCase{"mirrored_tile", 60.0f, 0.0f, true, 1.0f, 1.0f, {-0.02f, 0.0f, 0.0f, 0.01f}}),
    [](const auto& info) { return std::string(info.param.name); });

// A ray leaves the camera a pixel wide and grows along its way; a mirror keeps its spread, a
// rough bounce widens it by the share of directions one sample stands for, a quarter radian at
// most.
TEST(TextureFootprints, WidenAfterRoughBouncesOnly)
{
    const RayFootprint camera{0.0f, 0.002f};
    const RayFootprint mirrored = camera.scattered(10.0f, 1.0f, true);
    EXPECT_NEAR(mirrored.widthMeters, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(mirrored.spread, 0.002f);
    const RayFootprint glossy = camera.scattered(10.0f, 400.0f, false);  // a narrow lobe
    EXPECT_NEAR(glossy.spread, 0.002f + 0.025f, 1e-6f);
    const RayFootprint diffuse = camera.scattered(10.0f, 1.0f / kPi, false);
    EXPECT_NEAR(diffuse.spread, 0.002f + RayFootprint::kMaxBounceSpread, 1e-6f);
    EXPECT_NEAR(diffuse.widthAt(2.0f), 0.02f + 2.0f * diffuse.spread, 1e-6f);
    EXPECT_TRUE(RayFootprint{}.isPoint());
    EXPECT_FALSE(camera.isPoint());
    // Pictures met after a rough bounce are looked up coarsely, also after a mirror further on.
    EXPECT_FALSE(camera.rough);
    EXPECT_FALSE(mirrored.rough);
    EXPECT_TRUE(glossy.rough);
    EXPECT_TRUE(diffuse.scattered(1.0f, 1.0f, true).rough);
}

// A glowing floor 4 km wide with a checker of 0.1 and 0.9 in squares of half a metre, seen from
// 1.5 m above it looking at the horizon, in the dark: every pixel shows the checker's value where
// its ray meets the floor, and nothing else. Rendered with a single pass.
std::shared_ptr<Film> checkerFloorToTheHorizon(Engine engine, int w, int h)
{
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(1.0f);
    floor.glow = std::pow(1.0f / 200000.0f, 0.25f);  // a luminance of 1 times the colour
    floor.colorMaps[0].image =
        Texture::make(texelsOf(64, 64, [](int x, int y) { return Rgb(((x / 32 + y / 32) & 1) ? 0.9f : 0.1f); }));
    floor.colorMaps[0].tileWidthMeters = floor.colorMaps[0].tileHeightMeters = 1.0f;
    scene->addInstance(scene->addMesh(floorMesh(2000.0f, scene->addMaterial(floor))), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(0.0f), 0));
    EXPECT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    return render(scene, lookAt({0, 0, 1.5f}, {0, 100, 1.5f}, 60.0f * kPi / 180.0f), w, h, settings, 1).film;
}

// Towards the horizon each pixel spans many squares: filtered over the pixel's footprint they
// average to the checker's mean (0.5) instead of showing whichever square a ray happens to hit
// (0.1 or 0.9: moire and shimmer). Near the camera the squares stay sharp.
TEST(TextureFiltering, ACheckerFloorFadesToItsMeanTowardsTheHorizon)
{
    constexpr int w = 128, h = 96;
    for (Engine engine : {Engine::PathTracer, Engine::Standard, Engine::Hybrid}) {
        const std::shared_ptr<Film> film = checkerFloorToTheHorizon(engine, w, h);
        const std::vector<double> lum = luminances(*film);
        // Row h / 2 - 1 is the first below the horizon (rows run from the bottom); the six rows
        // below it meet the floor from 30 m to 330 m away.
        double sum = 0.0, square = 0.0;
        int n = 0;
        for (int y = h / 2 - 6; y < h / 2; ++y)
            for (int x = 0; x < w; ++x) {
                const double v = lum[size_t(y * w + x)];
                sum += v;
                square += (v - 0.5) * (v - 0.5);
                ++n;
            }
        EXPECT_NEAR(sum / n, 0.5, 0.04) << "engine " << int(engine);
        EXPECT_LT(std::sqrt(square / n), 0.08) << "engine " << int(engine) << ": the distance shimmers";
        // The bottom rows, 3.5 m to 5 m away, show the squares as sharply as the pixels allow.
        double nearSquare = 0.0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < w; ++x) {
                const double v = lum[size_t(y * w + x)];
                nearSquare += (v - 0.5) * (v - 0.5);
            }
        EXPECT_GT(std::sqrt(nearSquare / (8 * w)), 0.3) << "engine " << int(engine) << ": the near squares blur";
    }
}

// Each level is held at the texture's precision; the coverage beside the colour.
TEST(TexturePrecision, HoldsValuesToItsPrecisionInAboutAThirdMoreThanTheFullLevel)
{
    struct Case {
        TexelPrecision precision;
        float value;      // given
        float tolerance;  // held to
        std::size_t channelBytes;
    };
    for (const Case c : {Case{TexelPrecision::Byte, 77.0f / 255.0f, 1e-7f, 1},
                         Case{TexelPrecision::Linear16, 0.123456f, 0.5f / 65535.0f, 2},
                         Case{TexelPrecision::Float, 3.5f, 0.0f, 4}}) {
        TextureTexels t = texelsOf(1024, 512, [&](int, int) { return Rgb(c.value); });
        t.coverage.assign(1024 * 512, 0.2f);  // 51 / 255
        const auto tex = Texture::make(t, c.precision);
        ASSERT_TRUE(tex);
        EXPECT_NEAR(tex->texel(10, 20).g, c.value, c.tolerance);
        EXPECT_NEAR(tex->coverageTexel(10, 20), 0.2f, c.tolerance + 1e-7f);
        EXPECT_NEAR(tex->coverageAt(0.3f, 0.6f), 0.2f, 1e-4f);
        const double perTexel = double(tex->heldBytes()) / (1024.0 * 512.0);
        EXPECT_GE(perTexel, 4.0 * double(c.channelBytes));
        EXPECT_LE(perTexel, 4.0 * double(c.channelBytes) * (4.0 / 3.0 + 0.02));
    }
    const auto grey = Texture::make(1024, 1024, true, false, TexelPrecision::Byte, [](int x, int, float out[4]) { out[0] = x < 512 ? 0.0f : 1.0f; });
    ASSERT_TRUE(grey);
    EXPECT_FLOAT_EQ(grey->lookup(0.75f, 0.5f).g, 1.0f) << "a grey texture reads back as grey";
    EXPECT_LE(double(grey->heldBytes()) / (1024.0 * 1024.0), 4.0 / 3.0 + 0.02);
    EXPECT_FLOAT_EQ(grey->coverageAt(0.1f, 0.1f), 1.0f) << "without coverage the picture covers";
}

TEST(TextureRefusals, WrongSizesMakeNoTexture)
{
    auto fill = [](int, int, float out[4]) { out[0] = out[1] = out[2] = 1.0f; };
    EXPECT_FALSE(Texture::make(0, 4, false, false, TexelPrecision::Byte, fill));
    EXPECT_FALSE(Texture::make(4, -1, false, false, TexelPrecision::Byte, fill));
    EXPECT_FALSE(Texture::make(32769, 1, false, false, TexelPrecision::Byte, fill));
    EXPECT_FALSE(Texture::make(4, 4, false, false, TexelPrecision::Byte, nullptr));
    TextureTexels t = texelsOf(4, 4, [](int, int) { return Rgb(1.0f); });
    t.pixels.pop_back();
    EXPECT_FALSE(Texture::make(t));
    t = texelsOf(4, 4, [](int, int) { return Rgb(1.0f); });
    t.coverage.assign(3, 1.0f);
    EXPECT_FALSE(Texture::make(t));
    // Points that are not numbers find nothing: white, full coverage.
    const auto tex = Texture::make(texelsOf(4, 2, ramp4x2));
    ASSERT_TRUE(tex);
    EXPECT_FLOAT_EQ(tex->lookup(std::nanf(""), 0.5f).g, 1.0f);
    EXPECT_FLOAT_EQ(tex->lookup(0.5f, INFINITY).r, 1.0f);
}

// Textures made and dropped while others are looked up from several threads: every lookup
// sees its own texture's values.
TEST(TextureThreads, ManyThreadsLookUpTexturesMadeAndDroppedMeanwhile)
{
    const auto kept = Texture::make(texelsOf(128, 128, [](int x, int) { return Rgb(float(x) / 127.0f); }));
    ASSERT_TRUE(kept);
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (int k = 0; k < 6; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 40; ++round) {
                const float level = float((k * 40 + round) % 17) / 16.0f;
                const auto own = Texture::make(texelsOf(32, 32, [&](int, int) { return Rgb(level); }));
                TextureFootprint f;
                f.dudx = f.dvdy = 0.05f * float(round % 3);
                for (int i = 0; i < 200; ++i) {
                    const float u = (float(i) + 0.5f) / 200.0f;
                    if (!own || std::fabs(own->lookup(u, 0.3f, f).g - level) > 1e-4f)
                        ++wrong[size_t(k)];
                    const float x = u * 128.0f - 0.5f;
                    if (x > 1.0f && x < 126.0f && std::fabs(kept->lookup(u, 0.5f).r - x / 127.0f) > 1e-3f)
                        ++wrong[size_t(k)];
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(wrong[size_t(k)], 0) << "thread " << k;
}

}  // namespace
