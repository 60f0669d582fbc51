/*
 * Maps a mouse point to an altitude and paints the arc and the hand for m_Altitude.
 */
#include "AltDisplay.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace KyAzDisplay {

double AltDisplay::AngleAt(const QPoint& point, const QSize& size) {
    const int cx = size.width() / 2;
    const int cy = size.height() / 2;
    const int dx = point.x() - cx;
    const int dy = cy - point.y();
    // On a 100 x 100 dial the point (20, 20) gives dx -30 and dy 30, so 135 degrees, which the
    // clamp brings to 90: the left half counts as straight up or down.
    const double degrees = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / kMousePi;
    return std::clamp(degrees, -90.0, 90.0);
}

void AltDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QColor ink = m_Altitude > 0.0f ? palette().color(QPalette::ButtonText) : QColor(255, 0, 0);
    painter.setPen(QPen(ink, 2));
    const QRectF box = QRectF(rect()).adjusted(20, 20, -20, -20);
    // Qt counts arc angles in sixteenths of a degree.
    painter.drawArc(box, -90 * 16, 180 * 16);  // the right half: from below through the horizon to above
    const double r = box.width() / 2.0;
    const double c = r + 20.0;
    DrawHand(painter, QPointF(c, c), r, static_cast<double>(m_Altitude));
}

}  // namespace KyAzDisplay
