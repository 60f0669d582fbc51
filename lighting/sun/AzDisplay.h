// A compass dial that shows an angle measured clockwise from "up" (the sun's azimuth, the
// drawing's north); presses and drags give angles. UI thread only.
#pragma once

#include "AngleDial.h"

namespace KyAzDisplay {

class AzDisplay : public AngleDial {
    Q_OBJECT
public:
    explicit AzDisplay(QWidget* parent = nullptr) : AngleDial(parent, &AngleAt) {}

    // Radians, clockwise from up: 0 points up, a quarter turn points right.
    float m_Azimuth = 0.0f;

    // The angle in degrees (0 up, 90 right, +-180 down) of a point of a dial of the given size,
    // measured around the centre of the square of the dial's width.
    static double AngleAt(const QPoint& point, const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace KyAzDisplay
