// A half dial that shows the sun's altitude above the horizon (its hand turns red when the sun is
// at or below the horizon) and turns presses and drags of the left mouse button into altitudes
// for its owner's spin box. The owner writes m_Altitude and repaints. UI thread only.
#pragma once

#include <QPushButton>

namespace KyAzDisplay {

class AltDisplay : public QPushButton {
    Q_OBJECT
public:
    explicit AltDisplay(QWidget* parent = nullptr);

    // Radians above the horizon: 0 points right, a quarter turn points up.
    float m_Altitude = 0.0f;

    // The altitude in degrees (-90 ... 90) of a point of a dial of the given size.
    static double AngleAt(const QPoint& point, const QSize& size);

signals:
    // Left button pressed or dragged at an altitude (degrees).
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
