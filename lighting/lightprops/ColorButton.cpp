/*
 * Draws the style's button bevel first, then the colour inset by four pixels, a thin frame and the
 * optional text on top.
 */
#include "ColorButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace zem {

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {}

void ColorButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ColorButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect inner = rect().adjusted(4, 4, -4, -4);
    // A 110 by 34 button gets a 102 by 26 colour field; a disabled one is drawn lighter while
    // color() stays the same.
    painter.fillRect(inner, isEnabled() ? m_color : m_color.lighter(130));
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect outlines one pixel beyond the rectangle's width and height, hence the shrink.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
    if (!text().isEmpty()) {
        // Dark text on light colours, light text on dark ones, so "Varies" stays readable.
        painter.setPen(m_color.lightnessF() > 0.5 ? Qt::black : Qt::white);
        painter.drawText(inner, Qt::AlignCenter, text());
    }
}

}  // namespace zem
