/*
 * Tests the dialog that edits a document's hybrid render settings. gHybridProps fills the dialog
 * from the document's record, runs it modally, and writes the record back only on OK, answering 1
 * for OK and 0 otherwise. Since that call blocks, each test registers its actions with whenModal
 * beforehand, and they run once the dialog is open. Other tests build HybridProps directly and use
 * Fill to check the radius preview and the handling of values outside the ranges.
 */
#include "render/HybridProps.h"
#include "render/RenderSettingsExports.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

void clickOK(QDialog* dialog) {
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    ok->click();
}

// The field values all differ, so two fields swapped on the way through the dialog would show up
// in a comparison. They also lie within the boxes' ranges and come back unchanged.
CKyHybridControl sampleRecord(std::int32_t flags) {
    CKyHybridControl r;
    r.m_Flags = flags;
    r.m_nSkyDirect = 7;
    r.m_nSunDirect = 2;
    r.m_nLightsDirect = 32;
    r.m_nSkyCaustics = 3;
    r.m_nSunCaustics = 5;
    r.m_nLightsCaustics = 16;
    r.m_PhotonsR0 = 2.5f;
    r.m_PhotonsAlpha = 0.7f;
    r.m_PhotonsA = 0.3f;
    r.m_PhotonsE = 12;
    return r;
}

}  // namespace

// The written flags do not build on the stored ones: they start at 0xFFFFFF and lose one bit for
// each unchecked box. Unchecking lightsPT takes away 0x400 and gives 0xFFFBFF, and unchecking
// SunIndirect takes away 0x10 and gives 0xFFFFEF.
TEST(HybridProps, OKWritesTheFlagsFromAllBitsSetLessEveryUncheckedBox) {
    struct Case {
        std::int32_t stored;
        const char* uncheck;  // null: check every box
        std::int32_t written;
    } cases[] = {{0, nullptr, 0xFFFFFF},
                 {0xFFFFFF, "SkyDirect", 0xFFFFFE},
                 {0x7FF, nullptr, 0xFFFFFF},  // bits above 1024 always end up set
                 {0xFFFFFF, "lightsPT", 0xFFFBFF},
                 {0xFFFFFF, "SunIndirect", 0xFFFFEF}};
    for (const Case& c : cases) {
        CKyDoc doc;
        doc.SetHybridControl(sampleRecord(c.stored));
        zem::test::whenModal(
            [&](QDialog* dialog) {
                // Checking every box first cancels whatever the stored flags had shown, so the one
                // box unchecked next decides the result.
                for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) box->setChecked(true);
                if (c.uncheck) dialog->findChild<QCheckBox*>(QString::fromLatin1(c.uncheck))->setChecked(false);
                clickOK(dialog);
            },
            QStringLiteral("HybridProps"));
        ASSERT_EQ(gHybridProps(&doc), 1);
        EXPECT_EQ(doc.HybridControl().m_Flags, c.written) << std::hex << c.written;
        CKyHybridControl expected = sampleRecord(c.written);
        EXPECT_EQ(doc.HybridControl(), expected) << "the other fields come back as shown";
    }
}

TEST(HybridProps, EditedValuesAreWrittenAndAnythingButOKLeavesTheDocument) {
    CKyDoc doc;
    // 0x155 sets bits 0, 2, 4, 6 and 8, so the record opens with a mix of checked and unchecked
    // boxes.
    doc.SetHybridControl(sampleRecord(0x155));
    zem::test::whenModal([&](QDialog* dialog) {
        auto* props = qobject_cast<HybridProps*>(dialog);
        ASSERT_NE(props, nullptr);
        EXPECT_TRUE(props->SkyDirect->isChecked());
        EXPECT_FALSE(props->SkyIndirect->isChecked());
        EXPECT_TRUE(props->SkyCaustics->isChecked());
        EXPECT_EQ(props->nLightsDirect->displayText(), QStringLiteral("32"));
        EXPECT_EQ(props->PhotonsR0->displayText(), QStringLiteral("2.5"));
        EXPECT_EQ(props->PhotonsAlpha->displayText(), QStringLiteral("0.70"));
        EXPECT_EQ(props->PhotonsA->displayText(), QStringLiteral("0.300"));
        props->nSunCaustics->setValue(9.0);
        props->PhotonsE->setValue(20.0);
        // The edits before this reject must be lost, which the comparison with the untouched
        // record confirms.
        props->reject();
    });
    EXPECT_EQ(gHybridProps(&doc), 0);
    EXPECT_EQ(doc.HybridControl(), sampleRecord(0x155));

    zem::test::whenModal([&](QDialog* dialog) {
        auto* props = qobject_cast<HybridProps*>(dialog);
        props->nSunCaustics->setValue(9.0);
        props->PhotonsE->setValue(20.0);
        props->PhotonsA->setValue(0.1);
        clickOK(dialog);
    });
    ASSERT_EQ(gHybridProps(&doc), 1);
    EXPECT_EQ(doc.HybridControl().m_nSunCaustics, 9);
    EXPECT_EQ(doc.HybridControl().m_PhotonsE, 20);
    EXPECT_FLOAT_EQ(doc.HybridControl().m_PhotonsA, 0.1f);
    // No actions are registered for this call, so with a null document it has to return 0 without
    // waiting on a dialog.
    EXPECT_EQ(gHybridProps(nullptr), 0);
}

// The expected values fit r0 times the square root of the product of (i + alpha) / (i + 1) for i
// from 1 to Test - 1. For r0 2, alpha 0 and Test 10 the product is 1/10, and 2 * sqrt(0.1) =
// 0.6325.
TEST(HybridProps, RadiusPreviewFollowsR0AlphaAndTest) {
    struct Case {
        double r0, alpha, test;
        const char* shown;
    } cases[] = {{1, 0.9, 100, "0.8098"}, {1, 0.9, 10, "0.9068"}, {4, 0.5, 1000, "0.7555"}, {2, 0, 10, "0.6325"}};
    for (const Case& c : cases) {
        HybridProps props;
        props.PhotonsR0->setValue(c.r0);
        props.PhotonsAlpha->setValue(c.alpha);
        props.Test->setValue(c.test);
        EXPECT_EQ(props.radiusLabel->text(), QString::fromLatin1(c.shown)) << c.r0 << " " << c.alpha << " " << c.test;
    }
    HybridProps props;
    EXPECT_EQ(props.radiusLabel->text(), QStringLiteral("0.8098")) << "the defaults r0 1, alpha 0.9, Test 100";
    props.Fill(sampleRecord(0));  // r0 2.5, alpha 0.7: filling updates the preview
    // Fill leaves Test at its default of 100, hence the 100 here. The check after it makes sure
    // the label has moved on from the default text.
    EXPECT_EQ(props.radiusLabel->text(),
              QString::number(static_cast<double>(HybridProps::PhotonRadius(2.5f, 0.7f, 100)), 'f', 4));
    EXPECT_NE(props.radiusLabel->text(), QStringLiteral("0.8098"));
}

// Values outside a box's range are shown at the nearest limit: 0 becomes 1, 99 becomes 16, 100
// becomes 16.0 and -1 becomes 0.00.
TEST(HybridProps, StoredValuesOutsideTheRangesStillOpen) {
    CKyHybridControl wild = sampleRecord(0);
    wild.m_nSkyDirect = 0;
    wild.m_nLightsCaustics = 99;
    wild.m_PhotonsR0 = 100.0f;
    wild.m_PhotonsAlpha = -1.0f;
    HybridProps props;
    props.Fill(wild);
    EXPECT_EQ(props.nSkyDirect->displayText(), QStringLiteral("1"));
    EXPECT_EQ(props.nLightsCaustics->displayText(), QStringLiteral("16"));
    EXPECT_EQ(props.PhotonsR0->displayText(), QStringLiteral("16.0"));
    EXPECT_EQ(props.PhotonsAlpha->displayText(), QStringLiteral("0.00"));
    props.show();
    zem::test::saveScreenshot(&props, QStringLiteral("hybrid_props"));
}
