/*
 * Keeps one colour model, three spin boxes, three bars and a swatch showing the same colour. Typed
 * numbers, bar drags and the picker's live edits end in SetColor, which updates the model,
 * repaints, refills the numbers and then raises ColorChanged. A bar drag gets there indirectly, by
 * changing its spin box. m_bIgnore marks numbers written by the code, so that they are not taken
 * for user input.
 */
#include "lighting/KyColorPicker/ColorControl.h"

#include "lighting/KyColorPicker/CColorPickerNative.h"
#include "lighting/KyColorPicker/ColorBar.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/KyColorPicker/ColorSwatch.h"
#include "shell/IgnoreGuard.h"
#include "shell/WinFormsLocalizer.h"

#include <QEvent>

#include <QLabel>
#include <QSpinBox>

using KyColorPicker::CColorPickerNative;
using KyColorPicker::ColorBar;
using KyColorPicker::ColorSwatch;
using zem::IgnoreGuard;

ColorControl::ColorControl(QWidget* parent)
    : QWidget(parent), m_pNative(std::make_unique<CColorPickerNative>()) {
    setObjectName(QStringLiteral("ColorControl"));
    resize(300, 84);
    setMinimumSize(300, 84);

    m_pNewColor = new ColorSwatch(this);
    m_pNewColor->setObjectName(QStringLiteral("m_pNewColor"));
    m_pNewColor->setGeometry(240, 2, 57, 80);
    m_pNewColor->SetRGB(m_pNative->GetRGB());
    connect(m_pNewColor, &ColorSwatch::clicked, this, &ColorControl::m_pNewColor_Click);

    m_pRedBar = Bar(0, 2, "m_pRedBar");
    m_pGreenBar = Bar(1, 31, "m_pGreenBar");
    m_pBlueBar = Bar(2, 59, "m_pBlueBar");
    m_pEdits[0] = SpinBox("redEdit", "R", 3);
    m_pEdits[1] = SpinBox("greenEdit", "G", 32);
    m_pEdits[2] = SpinBox("blueEdit", "B", 60);
    for (int i = 0; i < 3; ++i)
        connect(m_pEdits[i], &QSpinBox::valueChanged, this,
                [this, i](int value) { Edit_ValueChanged(i, value); });
    // Focus lands on a child (a spin box or the swatch); that is when the control is entered.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

ColorControl::~ColorControl() = default;

ColorBar* ColorControl::Bar(int index, int y, const char* name) {
    auto* bar = new ColorBar(ColorBar::RgbBar, index, m_pNative.get(), this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(90, y, 144, 23);
    connect(bar, &ColorBar::MouseDown, this,
            [this, bar](int x, int y, Qt::MouseButtons buttons) { Bar_Mouse(bar, x, y, buttons); });
    connect(bar, &ColorBar::MouseMove, this,
            [this, bar](int x, int y, Qt::MouseButtons buttons) { Bar_Mouse(bar, x, y, buttons); });
    return bar;
}

QSpinBox* ColorControl::SpinBox(const char* name, const char* label, int y) {
    auto* text = new QLabel(QString::fromLatin1(label), this);
    text->setObjectName(QStringLiteral("label") + QString::fromLatin1(label));
    text->setGeometry(12, y + 2, 16, 16);
    auto* edit = new QSpinBox(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(30, y, 55, 20);
    edit->setRange(0, 255);
    edit->setSingleStep(1);
    return edit;
}

void ColorControl::focusInEvent(QFocusEvent* event) {
    ColorControl_Enter();
    QWidget::focusInEvent(event);
}

bool ColorControl::eventFilter(QObject* watched, QEvent* event) {
    // Only observes: the base result is returned, so the focus event still reaches the child.
    if (event->type() == QEvent::FocusIn) ColorControl_Enter();
    return QWidget::eventFilter(watched, event);
}

void ColorControl::ColorControl_Enter() {
    if (bLocalized) return;
    bLocalized = true;
    WinFormsLocalizer::LocalizeForm(this);
}

void ColorControl::SetColor(const float* rgb, bool raiseEvent) {
    // The model comes first because swatch, bars and numbers are refreshed from it, and the signal
    // last so that a listener calling GetColor sees the finished state.
    m_pNative->SetRGB(rgb);
    m_pNewColor->SetRGB(m_pNative->GetRGB());
    m_pNewColor->update();
    m_pRedBar->update();
    m_pGreenBar->update();
    m_pBlueBar->update();
    FillEdits();
    if (raiseEvent) emit ColorChanged(this);
}

void ColorControl::GetColor(float* rgb) const { m_pNative->GetRGB(rgb); }

void ColorControl::FillEdits() {
    // Without the guard a changed number would re-enter Edit_ValueChanged and round the model to
    // bytes: 0.5 shows as 128, which would come back as 128/255, about 0.502.
    IgnoreGuard ignore(m_bIgnore);
    const float* rgb = m_pNative->GetRGB();
    for (int i = 0; i < 3; ++i) m_pEdits[i]->setValue(CColorPickerNative::ToByte(rgb[i]));
}

void ColorControl::Edit_ValueChanged(int index, int value) {
    if (m_bIgnore) return;
    float rgb[3];
    // Start from the model's floats, so the two other components keep their full precision; only
    // the edited one becomes a byte step, such as 51 giving 0.2.
    m_pNative->GetRGB(rgb);
    rgb[index] = static_cast<float>(value) / 255.0f;
    SetColor(rgb);
}

void ColorControl::Bar_Mouse(ColorBar* bar, int x, int y, Qt::MouseButtons buttons) {
    // Exact comparison: hovering with no button or dragging with a second button held is ignored.
    if (buttons != Qt::LeftButton) return;
    float rgb[3];
    m_pNative->GetRGB(rgb);
    bar->MouseIn(x, y, rgb);
    m_pNative->SetRGB(rgb);
    // setValue emits valueChanged only when the number differs; Edit_ValueChanged then does the
    // repaint and raises ColorChanged.
    m_pEdits[bar->m_Index]->setValue(CColorPickerNative::ToByte(rgb[bar->m_Index]));
}

void ColorControl::m_pNewColor_Click() {
    float saved[3];
    GetColor(saved);
    ColorPicker1 picker(this);
    picker.SetColor(saved);
    connect(&picker, &ColorPicker1::ColorChanged, this, [this, &picker](QObject*) {
        float rgb[3];
        picker.GetColor(rgb);
        SetColor(rgb);
    });
    // After OK the live edits are already in place; any other ending puts back the saved colour
    // and raises ColorChanged once more, so listeners revert too.
    if (picker.exec() != QDialog::Accepted) SetColor(saved);
}
