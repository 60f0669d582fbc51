// A compass dial that shows an angle measured clockwise from "up" (the sun's azimuth, the
// drawing's north) and turns presses and drags of the left mouse button into angles for its
// owner's spin box. The owner writes m_Azimuth and repaints; the dial never changes it itself.
// UI thread only.
#pragma once

#include <QPushButton>

namespace KyAzDisplay {

class AzDisplay : public QPushButton {
    Q_OBJECT
public:
    explicit AzDisplay(QWidget* parent = nullptr);

    // Radians, clockwise from up: 0 points up, a quarter turn points right.
    float m_Azimuth = 0.0f;

    // The angle in degrees (0 up, 90 right, +-180 down) of a point of a dial of the given size,
    // measured around the centre of the square of the dial's width.
    static double AngleAt(const QPoint& point, const QSize& size);

signals:
    // Left button pressed or dragged at an angle (degrees).
    void AngleChosen(double degrees);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Mouse(QMouseEvent* event);
};

}  // namespace KyAzDisplay
