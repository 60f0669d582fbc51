// The advanced editor's "Main" and "Transparency" pages of a plain material node.
#include "AdvancedEditorFixture.h"

#include "lighting/KyColorPicker/ColorControl.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "materials/advanced/AdvancedMainPage.h"
#include "materials/advanced/AdvancedTransparencyPage.h"
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/_MEPreview.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

using advanced_test::ShownEditor;

namespace {

// A missing name is recorded as a failure but the null pointer is still returned, because
// EXPECT_NE does not leave the test. A caller that wants to survive a renamed widget has to test
// the result before using it, as the first test does.
zem::NumberBox* box(_MEAdvanced* e, const char* name) {
    auto* b = e->findChild<zem::NumberBox*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}
// Looks a track bar up by object name under the same contract as box(): a miss is reported and
// null comes back.
QSlider* bar(_MEAdvanced* e, const char* name) {
    auto* s = e->findChild<QSlider*>(QString::fromLatin1(name));
    EXPECT_NE(s, nullptr) << name;
    return s;
}

}  // namespace

// Every row types a number into a box, then reads the material and the track bar. Most bars show
// the value times 100, rounded: 0.256 gives 25.6 and so 26. The scattering direction runs from -1,
// so -0.25 becomes (-0.25 + 1) * 100 = 75. Roughness is kept as its complement in the reflection
// sharpness, so typing 0.3 stores 0.7 while its own bar shows 30.
TEST(AdvancedPages, EachSpinBoxStoresByItsRuleAndItsTrackBarFollows) {
    struct Case {
        const char* box;
        const char* slider;
        double typed;
        // The getter is held as a pointer to member, so a single loop can read a different
        // material property for each row.
        float (CKyMaterial::*get)() const;
        float stored;
        int sliderShows;
    } cases[] = {
        {"specIntensity", "specIntensitySlider", 0.42, &CKyMaterial::ReflectionIntensity, 0.42f, 42},
        {"Sharpness", "sharpnessSlider", 0.256, &CKyMaterial::ReflectionSharpness, 0.256f, 26},
        {"highlightSat", "highlightSatSlider", 0.3, &CKyMaterial::HighlightSaturation, 0.3f, 30},
        {"Fresnel", "fresnelSlider", 0.61, &CKyMaterial::Fresnel, 0.61f, 61},
        {"transparency", "transparencySlider", 0.75, &CKyMaterial::Transparency, 0.75f, 75},
        {"ior", "iorSlider", 1.33, &CKyMaterial::IOR, 1.33f, 133},
        {"translucency", "translucencySlider", 0.1, &CKyMaterial::Translucency, 0.1f, 10},
        {"fresnelD", "fresnelDSlider", 1.5, &CKyMaterial::TransparencyFresnel, 1.5f, 100},  // the bar's end
        {"Roughness", "roughnessSlider", 0.3, &CKyMaterial::ReflectionSharpness, 0.7f, 30},
        {"dispersion", "dispersionSlider", 0.05, &CKyMaterial::Dispersion, 0.05f, 5},
        {"saturation", "saturationSlider", 0.8, &CKyMaterial::Saturation, 0.8f, 80},
        {"glow", "glowSlider", 0.5, &CKyMaterial::Glow, 0.5f, 50},
        {"scattering", "scatteringSlider", 0.2, &CKyMaterial::Scattering, 0.2f, 20},
        {"attenuation", "absorptionSlider", 0.9, &CKyMaterial::Absorption, 0.9f, 90},
        {"scatteringDirection", "directionSlider", -0.25, &CKyMaterial::ScatteringDirection, -0.25f, 75},
    };
    CKyMaterial material;
    // Set before the editor is built, so that the Roughness row meets an enabled box.
    // RoughnessAndSharpnessShowEachOther shows the box disabled without this flag.
    material.SetBlurryTransparency(1);
    ShownEditor shown(material);
    // All rows work on one material and one editor. Sharpness and Roughness write the same stored
    // property, so a value has to be checked right after it is typed; the later Roughness row
    // replaces the 0.256 with 0.7.
    for (const Case& c : cases) {
        zem::NumberBox* b = box(shown.editor.get(), c.box);
        QSlider* s = bar(shown.editor.get(), c.slider);
        // Ends the test here on a missing widget, before either pointer is dereferenced.
        ASSERT_TRUE(b && s);
        b->setValue(c.typed);
        // The box works in double and the material in float, and Roughness also goes through a
        // subtraction, so the comparison needs a small tolerance.
        EXPECT_NEAR((material.*c.get)(), c.stored, 1e-6f) << c.box;
        EXPECT_EQ(s->value(), c.sliderShows) << c.box;
    }
}

// The opposite direction: moving the bar has to set the box. Position 160 shows 1.600 for the
// index of refraction, and 150 on the direction bar shows 150 / 100 - 1 = 0.500.
TEST(AdvancedPages, ScrollingATrackBarSetsItsSpinBoxByTheInverseRule) {
    struct Case {
        const char* box;
        const char* slider;
        int position;
        const char* shows;
    } cases[] = {
        {"Sharpness", "sharpnessSlider", 37, "0.370"},
        {"ior", "iorSlider", 160, "1.600"},
        {"scatteringDirection", "directionSlider", 150, "0.500"},
        {"Roughness", "roughnessSlider", 20, "0.200"},
        {"glow", "glowSlider", 20, "0.200"},
    };
    CKyMaterial material;
    material.SetBlurryTransparency(1);
    ShownEditor shown(material);
    for (const Case& c : cases) {
        bar(shown.editor.get(), c.slider)->setValue(c.position);
        EXPECT_EQ(box(shown.editor.get(), c.box)->displayText(), QString::fromLatin1(c.shows)) << c.slider;
        // The box moves its bar when its value changes, so the two handlers feed each other. The
        // bar has to end on the position it was given; a rounding slip on the way back would make
        // it jump under the user's mouse.
        EXPECT_EQ(bar(shown.editor.get(), c.slider)->value(), c.position) << c.slider;
    }
    EXPECT_NEAR(material.ScatteringDirection(), 0.5f, 1e-6f);
    // The Sharpness row stored 0.37 first, then the Roughness row at 0.200 replaced it with 1 -
    // 0.2 = 0.8. Reordering the rows changes this expected value.
    EXPECT_NEAR(material.ReflectionSharpness(), 0.8f, 1e-6f);
}

// The two boxes sit on different pages but are views of one stored number, with roughness = 1 -
// sharpness. A change on either page must refresh the box and the bar on the other.
TEST(AdvancedPages, RoughnessAndSharpnessShowEachOther) {
    CKyMaterial material;
    material.SetReflectionSharpness(0.9f);
    ShownEditor shown(material);
    zem::AdvancedMainPage* mainPage = shown.editor->mainPage;
    zem::AdvancedTransparencyPage* t = shown.editor->transparencyPage;
    // Filled from the stored sharpness of 0.9, and shown although the box is still disabled.
    EXPECT_EQ(t->Roughness->displayText(), QStringLiteral("0.100"));
    EXPECT_FALSE(t->Roughness->isEnabled()) << "roughness needs Allow Surface Roughness";
    // Ticking the box stores the flag and enables both roughness controls at once; the checks
    // below do not call the timer's tick.
    t->blurryTrans->setChecked(true);
    EXPECT_EQ(material.BlurryTransparency(), 1);
    EXPECT_TRUE(t->Roughness->isEnabled());
    EXPECT_TRUE(t->roughnessSlider->isEnabled());

    // Roughness 0.3 is stored as sharpness 0.7, which the main page shows as 70 on the bar and
    // 0.700 in the box.
    t->Roughness->setValue(0.3);
    EXPECT_NEAR(material.ReflectionSharpness(), 0.7f, 1e-6f);
    EXPECT_EQ(mainPage->sharpnessSlider->value(), 70);
    EXPECT_EQ(mainPage->Sharpness->displayText(), QStringLiteral("0.700"));

    // The same link in the other direction: sharpness 0.25 appears as roughness 0.750, with the
    // bar at 75.
    mainPage->Sharpness->setValue(0.25);
    EXPECT_EQ(t->Roughness->displayText(), QStringLiteral("0.750"));
    EXPECT_EQ(t->roughnessSlider->value(), 75);
}

// Opening the editor must not alter a material. Values beyond a box's range are shown at its
// limit, but the clamped number must not travel back through the change handlers into the
// material.
TEST(AdvancedPages, FillingClampsWhatItShowsAndKeepsTheStoredValues) {
    CKyMaterial material;
    material.SetReflectionIntensity(1.5f);
    material.SetIOR(3.5f);
    material.SetGlow(1.25f);
    material.SetScattering(1.0f);
    material.SetReflectionShader(5);
    material.SetReflectiveBounces(3);
    material.SetScatteringUnits(2);
    material.SetReflectiveCaustics(1);
    ShownEditor shown(material);
    _MEAdvanced* e = shown.editor.get();
    // The stored 1.5 is above the box's top of 1, the 3.5 below is above 3, and the glow of 1.25
    // is above 1.
    EXPECT_EQ(box(e, "specIntensity")->displayText(), QStringLiteral("1.000"));
    EXPECT_EQ(box(e, "ior")->displayText(), QStringLiteral("3.000"));
    EXPECT_EQ(box(e, "glow")->displayText(), QStringLiteral("1.000"));
    EXPECT_EQ(bar(e, "scatteringSlider")->value(), 100);
    EXPECT_EQ(e->mainPage->ReflectionShader->currentIndex(), 5);
    EXPECT_EQ(e->mainPage->ReflectiveBounces->currentIndex(), 3);
    EXPECT_EQ(e->transparencyPage->scatteringUnits->currentIndex(), 2);
    EXPECT_TRUE(e->transparencyPage->ReflectiveCaustics->isChecked());
    // These three would read 1.0, 3.0 and 1.0 if filling the boxes stored what they show.
    EXPECT_FLOAT_EQ(material.ReflectionIntensity(), 1.5f);
    EXPECT_FLOAT_EQ(material.IOR(), 3.5f);
    EXPECT_FLOAT_EQ(material.Glow(), 1.25f);

    // After filling, the handlers must be live again: going from index 3 to 0 is a real change and
    // has to reach the material.
    e->mainPage->ReflectiveBounces->setCurrentIndex(0);
    e->transparencyPage->absorptionUnits->setCurrentIndex(0);
    e->transparencyPage->NoDaylightPortal->setChecked(true);
    EXPECT_EQ(material.ReflectiveBounces(), 0);
    EXPECT_EQ(material.AbsorptionUnits(), 0);
    EXPECT_EQ(material.NoDaylightPortal(), 1);
}

// The four rows fit 200000 times the glow to the fourth power: 0.5 gives 200000 * 0.0625 = 12500,
// and 0.2 gives 200000 * 0.0016 = 320. The label is expected as a whole number, without a
// thousands separator.
TEST(AdvancedPages, GlowLabelShowsTheLuminance) {
    struct Case {
        double glow;
        const char* label;
    } cases[] = {{0.5, "12500 cd/m^2"}, {0.2, "320 cd/m^2"}, {0.0, "0 cd/m^2"}, {1.0, "200000 cd/m^2"}};
    CKyMaterial material;
    ShownEditor shown(material);
    for (const Case& c : cases) {
        shown.editor->transparencyPage->glow->setValue(c.glow);
        EXPECT_EQ(shown.editor->transparencyPage->cd_per_m2->text(), QString::fromLatin1(c.label)) << c.glow;
    }
}

TEST(AdvancedPages, TranslucencyAndScatteringSwitchThePreviewsIndirectLighting) {
    CKyMaterial material;
    material.SetTranslucency(0.3f);
    ShownEditor shown(material);
    // A raw pointer borrowed from the preview's own smart pointer. Later checks read through it,
    // so the preview has to keep this same document while the values change.
    CKyDoc* doc = shown.editor->m_pPreview->Preview()->m_pDoc.get();
    EXPECT_NE(doc->GetIndirectLightingOn(), 0) << "filling follows the translucency";
    zem::AdvancedTransparencyPage* t = shown.editor->transparencyPage;
    // Zero switches the lighting off and the 0.2 below switches it on again, so the flag is shown
    // to follow in both directions.
    t->translucency->setValue(0.0);
    EXPECT_EQ(doc->GetIndirectLightingOn(), 0);
    t->translucency->setValue(0.2);
    EXPECT_NE(doc->GetIndirectLightingOn(), 0);
    // Translucency is still 0.2 here. Taking the scattering to 0.5 and back to 0 nevertheless
    // turns the lighting off, so the flag comes from the value changed last and not from both
    // values together.
    t->scattering->setValue(0.5);
    t->scattering->setValue(0.0);
    EXPECT_EQ(doc->GetIndirectLightingOn(), 0) << "the last change decides";
}

// The enabled state is refreshed by a periodic tick that looks at the material, so a transparency
// set without going through the page is picked up as well.
TEST(AdvancedPages, TimerEnablesSubSurfaceControlsForTransparentNodesOnly) {
    CKyMaterial material;
    ShownEditor shown(material);
    zem::AdvancedTransparencyPage* t = shown.editor->transparencyPage;
    EXPECT_TRUE(shown.editor->timer1.isActive());
    EXPECT_EQ(shown.editor->timer1.interval(), 100);
    // The value box, bar and unit list of scattering and of absorption, plus the box and bar of
    // the scattering direction.
    const QList<QWidget*> subSurface = {t->scattering,         t->scatteringSlider, t->scatteringUnits,
                                        t->attenuation,        t->absorptionSlider, t->absorptionUnits,
                                        t->scatteringDirection, t->directionSlider};
    // Going from 0 to 0.4 and back to 0 covers enabling as well as disabling again.
    for (float transparency : {0.0f, 0.4f, 0.0f}) {
        material.SetTransparency(transparency);
        // The tick is called directly, so the test does not have to wait for the interval.
        shown.editor->timer1_Tick();
        for (QWidget* w : subSurface) EXPECT_EQ(w->isEnabled(), transparency > 0.0f) << qPrintable(w->objectName());
    }
}

// The button shows the colour the highlight really has: the base colour for metallic, the stored
// highlight colour for custom, and white for white. Choosing a colour makes sense for custom
// alone, so the button is disabled for the other two.
TEST(AdvancedPages, HighlightTypeDecidesTheButtonsColourAndWhetherItCanBeChosen) {
    CKyMaterial material;
    material.SetColor(0.2f, 0.4f, 0.6f);
    material.SetHighlightColor(1.0f, 0.5f, 0.0f);
    material.SetHighlightType(CKyMaterial::kMetallic);
    ShownEditor shown(material);
    zem::AdvancedMainPage* p = shown.editor->mainPage;
    // Components are scaled by 255 and rounded: 0.2, 0.4, 0.6 give 51, 102, 153, and the 0.5 of
    // the custom colour gives 127.5 and so 128.
    struct Case {
        int type;
        QColor shown;
        bool enabled;
    } cases[] = {
        {CKyMaterial::kMetallic, QColor(51, 102, 153), false},
        {CKyMaterial::kCustom, QColor(255, 128, 0), true},
        {CKyMaterial::kWhite, QColor(255, 255, 255), false},
    };
    EXPECT_EQ(p->highlightColor->m_Col, QColor(51, 102, 153)) << "filled from the metallic type";
    for (const Case& c : cases) {
        // The first row selects the type that is already current, for which a combo box raises no
        // change signal. That row therefore checks the state left by filling, and the other two
        // check the handler.
        p->highLightType->setCurrentIndex(c.type);
        EXPECT_EQ(material.HighlightType(), c.type);
        EXPECT_EQ(p->highlightColor->m_Col, c.shown) << c.type;
        EXPECT_EQ(p->highlightColor->isEnabled(), c.enabled) << c.type;
    }
    // A metallic highlight follows the base colour.
    p->highLightType->setCurrentIndex(CKyMaterial::kMetallic);
    const float green[3] = {0.0f, 1.0f, 0.0f};
    // Setting the base colour has to reach the material and also repaint the highlight button,
    // which the metallic type ties to it.
    shown.editor->colorControl->SetColor(green, true);
    EXPECT_EQ(p->highlightColor->m_Col, QColor(0, 255, 0));
    float rgb[3];
    material.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 1.0f);
}

// While the picker is open its colour goes straight to the material and the button, so the preview
// can follow. Cancelling must put the earlier colour back in both places.
TEST(AdvancedPages, HighlightColourFollowsThePickerLiveAndIsRestoredOnCancel) {
    CKyMaterial material;
    material.SetHighlightType(CKyMaterial::kCustom);
    material.SetHighlightColor(0.2f, 0.2f, 0.2f);
    ShownEditor shown(material);
    zem::AdvancedMainPage* p = shown.editor->mainPage;
    // The cancelled pass comes first. It restores red to 0.2, so the accepted pass again starts
    // from a colour that differs from 255 and setting the spin box is a real change.
    for (bool accept : {false, true}) {
        float during[3] = {};
        QColor buttonDuring;
        // Registered before the click, because the values captured inside the dialog are checked
        // as soon as click() returns.
        zem::test::whenModal(
            [&](QDialog* dialog) {
                auto* red = dialog->findChild<QSpinBox*>(QStringLiteral("redEdit"));
                ASSERT_NE(red, nullptr);
                red->setValue(255);
                // Read before the dialog is closed; this is what proves the live update.
                material.HighlightColor(during);
                buttonDuring = p->highlightColor->m_Col;
                if (accept) dialog->accept();
                else dialog->reject();
            },
            QStringLiteral("ColorPicker1"));
        p->highlightColor->click();
        EXPECT_FLOAT_EQ(during[0], 1.0f);
        EXPECT_EQ(buttonDuring.red(), 255);
        float after[3];
        material.HighlightColor(after);
        // The restored 0.2 corresponds to 0.2 * 255 = 51 on the button, the accepted 1.0 to 255.
        EXPECT_FLOAT_EQ(after[0], accept ? 1.0f : 0.2f) << accept;
        EXPECT_EQ(p->highlightColor->m_Col.red(), accept ? 255 : 51) << accept;
    }
}
