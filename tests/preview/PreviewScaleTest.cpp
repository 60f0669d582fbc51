// The "Preview Scale" dialog: its spin box, clamping, and translation when it loads.
#include "materials/preview/_MEPreviewScale.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemLocalizer.h"
#include "support/ModalDriver.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(_MEPreviewScale, SpinBoxRangeAndDefault) {
    _MEPreviewScale dialog;
    EXPECT_EQ(dialog.objectName(), "_MEPreviewScale");
    EXPECT_EQ(dialog.windowTitle(), "Preview Scale");
    QDoubleSpinBox* box = dialog.findChild<QDoubleSpinBox*>("previewScale");
    ASSERT_EQ(box, dialog.previewScale);
    EXPECT_EQ(box->minimum(), 0.01);
    EXPECT_EQ(box->maximum(), 10000000.0);
    EXPECT_EQ(box->decimals(), 2);
    EXPECT_EQ(dialog.Scale(), 1.0);
}

TEST(_MEPreviewScale, ScalesOutsideTheRangeAreShownClamped) {
    struct Case { double in, shown; };
    // Two effects are covered: rounding to two decimals (29.5276 to 29.53) and clamping to 0.01
    // and 1e7. Zero and negative scales therefore never come back out of the dialog.
    for (Case c : {Case{29.5276, 29.53}, Case{0.0001, 0.01}, Case{-5, 0.01}, Case{5e9, 1e7}}) {
        _MEPreviewScale dialog;
        dialog.SetScale(c.in);
        EXPECT_DOUBLE_EQ(dialog.Scale(), c.shown) << c.in;
    }
}

TEST(_MEPreviewScale, OkAcceptsAndClosingRejects) {
    _MEPreviewScale dialog;
    // exec blocks, so each handler is armed before it. Running the same dialog twice also shows
    // that an earlier Accepted does not stick.
    zem::test::whenModal([](QDialog* d) { d->findChild<QPushButton*>("OK")->click(); }, "_MEPreviewScale");
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    zem::test::whenModal([](QDialog* d) { d->close(); }, "_MEPreviewScale");
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(_MEPreviewScale, TranslatedOnLoad) {
    ZemLocalizer localizer;
    localizer.m_dialogDictionary.insert("_MEPreviewScale::_MEPreviewScale::Text", "Vorschaugröße");
    WinFormsLocalizer::m_pLocalizer = &localizer;
    _MEPreviewScale dialog;
    // The title stays English after construction, because the translation is applied on show.
    EXPECT_EQ(dialog.windowTitle(), "Preview Scale");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Vorschaugröße"));
    // The global pointer refers to a local object, so it must be cleared before this test returns.
    // The EXPECT checks above do not return early, so this line is reached.
    WinFormsLocalizer::m_pLocalizer = nullptr;
}

}  // namespace
