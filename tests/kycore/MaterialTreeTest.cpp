// A document material tree as the renderer sees it: procedures, leaves and bumps translated by
// CKySceneBuilder, and a rendered tree showing its leaves with the procedure's weights.
#include "RenderFixtures.h"

#include "kycore/MaterialGraph.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kytest;

namespace {

// Root procedure of `type` with two leaves of grey `first` and `second`; the cursor is left on
// the second leaf, where an editor might leave it.
CKyMaterial twoLeafTree(int type, float first, float second)
{
    CKyMaterial m;
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(m.CreateNode(type, 1), 1);
    m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    m.SetColor(first, first, first);
    // Moves are relative to the cursor, so it has to climb back to the procedure before it can go
    // down to the other leaf.
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    m.SetColor(second, second, second);
    return m;
}

// Checks the translated graph first and its rendered result after, so a wrong weight can be traced
// to the translation or to the renderer.
TEST(MaterialTree, BlendRendersTheMeanOfItsLeaves) {
    CKyMaterial m = twoLeafTree(CKyMaterial::kBlend, 0.2f, 0.9f);
    // Setters act on the node under the cursor, which the helper left on the second leaf; the
    // proportion belongs to the root.
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    m.SetProportion(0.3f);
    // The cursor leaves the root again so that a translation that walks the tree and stays at the
    // root would be noticed.
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    int depth = 0, path = 0;
    m.GetMaterialTreePtr(depth, path);

    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    // Starting at -1 keeps an unwritten value from passing for a restored position.
    int depthAfter = -1, pathAfter = -1;
    m.GetMaterialTreePtr(depthAfter, pathAfter);
    EXPECT_EQ(depthAfter, depth);
    EXPECT_EQ(pathAfter, path);
    // The graph is dereferenced right after this, so a missing one has to end the test here. The
    // size checks guard the indexing in the same way.
    ASSERT_TRUE(out.graph);
    ASSERT_EQ(out.graph->procedures.size(), 1u);
    ASSERT_EQ(out.graph->leaves.size(), 2u);
    EXPECT_EQ(out.graph->procedures[0].type, ProcedureType::Blend);
    EXPECT_FLOAT_EQ(out.graph->procedures[0].proportion, 0.3f);

    auto scene = std::make_shared<Scene>();
    const uint32_t mat = scene->addMaterial(out);
    Mesh mesh;
    mesh.spheres.push_back({Vec3(0, 0, 0), 1.0f, mat});
    scene->addInstance(scene->addMesh(std::move(mesh)), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, -4, 0}, {0, 0, 0}, 0.45f), 24, 24, settings, 16);
    // With an environment of 1 the sphere shows 0.41. Taking the proportion as the first leaf's
    // share would show 0.69, far outside the tolerance.
    EXPECT_NEAR(centreLuminance(*run.film, 6), 0.7 * 0.2 + 0.3 * 0.9, 0.05);
}

// The expected layout is procedure 0 = tile (leaf 0, procedure 1) and procedure 1 = marble (leaf
// 1, leaf 2). Parents come before their children, and leaves are numbered from first child to
// second.
TEST(MaterialTree, NestedProceduresKeepTheirOrderValuesAndBumps) {
    // Tile at the root: tiles of the first leaf, joints a marble of two more leaves.
    CKyMaterial m = twoLeafTree(CKyMaterial::kTile, 0.1f, 0.5f);
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    // The third axis is left at zero, as a tile repeats in two directions only.
    const float tile[3] = {0.2f, 0.1f, 0.0f};
    m.SetNodeScale(tile);
    m.SetProportion(0.9f);
    m.SetProportionY(0.8f);
    m.SetTileOffset(0.5f);
    m.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    // Two bumps on one leaf, with strength and scale given to the pyramid alone, show whether
    // values land on the right bump.
    m.SetSandpaper(1);
    m.SetPyramid(1);
    m.SetBumpStrength(CKyMaterial::kPyramid, 2.5f);
    const float bumpScale[3] = {0.05f, 0.04f, 0.0f};
    m.SetBumpScale(CKyMaterial::kPyramid, bumpScale);
    m.SetMaterialTreePtr(CKyMaterial::kParent);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    // Creating a procedure on a leaf pushes that leaf down to become its first child, so the grey
    // of 0.5 survives and only the new second child needs a colour.
    ASSERT_EQ(m.CreateNode(CKyMaterial::kMarble, 1), 1);
    m.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    m.SetColor(0.9f, 0.9f, 0.9f);

    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(out.graph);
    const MaterialGraph& g = *out.graph;
    ASSERT_EQ(g.procedures.size(), 2u);
    ASSERT_EQ(g.leaves.size(), 3u);
    EXPECT_EQ(g.procedures[0].type, ProcedureType::Tile);
    EXPECT_FLOAT_EQ(g.procedures[0].scale.x, 0.2f);
    EXPECT_FLOAT_EQ(g.procedures[0].scale.y, 0.1f);
    EXPECT_FLOAT_EQ(g.procedures[0].proportion, 0.9f);
    EXPECT_FLOAT_EQ(g.procedures[0].proportionY, 0.8f);
    EXPECT_FLOAT_EQ(g.procedures[0].tileOffset, 0.5f);
    EXPECT_EQ(g.procedures[0].child[0], leafRef(0));
    // A plain index, not a leafRef: the tile's second child is the procedure at position 1.
    EXPECT_EQ(g.procedures[0].child[1], 1);
    EXPECT_EQ(g.procedures[1].type, ProcedureType::Marble);
    EXPECT_EQ(g.procedures[1].child[0], leafRef(1));
    EXPECT_EQ(g.procedures[1].child[1], leafRef(2));
    EXPECT_FLOAT_EQ(g.leaves[0].baseColor.g, 0.1f);
    EXPECT_FLOAT_EQ(g.leaves[1].baseColor.g, 0.5f);  // the marble's first child: the former joint leaf
    EXPECT_FLOAT_EQ(g.leaves[2].baseColor.g, 0.9f);
    // Must hold before the two entries are compared; the sandpaper comes first and the pyramid
    // second.
    ASSERT_EQ(g.leaves[0].bumpCount, 2);
    EXPECT_EQ(g.leaves[0].bumps[0].pattern, BumpPattern::Sandpaper);
    EXPECT_EQ(g.leaves[0].bumps[1].pattern, BumpPattern::Pyramid);
    EXPECT_FLOAT_EQ(g.leaves[0].bumps[1].strength, 2.5f);
    EXPECT_FLOAT_EQ(g.leaves[0].bumps[1].scale.x, 0.05f);
    EXPECT_GT(g.leaves[0].bumps[1].scale.z, 0.0f);  // a zero axis never divides by zero
    // Bumps belong to the leaf they were set on and do not spread to the others.
    EXPECT_EQ(g.leaves[1].bumpCount, 0);
}

// A tree of a single leaf needs no graph. The three channels differ, so the blue one also shows
// that their order is kept.
TEST(MaterialTree, PlainLeafStaysPlain) {
    CKyMaterial m;
    m.SetColor(0.3f, 0.4f, 0.5f);
    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    EXPECT_FALSE(out.graph);
    EXPECT_EQ(out.bumpCount, 0);
    EXPECT_FLOAT_EQ(out.baseColor.b, 0.5f);
}

// A 4 x 4 24-bit BMP: the left column red, the rest white.
std::vector<uint8_t> redColumnBmp()
{
    // The callback returns red, green and blue; dropping green and blue in column 0 leaves pure
    // red there and white elsewhere.
    return kytest::bmp24(4, 4, [](int x, int) {
        const uint8_t gb = x == 0 ? 0 : 255;
        return std::array<uint8_t, 3>{255, gb, gb};
    });
}

// A transparent colour mask: the masked colour becomes holes the camera sees through.
TEST(MaterialTree, TransparentColourMaskCutsHoles) {
    CKyMaterialImage map;
    const std::vector<uint8_t> bmp = redColumnBmp();
    // A result above zero means the picture was loaded; without it the rest of the test would have
    // nothing to mask.
    ASSERT_GT(map.LoadFromMemory(bmp.data(), bmp.size(), u"mask.bmp"), 0);
    map.SetMaskType(CKyImageMap::kMaskColor);
    // Exactly the red of the left column. White differs from it by a full 1.0 in green and blue,
    // well beyond the sensitivity of 0.1.
    map.SetMaskColor(1.0f, 0.0f, 0.0f);
    map.SetMaskSensitivity(0.1f);
    map.SetTransparentMask(1);
    // The picture only cuts holes and does not colour the plate, which therefore stays black.
    map.SetColorChannel(0);
    map.SetTileWidth(0.05f);
    map.SetTileHeight(0.05f);
    CKyMaterial m;
    m.SetColor(0.0f, 0.0f, 0.0f);
    // Slot 0 is the one read back below as colorMaps[0].
    m.SetImage(0, &map);

    const Material out = CKySceneBuilder::TranslateMaterial(m, 0);
    ASSERT_TRUE(out.cutouts);
    ASSERT_TRUE(out.colorMaps[0].image);
    EXPECT_TRUE(out.colorMaps[0].transparentMask);
    EXPECT_FALSE(out.colorMaps[0].colorChannel);
    const Texture& picture = *out.colorMaps[0].image;
    // Coverage and size are confirmed before the loop reads single texels.
    ASSERT_TRUE(picture.hasCoverage());
    ASSERT_EQ(picture.width(), 4);
    ASSERT_EQ(picture.height(), 4);
    // Only the columns are told apart here, since all rows of the picture are alike.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_FLOAT_EQ(picture.coverageTexel(x, y), x == 0 ? 0.0f : 1.0f) << x << "," << y;

    auto scene = std::make_shared<Scene>();
    scene->addInstance(scene->addMesh(floorMesh(5.0f, scene->addMaterial(out))), Transform());
    scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
    ASSERT_TRUE(scene->commit().ok);
    RenderSettings settings;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = 2;
    const RenderRun run = render(scene, lookAt({0, 0, 2}, {0, 0, 0}, 0.5f, {0, 1, 0}), 32, 32, settings, 8);
    // One column of four is open and the environment's radiance is 1, so a quarter of the light
    // comes through the black plate.
    EXPECT_NEAR(centreLuminance(*run.film, 16), 0.25, 0.03);
}

}  // namespace
