// A document's fog reaches the render's scene as it is stored (coefficients per metre), and
// only while it is enabled; the material preview's own document keeps it off.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(FogDocument, ReachesTheSceneAsStoredWhileEnabled)
{
    // Both rounds set and check the same numbers, so a disabled fog must still carry its
    // coefficients, direction and colour into the scene; only the flag differs.
    for (int enabled : {0, 1}) {
        CKyDoc doc;
        CKyMaterial grey;
        doc.NewMaterial(grey);
        CKyMesh* m = doc.NewMesh();
        // The 3 and 1 match the three vertices and the single face added before End.
        m->Begin(CKyMesh::kTriangles, 3, 1, 0, 0);
        m->SetMaterial(0, CKyMesh::kFromNow);
        m->AddVertex(0, 0, 0, 0, 0, 1, 0);
        m->AddVertex(1, 0, 0, 0, 0, 1, 0);
        m->AddVertex(0, 1, 0, 0, 0, 1, 0);
        const int face[3] = {0, 1, 2};
        m->AddFaces(1, face);
        m->End();
        doc.Prep();
        doc.EnableFog(enabled);
        // The six values set here all differ, so a mix-up of two fields or colour channels would
        // show, and each is an exact binary fraction; the negative direction also checks that the
        // sign survives.
        doc.SetFogDensity(0.25f);
        doc.SetFogAbsorption(0.125f);
        doc.SetFogScatterDirection(-0.5f);
        doc.SetFogColor(0.5f, 0.75f, 1.0f);
        CKyView view(&doc);
        view.SetResolution(8, 8);
        const KyRenderJob job = CKySceneBuilder::Build(doc, view);
        // A failed build ends the test here, before job.scene is dereferenced.
        ASSERT_TRUE(job.error.empty()) << job.error;
        const kycore::Fog& fog = job.scene->fog();
        EXPECT_EQ(fog.enabled, enabled != 0);
        EXPECT_FLOAT_EQ(fog.scatteringPerMeter, 0.25f);
        EXPECT_FLOAT_EQ(fog.absorptionPerMeter, 0.125f);
        EXPECT_FLOAT_EQ(fog.direction, -0.5f);
        EXPECT_FLOAT_EQ(fog.color.r, 0.5f);
        EXPECT_FLOAT_EQ(fog.color.g, 0.75f);
        EXPECT_FLOAT_EQ(fog.color.b, 1.0f);
    }
}

}  // namespace
