// A document's displacement map as the renderer builds it: the material preview's cube with a
// displacement map grows by the height times the picture's grey level (as the file holds it).
#include "RenderFixtures.h"
#include "geometry/SceneAccel.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace kycore;

namespace {

// A 2 x 2 24-bit BMP of one grey level.
std::vector<uint8_t> greyBmp(uint8_t grey)
{
    return kytest::bmp24(2, 2, [&](int, int) { return std::array<uint8_t, 3>{grey, grey, grey}; });
}

CKyMaterialImage displacementMap(uint8_t grey, float heightMeters, float zOffset)
{
    CKyMaterialImage map;
    const std::vector<uint8_t> bmp = greyBmp(grey);
    EXPECT_GT(map.LoadFromMemory(bmp.data(), bmp.size(), u"height.bmp"), 0);
    map.SetMapType(CKyImageMap::kDisplacement);
    map.SetDisplacementHeight(heightMeters);
    map.SetFacetSize(0.1f);
    map.SetZOffset(zOffset);
    return map;
}

// The preview's cube: eight shared corners 0.75 m from the centre, normals from the faces.
void addPreviewCube(CKyDoc& doc)
{
    static const float corners[8][3] = {{-0.75f, -0.75f, -0.75f}, {0.75f, -0.75f, -0.75f}, {0.75f, 0.75f, -0.75f},
                                        {-0.75f, 0.75f, -0.75f},  {-0.75f, -0.75f, 0.75f}, {0.75f, -0.75f, 0.75f},
                                        {0.75f, 0.75f, 0.75f},    {-0.75f, 0.75f, 0.75f}};
    static const int triangles[36] = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6,
                                      3, 0, 4, 3, 4, 7, 2, 1, 0, 3, 2, 0, 4, 5, 6, 4, 6, 7};
    CKyMesh* mesh = doc.NewMesh();
    mesh->Begin(1, 0, 0, 0, 0);
    mesh->SetMaterial(0, 0);
    for (const auto& c : corners)
        mesh->AddVertex(c[0], c[1], c[2], 0, 0, 0, 0);
    mesh->AddFaces(12, triangles);
    mesh->End();
    doc.Prep();
}

float hitDistance(const Scene& scene, const Vec3& org, const Vec3& dir)
{
    RTCRayHit rh{};
    rh.ray = {org.x, org.y, org.z, 0.0f, dir.x, dir.y, dir.z, 0.0f, 1e30f, 0xFFFFFFFFu, 0, 0};
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    rtcIntersect1(scene.accel().rtcScene(), &ic, &rh);
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? std::numeric_limits<float>::infinity() : rh.ray.tfar;
}

TEST(DocumentDisplacement, ThePreviewCubeGrowsByHeightTimesGreyPlusOffset)
{
    struct Case {
        uint8_t grey;
        float zOffset;
        int invert;
    };
    for (const Case c : {Case{255, 0.0f, 0}, Case{128, 0.0f, 0}, Case{128, -0.5f, 0}, Case{0, -1.0f, 0}, Case{51, 0.0f, 1}}) {
        CKyDoc doc;
        CKyMaterial material;
        CKyMaterialImage map = displacementMap(c.grey, 0.04f, c.zOffset);
        map.SetInvertChannels(c.invert);
        material.SetImage(0, &map);
        doc.NewMaterial(material);
        addPreviewCube(doc);
        CKyView view(&doc);
        const KyRenderJob job = CKySceneBuilder::Build(doc, view);
        ASSERT_TRUE(job.error.empty()) << job.error;
        // The grey level as stored, not linearised: 128 is half the height.
        const float value = float(c.grey) / 255.0f;
        const float raise = 0.04f * ((c.invert ? 1.0f - value : value) + c.zOffset);
        for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)}) {
            const Vec3 aside = Vec3(0.11f, 0.07f, 0.13f) - axis * dot(Vec3(0.11f, 0.07f, 0.13f), axis);
            const float t = hitDistance(*job.scene, axis * 5.0f + aside, -axis);
            EXPECT_NEAR(5.0f - t, 0.75f + raise, 1e-3f) << "grey " << int(c.grey) << " offset " << c.zOffset;
        }
    }
}

TEST(DocumentDisplacement, OnlyDisplacementMapsOfPlainMaterialsMoveTheSurface)
{
    const CKyMaterialImage map = displacementMap(255, 0.04f, 0.0f);
    // The map is no colour map.
    CKyMaterial plain;
    plain.SetImage(0, &map);
    const Material out = CKySceneBuilder::TranslateMaterial(plain, 0);
    EXPECT_TRUE(out.displaces());
    EXPECT_FALSE(out.colorMaps[0].image);
    EXPECT_FLOAT_EQ(out.displacement.heightMeters, 0.04f);
    EXPECT_FLOAT_EQ(out.displacement.facetSizeMeters, 0.1f);
    // A standard map of the same picture does not displace.
    CKyMaterialImage standard = map;
    standard.SetMapType(CKyImageMap::kStandard);
    CKyMaterial coloured;
    coloured.SetImage(0, &standard);
    EXPECT_FALSE(CKySceneBuilder::TranslateMaterial(coloured, 0).displaces());
    // In a material tree the leaves share one surface: none of them displaces it.
    CKyMaterial tree;
    ASSERT_EQ(tree.CreateNode(CKyMaterial::kBlend, 1), 1);
    tree.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    tree.SetImage(0, &map);
    EXPECT_FALSE(CKySceneBuilder::TranslateMaterial(tree, 0).displaces());
}

}  // namespace
