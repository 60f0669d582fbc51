/*
 * Paints a push button as one flat rectangle of m_Col with no bevel or text; SetRGB stores the
 * colour without repainting, so the owner calls update() afterwards.
 */
#include "lighting/KyColorPicker/ColorSwatch.h"

#include "lighting/KyColorPicker/CColorPickerNative.h"

#include <QPainter>

namespace KyColorPicker {

ColorSwatch::ColorSwatch(QWidget* parent) : QPushButton(parent) {}

void ColorSwatch::SetRGB(const float* rgb) {
    m_Col = QColor(CColorPickerNative::ToByte(rgb[0]), CColorPickerNative::ToByte(rgb[1]),
                   CColorPickerNative::ToByte(rgb[2]), 255);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Col);
}

}  // namespace KyColorPicker
