// A half dial that shows the sun's altitude above the horizon (its hand turns red when the sun is
// at or below the horizon); presses and drags give altitudes. UI thread only.
#pragma once

#include "AngleDial.h"

namespace KyAzDisplay {

class AltDisplay : public AngleDial {
    Q_OBJECT
public:
    explicit AltDisplay(QWidget* parent = nullptr) : AngleDial(parent, &AngleAt) {}

    // Radians above the horizon: 0 points right, a quarter turn points up.
    float m_Altitude = 0.0f;

    // The altitude in degrees (-90 ... 90) of a point of a dial of the given size.
    static double AngleAt(const QPoint& point, const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace KyAzDisplay
