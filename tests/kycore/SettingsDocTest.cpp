// What a document's object properties and lighting settings become in the render, and a
// colour background beside a daylight scene.
#include "RenderFixtures.h"

#include "kycore/ToneMapper.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKySun.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A square floor of half-size s at z = 0 in material 0.
CKyMesh* floorOf(CKyDoc& doc, float s)
{
    CKyMesh* m = doc.NewMesh();
    m->Begin(CKyMesh::kTriangles, 4, 2, 0, 0);
    m->AddVertex(-s, -s, 0, 0, 0, 1, 0);
    m->AddVertex(s, -s, 0, 0, 0, 1, 0);
    m->AddVertex(s, s, 0, 0, 0, 1, 0);
    m->AddVertex(-s, s, 0, 0, 0, 1, 0);
    m->SetMaterial(0, CKyMesh::kFromNow);
    const int faces[6] = {0, 1, 2, 0, 2, 3};
    m->AddFaces(2, faces);
    m->End();
    return m;
}

}  // namespace

// Every object property reaches the placement, and the lighting tab's Color Bleed, Monte Carlo
// Reflections and No Transparent Object Alpha reach the render settings.
TEST(DocumentSettings, ObjectPropertiesAndLightingSettingsReachTheRender) {
    using kycore::ObjectProperties;
    struct Case {
        const char* name;
        std::function<void(CKyObjectProps&)> set;
        std::function<bool(const ObjectProperties&)> holds;
    };
    const Case cases[] = {
        {"thin", [](CKyObjectProps& p) { p.m_Thin = 1; }, [](const ObjectProperties& p) { return p.thin; }},
        {"alpha off", [](CKyObjectProps& p) { p.m_Alpha = 0; }, [](const ObjectProperties& p) { return !p.writesAlpha; }},
        {"glow off", [](CKyObjectProps& p) { p.m_LuminaireGlow = 0; }, [](const ObjectProperties& p) { return !p.glows; }},
        {"dont receive", [](CKyObjectProps& p) { p.m_LuminaireNoLighting = 1; },
         [](const ObjectProperties& p) { return !p.receivesLight; }},
        {"gather off", [](CKyObjectProps& p) { p.m_Gather = 0; }, [](const ObjectProperties& p) { return !p.gathers; }},
        {"monte carlo", [](CKyObjectProps& p) { p.m_MonteCarlo = 1; }, [](const ObjectProperties& p) { return p.monteCarlo; }},
        {"no transparent alpha", [](CKyObjectProps& p) { p.m_NoTransparentAlpha = 1; },
         [](const ObjectProperties& p) { return !p.transparentAlpha; }},
    };
    for (const Case& c : cases) {
        CKyDoc doc;
        doc.NewMaterial(CKyMaterial());
        CKyMesh* plain = floorOf(doc, 1.0f);
        CKyMesh* marked = floorOf(doc, 2.0f);
        c.set(marked->ObjectProps());
        (void)plain;
        doc.Prep();
        CKyView view(&doc);
        view.SetResolution(4, 4);
        const KyRenderJob job = CKySceneBuilder::Build(doc, view);
        ASSERT_TRUE(job.error.empty()) << job.error;
        ASSERT_EQ(job.scene->instances().size(), 2u);
        EXPECT_FALSE(c.holds(job.scene->instances()[0].properties)) << c.name;
        EXPECT_TRUE(c.holds(job.scene->instances()[1].properties)) << c.name;
    }
    CKyDoc doc;
    EXPECT_FLOAT_EQ(CKySceneBuilder::TranslateSettings(doc).colorBleed, 1.0f);
    EXPECT_FALSE(CKySceneBuilder::TranslateSettings(doc).monteCarloReflections);
    EXPECT_TRUE(CKySceneBuilder::TranslateSettings(doc).transparentAlpha);
    doc.SetColorBleed(0.25f);
    doc.SetMonteCarloReflectionsOn(1);
    doc.SetNoTransparentAlpha(1);
    EXPECT_FLOAT_EQ(CKySceneBuilder::TranslateSettings(doc).colorBleed, 0.25f);
    EXPECT_TRUE(CKySceneBuilder::TranslateSettings(doc).monteCarloReflections);
    EXPECT_FALSE(CKySceneBuilder::TranslateSettings(doc).transparentAlpha);
}

// A visible colour background at its default intensity beside a sunlit floor: as bright as a
// floor of its colour would be (the floor's albedo is 0.5), so under automatic exposure it
// shows as its own colour, not black.
TEST(DocumentSettings, AColourBackgroundShowsAsItsOwnColourBesideDaylight) {
    CKyDoc doc;
    CKyMaterial grey;
    grey.SetColor(0.5f, 0.5f, 0.5f);
    doc.NewMaterial(grey);
    floorOf(doc, 200.0f);
    doc.Prep();
    doc.SetEngine(CKyDoc::kEnginePathTracer);
    doc.Sun()->SetFlags(CKySun::kAnglesGivenDirectly);
    doc.Sun()->SetAltitude(50.0f * 3.1415927f / 180.0f);
    KyLightingSettings l = doc.LightingSettings();
    l.m_CustomVisibleSkyOn = 1;
    const float colour[3] = {0.2f, 0.5f, 0.8f};
    for (int c = 0; c < 3; ++c)
        l.m_Backgrounds[0].m_Colors[0][c] = colour[c];
    l.m_Backgrounds[0].m_ColorType = 0;
    doc.SetLightingSettings(l);
    CKyView view(&doc);
    const float eye[3] = {0, 0, 1.5f}, dir[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    view.SetPerspectiveCamera(eye, dir, up, 0.8f);
    view.SetResolution(16, 16);
    const KyRenderJob job = CKySceneBuilder::Build(doc, view);
    ASSERT_TRUE(job.error.empty()) << job.error;
    kycore::RenderSettings s = job.settings;
    s.maxThreads = 4;
    const auto film = kytest::render(job.scene, job.camera, 16, 16, s, 32).film;
    // Rows count from the bottom: the floor below, the background above.
    auto rowMean = [&](int y) {
        kycore::Rgb sum;
        for (int x = 0; x < 16; ++x)
            sum += film->combined(x, y, kytest::unitMultipliers());
        return sum / 16.0f;
    };
    const kycore::Rgb floor = rowMean(1), background = rowMean(14);
    const float colourLuminance = 0.2126f * colour[0] + 0.7152f * colour[1] + 0.0722f * colour[2];
    EXPECT_NEAR(background.luminance() / floor.luminance(), colourLuminance / 0.5f, 0.05f * colourLuminance / 0.5f);
    EXPECT_NEAR(background.r / background.b, colour[0] / colour[2], 0.01f);

    const auto all = kytest::luminances(*film);
    double logSum = 0.0;
    for (double y : all)
        logSum += std::log(1e-4 + y);
    const kycore::ToneMapper tone({}, float(std::exp(logSum / double(all.size()))));
    const kycore::Rgb shown = tone.display(background);
    EXPECT_GT(shown.b, 0.4f);
    EXPECT_LT(shown.b, 1.0f);
    EXPECT_GT(shown.b, shown.g);
    EXPECT_GT(shown.g, shown.r);
}
