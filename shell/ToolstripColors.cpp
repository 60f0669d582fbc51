/*
 * Paints tool bar backgrounds with a three-stop gradient and leaves other drawing to a Fusion base
 * style. The two drawing overrides each catch one tool bar element and end in paintBackground,
 * which picks fixed greys or shades of the palette's button colour.
 */
#include "ToolstripColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

ToolstripColors::ToolstripColors() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ToolstripColors::Install(QToolBar* toolbar) {
    auto* style = new ToolstripColors();
    // setStyle does not take ownership; the parent makes the style die with the tool bar.
    style->setParent(toolbar);
    toolbar->setStyle(style);
}

void ToolstripColors::paintBackground(QPainter* painter, const QRect& rect,
                                      Qt::Orientation orientation, const QPalette& palette) {
    // A horizontal bar shades from top to bottom, a vertical one from left to right.
    QLinearGradient gradient(rect.topLeft(),
                             orientation == Qt::Horizontal ? rect.bottomLeft() : rect.topRight());
    const QColor button = palette.color(QPalette::Button);
    // Text lighter than the button means a dark theme: 255 over 53 is dark, 0 over 240 is not, and
    // equal values count as light.
    const bool dark = palette.color(QPalette::ButtonText).lightness() > button.lightness();
    // On a dark theme a button with an HSV value of 100 shades from 125 through 100 to about 77.
    gradient.setColorAt(0.0, dark ? button.lighter(125) : ToolStripGradientBegin());
    gradient.setColorAt(0.5, dark ? button : ToolStripGradientMiddle());
    gradient.setColorAt(1.0, dark ? button.darker(130) : ToolStripGradientEnd());
    painter->fillRect(rect, gradient);
}

void ToolstripColors::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (element == PE_PanelToolBar) {
        const auto* bar = qobject_cast<const QToolBar*>(widget);
        // A widget that is no QToolBar has no orientation to ask for and is shaded as horizontal.
        paintBackground(painter, option->rect, bar ? bar->orientation() : Qt::Horizontal, option->palette);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ToolstripColors::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (element == CE_ToolBar) {
        const auto* toolbarOption = qstyleoption_cast<const QStyleOptionToolBar*>(option);
        // An option of another type also counts as horizontal.
        const bool vertical = toolbarOption && !(toolbarOption->state & State_Horizontal);
        const Qt::Orientation orientation = vertical ? Qt::Vertical : Qt::Horizontal;
        paintBackground(painter, option->rect, orientation, option->palette);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
