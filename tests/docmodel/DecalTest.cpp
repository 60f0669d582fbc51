/*
 * Checks the decal's defaults, its flag arithmetic, its copy semantics and the validation of its
 * placement. Copies share the loaded pixel buffer, while material, flags and the other settings
 * belong to each decal. A refused placement returns 0 and leaves the earlier one in force. Picture
 * files are written to a temporary folder first and then loaded through the decal, so the copy
 * test also depends on the image reader.
 */
#include "MaterialFixtures.h"

#include "kyobjects/CKyDecal.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Decal, DefaultsArePlanarForwardWithAPlainFinish)
{
    CKyDecal d;
    EXPECT_EQ(d.Projection(), CKyDecal::kPlanar);
    EXPECT_EQ(d.Flags(), CKyDecal::kProjectForward);
    EXPECT_EQ(d.Material().IsLeaf(), 1);
    EXPECT_FLOAT_EQ(d.Material().ReflectionIntensity(), 0.0f);
    EXPECT_FLOAT_EQ(d.Strength(), 1.0f);
}

// The second argument selects whether the given bits are set or cleared; the others must stay. For
// example, 12 with kProjectForward (8) cleared leaves 4, and clearing a bit that is not set
// changes nothing.
TEST(Decal, SetFlagsSetsAndClearsOnlyTheGivenBits)
{
    const struct {
        int start, bits, on, expected;
    } cases[] = {
        {0, CKyDecal::kDoubleSided, 1, 1},
        {1, CKyDecal::kMirror, 1, 3},
        {15, CKyDecal::kProjectBackward | CKyDecal::kProjectForward, 0, 3},
        {3, CKyDecal::kProjectBackward | CKyDecal::kProjectForward, 1, 15},
        {12, CKyDecal::kProjectForward, 0, 4},
        {8, CKyDecal::kMirror, 0, 8},
    };
    for (const auto& c : cases) {
        CKyDecal d;
        // Clears everything first, because a new decal already has kProjectForward set and would
        // spoil the start value.
        d.SetFlags(~0, 0);
        d.SetFlags(c.start, 1);
        d.SetFlags(c.bits, c.on);
        EXPECT_EQ(d.Flags(), c.expected) << c.start << " " << c.bits << " " << c.on;
    }
}

TEST(Decal, CopiesAreIndependentAndShareThePicture)
{
    const fs::path folder = zem::test::makeTempFolder("decal");
    // Alpha is 50 times the column and the other channels are a constant 200, so an opacity read
    // from the file tells which column it came from.
    ASSERT_TRUE(kytest::writePicture(folder / "logo.png", 6, 3, 4, [](int x, int, int c) { return std::uint8_t(c == 3 ? x * 50 : 200); }));
    CKyDecal d;
    ASSERT_GT(d.Load(kytest::u16(folder / "logo.png").c_str()), 0);
    d.SetProjection(CKyDecal::kCylindrical);
    d.SetStrength(0.6f);
    d.SetBump(-2.0f);
    d.SetMaskType(CKyImageMap::kMaskAlpha);
    d.Material().SetHighlightType(CKyMaterial::kMetallic);
    d.Material().SetIOR(1.33f);

    CKyDecal copy(d);
    // The same pointer, so the copy did not duplicate the pixels.
    EXPECT_EQ(copy.Pixels().get(), d.Pixels().get());
    EXPECT_EQ(std::u16string(copy.FileName()), kytest::u16(folder / "logo.png"));
    EXPECT_EQ(copy.Projection(), CKyDecal::kCylindrical);
    EXPECT_FLOAT_EQ(copy.Strength(), 0.6f);
    EXPECT_FLOAT_EQ(copy.Bump(), -2.0f);
    EXPECT_EQ(copy.Material().HighlightType(), CKyMaterial::kMetallic);
    // With the alpha mask, column 2 has opacity 2 * 50 / 255.
    EXPECT_NEAR(copy.PixelOpacity(2, 1), 100.0f / 255.0f, 1e-3f);

    // Changes made to the copy must not reach the original, which is checked next.
    copy.Material().SetIOR(2.0f);
    copy.SetFlags(CKyDecal::kMirror, 1);
    EXPECT_FLOAT_EQ(d.Material().IOR(), 1.33f);
    EXPECT_EQ(d.Flags() & CKyDecal::kMirror, 0);

    CKyDecal assigned;
    assigned = copy;
    EXPECT_FLOAT_EQ(assigned.Material().IOR(), 2.0f);
    EXPECT_EQ(assigned.Width(), 6);
}

TEST(Decal, PlacementIsRefusedWhenDegenerate)
{
    CKyDecal d;
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const float u[3] = {0.5f, 0.0f, 0.0f};
    const float v[3] = {0.0f, 0.0f, 0.25f};
    const float parallel[3] = {1.0f, 0.0f, 0.0f};
    const float nan[3] = {std::nanf(""), 0.0f, 0.0f};
    // Each refused call has one defect: axes that are parallel, a NaN in the origin, and a radius
    // of zero.
    EXPECT_EQ(d.SetPlacement(origin, u, parallel, 0.1f), 0);
    EXPECT_EQ(d.SetPlacement(nan, u, v, 0.1f), 0);
    EXPECT_EQ(d.SetPlacement(origin, u, v, 0.0f), 0);
    float got[3];
    d.Origin(got);
    // Still the default origin: none of the three refused calls stored a part of its input.
    EXPECT_FLOAT_EQ(got[0], 0.0f);
    ASSERT_EQ(d.SetPlacement(origin, u, v, 0.2f), 1);
    d.Origin(got);
    EXPECT_FLOAT_EQ(got[2], 3.0f);
    d.AxisV(got);
    EXPECT_FLOAT_EQ(got[2], 0.25f);
    EXPECT_FLOAT_EQ(d.Radius(), 0.2f);
}

} // namespace
