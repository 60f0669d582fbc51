// The embeddable colour control: its rows, its notifications and live editing through the picker.
#include "lighting/KyColorPicker/CColorPickerNative.h"
#include "lighting/KyColorPicker/ColorBar.h"
#include "lighting/KyColorPicker/ColorControl.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Triple = std::array<float, 3>;

// Delivers the event synchronously, so its effects are there when this returns. A move names no
// button as its cause but reports the left one as held, which is how Qt describes a drag.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

Triple ColorOf(const ColorControl& control) {
    Triple rgb;
    control.GetColor(rgb.data());
    return rgb;
}

// Finds a box by its object name, so renaming redEdit, greenEdit or blueEdit breaks these tests.
QSpinBox* Edit(ColorControl& control, const char* name) {
    auto* edit = control.findChild<QSpinBox*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

// The swatch spans the three rows: it ends at 2 + 80 = 82, as the blue bar does at 59 + 23. The
// bars are 144 wide, so their last column is 143, which the drag test presses.
TEST(ColorControlLayout, RowsAndSwatch) {
    ColorControl control;
    EXPECT_EQ(control.size(), QSize(300, 84));
    EXPECT_EQ(control.m_pRedBar->geometry(), QRect(90, 2, 144, 23));
    EXPECT_EQ(control.m_pGreenBar->geometry(), QRect(90, 31, 144, 23));
    EXPECT_EQ(control.m_pBlueBar->geometry(), QRect(90, 59, 144, 23));
    EXPECT_EQ(control.m_pNewColor->geometry(), QRect(240, 2, 57, 80));
    for (const char* name : {"redEdit", "greenEdit", "blueEdit"}) {
        QSpinBox* edit = Edit(control, name);
        EXPECT_EQ(edit->x(), 30);
        EXPECT_EQ(edit->size(), QSize(55, 20));
        EXPECT_EQ(edit->maximum(), 255);
    }
    EXPECT_EQ(control.m_pGreenBar->m_Index, 1);
    EXPECT_EQ(control.m_pGreenBar->m_Type, 0);
}

TEST(ColorControlState, SetColorFillsAndRaisesOnRequest) {
    ColorControl control;
    QSignalSpy changed(&control, &ColorControl::ColorChanged);
    // The boxes round 63.75 to 64 and 127.5 to 128 while the control keeps the floats. The second
    // SetColor passes the same colour and still notifies, so the signal doesn't depend on a
    // change.
    const Triple rgb = {0.25f, 0.5f, 1.0f};
    control.SetColor(rgb.data(), false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Edit(control, "redEdit")->value(), 64);
    EXPECT_EQ(Edit(control, "greenEdit")->value(), 128);
    EXPECT_EQ(Edit(control, "blueEdit")->value(), 255);
    EXPECT_EQ(control.m_pNewColor->m_Col, QColor(64, 128, 255));
    EXPECT_EQ(ColorOf(control), rgb) << "the exact colour is kept, not the rounded boxes";
    control.SetColor(rgb.data());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QObject*>(), &control);
}

TEST(ColorControlEdits, ATypedValueRaisesColorChanged) {
    ColorControl control;
    QSignalSpy changed(&control, &ColorControl::ColorChanged);
    Edit(control, "greenEdit")->setValue(128);
    EXPECT_EQ(changed.count(), 1);
    // Unlike SetColor, an edit makes the box's byte the stored colour: 128 / 255 = 0.5019608.
    EXPECT_EQ(ColorOf(control), (Triple{0, 0.5019608f, 0}));
    EXPECT_EQ(control.m_pNewColor->m_Col, QColor(0, 128, 0));
}

TEST(ColorControlEdits, DraggingABarAppliesTheRoundedValue) {
    ColorControl control;
    QSignalSpy changed(&control, &ColorControl::ColorChanged);
    SendMouse(control.m_pBlueBar, QEvent::MouseButtonPress, {143, 4});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Edit(control, "blueEdit")->value(), 255);
    SendMouse(control.m_pBlueBar, QEvent::MouseMove, {71, 4});  // 71 / 143 = 0.4965
    EXPECT_EQ(changed.count(), 2);
    // 0.4965 * 255 = 126.6 becomes 127 in the box, and the colour follows the box, so the result
    // is 127 / 255 and not 71 / 143.
    EXPECT_EQ(ColorOf(control)[2], 127.0f / 255.0f);
}

// Opens the picker from the swatch, drags over its palette, then presses the given button.
std::vector<Triple> EditInPicker(ColorControl& control, const char* button, int* steps) {
    std::vector<Triple> notified;
    // Records the colour at the moment of each signal, so the live steps and the revert can be
    // checked in order.
    QObject::connect(&control, &ColorControl::ColorChanged, &control,
                     [&](QObject*) { notified.push_back(ColorOf(control)); });
    // The driver is set up before the click because click() runs the modal picker and returns
    // after it closes. The step count leaves through a pointer, since ASSERT_NE needs a function
    // returning void.
    zem::test::whenModal(
        [button, steps](QDialog* dialog) {
            auto* picker = qobject_cast<ColorPicker1*>(dialog);
            ASSERT_NE(picker, nullptr);
            const QPoint path[] = {{30, 30}, {80, 40}, {120, 100}, {150, 60}};
            SendMouse(picker->m_pPaletteBar, QEvent::MouseButtonPress, path[0]);
            // One press and three moves make four steps, each expected to notify once.
            for (size_t i = 1; i < std::size(path); ++i)
                SendMouse(picker->m_pPaletteBar, QEvent::MouseMove, path[i]);
            *steps = static_cast<int>(std::size(path));
            picker->findChild<QPushButton*>(button)->click();
        },
        "ColorPicker1");
    control.m_pNewColor->click();
    return notified;
}

TEST(ColorControlPicker, CancelRevertsAfterLiveSteps) {
    ColorControl control;
    // Cancel must bring back these exact floats, not a rounded copy, so they are compared with ==.
    // The red box returns to 0.8 * 255 = 204.
    const Triple before = {0.8f, 0.3f, 0.1f};
    control.SetColor(before.data(), false);
    int steps = 0;
    const std::vector<Triple> notified = EditInPicker(control, "Cancel", &steps);
    ASSERT_EQ(steps, 4);
    ASSERT_EQ(notified.size(), 5u) << "one per drag step and one for the revert";
    for (int i = 0; i < steps; ++i) EXPECT_NE(notified[i], before) << "step " << i;
    EXPECT_EQ(notified.back(), before);
    EXPECT_EQ(ColorOf(control), before);
    EXPECT_EQ(Edit(control, "redEdit")->value(), 204);
}

TEST(ColorControlPicker, OkKeepsThePickedColour) {
    ColorControl control;
    const Triple before = {0.8f, 0.3f, 0.1f};
    control.SetColor(before.data(), false);
    int steps = 0;
    const std::vector<Triple> notified = EditInPicker(control, "OK", &steps);
    // Accepting adds no notification of its own: the drag steps already carried the colour into
    // the control, and the last of them is the result.
    ASSERT_EQ(notified.size(), 4u);
    EXPECT_EQ(ColorOf(control), notified.back());
    EXPECT_NE(ColorOf(control), before);
    EXPECT_EQ(control.m_pNewColor->m_Col.red(), Edit(control, "redEdit")->value());
}

}  // namespace
