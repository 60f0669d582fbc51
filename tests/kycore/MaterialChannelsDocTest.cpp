// A document material's map channels, bump and normal maps, and its procedures' pictures,
// variations, bumps and veneers as the renderer receives them from CKySceneBuilder, and
// rendered.
#include "ChannelFixtures.h"
#include "RenderFixtures.h"
#include "docmodel/MaterialFixtures.h"

#include "kycore/MaterialGraph.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "render/CKySceneBuilder.h"
#include "shading/MapShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace kytest;

namespace {

// A picture file made by the test and loaded as a map; value(x, yFromTop, channel) as in
// writePicture.
CKyMaterialImage loadedMap(const char* name, int w, int h, int channels,
                           const std::function<std::uint8_t(int, int, int)>& value)
{
    // The helper checks with EXPECT because gtest's ASSERT macros return without a value and so
    // compile only in functions returning void. After a failed write or load the test goes on with
    // the map as it is, so a later failure may only be a consequence of this one.
    const std::filesystem::path file = zem::test::makeTempFolder() / name;
    EXPECT_TRUE(writePicture(file, w, h, channels, value));
    CKyMaterialImage map;
    EXPECT_GT(map.Load(u16(file).c_str()), 0);
    // A 2 m tile makes one half of a picture 1 m wide. In halfWhiteMap the white half then covers
    // s from 0 to 1 and, by repetition, the black half covers s from -1 to 0, which the rendering
    // tests below rely on.
    map.SetTileWidth(2.0f);
    map.SetTileHeight(2.0f);
    return map;
}

// The picture is uniform, so the value a test reads depends on neither the texel it picks nor the
// mapping.
CKyMaterialImage greyMap(std::uint8_t grey)
{
    return loadedMap("grey.png", 4, 4, 3, [grey](int, int, int) { return grey; });
}

// 16 x 1: the left half white, the right half black.
CKyMaterialImage halfWhiteMap()
{
    return loadedMap("half.png", 16, 1, 3, [](int x, int, int) { return std::uint8_t(x < 8 ? 255 : 0); });
}

// Each channel switch is set away from the state the colour-only test below finds by default, so a
// switch that is dropped in translation shows up. Strength and bump have different values so that
// one cannot pass for the other.
TEST(DocumentChannels, StandardMapCarriesItsChannelsAndStoredValues) {
    CKyMaterialImage map = greyMap(128);
    map.SetColorChannel(0);
    map.SetSpecularChannel(1);
    map.SetSpecularColorChannel(1);
    map.SetTransparencyChannel(1);
    map.SetTransparentColorChannel(1);
    map.SetInvertChannels(1);
    map.SetStrength(0.7f);
    map.SetBump(2.5f);
    CKyMaterial m;
    m.SetImage(0, &map);

    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    const ColorMap& cm = out.colorMaps[0];
    ASSERT_TRUE(cm.image);
    EXPECT_EQ(cm.kind, MapKind::Standard);
    EXPECT_FALSE(cm.colorChannel);
    EXPECT_TRUE(cm.specularChannel);
    EXPECT_TRUE(cm.specularColorChannel);
    EXPECT_TRUE(cm.transparencyChannel);
    EXPECT_TRUE(cm.transparentColorChannel);
    EXPECT_TRUE(cm.invertChannels);
    EXPECT_FLOAT_EQ(cm.strength, 0.7f);
    EXPECT_FLOAT_EQ(cm.bump, 2.5f);
    // Colours are linear; intensities and heights are the values as stored: a mid grey of the
    // file is half, not the fifth its light is.
    ASSERT_TRUE(cm.values);
    EXPECT_NEAR(cm.values->texel(1, 1).g, 128.0f / 255.0f, 1e-4f);
    // The sRGB decoding of the same byte: ((128/255 + 0.055) / 1.055)^2.4 = 0.216. One file thus
    // yields two pictures, decoded in image and undecoded in values.
    EXPECT_NEAR(cm.image->texel(1, 1).g, 0.2158f, 2e-3f);
}

// With the colour channel alone and no bump set, values stays null, so code reading it has to
// check the pointer first.
TEST(DocumentChannels, ColourOnlyMapNeedsNoStoredValues) {
    CKyMaterialImage map = greyMap(200);
    CKyMaterial m;
    m.SetImage(0, &map);
    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(out.colorMaps[0].image);
    EXPECT_TRUE(out.colorMaps[0].colorChannel);
    EXPECT_FALSE(out.colorMaps[0].values);
    EXPECT_FALSE(out.colorMaps[0].specularChannel);
}

// rendered tells whether the kind is expected to arrive with a picture. Where it is false, the
// test checks for the missing picture and then stops.
struct KindCase {
    const char* name;
    int mapType;
    bool rendered;
};

class DocumentMapKinds : public ::testing::TestWithParam<KindCase> {};

// Normal maps keep their pictures as stored (directions, not colours); displacement maps change
// the geometry and never reach the shading.
TEST_P(DocumentMapKinds, ReachTheShadingAsTheirKind) {
    const KindCase& c = GetParam();
    CKyMaterialImage map = loadedMap("normal.png", 2, 2, 3, [](int, int, int ch) { return std::uint8_t(ch == 2 ? 255 : 128); });
    map.SetMapType(c.mapType);
    map.SetNormalBump(1.5f);
    map.SetInvertChannels(1);
    CKyMaterial m;
    m.SetImage(0, &map);
    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    const ColorMap& cm = out.colorMaps[0];
    if (!c.rendered) {
        EXPECT_FALSE(cm.image) << c.name;
        return;
    }
    ASSERT_TRUE(cm.image) << c.name;
    EXPECT_EQ(cm.kind, MapKind::Normal);
    // The test never switches the colour channel off, and a standard map has it on by default. It
    // is the normal kind that clears it, so the picture's bluish directions do not tint the
    // surface.
    EXPECT_FALSE(cm.colorChannel);
    EXPECT_FLOAT_EQ(cm.normalStrength, 1.5f);
    EXPECT_TRUE(cm.invertChannels);
    // Red is the telling channel: decoded as a colour, 128 would come out near 0.216 instead of
    // 0.502. Blue is 1 either way.
    EXPECT_NEAR(cm.image->texel(0, 0).r, 128.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(cm.image->texel(0, 0).b, 1.0f, 1e-4f);
}

// gtest appends the name to the test's own, so it must be unique within the suite and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, DocumentMapKinds,
                         ::testing::Values(KindCase{"Normal", CKyImageMap::kNormal, true},
                                           KindCase{"Displacement", CKyImageMap::kDisplacement, false}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

struct PlacementCase {
    const char* name;
    float rotationRadians, offsetX, offsetY;
    bool mirror;
};

class DocumentMapPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The renderer finds every surface point where the document's own mapping puts it in the picture.
TEST_P(DocumentMapPlacement, MatchesTheDocumentsMapping) {
    const PlacementCase& c = GetParam();
    CKyMaterialImage map = greyMap(100);
    // The tile is not square, so exchanging width and height, or turning the point after scaling
    // instead of before, gives a different place in the picture.
    map.SetTileWidth(0.3f);
    map.SetTileHeight(0.2f);
    map.SetRotation(c.rotationRadians);
    map.SetOffsetX(c.offsetX);
    map.SetOffsetY(c.offsetY);
    map.SetMirrorTiles(c.mirror ? 1 : 0);
    CKyMaterial m;
    m.SetImage(0, &map);
    const ColorMap cm = CKySceneBuilder::TranslateMaterial(m, 0).colorMaps[0];
    ASSERT_TRUE(cm.image);
    // Distance on the unit circle: 0.999 and 0.001 are neighbours.
    auto apart = [](float a, float b) {
        // For 0.999 and 0.001 the plain difference is 0.998 and the result 0.002. Taking the
        // fractional part first also makes whole tiles drop out, so the two mappings may differ by
        // an integer and still agree.
        const float d = std::fabs((a - std::floor(a)) - (b - std::floor(b)));
        return std::min(d, 1.0f - d);
    };
    // s runs from -1 to about 1.14 and t from 0.7 down to about -0.73, some seven tiles each way.
    // Both signs occur, and so do odd and even tiles, which matters for the mirrored case.
    for (int i = 0; i < 50; ++i) {
        const float s = -1.0f + 0.0437f * float(i), t = 0.7f - 0.0291f * float(i);
        float u, v;
        map.MapCoordinates(s, t, u, v);
        const MapCoordinates at = MapShading::mapPoint(cm, s, t);
        EXPECT_LT(apart(at.x, u), 1e-4f) << c.name << " at " << s << ", " << t;
        EXPECT_LT(apart(at.y, v), 1e-4f) << c.name << " at " << s << ", " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, DocumentMapPlacement,
                         ::testing::Values(PlacementCase{"Plain", 0.0f, 0.0f, 0.0f, false},
                                           PlacementCase{"Offset", 0.0f, 0.25f, 0.6f, false},
                                           PlacementCase{"Turned", 0.6f, 0.0f, 0.0f, false},
                                           PlacementCase{"TurnedAndOffset", 0.6f, 0.3f, 0.1f, false},
                                           PlacementCase{"MirroredTurnedAndOffset", -1.1f, 0.45f, 0.8f, true}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// A float picture's values are data as they stand: a flat normal map of (0.5, 0.5, 1) in an EXR
// file changes no normal, and a float bump map keeps its heights.
TEST(DocumentChannels, FloatPicturesKeepTheirValues) {
    const std::filesystem::path file = zem::test::makeTempFolder() / "flat.exr";
    ASSERT_TRUE(writeFloatPicture(file, 2, 2, [](int, int, int ch) { return ch == 2 ? 1.0f : 0.5f; }));
    CKyMaterialImage map;
    ASSERT_GT(map.Load(u16(file).c_str()), 0);
    map.SetMapType(CKyImageMap::kNormal);
    CKyMaterial m;
    m.SetImage(0, &map);
    const Material normal = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(normal.colorMaps[0].image);
    EXPECT_FLOAT_EQ(normal.colorMaps[0].image->texel(1, 1).r, 0.5f);
    TextureFrame frame;
    frame.dpdu = Vec3(1, 0, 0);
    frame.dpdv = Vec3(0, 1, 0);
    frame.valid = true;
    const Vec3 up(0, 0, 1);
    // A stored 0.5 decodes to 2 * 0.5 - 1 = 0 and 1 to 1, so the map's normal is exactly (0, 0,
    // 1). An 8-bit 128 would leave a tilt of about 0.004 on each axis.
    const Vec3 n = MapShading::perturbNormal(normal, 0.3f, 0.2f, frame, up, up);
    EXPECT_FLOAT_EQ(n.z, 1.0f);

    map.SetMapType(CKyImageMap::kStandard);
    // The bump is what calls for the stored values here: the map otherwise has only its colour
    // channel, which alone leaves values null.
    map.SetBump(1.0f);
    m.SetImage(0, &map);
    const Material bumped = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(bumped.colorMaps[0].values);
    EXPECT_FLOAT_EQ(bumped.colorMaps[0].values->texel(0, 0).g, 0.5f);
}

// Root procedure of `type` with two leaves of grey `first` and `second`.
CKyMaterial twoLeafTree(int type, float first, float second)
{
    // The material keeps a current node, and the setters act on that one. Going from the first
    // leaf to the second leads through the parent, and the pointer must end at the root: callers
    // set tile and blend properties straight afterwards, and these would otherwise land on the
    // second leaf.
    CKyMaterial m;
    EXPECT_EQ(m.CreateNode(type, 1), 1);
    m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    m.SetColor(first, first, first);
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    m.SetColor(second, second, second);
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    return m;
}

TEST(DocumentProcedures, TileVariationBumpAndVeneerReachTheNode) {
    CKyMaterial m = twoLeafTree(CKyMaterial::kTile, 0.5f, 0.1f);
    // The components differ from each other, so one copied into another's place is noticed.
    const float colour[3] = {0.1f, 0.2f, 0.3f}, position[3] = {0.01f, 0.02f, 0.0f};
    m.SetColorVariation(colour);
    m.SetPositionVariation(position);
    m.SetNodeBump(0.4f);
    m.SetVeneer(1);
    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(out.graph);
    const ProcedureNode& n = out.graph->procedures[0];
    EXPECT_FLOAT_EQ(n.colorVariation.g, 0.2f);
    EXPECT_FLOAT_EQ(n.colorVariation.b, 0.3f);
    EXPECT_FLOAT_EQ(n.positionVariation.y, 0.02f);
    EXPECT_FLOAT_EQ(n.bump, 0.4f);
    EXPECT_TRUE(n.veneer);
}

// expectedWeights is the second child's share with reverse already applied. It is not read when
// useImage is false.
struct BlendPictureCase {
    const char* name;
    bool useImage, reverse, alpha;
    float expectedWeights[2];  // at the left and right texel
};

class DocumentBlendPicture : public ::testing::TestWithParam<BlendPictureCase> {};

// A 2 x 1 picture, white and opaque on the left, black and a quarter opaque on the right.
TEST_P(DocumentBlendPicture, GivesTheSecondChildsShare) {
    const BlendPictureCase& c = GetParam();
    // Brightness and opacity disagree on the right texel, 0 against 64/255 = 0.251, so reading the
    // wrong one fails there.
    CKyMaterialImage picture = loadedMap("blend.png", 2, 1, 4, [](int x, int, int ch) {
        return std::uint8_t(ch == 3 ? (x == 0 ? 255 : 64) : (x == 0 ? 255 : 0));
    });
    CKyMaterial m = twoLeafTree(CKyMaterial::kBlend, 0.2f, 0.9f);
    m.SetBlendImage(&picture);
    m.SetUseImage(c.useImage ? 1 : 0);
    m.SetBlendReverse(c.reverse ? 1 : 0);
    m.SetBlendUseAlpha(c.alpha ? 1 : 0);
    m.SetBlendTileWidth(0.5f);
    m.SetBlendTileHeight(0.25f);
    m.SetBlendMirrorTiles(1);
    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(out.graph);
    const ProcedureNode& n = out.graph->procedures[0];
    // The picture has been set but is switched off, and the node must then carry none.
    if (!c.useImage) {
        EXPECT_FALSE(n.image) << c.name;
        return;
    }
    ASSERT_TRUE(n.image) << c.name;
    EXPECT_FLOAT_EQ(n.imageTileWidthMeters, 0.5f);
    EXPECT_FLOAT_EQ(n.imageTileHeightMeters, 0.25f);
    EXPECT_TRUE(n.imageMirrorTiles);
    // The weight is read from red, and the reversal is already in the texels: the opaque left
    // texel gives 1, reversed 0; the right one by alpha gives 0.251, reversed 0.749. The tolerance
    // is about half an 8-bit step.
    EXPECT_NEAR(n.image->texel(0, 0).r, c.expectedWeights[0], 2e-3f) << c.name;
    EXPECT_NEAR(n.image->texel(1, 0).r, c.expectedWeights[1], 2e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DocumentBlendPicture,
    ::testing::Values(BlendPictureCase{"Brightness", true, false, false, {1.0f, 0.0f}},
                      BlendPictureCase{"Reversed", true, true, false, {0.0f, 1.0f}},
                      BlendPictureCase{"Alpha", true, false, true, {1.0f, 64.0f / 255.0f}},
                      BlendPictureCase{"AlphaReversed", true, true, true, {0.0f, 1.0f - 64.0f / 255.0f}},
                      BlendPictureCase{"ImageNotInUse", false, false, false, {0.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<BlendPictureCase>& info) { return std::string(info.param.name); });

// Rendered from the document: a blend by a half-white picture shows the second leaf where the
// picture is white, the first where it is black.
TEST(DocumentRender, BlendByPictureShowsEachLeafWhereThePictureSays) {
    for (bool reverse : {false, true}) {
        CKyMaterialImage picture = halfWhiteMap();
        CKyMaterial m = twoLeafTree(CKyMaterial::kBlend, 0.2f, 0.9f);
        m.SetBlendImage(&picture);
        m.SetUseImage(1);
        m.SetBlendReverse(reverse ? 1 : 0);
        m.SetBlendTileWidth(2.0f);
        m.SetBlendTileHeight(2.0f);
        const std::shared_ptr<Film> film = plateFromAbove(CKySceneBuilder::TranslateMaterial(m, 0), Engine::PathTracer, 8);
        // The picture's white half lies on x >= 0, the image's right half.
        EXPECT_NEAR(columnsLuminance(*film, 2, 14), reverse ? 0.9 : 0.2, 0.02) << reverse;
        // The column ranges keep clear of the middle, where the two halves meet.
        EXPECT_NEAR(columnsLuminance(*film, 18, 30), reverse ? 0.2 : 0.9, 0.02) << reverse;
    }
}

// Base colour is black and the map's colour channel is off, so whatever light the plate shows
// comes from reflection. Were the channel left on, the white half would also brighten the base
// colour.
TEST(DocumentRender, SpecularMapReflectsOnItsWhiteHalf) {
    CKyMaterialImage map = halfWhiteMap();
    map.SetColorChannel(0);
    map.SetSpecularChannel(1);
    CKyMaterial m;
    m.SetColor(0.0f, 0.0f, 0.0f);
    m.SetReflectionSharpness(1.0f);
    m.SetImage(0, &map);
    const std::shared_ptr<Film> film = plateFromAbove(CKySceneBuilder::TranslateMaterial(m, 0), Engine::PathTracer, 2);
    EXPECT_NEAR(columnsLuminance(*film, 2, 14), 0.0, 0.01);
    EXPECT_NEAR(columnsLuminance(*film, 18, 30), 1.0, 0.02);
}

TEST(DocumentRender, TransparencyMapLetsThroughItsStoredShare) {
    for (bool invert : {false, true}) {
        CKyMaterialImage map = greyMap(64);  // a quarter as stored
        map.SetColorChannel(0);
        map.SetTransparencyChannel(1);
        map.SetInvertChannels(invert ? 1 : 0);
        CKyMaterial m;
        m.SetColor(1.0f, 1.0f, 1.0f);
        // An index of 1 means no Fresnel reflection and no bending at the surface, and the white
        // base colour adds no tint, so what is seen through is the map's share alone.
        m.SetIOR(1.0f);
        m.SetImage(0, &map);
        const double share = 64.0 / 255.0;
        // 64/255 is 0.251, inverted 0.749. Decoded as a colour the grey would let through only
        // about 0.051, far outside the tolerance.
        EXPECT_NEAR(seenThrough(CKySceneBuilder::TranslateMaterial(m, 0)), invert ? 1.0 - share : share, 0.025) << invert;
    }
}

}  // namespace
