// CKyDoc: fixed buffers, indexed values, the geometry a host fills and the model extents.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The preview's cube: 8 vertices and 12 triangles, scaled by s.
CKyMesh* addCube(CKyDoc& doc, float s)
{
    // Corners are shared between faces, so a derived normal blends three sides. The triangles run
    // counter-clockwise seen from outside, which the outward normals checked in
    // PreviewCubeGeometryExtentsAndCounts depend on.
    static const float v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int tris[36] = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6,
                                 3, 0, 4, 3, 4, 7, 2, 1, 0, 3, 2, 0, 4, 5, 6, 4, 6, 7};
    CKyMesh* mesh = doc.NewMesh();
    // Success is 1 for Begin and End but 0 for AddFaces. EXPECT is used throughout because ASSERT
    // can't be used in a function that returns a value.
    EXPECT_EQ(mesh->Begin(1, 0, 0, 0, 0), 1);
    mesh->SetMaterial(0, 0);
    for (const auto& p : v)
        mesh->AddVertex(p[0] * s, p[1] * s, p[2] * s, 0, 0, 0, 0);
    EXPECT_EQ(mesh->AddFaces(12, tris), 0);
    EXPECT_EQ(mesh->End(), 1);
    return mesh;
}

}  // namespace

TEST(CKyDoc, AutoSavePathIsRefusedWhenTooLongNeverOverflowed)
{
    CKyDoc doc;
    ASSERT_TRUE(doc.SetAutoSavePath(u"/renders/a.png"));
    EXPECT_EQ(doc.AutoSavePath(), u"/renders/a.png");
    // 255 characters plus the terminating zero at index 255 fill 256 places. One more character is
    // refused as a whole, and the previous path stays.
    const std::u16string fits(255, u'x');
    const std::u16string tooLong(256, u'y');
    EXPECT_TRUE(doc.SetAutoSavePath(fits));
    EXPECT_EQ(doc.AutoSavePath(), fits);
    EXPECT_FALSE(doc.SetAutoSavePath(tooLong));
    EXPECT_EQ(doc.AutoSavePath(), fits);
    EXPECT_EQ(doc.m_AutoSavePath[255], 0);
}

TEST(CKyDoc, PresetNameIsCutTo255)
{
    CKyDoc doc;
    EXPECT_TRUE(doc.SetLightingPresetName(u"Evening"));
    EXPECT_EQ(doc.LightingPresetName(), u"Evening");
    // Unlike the path, a name that is too long is stored in shortened form; false reports the cut.
    EXPECT_FALSE(doc.SetLightingPresetName(std::u16string(300, u'n')));
    EXPECT_EQ(doc.LightingPresetName().size(), 255u);
}

TEST(CKyDoc, IndexedValuesOutOfRangeAreIgnored)
{
    CKyDoc doc;
    // Each target gets its own value, so a write that lands in a neighbouring slot is noticed when
    // all four are read back.
    for (int target = 0; target < 4; ++target) {
        doc.SetBgMultiplier(2.0f + target, target);
        doc.SetBackgroundType(target, target);
    }
    // Indices on both sides of 0..3 must leave the four stored values alone, and reading outside
    // the range gives 0.
    doc.SetBgMultiplier(99.0f, 4);
    doc.SetBgMultiplier(99.0f, -1);
    for (int target = 0; target < 4; ++target) {
        EXPECT_EQ(doc.GetBgMultiplier(target), 2.0f + target);
        EXPECT_EQ(doc.GetBackgroundType(target), target);
    }
    EXPECT_EQ(doc.GetBgMultiplier(4), 0.0f);
    const float red[3] = {1, 0, 0};
    doc.SetBackgroundColor(red, 2, 1);
    doc.SetBackgroundColor(red, 3, 1);
    float out[3];
    doc.GetBackgroundColor(out, 2, 1);
    EXPECT_EQ(out[0], 1.0f);
    // out still holds 1 from the previous read, so a 0 here shows that the getter clears the
    // output rather than leaving it.
    doc.GetBackgroundColor(out, 3, 1);
    EXPECT_EQ(out[0], 0.0f);
    doc.SetGradientAngle(0.3f, 1, 3);
    EXPECT_FLOAT_EQ(doc.GetGradientAngle(1, 3), 0.3f);
    doc.SetBgImageAngle(1, 0.7f, 2);
    EXPECT_FLOAT_EQ(doc.GetBgImageAngle(1, 2), 0.7f);
    EXPECT_FLOAT_EQ(doc.GetBgImageAngle(2, 2), 0.0f);

    // Index 8 is the last channel. Names outside the range are dropped on writing and read back
    // empty.
    doc.SetChannelName(8, u"Sky and backdrop");
    doc.SetChannelName(9, u"nowhere");
    EXPECT_EQ(doc.ChannelName(8), u"Sky and backdrop");
    EXPECT_EQ(doc.ChannelName(9), u"");
    EXPECT_EQ(doc.ChannelName(-1), u"");
}

TEST(CKyDoc, PreviewCubeGeometryExtentsAndCounts)
{
    CKyDoc doc;
    float mn[3], mx[3];
    // Without geometry there is no box, which Extents reports by returning false.
    EXPECT_FALSE(doc.Extents(mn, mx));
    CKyMesh* cube = addCube(doc, 0.5f);
    // Prep is run after each change to the geometry and before the counts and extents are read.
    EXPECT_EQ(doc.Prep(), 1);
    EXPECT_EQ(doc.NumFaces(), 12);
    EXPECT_EQ(doc.NumApparentFaces(), 12);
    ASSERT_TRUE(doc.Extents(mn, mx));
    EXPECT_FLOAT_EQ(mn[0], -0.5f);
    EXPECT_FLOAT_EQ(mx[2], 0.5f);
    // Derived normals of a cube corner point outwards.
    const auto& n = cube->Normals();
    EXPECT_LT(n[0], 0.0f);
    EXPECT_LT(n[1], 0.0f);
    EXPECT_LT(n[2], 0.0f);

    // The translation sits in elements 12 to 14, here 10 along x, which moves the largest x from
    // 0.5 to 10.5. The instance adds no stored faces, so NumFaces stays 12 while the apparent
    // count becomes 12 + 12 = 24.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    ASSERT_TRUE(doc.NewInstance(cube, moved));
    doc.Prep();
    EXPECT_EQ(doc.NumFaces(), 12);
    EXPECT_EQ(doc.NumApparentFaces(), 24);
    doc.Extents(mn, mx);
    EXPECT_FLOAT_EQ(mx[0], 10.5f);

    // An instance can only be made in the document that holds the mesh.
    CKyDoc other;
    EXPECT_FALSE(other.NewInstance(cube, moved));

    doc.RemoveAllGeometry();
    doc.Prep();
    EXPECT_EQ(doc.NumFaces(), 0);
    EXPECT_FALSE(doc.Extents(mn, mx));
}

TEST(CKyMesh, BadInputIsRefused)
{
    CKyDoc doc;
    CKyMesh* mesh = doc.NewMesh();
    EXPECT_EQ(mesh->AddVertex(0, 0, 0, 0, 0, 0, 0), -1) << "outside Begin/End";
    EXPECT_EQ(mesh->Begin(7, 0, 0, 0, 0), 0);
    ASSERT_EQ(mesh->Begin(1, 0, 0, 0, 0), 1);
    // The refused vertex takes up no index. Were it stored, the three below would make four and
    // index 3 in the face list would be valid.
    EXPECT_EQ(mesh->AddVertex(std::nanf(""), 0, 0, 0, 0, 0, 0), -1);
    for (int i = 0; i < 3; ++i)
        mesh->AddVertex(float(i), float(i * i), 0, 0, 0, 0, 0);
    // The first triangle is good and the second refers to vertex 3, one past the last. Both are
    // refused together; passing a count of 1 then adds the good one alone.
    const int bad[6] = {0, 1, 2, 0, 1, 3};
    EXPECT_EQ(mesh->AddFaces(2, bad), -1);
    EXPECT_EQ(mesh->NumFaces(), 0) << "a refused call adds nothing";
    EXPECT_EQ(mesh->AddFaces(1, bad), 0);
    EXPECT_EQ(mesh->AddSphere(0, 0, 0, -1.0f), -1);
    // The refused calls leave the mesh usable, so End still succeeds.
    EXPECT_EQ(mesh->End(), 1);
}

TEST(CKyMesh, SphereIsClosedWithExactNormals)
{
    CKyDoc doc;
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(1, 0, 0, 0, 0);
    mesh->SetMaterial(3, 0);
    // A centre away from the origin with a different value on each axis shows up a centre that is
    // ignored or mixed up.
    const float centre[3] = {1, 2, 3};
    ASSERT_GE(mesh->AddSphere(centre, 2.0f), 0);
    mesh->End();
    // Signed volume of the closed surface equals the sphere's to within tessellation error.
    const auto& p = mesh->Positions();
    const auto& ix = mesh->Indices();
    double volume = 0.0;
    // Each triangle forms a tetrahedron with the centre, and a sixth of the triple product is its
    // signed volume. A triangle wound the wrong way would subtract, and a gap would leave volume
    // out. The sum must lie within 2 percent of 33.51.
    for (std::size_t f = 0; f < ix.size(); f += 3) {
        const float* a = &p[std::size_t(ix[f]) * 3];
        const float* b = &p[std::size_t(ix[f + 1]) * 3];
        const float* c = &p[std::size_t(ix[f + 2]) * 3];
        const double ax = a[0] - 1, ay = a[1] - 2, az = a[2] - 3, bx = b[0] - 1, by = b[1] - 2, bz = b[2] - 3;
        const double cx = c[0] - 1, cy = c[1] - 2, cz = c[2] - 3;
        volume += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
    }
    EXPECT_NEAR(volume, 4.0 / 3.0 * M_PI * 8.0, 0.02 * 4.0 / 3.0 * M_PI * 8.0);
    for (int m : mesh->FaceMaterials())
        ASSERT_EQ(m, 3);
    const auto& n = mesh->Normals();
    // On a sphere the normal is the offset from the centre divided by the radius; the x component
    // is compared for every vertex.
    for (std::size_t v = 0; v < p.size(); v += 3)
        ASSERT_NEAR((p[v] - 1) / 2.0, n[v], 1e-5);
}

// The object's tessellation sets how finely a sphere is cut: more faces, and a volume closer to
// the true sphere's; a negative value (objects that differ) counts by its magnitude.
TEST(CKyMesh, SphereFollowsTheObjectsTessellation)
{
    double lastError = 1e9;
    int lastFaces = 0;
    // The order matters: -1 follows 1 so that its face count can be compared with the one just
    // recorded, and the other values rise so that each must improve on the last.
    for (const float t : {0.25f, 1.0f, -1.0f, 4.0f}) {
        CKyDoc doc;
        CKyMesh* mesh = doc.NewMesh();
        mesh->Begin(1, 0, 0, 0, 0);
        // Set between Begin and AddSphere, because the sphere is cut when it is added.
        mesh->ObjectProps().m_Tesselation = t;
        ASSERT_GE(mesh->AddSphere(0, 0, 0, 1.0f), 0);
        mesh->End();
        const auto& p = mesh->Positions();
        const auto& ix = mesh->Indices();
        double volume = 0.0;
        for (std::size_t f = 0; f < ix.size(); f += 3) {
            const float* a = &p[std::size_t(ix[f]) * 3];
            const float* b = &p[std::size_t(ix[f + 1]) * 3];
            const float* c = &p[std::size_t(ix[f + 2]) * 3];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        }
        // The flat faces lie inside the sphere, so the volume falls short of 4.19 and the error
        // must stay positive while it shrinks.
        const double error = 4.0 / 3.0 * M_PI - volume;
        if (t == -1.0f) {
            EXPECT_EQ(mesh->NumFaces(), lastFaces) << "the magnitude counts";
            continue;
        }
        EXPECT_GT(mesh->NumFaces(), lastFaces) << t;
        EXPECT_LT(error, lastError) << t;
        EXPECT_GT(error, 0.0) << t;
        lastError = error;
        lastFaces = mesh->NumFaces();
    }
    EXPECT_LT(lastError, 1e-3 * 4.0 / 3.0 * M_PI);
}

TEST(CKyDoc, BackEyepointOutOfModel)
{
    const float mn[3] = {0, 0, 0}, mx[3] = {10, 10, 10};
    const float dir[3] = {1, 0, 0};
    struct Case {
        float eye[3];
        float expected;
    };
    // The result is the signed distance along dir from the eye to where its line enters the box.
    // With dir along x that is 0 minus the eye's x: -5, 0 and 3.
    const Case cases[] = {
        {{5, 5, 5}, -5.0f},   // inside: back to the face behind
        {{0, 5, 5}, 0.0f},    // on the face behind
        {{-3, 5, 5}, 3.0f},   // in front of the box: distance to it
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CKyView::BackEyepointOutOfModel(c.eye, dir, mn, mx), c.expected);
    // From x 20 the whole box lies behind the eye, and from y 50 the line passes beside it. Both
    // give a huge number meaning there is no entry point.
    const float behind[3] = {20, 5, 5};
    const float beside[3] = {5, 50, 5};
    EXPECT_GT(CKyView::BackEyepointOutOfModel(behind, dir, mn, mx), 1e30f);
    EXPECT_GT(CKyView::BackEyepointOutOfModel(beside, dir, mn, mx), 1e30f);
}

TEST(CKyDoc, LightsForRendering)
{
    CKyDoc doc;
    CKyLight light;
    light.SetName(u"Desk");
    // AddLight returns the index of the new light, which Light and SetLight then take.
    EXPECT_EQ(doc.AddLight(light), 0);
    EXPECT_EQ(doc.NumLights(), 1);
    EXPECT_EQ(doc.Light(0)->Name(), u"Desk");
    EXPECT_EQ(doc.Light(1), nullptr);
    light.SetFlux(42.0f);
    EXPECT_TRUE(doc.SetLight(0, light));
    // Index 3 holds no light, so the call is refused and adds none.
    EXPECT_FALSE(doc.SetLight(3, light));
    EXPECT_EQ(doc.Light(0)->Flux(), 42.0f);
}
