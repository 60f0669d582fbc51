// Which surfaces of a document become daylight portals: objects marked "Daylight Portal", and
// with automatic portals the faces of materials that let light through, except those marked
// "No Daylight Portal"; without automatic portals only the marked objects.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// A mesh of two quads (four triangles): the first quad in material a, the second in b.
CKyMesh* twoQuads(CKyDoc& doc, int a, int b, float x)
{
    CKyMesh* m = doc.NewMesh();
    m->Begin(CKyMesh::kTriangles, 8, 4, 0, 0);
    for (int q = 0; q < 2; ++q) {
        const float y = float(q);
        m->AddVertex(x, y, 0, 0, 0, 1, 0);
        m->AddVertex(x + 1, y, 0, 0, 0, 1, 0);
        m->AddVertex(x + 1, y + 1, 0, 0, 0, 1, 0);
        m->AddVertex(x, y + 1, 0, 0, 0, 1, 0);
    }
    m->SetMaterial(a, CKyMesh::kFromNow);
    const int first[6] = {0, 1, 2, 0, 2, 3};
    m->AddFaces(2, first);
    m->SetMaterial(b, CKyMesh::kFromNow);
    const int second[6] = {4, 5, 6, 4, 6, 7};
    m->AddFaces(2, second);
    m->End();
    return m;
}

struct PortalCase {
    const char* name;
    int automatic;
    // Portal faces of each placement (by placement index) the scene must hold.
    std::map<uint32_t, std::vector<uint32_t>> expected;
};

class DocumentPortals : public ::testing::TestWithParam<PortalCase> {};

TEST_P(DocumentPortals, FollowTheObjectsAndTheMaterials) {
    const PortalCase c = GetParam();
    CKyDoc doc;
    CKyMaterial wall, glass, bowlGlass, tree;
    const float grey[3] = {0.6f, 0.6f, 0.6f};
    wall.SetColor(grey);
    glass.SetTransparency(0.9f);
    bowlGlass.SetTransparency(1.0f);
    bowlGlass.SetNoDaylightPortal(1);
    doc.NewMaterial(wall);       // 0
    doc.NewMaterial(glass);      // 1
    doc.NewMaterial(bowlGlass);  // 2
    twoQuads(doc, 0, 1, 0.0f);                                   // placement 0: a wall with a pane
    twoQuads(doc, 2, 2, 2.0f);                                   // 1: a bowl that is no portal
    twoQuads(doc, 0, 0, 4.0f)->ObjectProps().m_DaylightPortal = 1;  // 2: a marked opaque object
    twoQuads(doc, 1, 1, 6.0f)->ObjectProps().m_DaylightPortal = 1;  // 3: marked glass
    doc.Prep();
    doc.SetAutoDaylightPortalsOn(c.automatic);
    CKyView view(&doc);
    const float eye[3] = {0, -5, 2}, dir[3] = {0, 1, -0.3f}, up[3] = {0, 0, 1};
    view.SetPerspectiveCamera(eye, dir, up, 0.8f);
    view.SetResolution(8, 8);
    const KyRenderJob job = CKySceneBuilder::Build(doc, view);
    ASSERT_TRUE(job.error.empty()) << job.error;
    std::map<uint32_t, std::vector<uint32_t>> found;
    for (const kycore::DaylightPortal& p : job.scene->daylightPortals()) {
        ASSERT_FALSE(found.count(p.instance)) << c.name;
        found[p.instance] = p.faces;
    }
    EXPECT_EQ(found, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DocumentPortals,
    ::testing::Values(PortalCase{"Automatic", 1, {{0, {2, 3}}, {2, {}}, {3, {}}}},
                      PortalCase{"MarkedOnly", 0, {{2, {}}, {3, {}}}}),
    [](const ::testing::TestParamInfo<PortalCase>& info) { return std::string(info.param.name); });

TEST(DocumentPortals, AMaterialTreeIsAPortalWhenALeafLetsLightThrough) {
    CKyMaterial opaque, clear, marked;
    clear.SetTransparency(0.5f);
    marked.SetTransparency(0.5f);
    marked.SetNoDaylightPortal(1);
    EXPECT_FALSE(CKySceneBuilder::IsAutomaticPortalMaterial(opaque));
    EXPECT_TRUE(CKySceneBuilder::IsAutomaticPortalMaterial(clear));
    EXPECT_FALSE(CKySceneBuilder::IsAutomaticPortalMaterial(marked));
}

}  // namespace
