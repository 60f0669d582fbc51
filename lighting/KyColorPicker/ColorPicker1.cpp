/*
 * Lets the user edit one colour through numbers, bars and a palette, all working on a single model
 * that holds RGB and HSV together. A bar drag sets the model and then a spin box, whose
 * valueChanged handler does the rest: it stores the rounded component, refills the other group's
 * numbers and calls UpdateDisplay, which repaints and raises ColorChanged. The palette moves two
 * components at once and has its own path. m_bIgnore silences the handlers and the signal while
 * the code itself writes numbers or loads a colour.
 */
#include "lighting/KyColorPicker/ColorPicker1.h"

#include "lighting/KyColorPicker/CColorPickerNative.h"
#include "lighting/KyColorPicker/ColorBar.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "shell/IgnoreGuard.h"
#include "shell/WinFormsLocalizer.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using KyColorPicker::CColorPickerNative;
using KyColorPicker::ColorBar;
using KyColorPicker::ColorSwatch;
using zem::IgnoreGuard;

namespace {

// The cap matters near the top of the circle: the model can hold hues up to just under 360, and
// 359.7 would round to 360, one more than the hue box's maximum.
int HueToEdit(float hue) { return std::min(359, static_cast<int>(hue + 0.5f)); }
int PercentToEdit(float x) { return static_cast<int>(x * 100.0f + 0.5f); }

}  // namespace

ColorPicker1::ColorPicker1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      m_pNative(std::make_unique<CColorPickerNative>()) {
    setObjectName(QStringLiteral("ColorPicker1"));
    setWindowTitle(QStringLiteral("Color Picker"));
    setFixedSize(249, 450);
    BuildControls();
    FillRgbEdits();
    FillHsvEdits();
}

// Defined here, where CColorPickerNative is a complete type, as the unique_ptr needs that to
// delete it.
ColorPicker1::~ColorPicker1() = default;

QPushButton* ColorPicker1::Placeholder(const char* name, int x, int y, int w, int h) {
    auto* holder = new QPushButton(this);
    holder->setObjectName(QString::fromLatin1(name));
    holder->setGeometry(x, y, w, h);
    // Stays hidden for good: the button serves only as a rectangle whose geometry the visible bar
    // or swatch copies.
    holder->setVisible(false);
    return holder;
}

ColorBar* ColorPicker1::BarOver(QPushButton* holder, int type, int index, const char* name) {
    auto* bar = new ColorBar(type, index, m_pNative.get(), this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(holder->geometry());
    ConnectBar(bar);
    return bar;
}

QSpinBox* ColorPicker1::SpinBox(const char* name, const char* label, int y, int maximum) {
    auto* text = new QLabel(QString::fromLatin1(label), this);
    text->setObjectName(QStringLiteral("label") + QString::fromLatin1(label));
    text->setGeometry(9, y + 2, 14, 16);
    auto* edit = new QSpinBox(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(24, y, 55, 20);
    edit->setRange(0, maximum);
    edit->setSingleStep(1);
    return edit;
}

void ColorPicker1::BuildControls() {
    QPushButton* oldHolder = Placeholder("oldColorHolder", 12, 9, 73, 17);
    QPushButton* newHolder = Placeholder("newColorHolder", 83, 9, 125, 17);
    QPushButton* paletteHolder = Placeholder("PaletteHolder", 12, 32, 196, 189);
    QPushButton* staticHueHolder = Placeholder("StaticHueHolder", 214, 32, 21, 189);
    QPushButton* hueHolder = Placeholder("HueHolder", 85, 227, 150, 23);
    QPushButton* saturationHolder = Placeholder("SaturationHolder", 85, 256, 150, 23);
    QPushButton* valueHolder = Placeholder("ValueHolder", 85, 285, 150, 23);
    QPushButton* redHolder = Placeholder("redHolder", 85, 314, 150, 23);
    QPushButton* greenHolder = Placeholder("greenHolder", 85, 343, 150, 23);
    QPushButton* blueHolder = Placeholder("blueHolder", 85, 371, 150, 23);

    m_pOldColor = new ColorSwatch(this);
    m_pOldColor->setObjectName(QStringLiteral("m_pOldColor"));
    m_pOldColor->setGeometry(oldHolder->geometry());
    m_pOldColor->SetRGB(m_pNative->GetRGB());
    m_pNewColor = new ColorSwatch(this);
    m_pNewColor->setObjectName(QStringLiteral("m_pNewColor"));
    m_pNewColor->setGeometry(newHolder->geometry());
    m_pNewColor->SetRGB(m_pNative->GetRGB());
    // The new swatch overlaps the old one by two pixels; keep it on top as laid out.
    m_pNewColor->raise();

    m_pPaletteBar = BarOver(paletteHolder, ColorBar::SVPalette, 0, "m_pPaletteBar");
    m_pStaticHueBar = BarOver(staticHueHolder, ColorBar::VerticalHueBar, 0, "m_pStaticHueBar");
    m_pHueBar = BarOver(hueHolder, ColorBar::HsvBar, 0, "m_pHueBar");
    m_pSaturationBar = BarOver(saturationHolder, ColorBar::HsvBar, 1, "m_pSaturationBar");
    m_pValueBar = BarOver(valueHolder, ColorBar::HsvBar, 2, "m_pValueBar");
    m_pRedBar = BarOver(redHolder, ColorBar::RgbBar, 0, "m_pRedBar");
    m_pGreenBar = BarOver(greenHolder, ColorBar::RgbBar, 1, "m_pGreenBar");
    m_pBlueBar = BarOver(blueHolder, ColorBar::RgbBar, 2, "m_pBlueBar");

    m_pHueEdit = SpinBox("HueEdit", "H", 229, 359);
    m_pSaturationEdit = SpinBox("SaturationEdit", "S", 258, 100);
    m_pValueEdit = SpinBox("ValueEdit", "V", 287, 100);
    m_pRedEdit = SpinBox("redEdit", "R", 316, 255);
    m_pGreenEdit = SpinBox("greenEdit", "G", 345, 255);
    m_pBlueEdit = SpinBox("blueEdit", "B", 373, 255);

    // The array order is the component order of the model, since i goes to the handlers as the
    // index into a float[3]: red 0, green 1, blue 2, and hue 0, saturation 1, value 2.
    QSpinBox* rgbEdits[3] = {m_pRedEdit, m_pGreenEdit, m_pBlueEdit};
    QSpinBox* hsvEdits[3] = {m_pHueEdit, m_pSaturationEdit, m_pValueEdit};
    for (int i = 0; i < 3; ++i) {
        connect(rgbEdits[i], &QSpinBox::valueChanged, this,
                [this, i](int value) { RgbEdit_ValueChanged(i, value); });
        connect(hsvEdits[i], &QSpinBox::valueChanged, this,
                [this, i](int value) { HsvEdit_ValueChanged(i, value); });
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(46, 415, 75, 23);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ColorPicker1::OK_Click);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(127, 415, 75, 23);
    connect(cancel, &QPushButton::clicked, this, &ColorPicker1::Cancel_Click);
}

void ColorPicker1::ConnectBar(ColorBar* bar) {
    connect(bar, &ColorBar::MouseDown, this,
            [this, bar](int x, int y, Qt::MouseButtons buttons) { Bar_Mouse(bar, x, y, buttons); });
    connect(bar, &ColorBar::MouseMove, this,
            [this, bar](int x, int y, Qt::MouseButtons buttons) { Bar_Mouse(bar, x, y, buttons); });
}

void ColorPicker1::SetColor(const float* rgb) {
    m_pNative->SetRGB(rgb);
    // The old swatch shows the caller's colour, so the user can compare it with the edit.
    m_pOldColor->SetRGB(m_pNative->GetRGB());
    m_pOldColor->update();
    {
        // With m_bIgnore set, UpdateDisplay repaints but raises nothing, so loading a colour is
        // not reported as a user edit. The fills below set their own guard.
        IgnoreGuard ignore(m_bIgnore);
        UpdateDisplay();
    }
    FillRgbEdits();
    FillHsvEdits();
}

void ColorPicker1::GetColor(float* rgb) const { m_pNative->GetRGB(rgb); }

void ColorPicker1::UpdateDisplay() {
    m_pNewColor->SetRGB(m_pNative->GetRGB());
    m_pNewColor->update();
    for (ColorBar* bar : {m_pRedBar, m_pGreenBar, m_pBlueBar, m_pHueBar, m_pSaturationBar,
                          m_pValueBar, m_pStaticHueBar, m_pPaletteBar})
        bar->update();
    if (!m_bIgnore) emit ColorChanged(this);
}

void ColorPicker1::FillRgbEdits() {
    // Guarded because a changed number would otherwise run RgbEdit_ValueChanged and replace the
    // model's exact floats with byte steps.
    IgnoreGuard ignore(m_bIgnore);
    const float* rgb = m_pNative->GetRGB();
    m_pRedEdit->setValue(CColorPickerNative::ToByte(rgb[0]));
    m_pGreenEdit->setValue(CColorPickerNative::ToByte(rgb[1]));
    m_pBlueEdit->setValue(CColorPickerNative::ToByte(rgb[2]));
}

void ColorPicker1::FillHsvEdits() {
    IgnoreGuard ignore(m_bIgnore);
    const float* hsv = m_pNative->GetHSV();
    m_pHueEdit->setValue(HueToEdit(hsv[0]));
    m_pSaturationEdit->setValue(PercentToEdit(hsv[1]));
    m_pValueEdit->setValue(PercentToEdit(hsv[2]));
}

void ColorPicker1::RgbEdit_ValueChanged(int index, int value) {
    if (m_bIgnore) return;
    float rgb[3];
    m_pNative->GetRGB(rgb);
    rgb[index] = static_cast<float>(value) / 255.0f;
    m_pNative->SetRGB(rgb);
    UpdateDisplay();
    // Only the HSV numbers are refilled; the RGB boxes already show the user's input. Listeners
    // were notified just before, but GetColor reads the model, which is already up to date.
    FillHsvEdits();
}

void ColorPicker1::HsvEdit_ValueChanged(int index, int value) {
    if (m_bIgnore) return;
    float hsv[3];
    m_pNative->GetHSV(hsv);
    // Hue is kept in degrees and taken as it is; saturation and value are percentages, so 50
    // becomes 0.5.
    hsv[index] = index == 0 ? static_cast<float>(value) : static_cast<float>(value) / 100.0f;
    m_pNative->SetHSV(hsv);
    FillRgbEdits();
    UpdateDisplay();
}

void ColorPicker1::Bar_Mouse(ColorBar* bar, int x, int y, Qt::MouseButtons buttons) {
    if (buttons != Qt::LeftButton) return;
    if (bar->m_Type == ColorBar::SVPalette) {
        Palette_Mouse(x, y);
        return;
    }
    float col[3];
    if (bar->m_Type == ColorBar::RgbBar) {
        m_pNative->GetRGB(col);
        bar->MouseIn(x, y, col);
        m_pNative->SetRGB(col);
        QSpinBox* edits[3] = {m_pRedEdit, m_pGreenEdit, m_pBlueEdit};
        // If the number changes, RgbEdit_ValueChanged runs inside this call and overwrites the
        // component with its byte step: a drag to 0.5 shows 128 and leaves about 0.502 in the
        // model.
        edits[bar->m_Index]->setValue(CColorPickerNative::ToByte(col[bar->m_Index]));
        return;
    }
    m_pNative->GetHSV(col);
    bar->MouseIn(x, y, col);
    m_pNative->SetHSV(col);
    if (bar->m_Type == ColorBar::VerticalHueBar) {
        m_pHueEdit->setValue(std::max(0, HueToEdit(col[0])));
        return;
    }
    QSpinBox* edits[3] = {m_pHueEdit, m_pSaturationEdit, m_pValueEdit};
    const int index = bar->m_Index;
    // As with RGB, a changed number runs the handler, which stores the rounded value: saturation
    // 0.256 shows as 26 and ends as 0.26.
    edits[index]->setValue(index == 0 ? HueToEdit(col[0]) : PercentToEdit(col[index]));
}

void ColorPicker1::Palette_Mouse(int x, int y) {
    float hsv[3];
    m_pNative->GetHSV(hsv);
    m_pPaletteBar->MouseIn(x, y, hsv);
    m_pNative->SetHSV(hsv);
    {
        // Silent, so that a palette move which changes both numbers leads to one refresh and one
        // ColorChanged, not two. The model already holds the new saturation, and
        // HsvEdit_ValueChanged for the value box starts from it.
        IgnoreGuard ignore(m_bIgnore);
        m_pSaturationEdit->setValue(PercentToEdit(hsv[1]));
    }
    const int valueBefore = m_pValueEdit->value();
    m_pValueEdit->setValue(PercentToEdit(hsv[2]));
    // When saturation goes from 0.40 to 0.60 while value stays at 80 percent, the value box emits
    // nothing, so the refresh its handler would have done is made here.
    if (m_pValueEdit->value() == valueBefore) {
        FillRgbEdits();
        UpdateDisplay();
    }
}

void ColorPicker1::showEvent(QShowEvent* event) {
    // Translates once only, ahead of the base handler; hiding and showing the dialog again does
    // not repeat it.
    if (!m_bLoaded) {
        m_bLoaded = true;
        ColorPicker1_Load();
    }
    QDialog::showEvent(event);
}

void ColorPicker1::ColorPicker1_Load() { WinFormsLocalizer::LocalizeForm(this); }

void ColorPicker1::OK_Click() { accept(); }

// Only ends the dialog with a rejected result; the model keeps the edits, so GetColor after cancel
// still returns the edited colour and the caller must hold the original.
void ColorPicker1::Cancel_Click() { reject(); }
