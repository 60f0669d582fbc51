/*
 * Drives the simple material editors through real widgets and checks both the result code and what
 * ends up in the CKyMaterial. Tests that need an open dialog arm a callback with whenModal and
 * then call a gEdit function; the callback works the widgets and closes the dialog, and the
 * function then returns 1 for OK, 0 for Cancel or reject, and 999 for Advanced. Edits reach the
 * material while the dialog is still open, so leaving with Cancel does not restore the old values.
 */
#include "lighting/KyColorPicker/ColorControl.h"
#include "materials/editors/MaterialEditorExports.h"
#include "materials/editors/_MEClear.h"
#include "materials/editors/_MEGlass.h"
#include "materials/editors/_MEGlossy.h"
#include "materials/editors/_MEMetal.h"
#include "materials/editors/_MEPlastic.h"
#include "materials/editors/_MESolidColor.h"
#include "materials/preview/_MEPreview.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyMaterial.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Casts with qobject_cast, so a dialog of another class gives null and a recorded failure instead
// of being treated as an Editor.
template <typename Editor>
Editor* editorOf(QDialog* dialog) {
    auto* editor = qobject_cast<Editor*>(dialog);
    EXPECT_NE(editor, nullptr);
    return editor;
}

}  // namespace

TEST(SimpleEditors, TitlesAndCommonControls) {
    struct Case {
        std::unique_ptr<zem::SimpleMaterialEditor> editor;
        const char* title;
    };
    // The array owns the editors through their common base class, which lets one loop check them
    // without a material or a running dialog.
    Case cases[] = {
        {std::make_unique<_MESolidColor>(), "Solid Color Material"},
        {std::make_unique<_MEClear>(), "Clear Finish Material"},
        {std::make_unique<_MEPlastic>(), "Plastic Material"},
        {std::make_unique<_MEGlass>(), "Glass Material"},
        {std::make_unique<_MEMetal>(), "Metal Material"},
        {std::make_unique<_MEGlossy>(), "Glossy Material"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.editor->windowTitle(), QString::fromLatin1(c.title));
        // Children are looked up by object name, so renaming one of these widgets in an editor
        // breaks the test even if the member keeps its name.
        for (const char* name : {"nameEdit", "colorControlHolder", "PreviewPlaceHolder", "okButton",
                                 "cancelButton", "Advanced"})
            EXPECT_NE(c.editor->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << c.title << name;
        // The preview has to cover the placeholder exactly, with the same position and size.
        EXPECT_EQ(c.editor->m_pPreview->geometry(), c.editor->PreviewPlaceHolder->geometry());
    }
}

TEST(SimpleEditors, EmptyNameOpensEmptyAndTypingWritesEachKeystroke) {
    CKyMaterial material;
    material.SetName(u"", 1);
    std::vector<QString> seen;
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = editorOf<_MEPlastic>(dialog);
        EXPECT_TRUE(editor->nameEdit->text().isEmpty());
        QTest::keyClicks(editor->nameEdit, QStringLiteral("Oak"));
        // Read before the click on cancelButton, so the name must have been written by the typing
        // itself and not by closing the dialog.
        seen.push_back(QString::fromUtf16(material.Name(1)));
        editor->cancelButton->click();
    });
    EXPECT_EQ(gEditPlasticMaterial(&material, 1.0f), 0);
    EXPECT_EQ(seen.front(), QStringLiteral("Oak"));
    EXPECT_EQ(QString::fromUtf16(material.Name(1)), QStringLiteral("Oak"));  // no undo on Cancel
}

TEST(SimpleEditors, AdvancedReturns999AndKeepsTheChangedColour) {
    CKyMaterial material;
    material.SetColor(0.2f, 0.2f, 0.2f);
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = editorOf<_MESolidColor>(dialog);
        ASSERT_NE(editor->colorControl, nullptr);
        const float red[3] = {0.9f, 0.1f, 0.1f};
        editor->colorControl->SetColor(red, true);
        editor->Advanced->click();
    });
    // 999 tells the caller that Advanced was pressed, apart from 1 and 0. The colour set just
    // before the click must already be in the material by then.
    EXPECT_EQ(gEditSolidColorMaterial(&material, 1.0f), 999);
    float rgb[3];
    material.Color(rgb);
    EXPECT_NEAR(rgb[0], 0.9f, 1e-6f);
    EXPECT_NEAR(rgb[1], 0.1f, 1e-6f);
}

TEST(SimpleEditors, GlossySliderAt37StoresOnceAndShowsTheValue) {
    CKyMaterial material;
    material.SetReflectionIntensity(0.5f);
    material.SetReflectionSharpness(0.8f);
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = editorOf<_MEGlossy>(dialog);
        // The sliders work in hundredths of the stored value: 0.5 shows as 50 and 0.8 as 80.
        EXPECT_EQ(editor->specIntensitySlider->value(), 50);
        EXPECT_EQ(editor->sharpnessSlider->value(), 80);
        int stores = 0;
        // Connected after the dialog has loaded its values, so the count covers just the slider
        // move below. Slider and box update one another, and a count of 1 shows that the echo does
        // not store a second time.
        QObject::connect(editor->Sharpness, &zem::NumberBox::valueChanged, [&] { ++stores; });
        editor->sharpnessSlider->setValue(37);
        EXPECT_EQ(stores, 1);
        // Slider position 37 becomes 0.37, which the box prints with three decimals.
        EXPECT_EQ(editor->Sharpness->displayText(), QStringLiteral("0.370"));
        EXPECT_EQ(editor->sharpnessSlider->value(), 37);
        zem::test::saveScreenshotAfter(editor, QStringLiteral("glossy_editor"), 1500);
        editor->okButton->click();
    });
    EXPECT_EQ(gEditGlossyMaterial(&material, 1.0f), 1);
    EXPECT_FLOAT_EQ(material.ReflectionSharpness(), 0.37f);
    // Moving the sharpness slider must leave the intensity as it was.
    EXPECT_FLOAT_EQ(material.ReflectionIntensity(), 0.5f);
}

TEST(SimpleEditors, GlassIorOutsideTheBoxIsShownClampedAndKept) {
    CKyMaterial material;
    material.SetIOR(3.5f);
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = editorOf<_MEGlass>(dialog);
        // 3.5 lies above the box's upper limit, so the box shows 3.000. Filling the box must not
        // write that limited value back to the material.
        EXPECT_EQ(editor->IOR->displayText(), QStringLiteral("3.000"));
        EXPECT_FLOAT_EQ(material.IOR(), 3.5f);
        editor->cancelButton->click();
    });
    EXPECT_EQ(gEditGlassMaterial(&material, 1.0f), 0);
    EXPECT_FLOAT_EQ(material.IOR(), 3.5f);

    // The second run starts from the kept 3.5. A value the user enters within the range, here 1.6,
    // does replace it.
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = editorOf<_MEGlass>(dialog);
        editor->IOR->setValue(1.6);
        editor->okButton->click();
    });
    EXPECT_EQ(gEditGlassMaterial(&material, 1.0f), 1);
    EXPECT_NEAR(material.IOR(), 1.6f, 1e-6f);
}

TEST(SimpleEditors, MetalSharpnessPairAndNullMaterial) {
    CKyMaterial material;
    material.SetReflectionSharpness(0.256f);
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = editorOf<_MEMetal>(dialog);
        EXPECT_EQ(editor->sharpnessSlider->value(), 26);  // nearest(25.6)
        // The other direction of the pair: a change in the box moves the slider to 0.9 * 100 = 90.
        editor->Sharpness->setValue(0.9);
        EXPECT_EQ(editor->sharpnessSlider->value(), 90);
        editor->reject();
    });
    EXPECT_EQ(gEditMetalMaterial(&material, 1.0f), 0);
    EXPECT_FLOAT_EQ(material.ReflectionSharpness(), 0.9f);
    // No callback is armed for this call: a null material has to return 0 without opening a
    // dialog.
    EXPECT_EQ(gEditMetalMaterial(nullptr, 1.0f), 0);
}
