// A document rendered with engine 4: its hybrid record, "Disable Caustics" and the object's
// "Caustics" property reach the renderer. A point lamp's caustic (which the Path Tracer cannot
// find) shows under a glass ball only with the Hybrid engine and caustics allowed.
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyHybridControl.h"
#include "kyobjects/CKyLight.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyRaytraceNotify.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Ends the render from inside its own notifications, so that all cases stop by the same rule and
// their images can be compared.
class PassView : public CKyView {
public:
    using CKyView::CKyView;
    int Notify(CKyRaytraceNotify* n) override
    {
        // Returning 0 stops the render, 1 lets it go on. The end of pass 3 gives 1 and the end of
        // pass 4 gives 0; other notification types give 1 whatever their pass.
        return n->m_Type == CKyRaytraceNotify::kPassEnd && n->m_Pass >= 4 ? 0 : 1;
    }
};

struct DocCase {
    const char* name;
    int engine;
    int causticsDisabled;
    // A mask of CKyHybridControl switches; a cleared bit turns that part of the engine off.
    int flags;
    int objectCaustics;
    bool caustic;  // the image shows the lamp's caustic
};

// The luminance of every pixel of a render of the ball over the floor.
std::vector<float> renderDoc(const DocCase& c)
{
    CKyDoc doc;
    CKyMaterial floor, glass;
    const float white[3] = {0.8f, 0.8f, 0.8f}, clear[3] = {1.0f, 1.0f, 1.0f};
    floor.SetColor(white);
    glass.SetColor(clear);
    glass.SetTransparency(1.0f);
    glass.SetIOR(1.5f);
    // The order matters: the meshes below refer to the floor as material 0 and to the glass as
    // material 1.
    doc.NewMaterial(floor);
    doc.NewMaterial(glass);
    CKyMesh* plane = doc.NewMesh();
    plane->Begin(CKyMesh::kTriangles, 4, 2, 0, 0);
    plane->SetMaterial(0, CKyMesh::kFromNow);
    const float s = 2.0f;
    plane->AddVertex(-s, -s, 0, 0, 0, 0, 0);
    plane->AddVertex(s, -s, 0, 0, 0, 0, 0);
    plane->AddVertex(s, s, 0, 0, 0, 0, 0);
    plane->AddVertex(-s, s, 0, 0, 0, 0, 0);
    const int faces[6] = {0, 1, 2, 0, 2, 3};
    plane->AddFaces(2, faces);
    plane->End();
    CKyMesh* ball = doc.NewMesh();
    ball->Begin(CKyMesh::kTriangles, 0, 0, 0, 0);
    ball->SetMaterial(1, CKyMesh::kFromNow);
    // Centred at height 0.8 with radius 0.5, the ball hangs between the lamp at height 3 and the
    // floor at 0, so light focused through it lands on the floor.
    ball->AddSphere(0.0f, 0.0f, 0.8f, 0.5f);
    ball->End();
    ball->ObjectProps().m_Caustics = c.objectCaustics;
    doc.Prep();
    CKyLight lamp;
    const float pos[3] = {0.0f, 0.0f, 3.0f};
    lamp.SetPosition(pos);
    lamp.SetFlux(3000.0f);
    doc.AddLight(lamp);
    // With sun and sky off the lamp is the one light source, so extra brightness over the
    // reference can be put down to its caustic.
    doc.SetSunOn(0);
    doc.SetSkyOn(0);
    doc.SetLuminairesOn(1);
    doc.SetMaxThreads(2);
    doc.SetEngine(c.engine);
    doc.SetCausticsDisabled(c.causticsDisabled);
    // h is a copy: the changes reach the document through SetHybridControl, and the fields not
    // touched here keep the document's values.
    CKyHybridControl h = doc.HybridControl();
    h.m_Flags = c.flags;
    h.m_nLightsCaustics = 4;
    h.m_PhotonsR0 = 1.0f;
    doc.SetHybridControl(h);

    // Declared after doc and so destroyed before it, because the view refers to the document.
    PassView view(&doc);
    // Eye plus direction is (0, 0, 0.2), so the camera looks down through the ball at the floor
    // beneath it.
    const float eye[3] = {0.0f, -0.7f, 2.6f}, dir[3] = {0.0f, 0.7f, -2.4f}, up[3] = {0.0f, 0.0f, 1.0f};
    view.SetPerspectiveCamera(eye, dir, up, 0.8f);
    view.SetResolution(16, 16);
    view.SetWorldAvgLum(10.0f);  // a fixed exposure: display colours follow the luminance
    EXPECT_EQ(view.StartRaytracing(), 1) << c.name;
    // The render runs in the background, so the loop polls until it ends. The deadline of 30
    // seconds keeps a render that does not stop from hanging the loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (view.IsRaytracing() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::vector<float> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float rgba[4];
            view.PixelColor(x, y, rgba, 1);
            // Rec. 709 luminance weights, which add up to one. Pixel (x, y) ends up at index y *
            // 16 + x, the same in every image, so images can be compared index by index.
            px.push_back(0.2126f * rgba[0] + 0.7152f * rgba[1] + 0.0722f * rgba[2]);
        }
    return px;
}

TEST(HybridDocument, TheRecordAndTheCausticSwitchesReachTheRenderer)
{
    const int all = 0xFFFFFF;
    // All switches are on here, so the path tracer's image lacks the caustic because of the engine
    // and not because of a setting.
    const DocCase pathTracer{"path tracer", CKyDoc::kEnginePathTracer, 0, all, 1, false};
    // The first case must show the caustic. Each of the others turns off one switch, at a
    // different level: the document, the hybrid record's flags, the object.
    const DocCase cases[] = {
        {"hybrid", CKyDoc::kEngineHybrid, 0, all, 1, true},
        {"hybrid, caustics disabled", CKyDoc::kEngineHybrid, 1, all, 1, false},
        {"hybrid, lights' caustics off", CKyDoc::kEngineHybrid, 0, all & ~CKyHybridControl::kLightsCaustics, 1, false},
        {"hybrid, the ball casts none", CKyDoc::kEngineHybrid, 0, all, 0, false},
    };
    // A point lamp: the path tracer finds no caustic at all, and the hybrid without caustics
    // renders exactly as it does.
    const auto reference = renderDoc(pathTracer);
    for (const DocCase& c : cases) {
        const auto px = renderDoc(c);
        if (!c.caustic) {
            // Compares all 256 luminances exactly. This needs renders that repeat bit for bit,
            // with two threads and across both engines.
            EXPECT_EQ(px, reference) << c.name;
            continue;
        }
        double added = 0.0, total = 0.0;
        for (size_t i = 0; i < px.size(); ++i) {
            // A caustic adds light, so no pixel may be darker than in the reference. Equal images
            // would pass this check too, which is why the sum is tested after the loop.
            EXPECT_GE(px[i], reference[i]) << c.name << " pixel " << i;
            added += px[i] - reference[i];
            total += reference[i];
        }
        // The added light must exceed 5% of the reference: for a total of 100, more than 5.
        EXPECT_GT(added, 0.05 * total) << c.name;
    }
}

// Checks the translated settings without rendering. Counts within range pass unchanged; of those
// outside, 0 and -3 become 1 and 40 becomes 32.
TEST(HybridDocument, DirectSampleCountsReachTheKernelWithinTheirRange)
{
    struct Case {
        int sky, sun, lights;
        int wantSky, wantSun, wantLights;
    } cases[] = {
        {4, 1, 1, 4, 1, 1},
        {32, 7, 12, 32, 7, 12},
        {0, -3, 40, 1, 1, 32},
    };
    for (const Case& c : cases) {
        CKyDoc doc;
        CKyHybridControl h = doc.HybridControl();
        h.m_nSkyDirect = c.sky;
        h.m_nSunDirect = c.sun;
        h.m_nLightsDirect = c.lights;
        // Clears a single bit, so the check on kSunDirect below shows that the document's mask
        // arrives in the settings.
        h.m_Flags = 0xFFFFFF & ~CKyHybridControl::kSunDirect;
        doc.SetHybridControl(h);
        const kycore::RenderSettings s = CKySceneBuilder::TranslateSettings(doc);
        EXPECT_EQ(s.hybrid.skyDirectSamples, c.wantSky);
        EXPECT_EQ(s.hybrid.sunDirectSamples, c.wantSun);
        EXPECT_EQ(s.hybrid.lightsDirectSamples, c.wantLights);
        EXPECT_EQ(s.hybrid.flags & kycore::HybridSettings::kSunDirect, 0);
    }
}

// A perspective view passes its shift on unchanged, even beyond one as with -1.5. Panorama and
// parallel views get 0, and so does a shift that is not a number.
TEST(HybridDocument, AViewsVerticalShiftReachesThePerspectiveCamera)
{
    struct Case {
        int projection;
        float shift;
        float want;
    } cases[] = {
        {CKyView::kPerspective, 0.35f, 0.35f},
        {CKyView::kPerspective, -1.5f, -1.5f},
        {CKyView::kPanorama, 0.35f, 0.0f},
        {CKyView::kParallel, 0.35f, 0.0f},
        {CKyView::kPerspective, std::nanf(""), 0.0f},
    };
    CKyDoc doc;
    for (const Case& c : cases) {
        CKyView view(&doc);
        view.SetProjection(c.projection);
        view.SetVerticalShift(c.shift);
        EXPECT_EQ(CKySceneBuilder::TranslateCamera(view).lensShiftY, c.want) << c.projection << " " << c.shift;
        CKyView copy(view);
        // NaN compares unequal to itself, so the isnan part lets the last case pass even if the
        // view stores the NaN as given.
        EXPECT_TRUE(copy.VerticalShift() == view.VerticalShift() || std::isnan(c.shift)) << "copies keep the shift";
    }
}

}  // namespace
