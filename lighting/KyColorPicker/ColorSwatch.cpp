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
    // A one-pixel frame in the palette's mid tone, so that a near-white or near-black colour
    // still stands out from the dialog around it.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace KyColorPicker
