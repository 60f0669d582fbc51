// The part the sun's dials share: a button-shaped drawing surface that turns presses and drags of
// the left mouse button into angles for its owner's spin box, and draws its hand from the centre.
// Each dial says what angle a point means and paints its own face. The owner writes the dial's
// angle and repaints; a dial never changes it itself. UI thread only.
#pragma once

#include <QPushButton>

class QPainter;

namespace KyAzDisplay {

class AngleDial : public QPushButton {
    Q_OBJECT
public:
    explicit AngleDial(QWidget* parent = nullptr);

signals:
    // Left button pressed or dragged at an angle (degrees).
    void AngleChosen(double degrees);

protected:
    // The angle in degrees a point of this dial stands for.
    virtual double AngleOf(const QPoint& point) const = 0;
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
};

}  // namespace KyAzDisplay
