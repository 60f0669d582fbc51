// The HDR conversion dialog: the scene types and the luminance boxes they preset and unlock.
#include "lighting/ConvertToHdr.h"
#include "support/ScriptedDialogs.h"

#include <QDoubleSpinBox>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Checks the luminance dialog by setting its buttons and boxes directly and calling accept. Day
// and Night preset both boxes, while Custom unlocks them. Shown opens the dialog without a modal
// loop, so its visibility and result can be read between steps.
struct Shown {
    ConvertToHdr dialog;
    Shown() { dialog.show(); }
};

}  // namespace

TEST(ConvertToHdr, OpensOnDayWithFixedValues) {
    Shown s;
    EXPECT_EQ(s.dialog.objectName(), "ConvertToHdr");
    EXPECT_EQ(s.dialog.windowTitle(), "Convert to HDRI");
    EXPECT_TRUE(s.dialog.Day->isChecked());
    EXPECT_DOUBLE_EQ(s.dialog.maxLum->value(), 20000);
    EXPECT_DOUBLE_EQ(s.dialog.avgLum->value(), 5000);
    EXPECT_FALSE(s.dialog.avgLum->isEnabled());
    EXPECT_FALSE(s.dialog.maxLum->isEnabled());
}

TEST(ConvertToHdr, RangesAndDecimals) {
    Shown s;
    EXPECT_DOUBLE_EQ(s.dialog.avgLum->minimum(), 0.01);
    EXPECT_DOUBLE_EQ(s.dialog.avgLum->maximum(), 1000000);
    EXPECT_DOUBLE_EQ(s.dialog.maxLum->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(s.dialog.maxLum->maximum(), 5000000);
    EXPECT_EQ(s.dialog.avgLum->decimals(), 2);
    EXPECT_EQ(s.dialog.maxLum->decimals(), 2);
}

TEST(ConvertToHdr, NightThenCustomLeavesTheNightValuesEditable) {
    Shown s;
    s.dialog.Night->setChecked(true);
    EXPECT_DOUBLE_EQ(s.dialog.maxLum->value(), 500);
    EXPECT_DOUBLE_EQ(s.dialog.avgLum->value(), 1);
    EXPECT_FALSE(s.dialog.avgLum->isEnabled());
    // Custom has no preset of its own, so Night's 500 and 1 stay as the starting point for
    // editing.
    s.dialog.Custom->setChecked(true);
    EXPECT_DOUBLE_EQ(s.dialog.maxLum->value(), 500);
    EXPECT_DOUBLE_EQ(s.dialog.avgLum->value(), 1);
    EXPECT_TRUE(s.dialog.avgLum->isEnabled());
    EXPECT_TRUE(s.dialog.maxLum->isEnabled());
    // A typed value does not survive a change of scene type: 42.5 gives way to Day's 5000.
    s.dialog.avgLum->setValue(42.5);
    s.dialog.Day->setChecked(true);
    EXPECT_DOUBLE_EQ(s.dialog.avgLum->value(), 5000);
    EXPECT_FALSE(s.dialog.maxLum->isEnabled());
}

TEST(ConvertToHdr, RefusesAnAverageAboveTheMaximum) {
    zem::test::ScriptedDialogs dialogs;
    Shown s;
    s.dialog.Custom->setChecked(true);
    s.dialog.maxLum->setValue(1000);
    s.dialog.avgLum->setValue(1500);
    s.dialog.accept();
    EXPECT_EQ(dialogs.count("message"), 1);
    EXPECT_TRUE(s.dialog.isVisible());
    // Rejected is also the result a dialog starts with, so together with the visible window it
    // shows that accept did not go through: 1500 is above the maximum of 1000.
    EXPECT_EQ(s.dialog.result(), QDialog::Rejected);
    s.dialog.avgLum->setValue(1000);  // equal is allowed
    s.dialog.accept();
    EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.count("message"), 1);
}
