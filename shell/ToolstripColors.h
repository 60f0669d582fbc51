// The colours of the product's toolbars (the control panel's and the render window's): a
// vertical three-stop gradient from light grey at the top to a darker grey at the bottom (on a
// dark theme, shades of its button colour).
// UI thread only. Install one instance per toolbar with Install(); the toolbar owns it.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QToolBar;

class ToolstripColors : public QProxyStyle {
    Q_OBJECT
public:
    ToolstripColors();

    static QColor ToolStripGradientBegin() { return QColor(220, 220, 220); }
    static QColor ToolStripGradientMiddle() { return QColor(200, 200, 200); }
    static QColor ToolStripGradientEnd() { return QColor(160, 160, 160); }

    // Gives the toolbar this style; the style becomes the toolbar's child.
    static void Install(QToolBar* toolbar);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    // The gradient above on a light theme; on a dark theme (light button text) the same shading
    // around the theme's button colour, so that the buttons' text stays readable.
    static void paintBackground(QPainter* painter, const QRect& rect, Qt::Orientation orientation,
                                const QPalette& palette);
};
