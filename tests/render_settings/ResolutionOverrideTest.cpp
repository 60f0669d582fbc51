/*
 * Runs a modal dialog in which a check box decides whether a width and a height can be edited,
 * then reads the results from its controls after it closes. The steps inside the dialog are handed
 * over before exec, because exec returns only once the dialog is closed.
 */
#include "render/ResolutionOverride.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ResolutionOverride, SizesAreUsableOnlyWhileOverridingAndReadBackAfterOK) {
    struct Case {
        bool preset;
        bool enabled;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        ResolutionOverride dialog;
        // The caller's preset must already determine the enabled state when the dialog opens, so
        // it is set before exec.
        dialog.overrideView->setChecked(c.preset);
        dialog.XRes->setValue(800.0);
        dialog.YRes->setValue(600.0);
        zem::test::whenModal([&](QDialog*) {
            EXPECT_EQ(dialog.XRes->isEnabled(), c.enabled);
            EXPECT_EQ(dialog.YRes->isEnabled(), c.enabled);
            EXPECT_EQ(dialog.labelX->isEnabled(), c.enabled);
            // One click reverses the state in both cases, which covers switching on and switching
            // off. The numbers are set afterwards, even where the boxes have just been disabled,
            // and must still be readable at the end.
            dialog.overrideView->click();
            EXPECT_EQ(dialog.XRes->isEnabled(), !c.enabled);
            EXPECT_EQ(dialog.YRes->isEnabled(), !c.enabled);
            dialog.XRes->setValue(1920.0);
            dialog.YRes->setValue(5.0);  // below the minimum of 16
            dialog.OK->click();
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.overrideView->isChecked(), !c.preset);
        EXPECT_EQ(dialog.XRes->displayText(), QStringLiteral("1920"));
        EXPECT_EQ(dialog.YRes->displayText(), QStringLiteral("16"));
    }
}

TEST(ResolutionOverride, ClosingWithoutOKIsACancel) {
    ResolutionOverride dialog;
    dialog.overrideView->setChecked(true);
    // Closing the window stands for leaving without OK, so the caller sees Rejected and can ignore
    // the controls.
    zem::test::whenModal([](QDialog* d) { d->close(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Resolution"));
}
