// The picker is translated when it is first shown; the colour control on its first focus.
#include "lighting/KyColorPicker/ColorControl.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemLocalizer.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class Localized : public ::testing::Test {
protected:
    // Keys are class, control and property joined by "::"; for the window's own title the class
    // name also stands in the control's place.
    void SetUp() override {
        m_localizer.m_dialogDictionary.insert("ColorPicker1::ColorPicker1::Text", "Farbwahl");
        m_localizer.m_dialogDictionary.insert("ColorPicker1::Cancel::Text", "Abbrechen");
        m_localizer.m_dialogDictionary.insert("ColorControl::labelR::Text", "Rot");
        WinFormsLocalizer::m_pLocalizer = &m_localizer;
    }
    // The static pointer refers to a member of this fixture, so it must be cleared before the
    // fixture is destroyed, or later tests would use a dangling localizer.
    void TearDown() override { WinFormsLocalizer::m_pLocalizer = nullptr; }
    ZemLocalizer m_localizer;
};

TEST_F(Localized, PickerIsTranslatedOnLoad) {
    ColorPicker1 picker;
    auto* cancel = picker.findChild<QPushButton*>("Cancel");
    EXPECT_EQ(cancel->text(), "Cancel") << "nothing happens before the window loads";
    picker.show();
    EXPECT_EQ(cancel->text(), "Abbrechen");
    EXPECT_EQ(picker.windowTitle(), "Farbwahl");
    picker.hide();
    // A marker text: a second translation on the next show would replace it with "Abbrechen".
    cancel->setText("again");
    picker.show();
    EXPECT_EQ(cancel->text(), "again") << "translated once";
}

TEST_F(Localized, ColorControlIsTranslatedOnItsFirstFocus) {
    ColorControl control;
    control.show();
    auto* label = control.findChild<QLabel*>("labelR");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "R");
    EXPECT_FALSE(control.bLocalized);
    QFocusEvent focus(QEvent::FocusIn);
    // Sent straight to the child spin box, so the test does not depend on the window becoming
    // active. Focus on a child is enough to translate the whole control.
    QApplication::sendEvent(control.findChild<QSpinBox*>("greenEdit"), &focus);
    EXPECT_TRUE(control.bLocalized);
    EXPECT_EQ(label->text(), "Rot");
    label->setText("R");
    // A different box this time, so the guard has to be per control and not per child.
    QApplication::sendEvent(control.findChild<QSpinBox*>("blueEdit"), &focus);
    EXPECT_EQ(label->text(), "R") << "translated once";
}

}  // namespace
