// The part the sun's dials share: a button-shaped drawing surface that turns presses and drags of
// the left mouse button into angles for its owner's spin box, and draws its hand from the centre.
// Each dial gives the function that says what angle a point means and paints its own face. The owner writes the dial's
// angle and repaints; a dial never changes it itself. UI thread only.
#pragma once

#include <QPushButton>

class QPainter;

namespace KyAzDisplay {

class AngleDial : public QPushButton {
    Q_OBJECT
public:
    // angleAt: the angle in degrees a point of a dial of the given size stands for.
    using AngleAtPoint = double (*)(const QPoint& point, const QSize& size);
    AngleDial(QWidget* parent, AngleAtPoint angleAt);

signals:
    // Left button pressed or dragged at an angle (degrees).
    void AngleChosen(double degrees);

protected:
    // Draws the hand of length r from `centre`, at `radians` counter-clockwise from pointing right.
    static void DrawHand(QPainter& painter, QPointF centre, double r, double radians);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The dial is a drawing surface, not a button: a release clicks nothing.
    void mouseReleaseEvent(QMouseEvent* event) override;

    // pi as the mouse handling has always used it.
    static constexpr double kMousePi = 3.141593;

private:
    void Mouse(QMouseEvent* event);

    AngleAtPoint m_angleAt;
};

}  // namespace KyAzDisplay
