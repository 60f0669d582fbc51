// What a document's object properties and lighting settings become in the render, and a
// colour background beside a daylight scene.
#include "RenderFixtures.h"

#include "kycore/FilmFiles.h"
#include "kycore/ToneMapper.h"
#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKySun.h"
#include "kyobjects/CKyView.h"
#include "render/CKySceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// A square floor of half-size s at z = 0 in material 0.
CKyMesh* floorOf(CKyDoc& doc, float s)
{
    CKyMesh* m = doc.NewMesh();
    // The 4 and the 2 announce the vertices and triangles that follow before End, so they have to
    // change together with the calls below.
    m->Begin(CKyMesh::kTriangles, 4, 2, 0, 0);
    m->AddVertex(-s, -s, 0, 0, 0, 1, 0);
    m->AddVertex(s, -s, 0, 0, 0, 1, 0);
    m->AddVertex(s, s, 0, 0, 0, 1, 0);
    m->AddVertex(-s, s, 0, 0, 0, 1, 0);
    // Faces refer to the material by its index, so callers add a material to the document before
    // they call this.
    m->SetMaterial(0, CKyMesh::kFromNow);
    // Both triangles share the diagonal from vertex 0 to vertex 2 and run counter-clockwise seen
    // from above.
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
    // A case pairs a change to the document's properties with a test of the render's. holds has to
    // be false for an untouched object and true after set, so properties that are on by default
    // are tested negated, as in "alpha off".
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
        // A new document for each case, so that no property set by an earlier case can make a
        // later one pass.
        CKyDoc doc;
        doc.NewMaterial(CKyMaterial());
        CKyMesh* plain = floorOf(doc, 1.0f);
        CKyMesh* marked = floorOf(doc, 2.0f);
        // The property is set before Prep and Build, on the second floor only; the first keeps its
        // defaults for comparison.
        c.set(marked->ObjectProps());
        (void)plain;
        doc.Prep();
        CKyView view(&doc);
        view.SetResolution(4, 4);
        const KyRenderJob job = CKySceneBuilder::Build(doc, view);
        ASSERT_TRUE(job.error.empty()) << job.error;
        ASSERT_EQ(job.scene->instances().size(), 2u);
        // Instances come in the order the meshes were made: 0 is the plain floor, 1 the marked
        // one. The first check shows that the default differs and that the property stays on its
        // own object; without it, a property stuck at the tested value would pass.
        EXPECT_FALSE(c.holds(job.scene->instances()[0].properties)) << c.name;
        EXPECT_TRUE(c.holds(job.scene->instances()[1].properties)) << c.name;
    }
    CKyDoc doc;
    // The defaults are checked first, so the checks after the setters prove a change. Transparent
    // alpha has the opposite sense in the document: setting the "no" flag to 1 gives false in the
    // render settings.
    EXPECT_FLOAT_EQ(CKySceneBuilder::TranslateSettings(doc).colorBleed, 1.0f);
    EXPECT_FALSE(CKySceneBuilder::TranslateSettings(doc).monteCarloReflections);
    EXPECT_TRUE(CKySceneBuilder::TranslateSettings(doc).transparentAlpha);
    doc.SetColorBleed(0.25f);
    doc.SetMonteCarloReflectionsOn(1);
    doc.SetNoTransparentAlpha(1);
    EXPECT_FLOAT_EQ(CKySceneBuilder::TranslateSettings(doc).colorBleed, 0.25f);
    EXPECT_TRUE(CKySceneBuilder::TranslateSettings(doc).monteCarloReflections);
    EXPECT_FALSE(CKySceneBuilder::TranslateSettings(doc).transparentAlpha);
    // The clamp of indirect light: off unless set; a negative or non-finite value is off.
    EXPECT_EQ(CKySceneBuilder::TranslateSettings(doc).indirectClamp, 0.0f);
    doc.SetIndirectClamp(12.5f);
    EXPECT_FLOAT_EQ(CKySceneBuilder::TranslateSettings(doc).indirectClamp, 12.5f);
    // The document holds 12.5 when the loop starts, so the first bad value must replace it and not
    // merely be ignored. NaN fails every ordered comparison and infinity is positive, so a test
    // for negative values alone would let both through.
    for (float bad : {-3.0f, std::nanf(""), INFINITY}) {
        doc.SetIndirectClamp(bad);
        EXPECT_EQ(CKySceneBuilder::TranslateSettings(doc).indirectClamp, 0.0f) << bad;
    }
}

// A visible colour background at its default intensity beside a sunlit floor: as bright as a
// floor of its colour would be (the floor's albedo is 0.5), so under automatic exposure it
// shows as its own colour, not black.
TEST(DocumentSettings, AColourBackgroundShowsAsItsOwnColourBesideDaylight) {
    CKyDoc doc;
    CKyMaterial grey;
    grey.SetColor(0.5f, 0.5f, 0.5f);
    doc.NewMaterial(grey);
    // The floor is 400 m wide, so seen from 1.5 m above its middle it fills the lower half of the
    // picture nearly to the horizon.
    floorOf(doc, 200.0f);
    doc.Prep();
    doc.SetEngine(CKyDoc::kEnginePathTracer);
    doc.Sun()->SetFlags(CKySun::kAnglesGivenDirectly);
    // The altitude is in radians: 50 degrees is about 0.873.
    doc.Sun()->SetAltitude(50.0f * 3.1415927f / 180.0f);
    // A copy: the edits below reach the document only through SetLightingSettings, which is why it
    // is called again after the picture is chosen.
    KyLightingSettings l = doc.LightingSettings();
    l.m_CustomVisibleSkyOn = 1;
    // Three different values, so that swapped channels or a grey result would show in the ratio
    // and order checks below.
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
    // The camera looks level, so the horizon lies between rows 7 and 8 of 16. Rows 1 and 14 are
    // equally far from it and clear of the blend at the edge.
    const kycore::Rgb floor = rowMean(1), background = rowMean(14);
    const float colourLuminance = 0.2126f * colour[0] + 0.7152f * colour[1] + 0.0722f * colour[2];
    // The colour's luminance is 0.0425 + 0.3576 + 0.0578 = 0.458, so the background should be
    // 0.458 / 0.5 = 0.916 times as bright as the floor, within 5 %. Comparing a ratio keeps the
    // check independent of the absolute daylight level.
    EXPECT_NEAR(background.luminance() / floor.luminance(), colourLuminance / 0.5f, 0.05f * colourLuminance / 0.5f);
    // Luminance alone does not fix the hue; red to blue has to stay 0.2 / 0.8 = 0.25.
    EXPECT_NEAR(background.r / background.b, colour[0] / colour[2], 0.01f);

    // An 8-bit picture of that colour (sRGB-encoded) as the background is as bright.
    auto encode = [](float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; };
    // Adding 0.5 rounds to the nearest byte, since the cast truncates. The colour 0.2, 0.5, 0.8
    // becomes the bytes 124, 188, 231.
    const auto bytes = kytest::bmp24(4, 4, [&](int, int) {
        return std::array<uint8_t, 3>{uint8_t(encode(colour[0]) * 255.0f + 0.5f), uint8_t(encode(colour[1]) * 255.0f + 0.5f),
                                      uint8_t(encode(colour[2]) * 255.0f + 0.5f)};
    });
    const std::filesystem::path picture = std::filesystem::temp_directory_path() / "backdrop.bmp";
    {
        // The inner block closes the stream, so the whole file is on disk before Build reads it.
        std::ofstream out(picture, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    l.m_Backgrounds[0].m_UseImage = 1;
    l.m_Backgrounds[0].m_ImageFile = picture.u16string();
    l.m_Backgrounds[0].m_Projection = 0;
    for (int c = 0; c < 3; ++c)
        l.m_Backgrounds[0].m_Colors[0][c] = 0.0f;  // only the picture can show
    doc.SetLightingSettings(l);
    const KyRenderJob pictured = CKySceneBuilder::Build(doc, view);
    ASSERT_TRUE(pictured.error.empty()) << pictured.error;
    // Rendered with the settings and pass count of the first run, so only the background differs
    // between the two films.
    const auto withPicture = kytest::render(pictured.scene, pictured.camera, 16, 16, s, 32).film;
    kycore::Rgb pictureRow;
    for (int x = 0; x < 16; ++x)
        pictureRow += withPicture->combined(x, 14, kytest::unitMultipliers());
    // The 2 % leaves room for the rounding to 8 bits. A picture taken as linear, without undoing
    // the sRGB curve, would come out far brighter: 188 / 255 is 0.74, not 0.5.
    EXPECT_NEAR(pictureRow.luminance() / 16.0f, background.luminance(), 0.02f * background.luminance());

    const auto all = kytest::luminances(*film);
    double logSum = 0.0;
    // The logarithmic mean of the whole image sets the exposure. The small offset keeps a black
    // pixel from giving log(0), which is minus infinity and would pull the mean down to zero.
    for (double y : all)
        logSum += std::log(1e-4 + y);
    const kycore::ToneMapper tone({}, float(std::exp(logSum / double(all.size()))));
    const kycore::Rgb shown = tone.display(background);
    // Blue, the strongest channel, must be clearly visible yet below full white; the two checks
    // after this range keep the colour's order of blue, green, red.
    EXPECT_GT(shown.b, 0.4f);
    EXPECT_LT(shown.b, 1.0f);
    EXPECT_GT(shown.b, shown.g);
    EXPECT_GT(shown.g, shown.r);
}

// A daylight render saved as HDR and as EXR, then used as the document's visible background
// filling the same view, renders at the luminances it was saved with (within 1 %).
TEST(DocumentSettings, ARenderSavedAsHdrOrExrComesBackAsABackgroundAtItsLuminances) {
    CKyDoc doc;
    CKyMaterial grey;
    grey.SetColor(0.4f, 0.5f, 0.6f);
    doc.NewMaterial(grey);
    floorOf(doc, 200.0f);
    doc.Prep();
    doc.SetEngine(CKyDoc::kEnginePathTracer);
    doc.Sun()->SetFlags(CKySun::kAnglesGivenDirectly);
    doc.Sun()->SetAltitude(40.0f * 3.1415927f / 180.0f);
    CKyView view(&doc);
    // The view tilts down by 0.2 in 1, so the middle of the picture meets the floor about 7.5 m
    // away while the horizon stays in view above it. The saved picture thus holds both floor and
    // sky.
    const float eye[3] = {0, 0, 1.5f}, dir[3] = {0, 1, -0.2f}, up[3] = {0, 0, 1};
    view.SetPerspectiveCamera(eye, dir, up, 0.8f);
    view.SetResolution(24, 16);
    const KyRenderJob job = CKySceneBuilder::Build(doc, view);
    ASSERT_TRUE(job.error.empty()) << job.error;
    kycore::RenderSettings s = job.settings;
    s.maxThreads = 4;
    const auto film = kytest::render(job.scene, job.camera, 24, 16, s, 16).film;
    const double rendered = kytest::mean(kytest::luminances(*film));
    ASSERT_GT(rendered, 1000.0) << "daylight, far beyond what an 8-bit picture would hold";

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (const char* name : {"saved.hdr", "saved.exr"}) {
        const std::filesystem::path file = folder / name;
        const kycore::Result written = std::string(name).ends_with(".hdr")
            ? kycore::writeHdrFile(*film, kytest::unitMultipliers(), file)
            : kycore::writeExrFile(*film, kytest::unitMultipliers(), file, false);
        // Ends the test here if writing failed, so that a file left by an earlier run is not taken
        // for this one.
        ASSERT_TRUE(written.ok) << written.error;
        // A document without meshes, and with sun and sky switched off below, so whatever light
        // the second render shows comes from the saved picture.
        CKyDoc backdrop;
        KyLightingSettings l = backdrop.LightingSettings();
        l.m_SunOn = 0;
        l.m_SkyOn = 0;
        l.m_CustomVisibleSkyOn = 1;
        l.m_Backgrounds[0].m_Type = 3;        // an HDR picture
        l.m_Backgrounds[0].m_Projection = 0;  // filling the view
        l.m_Backgrounds[0].m_HdrFile = file.u16string();
        backdrop.SetLightingSettings(l);
        backdrop.SetEngine(CKyDoc::kEnginePathTracer);
        backdrop.Prep();
        CKyView same(&backdrop);
        // The same camera and the same 24 x 16 pixels as the saved render, so the picture fills
        // the view at its own size and each value can be compared where it was taken.
        same.SetPerspectiveCamera(eye, dir, up, 0.8f);
        same.SetResolution(24, 16);
        const KyRenderJob back = CKySceneBuilder::Build(backdrop, same);
        ASSERT_TRUE(back.error.empty()) << back.error;
        const auto seen = kytest::render(back.scene, back.camera, 24, 16, s, 16).film;
        EXPECT_NEAR(kytest::mean(kytest::luminances(*seen)), rendered, 0.01 * rendered) << name;
        // The mean would still agree if brightness had moved about within the picture, so the
        // patch at the centre is compared as well.
        EXPECT_NEAR(kytest::centreLuminance(*seen, 4), kytest::centreLuminance(*film, 4), 0.01 * kytest::centreLuminance(*film, 4))
            << name;
    }
}
