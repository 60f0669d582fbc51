// The fog dialog: its boxes, the colour shown in bytes and read back, the colour picker behind
// the colour button, and texts that stay English.
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/fog/FogForm.h"
#include "lighting/lightprops/ColorButton.h"
#include "host/Exports.h"
#include "shell/NumberBox.h"
#include "shell/SettingsKey.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(FogForm, BoxesAndDefaults) {
    FogForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("FogForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Fog"));
    // Only the scattering direction may go below zero; the upper limit, step and decimals are
    // common to the three boxes.
    struct Case {
        zem::NumberBox* box;
        double minimum;
    } cases[] = {{form.fogScatter, 0.0}, {form.FogAbsorption, 0.0}, {form.FogDirection, -1.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.box->minimum().toDouble(), c.minimum) << c.box->objectName().toStdString();
        EXPECT_DOUBLE_EQ(c.box->maximum().toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(c.box->singleStep().toDouble(), 0.01);
        EXPECT_EQ(c.box->decimals(), 3);
    }
    EXPECT_EQ(form.FogColor->color(), QColor(255, 255, 255));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(FogForm, ShowsTheDocumentsFogAndGivesItBackInBytes) {
    // Components are clamped to 0 to 1, scaled by 255 and rounded to the nearest byte: 0.5 gives
    // 127.5 and so 128, 0.998 gives 254.49 and so 254, while 3.0 becomes 255 and -0.5 becomes 0.
    struct Case {
        float rgb[3];
        QColor shown;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, QColor(128, 128, 128)},
        {{0.0f, 1.0f, 0.2f}, QColor(0, 255, 51)},
        {{0.001f, 0.998f, 0.3f}, QColor(0, 254, 77)},
        {{3.0f, -0.5f, 1.0f}, QColor(255, 0, 255)},
    };
    for (const Case& c : cases) {
        CKyDoc doc;
        doc.SetFogDensity(0.25f);
        doc.SetFogAbsorption(0.125f);
        doc.SetFogScatterDirection(-0.5f);
        doc.SetFogColor(c.rgb);
        FogForm form;
        form.Fill(doc);
        EXPECT_EQ(form.fogScatter->displayText(), QStringLiteral("0.250"));
        EXPECT_EQ(form.FogAbsorption->displayText(), QStringLiteral("0.125"));
        EXPECT_EQ(form.FogDirection->displayText(), QStringLiteral("-0.500"));
        EXPECT_EQ(form.FogColor->color(), c.shown) << c.rgb[0];
        float kept[3];
        doc.FogColor(kept);
        EXPECT_EQ(kept[0], c.rgb[0]);  // filling writes nothing

        // A second document shows what Apply writes on its own. The colour passes through bytes,
        // so 0.5 comes back as 128 / 255, about 0.502, and values outside 0 to 1 come back
        // clamped. The three numbers fit into three decimals and return unchanged.
        CKyDoc back;
        form.Apply(back);
        float rgb[3];
        back.FogColor(rgb);
        EXPECT_FLOAT_EQ(rgb[0], static_cast<float>(c.shown.red()) / 255.0f);
        EXPECT_FLOAT_EQ(rgb[1], static_cast<float>(c.shown.green()) / 255.0f);
        EXPECT_FLOAT_EQ(rgb[2], static_cast<float>(c.shown.blue()) / 255.0f);
        EXPECT_FLOAT_EQ(back.FogDensity(), 0.25f);
        EXPECT_FLOAT_EQ(back.FogAbsorption(), 0.125f);
        EXPECT_FLOAT_EQ(back.FogScatterDirection(), -0.5f);
    }
}

TEST(FogForm, ColourButtonOpensThePickerWithItsColourAndKeepsItOnCancel) {
    CKyDoc doc;
    doc.SetFogColor(0.5f, 0.25f, 1.0f);
    FogForm form;
    form.Fill(doc);
    form.show();
    zem::test::saveScreenshot(&form, QStringLiteral("fog_form"));
    float seen[3] = {};
    // The handler has to be set before the click, because the click does not return until the
    // modal picker has closed. This one only reads the colour and accepts nothing, so the button
    // must keep its own.
    zem::test::whenModal([&](QDialog* d) { static_cast<ColorPicker1*>(d)->GetColor(seen); },
                         QStringLiteral("ColorPicker1"));
    form.FogColor->click();
    // The picker starts from the colour of the button, already rounded to bytes, and not from the
    // document's 0.5.
    EXPECT_FLOAT_EQ(seen[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(seen[1], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(seen[2], 1.0f);
    EXPECT_EQ(form.FogColor->color(), QColor(128, 64, 255));

    zem::test::acceptWhenModal(
        [](QDialog* d) {
            const float picked[3] = {0.1f, 0.9f, 0.502f};
            static_cast<ColorPicker1*>(d)->SetColor(picked);
        },
        QStringLiteral("ColorPicker1"));
    form.FogColor->click();
    // The picked values are rounded the same way: 0.1 * 255 = 25.5 gives 26, 0.9 gives 230 and
    // 0.502 gives 128.
    EXPECT_EQ(form.FogColor->color(), QColor(26, 230, 128));
    float rgb[3];
    doc.FogColor(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.25f);  // the document changes only when the caller applies
}

TEST(FogForm, OkAndCancelCloseWithTheirResults) {
    for (const char* button : {"OK", "Cancel"}) {
        FogForm form;
        // Set up before exec(), which blocks until the dialog closes. The buttons are found by
        // object name, so renaming them in the form breaks this lookup.
        zem::test::whenModal([button](QDialog* d) { d->findChild<QPushButton*>(QLatin1String(button))->click(); },
                             QStringLiteral("FogForm"));
        EXPECT_EQ(form.exec(), std::string(button) == "OK" ? QDialog::Accepted : QDialog::Rejected) << button;
    }
}

TEST(FogForm, StaysEnglishInAGermanSession) {
    // Selects German (1031) exactly as the tests of translated dialogs do, so the English texts
    // below come from this form and not from a missing language setting.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1031);
    ASSERT_EQ(InitKyWinForms(), 1);
    FogForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Fog"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("FogDirectionLabel"))->text(), QStringLiteral("Scattering Direction:"));
    EXPECT_EQ(form.Cancel->text(), QStringLiteral("Cancel"));
}
