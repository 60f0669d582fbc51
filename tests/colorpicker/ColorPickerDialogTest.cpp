// The "Color Picker" dialog: layout, what SetColor shows, spin boxes, bars and the palette rule.
#include "lighting/KyColorPicker/CColorPickerNative.h"
#include "lighting/KyColorPicker/ColorBar.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "CaseName.h"

using KyColorPicker::CColorPickerNative;
using KyColorPicker::ColorBar;

namespace {

// Finds a spin box by its object name. ASSERT macros compile only in functions that return void,
// so this helper reports a wrong name with EXPECT_NE and still returns the pointer.
QSpinBox* Edit(ColorPicker1& picker, const char* name) {
    auto* edit = picker.findChild<QSpinBox*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

// Delivers the event synchronously, so its effects can be checked as soon as this returns, and no
// shown window is needed. `button` is the one that caused the event, `buttons` the set held down
// while it happens.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
void Press(QWidget* w, QPoint pos) { SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
// A move is caused by no button, so the left one appears only in the held set. The picker reads
// that set to tell a drag from hovering.
void Drag(QWidget* w, QPoint pos) { SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }

TEST(ColorPicker1Layout, ControlsSitAtTheirPlaces) {
    ColorPicker1 picker;
    EXPECT_EQ(picker.objectName(), "ColorPicker1");
    EXPECT_EQ(picker.windowTitle(), "Color Picker");
    EXPECT_EQ(picker.size(), QSize(249, 450));
    EXPECT_FALSE(picker.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(picker.windowFlags() & Qt::WindowMaximizeButtonHint);
    struct Place { const char* name; QRect rect; };
    // Rectangles are relative to the parent widget. A holder and its bar share one rectangle, as
    // PaletteHolder and m_pPaletteBar do, so a change to one row must be repeated in the other.
    const Place places[] = {
        {"m_pOldColor", {12, 9, 73, 17}},     {"m_pNewColor", {83, 9, 125, 17}},
        {"m_pPaletteBar", {12, 32, 196, 189}}, {"m_pStaticHueBar", {214, 32, 21, 189}},
        {"HueEdit", {24, 229, 55, 20}},        {"SaturationEdit", {24, 258, 55, 20}},
        {"ValueEdit", {24, 287, 55, 20}},      {"redEdit", {24, 316, 55, 20}},
        {"greenEdit", {24, 345, 55, 20}},      {"blueEdit", {24, 373, 55, 20}},
        {"m_pHueBar", {85, 227, 150, 23}},     {"m_pSaturationBar", {85, 256, 150, 23}},
        {"m_pValueBar", {85, 285, 150, 23}},   {"m_pRedBar", {85, 314, 150, 23}},
        {"m_pGreenBar", {85, 343, 150, 23}},   {"m_pBlueBar", {85, 371, 150, 23}},
        {"OK", {46, 415, 75, 23}},             {"Cancel", {127, 415, 75, 23}},
        {"PaletteHolder", {12, 32, 196, 189}}, {"blueHolder", {85, 371, 150, 23}},
    };
    for (const Place& p : places) {
        auto* widget = picker.findChild<QWidget*>(QString::fromLatin1(p.name));
        // Fatal on purpose, because the next line dereferences the pointer.
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), p.rect) << p.name;
    }
    EXPECT_TRUE(picker.findChild<QWidget*>("PaletteHolder")->isHidden());
    struct Range { const char* name; int maximum; };
    // Hue stops at 359 because 360 degrees is hue 0 again. Saturation and value are percentages,
    // and the RGB boxes hold bytes.
    for (Range r : {Range{"HueEdit", 359}, Range{"SaturationEdit", 100}, Range{"ValueEdit", 100},
                    Range{"redEdit", 255}, Range{"greenEdit", 255}, Range{"blueEdit", 255}}) {
        QSpinBox* edit = Edit(picker, r.name);
        EXPECT_EQ(edit->minimum(), 0) << r.name;
        EXPECT_EQ(edit->maximum(), r.maximum) << r.name;
        EXPECT_EQ(edit->singleStep(), 1) << r.name;
    }
    // m_Index is the component's place in its triple: saturation is 1 in H, S, V and blue is 2 in
    // R, G, B.
    EXPECT_EQ(picker.m_pPaletteBar->m_Type, 3);
    EXPECT_EQ(picker.m_pStaticHueBar->m_Type, 2);
    EXPECT_EQ(picker.m_pSaturationBar->m_Type, 1);
    EXPECT_EQ(picker.m_pSaturationBar->m_Index, 1);
    EXPECT_EQ(picker.m_pBlueBar->m_Type, 0);
    EXPECT_EQ(picker.m_pBlueBar->m_Index, 2);
}

TEST(ColorPicker1State, ANewPickerIsBlackWithHueZero) {
    ColorPicker1 picker;
    EXPECT_EQ(picker.m_pOldColor->m_Col, QColor(0, 0, 0));
    EXPECT_EQ(picker.m_pNewColor->m_Col, QColor(0, 0, 0));
    for (const char* name : {"HueEdit", "SaturationEdit", "ValueEdit", "redEdit", "greenEdit", "blueEdit"})
        EXPECT_EQ(Edit(picker, name)->value(), 0) << name;
    // Starts at ones so that a sum of zero proves GetColor wrote the array.
    float rgb[3] = {1, 1, 1};
    picker.GetColor(rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0.0f);
}

// The expected numbers follow from the input: 0.2 * 255 = 51 and 0.4 * 255 = 102. The largest
// component is 1.0 and the smallest 0.2, so saturation is 0.8 / 1.0 = 80 % and value 100 %. With
// blue largest, hue is 60 * (4 + (0.2 - 0.4) / 0.8) = 225.
TEST(ColorPicker1State, SetColorFillsEverythingAndRaisesNothing) {
    ColorPicker1 picker;
    QSignalSpy changed(&picker, &ColorPicker1::ColorChanged);
    const float rgb[3] = {0.2f, 0.4f, 1.0f};
    picker.SetColor(rgb);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(picker.m_bIgnore, 0);
    EXPECT_EQ(Edit(picker, "redEdit")->value(), 51);
    EXPECT_EQ(Edit(picker, "greenEdit")->value(), 102);
    EXPECT_EQ(Edit(picker, "blueEdit")->value(), 255);
    EXPECT_EQ(Edit(picker, "HueEdit")->value(), 225);
    EXPECT_EQ(Edit(picker, "SaturationEdit")->value(), 80);
    EXPECT_EQ(Edit(picker, "ValueEdit")->value(), 100);
    EXPECT_EQ(picker.m_pNewColor->m_Col, QColor(51, 102, 255));
    EXPECT_EQ(picker.m_pOldColor->m_Col, QColor(51, 102, 255)) << "the old swatch shows the caller's colour";
    float out[3];
    picker.GetColor(out);
    // Compared exactly: the caller gets its float back, not an approximation of it.
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_EQ(out[2], 1.0f);
}

// A grey has equal components and so no hue of its own; the box must keep the hue of the colour
// before it. The second case starts from 60 * (4 - 0.6667) = 200. Half of 255 is 127.5, which
// rounds up to 128.
TEST(ColorPicker1State, GreyAfterAColourKeepsItsHue) {
    struct Case { float before[3]; int hue; };
    const Case cases[] = {{{1, 0, 0}, 0}, {{0, 0.6666667f, 1}, 200}};
    for (const Case& c : cases) {
        // A new picker for each case, since the hue under test is state carried over from earlier
        // SetColor calls.
        ColorPicker1 picker;
        picker.SetColor(c.before);
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        picker.SetColor(grey);
        EXPECT_EQ(Edit(picker, "HueEdit")->value(), c.hue);
        EXPECT_EQ(Edit(picker, "SaturationEdit")->value(), 0);
        EXPECT_EQ(Edit(picker, "ValueEdit")->value(), 50);
        EXPECT_EQ(Edit(picker, "redEdit")->value(), 128);
    }
}

TEST(ColorPicker1Edits, TypingInARgbBoxStoresValueOver255) {
    ColorPicker1 picker;
    QSignalSpy changed(&picker, &ColorPicker1::ColorChanged);
    // setValue emits the same valueChanged as typing. The refresh that follows also moves
    // saturation from 0 to 100 and value from 0 to 50, yet only one ColorChanged may result.
    Edit(picker, "redEdit")->setValue(128);
    EXPECT_EQ(changed.count(), 1);
    // The signal's first argument is the picker itself.
    EXPECT_EQ(changed.at(0).at(0).value<QObject*>(), &picker);
    float rgb[3];
    picker.GetColor(rgb);
    EXPECT_EQ(rgb[0], 0.5019608f);
    EXPECT_EQ(rgb[0], 128.0f / 255.0f);
    int linelen = 0;
    // Draws the bar for component 1 at 150 x 23 pixels, three bytes each with red last, hence the
    // offset of 2 below. Red is not what this bar varies, so its byte must be 128 in every column
    // of the first row.
    const std::uint8_t* bar = picker.m_pNative->DrawRGBColorBar(1, 150, 23, &linelen);
    for (int x = 0; x < 150; ++x) ASSERT_EQ(bar[x * 3 + 2], 128) << "red byte of column " << x;
    EXPECT_EQ(Edit(picker, "HueEdit")->value(), 0);
    EXPECT_EQ(Edit(picker, "SaturationEdit")->value(), 100);
    // 128 / 255 is 50.2 %, shown as 50.
    EXPECT_EQ(Edit(picker, "ValueEdit")->value(), 50);
    EXPECT_EQ(picker.m_pNewColor->m_Col, QColor(128, 0, 0));
}

// From black, the three edits pass through white (value 100), red (saturation 100 at hue 0) and
// green (hue 120). Each changes its own box once, and the refilled RGB boxes must not add signals
// of their own, so the count is 3.
TEST(ColorPicker1Edits, TypingInAnHsvBoxRefillsTheRgbBoxes) {
    ColorPicker1 picker;
    QSignalSpy changed(&picker, &ColorPicker1::ColorChanged);
    Edit(picker, "ValueEdit")->setValue(100);
    Edit(picker, "SaturationEdit")->setValue(100);
    Edit(picker, "HueEdit")->setValue(120);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(Edit(picker, "redEdit")->value(), 0);
    EXPECT_EQ(Edit(picker, "greenEdit")->value(), 255);
    EXPECT_EQ(Edit(picker, "blueEdit")->value(), 0);
    EXPECT_EQ(picker.m_pNative->GetHSV()[0], 120.0f);
}

// `bar` and `edit` are object names to look up in the dialog. `pos` is in the bar's own
// coordinates and may lie outside it, as it does when a drag leaves the widget.
struct BarDragCase {
    const char* name;
    const char* bar;
    QPoint pos;
    const char* edit;
    int expected;
};

// A bar 150 pixels wide maps x from 0 to 149 onto 0 to 1, so x = 74 gives 74 / 149 = 0.4966, shown
// as 50 %. The hue strip runs upwards: row 0 is 359 and row 188, its last, is 0. Positions beyond
// an end are clamped to it, so x = 400 acts like 149 and x = -30 like 0.
const BarDragCase kBarDrags[] = {
    {"hue bar right end", "m_pHueBar", {149, 10}, "HueEdit", 359},
    {"hue bar beyond the right", "m_pHueBar", {400, 10}, "HueEdit", 359},
    {"hue strip top row", "m_pStaticHueBar", {10, 0}, "HueEdit", 359},
    {"hue strip bottom row", "m_pStaticHueBar", {10, 188}, "HueEdit", 0},
    {"saturation bar right", "m_pSaturationBar", {149, 10}, "SaturationEdit", 100},
    {"value bar middle", "m_pValueBar", {74, 10}, "ValueEdit", 50},
    {"red bar left of it", "m_pRedBar", {-30, 10}, "redEdit", 0},
    {"green bar right end", "m_pGreenBar", {149, 10}, "greenEdit", 255},
};

class BarDrag : public ::testing::TestWithParam<BarDragCase> {};

TEST_P(BarDrag, PutsTheRoundedComponentIntoItsBox) {
    const BarDragCase& c = GetParam();
    ColorPicker1 picker;
    const float start[3] = {0.3f, 0.4f, 0.5f};
    picker.SetColor(start);
    auto* bar = picker.findChild<ColorBar*>(QString::fromLatin1(c.bar));
    ASSERT_NE(bar, nullptr);
    // The press alone sets the component; no move has to follow.
    Press(bar, c.pos);
    EXPECT_EQ(Edit(picker, c.edit)->value(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Bars, BarDrag, ::testing::ValuesIn(kBarDrags), CaseName());

// A move counts only when the left button is the only one held, so left and right together are
// ignored as well. The final drag shows that a move needs no press before it: x = 149 gives a red
// of exactly 1.
TEST(ColorPicker1Mouse, OnlyTheLeftButtonEdits) {
    ColorPicker1 picker;
    QSignalSpy changed(&picker, &ColorPicker1::ColorChanged);
    SendMouse(picker.m_pRedBar, QEvent::MouseButtonPress, {149, 5}, Qt::RightButton, Qt::RightButton);
    SendMouse(picker.m_pRedBar, QEvent::MouseMove, {149, 5}, Qt::NoButton, Qt::NoButton);
    SendMouse(picker.m_pRedBar, QEvent::MouseMove, {149, 5}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(picker.m_pNative->GetRGB()[0], 0.0f);
    Drag(picker.m_pRedBar, {149, 5});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.m_pNative->GetRGB()[0], 1.0f);
}

TEST(ColorPicker1Mouse, AStepThatRoundsToTheSameValueKeepsTheExactValueQuietly) {
    ColorPicker1 picker;
    const float start[3] = {0.3f, 0.4f, 0.5f};
    picker.SetColor(start);
    QSignalSpy changed(&picker, &ColorPicker1::ColorChanged);
    Press(picker.m_pRedBar, {74, 5});  // 74 / 149 = 0.4966 -> 127
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.m_pNative->GetRGB()[0], 127.0f / 255.0f);
    Drag(picker.m_pRedBar, {74, 5});  // the same box value: no refresh, no notification
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(picker.m_pNative->GetRGB()[0], 74.0f / 149.0f);
}

// Unlike the bars, the palette notifies on every step, even when no box changes. A step that
// alters both saturation and value must still count once, not once per box.
TEST(ColorPicker1Mouse, EveryPaletteStepRaisesColorChangedOnce) {
    ColorPicker1 picker;
    const float hue200[3] = {0.25f, 0.4166667f, 0.5f};
    picker.SetColor(hue200);
    QSignalSpy changed(&picker, &ColorPicker1::ColorChanged);
    QWidget* palette = picker.m_pPaletteBar;
    // Steps that change S and V, only S, only V, nothing, and one outside the palette.
    const QPoint steps[] = {{20, 20}, {60, 20}, {60, 90}, {60, 90}, {400, -50}, {0, 188}};
    Press(palette, steps[0]);
    int expected = 1;
    EXPECT_EQ(changed.count(), expected);
    // Begins at 1 because step 0 was the press above.
    for (size_t i = 1; i < std::size(steps); ++i) {
        Drag(palette, steps[i]);
        EXPECT_EQ(changed.count(), ++expected) << "step " << i;
    }
    EXPECT_EQ(Edit(picker, "SaturationEdit")->value(), 0);
    EXPECT_EQ(Edit(picker, "ValueEdit")->value(), 0);
    // The last step is the bottom left corner, which is black and has no hue of its own, yet hue
    // 200 from the start colour has to survive.
    EXPECT_EQ(Edit(picker, "HueEdit")->value(), 200);
    EXPECT_EQ(Edit(picker, "redEdit")->value(), 0);
}

TEST(ColorPicker1Mouse, PaletteStepRefillsTheBoxesAndSwatch) {
    ColorPicker1 picker;
    const float red[3] = {1, 0, 0};
    picker.SetColor(red);
    Press(picker.m_pPaletteBar, {195, 0});  // full saturation and value of hue 0
    // The palette is 196 pixels wide, so x = 97 gives a saturation of 97 / 195 = 0.497, shown as
    // 50. Green and blue become (1 - 0.497) * 255 = 128.
    Drag(picker.m_pPaletteBar, {97, 0});    // half saturation, value unchanged
    EXPECT_EQ(Edit(picker, "SaturationEdit")->value(), 50);
    EXPECT_EQ(Edit(picker, "ValueEdit")->value(), 100);
    EXPECT_EQ(Edit(picker, "redEdit")->value(), 255);
    EXPECT_EQ(Edit(picker, "greenEdit")->value(), 128);
    EXPECT_EQ(picker.m_pNewColor->m_Col, QColor(255, 128, 128));
}

TEST(ColorPicker1Result, OkAcceptsAndCancelRejects) {
    for (const char* button : {"OK", "Cancel"}) {
        ColorPicker1 picker;
        int result = -1;
        // Must be registered before exec(), which blocks in its own event loop until the dialog
        // closes; the click has to come from inside that loop.
        zem::test::whenModal(
            [button](QDialog* dialog) { dialog->findChild<QPushButton*>(button)->click(); },
            "ColorPicker1");
        result = picker.exec();
        // The QString makes this a comparison of text; two `const char*` would compare addresses.
        EXPECT_EQ(result, QString(button) == "OK" ? QDialog::Accepted : QDialog::Rejected) << button;
    }
}

}  // namespace
