/*
 * Draws a gradient from the colour model with a marker on it and reports pointer positions to its
 * owner. Painting asks the model for a picture, copies it into the bar's own bitmap and then
 * places the marker from the model's current colour. Mouse events only emit signals: the owner
 * calls MouseIn to turn the position into components, updates the model and asks for a repaint.
 */
#include "lighting/KyColorPicker/ColorBar.h"

#include "lighting/KyColorPicker/CColorPickerNative.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace KyColorPicker {

namespace {

// Keeps a marker for a full component inside the bar: at width 150, 1.0 would land on column 150,
// but 149.985 truncates to 149, the last column.
constexpr float kMarkerScale = 0.9999f;

// x / (extent - 1) with x held within 0 .. extent - 1.
float Fraction(int x, int extent) {
    // A bar one pixel wide would otherwise divide by zero.
    if (extent < 2) return 0.0f;
    const int held = std::clamp(x, 0, extent - 1);
    return static_cast<float>(held) / static_cast<float>(extent - 1);
}

}  // namespace

ColorBar::ColorBar(int type, int index, CColorPickerNative* pNative, QWidget* parent)
    : QPushButton(parent), m_Type(type), m_Index(index), m_pNative(pNative) {
    setFocusPolicy(Qt::NoFocus);
}

// Only the selected entries are written, so the caller fills col with the current colour first.
void ColorBar::MouseIn(int x, int y, float* col) const {
    const int w = width();
    const int h = height();
    switch (m_Type) {
    case RgbBar:
        col[m_Index] = Fraction(x, w);
        break;
    case HsvBar:
        col[m_Index] = m_Index == 0 ? Fraction(x, w) * CColorPickerNative::kMaxHue : Fraction(x, w);
        break;
    case VerticalHueBar:
        // Counted from the bottom, so the top row gives kMaxHue, the way DrawVerticalHueBar paints
        // it.
        col[0] = Fraction((h - 1) - y, h) * CColorPickerNative::kMaxHue;
        break;
    case SVPalette:
        col[1] = Fraction(x, w);
        col[2] = Fraction((h - 1) - y, h);
        break;
    default:
        break;
    }
}

const std::uint8_t* ColorBar::Picture(int width, int height, int* linelen) {
    if (!m_pNative) return nullptr;
    switch (m_Type) {
    case RgbBar: return m_pNative->DrawRGBColorBar(m_Index, width, height, linelen);
    case HsvBar: return m_pNative->DrawHSVColorBar(m_Index, width, height, linelen);
    case VerticalHueBar: return m_pNative->DrawVerticalHueBar(width, height, linelen);
    case SVPalette: return m_pNative->DrawSVPalette(m_Index, width, height, linelen);
    default: return nullptr;
    }
}

void ColorBar::PaintBar(QPainter& painter) {
    const int w = width();
    const int h = height();
    int linelen = 0;
    const std::uint8_t* bits = Picture(w, h, &linelen);
    if (!bits) return;
    // The bitmap is remade only when the size changes; the pixels are copied on every paint
    // because the gradient depends on the current colour.
    if (m_pBitmap.width() != w || m_pBitmap.height() != h) {
        m_pBitmap = QImage(w, h, QImage::Format_RGB32);
        if (m_pBitmap.isNull()) return;
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bits + static_cast<std::ptrdiff_t>(y) * linelen;
        auto* dst = reinterpret_cast<QRgb*>(m_pBitmap.scanLine(y));
        for (int x = 0; x < w; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
    painter.drawImage(QPoint(0, 0), m_pBitmap);
    DrawMarker(painter, w, h);
}

void ColorBar::DrawMarker(QPainter& painter, int w, int h) const {
    // The model is used without a null test: PaintBar gets here only after Picture returned a row,
    // which needs a model.
    const float* hsv = m_pNative->GetHSV();
    const float* rgb = m_pNative->GetRGB();
    // Black shows up on a bright colour, white on a dark one.
    const QPen& linePen = hsv[2] > 0.7f ? m_BlackPen : m_WhitePen;
    switch (m_Type) {
    case RgbBar: {
        const int x = static_cast<int>(rgb[m_Index] * static_cast<float>(w) * kMarkerScale);
        painter.setPen(linePen);
        painter.drawLine(x, 0, x, 10);
        break;
    }
    case HsvBar: {
        const float fraction = m_Index == 0 ? hsv[0] / 360.0f : hsv[m_Index];
        const int x = static_cast<int>(fraction * static_cast<float>(w) * kMarkerScale);
        painter.setPen(linePen);
        painter.drawLine(x, 0, x, 10);
        break;
    }
    case VerticalHueBar: {
        const int y = h - 1 - static_cast<int>(hsv[0] / 360.0f * static_cast<float>(h) * kMarkerScale);
        // This strip is drawn at full value, so black suits every row.
        painter.setPen(m_BlackPen);
        painter.drawLine(0, y, 10, y);
        break;
    }
    case SVPalette: {
        const int cx = static_cast<int>(hsv[1] * static_cast<float>(w) * kMarkerScale + 0.5f);
        const int cy = h - 1 - static_cast<int>(hsv[2] * static_cast<float>(h) * kMarkerScale + 0.5f);
        // Two rings, black inside white, stay visible on both light and dark parts of the palette.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(m_BlackPen);
        painter.drawEllipse(QRect(cx - 3, cy - 3, 6, 6));
        painter.setPen(m_WhitePen);
        painter.drawEllipse(QRect(cx - 4, cy - 4, 8, 8));
        break;
    }
    default:
        break;
    }
}

void ColorBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBar(painter);
}

void ColorBar::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The base handler is not called, so a mouse press does not start a button click.
    emit MouseDown(p.x(), p.y(), event->buttons());
}

void ColorBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit MouseMove(p.x(), p.y(), event->buttons());
}

void ColorBar::mouseReleaseEvent(QMouseEvent*) {}

}  // namespace KyColorPicker
