// The preview's private scene: the document settings, the three objects and the camera.
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/CMaterialPreviewView.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Nothing is called after construction, so these are the settings the constructor alone leaves
// behind.
TEST(CMaterialPreviewScene, DocumentAndViewSettings) {
    CMaterialPreview preview;
    const CKyDoc& doc = *preview.m_pDoc;
    EXPECT_EQ(doc.GetSunOn(), 0);
    EXPECT_EQ(doc.GetSkyOn(), 1);
    EXPECT_EQ(doc.GetSkyVisibilityOn(), 1);
    EXPECT_EQ(doc.GetSkyReflectedOn(), 1);
    EXPECT_EQ(doc.GetSkyStudioOn(), 0);
    EXPECT_EQ(doc.GetLuminairesOn(), 0);
    EXPECT_EQ(doc.GetIndirectLightingOn(), 0);
    EXPECT_EQ(doc.GetSkyType(), 2);
    EXPECT_EQ(doc.GetHdrFilename(), u"rnl_probe.hdr");
    EXPECT_EQ(doc.GetAmbientType(), 1);
    EXPECT_EQ(doc.MaxThreads(), 4);
    int w = 0, h = 0;
    preview.m_pView->Resolution(w, h);
    EXPECT_EQ(w, 192);
    EXPECT_EQ(h, 192);
    EXPECT_FLOAT_EQ(preview.m_pView->WorldAvgLum(), 175.0f);
    EXPECT_EQ(preview.m_pView->Doc(), preview.m_pDoc.get());
    EXPECT_EQ(preview.m_pView->m_pTransfer->m_bChanged, 0);
    EXPECT_EQ(preview.m_pView->m_pTransfer->m_bStop, 0);
}

// One shape with the box it must fill. The bounds are written out already scaled, not per unit of
// scale.
struct ObjectCase {
    const char* name;
    int geometry;
    float scale;
    int vertices;  // 0: a tessellated sphere
    float min[3], max[3];
};

// The cube's half edge is 0.75 x scale, so scale 2 gives 1.5, and the sphere's radius is the scale
// itself. The slab rests on z = 0 with a thickness of 0.03 x scale and is not centred in x and y.
// Geometry 7 checks the fallback to a sphere.
const ObjectCase kObjects[] = {
    {"cube", 1, 2.0f, 8, {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}},
    {"slab", 2, 0.5f, 8, {-0.625f, -1.625f, 0.0f}, {1.625f, 0.625f, 0.015f}},
    {"sphere", 0, 0.25f, 0, {-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}},
    {"unknown geometry is a sphere", 7, 1.0f, 0, {-1, -1, -1}, {1, 1, 1}},
};

class PreviewObject : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(PreviewObject, IsBuiltFromTheMaterialAndScaled) {
    const ObjectCase& c = GetParam();
    CMaterialPreview preview;
    CKyMaterial material;
    material.m_PreviewGeometry = c.geometry;
    material.m_PreviewScale = c.scale;
    // The material goes in first, because SetGeometry takes both shape and scale from it.
    preview.SetMaterial(material);
    preview.SetGeometry();
    const CKyDoc& doc = *preview.m_pDoc;
    ASSERT_EQ(doc.NumMeshes(), 1);
    const CKyMesh& mesh = *doc.Mesh(0);
    if (c.vertices) {
        EXPECT_EQ(mesh.NumVertices(), c.vertices);
        EXPECT_EQ(mesh.NumFaces(), 12);
    } else {
        // The exact tessellation is left open; more than 12 faces is enough to tell a sphere from
        // a box.
        EXPECT_GT(mesh.NumFaces(), 12);
    }
    float min[3], max[3];
    ASSERT_TRUE(doc.Extents(min, max));
    for (int i = 0; i < 3; ++i) {
        // The tolerance grows with the object, so small shapes are held as strictly as large ones:
        // for the slab it is 0.0005 against a thickness of 0.015.
        EXPECT_NEAR(min[i], c.min[i], 1e-3f * c.scale) << "axis " << i;
        EXPECT_NEAR(max[i], c.max[i], 1e-3f * c.scale) << "axis " << i;
    }
    // The camera looks at the origin from (4.107, -2.8223, 1.7979) x s.
    float eye[3], direction[3], up[3];
    preview.m_pView->EyePoint(eye);
    preview.m_pView->ViewDirection(direction);
    preview.m_pView->UpVector(up);
    // The eye moves out in proportion to the scale, so with a fixed field of view the object keeps
    // the same size in the picture.
    const float expected[3] = {4.107f * c.scale, -2.8223f * c.scale, 1.7979f * c.scale};
    const float length = std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
    EXPECT_NEAR(length, 5.2977f * c.scale, 1e-3f * c.scale);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(eye[i], expected[i], 1e-5f);
        // The view direction is the negated eye position brought to unit length, so it is the same
        // for every scale.
        EXPECT_NEAR(direction[i], -expected[i] / length, 1e-5f);
    }
    EXPECT_EQ(up[2], 1.0f);
    EXPECT_NEAR(preview.m_pView->FieldOfView(), 0.5121f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Geometries, PreviewObject, ::testing::ValuesIn(kObjects),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest does not accept spaces in parameter names, so only
                             // letters and digits are kept: "unknown geometry is a sphere" becomes
                             // "unknowngeometryisasphere". Names must still differ after this.
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(CMaterialPreviewScene, RebuildingReplacesTheObject) {
    CMaterialPreview preview;
    CKyMaterial material;
    material.m_PreviewGeometry = 1;
    preview.SetMaterial(material);
    preview.SetGeometry();
    material.m_PreviewGeometry = 0;
    preview.SetMaterial(material);
    preview.SetGeometry();
    // One mesh with more than 12 faces means the cube was removed. Had the sphere been added
    // beside it, the count would be 2 and Mesh(0) could still be the cube.
    EXPECT_EQ(preview.m_pDoc->NumMeshes(), 1);
    EXPECT_GT(preview.m_pDoc->Mesh(0)->NumFaces(), 12);
}

}  // namespace
