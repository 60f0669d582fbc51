/*
 * Turns left-button presses and drags into AngleChosen through the function given to the
 * constructor, and draws the hand for the derived dials.
 */
#include "AngleDial.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace KyAzDisplay {

AngleDial::AngleDial(QWidget* parent, AngleAtPoint angleAt) : QPushButton(parent), m_angleAt(angleAt) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AngleDial::DrawHand(QPainter& painter, QPointF centre, double r, double radians) {
    painter.drawLine(centre, QPointF(centre.x() + std::cos(radians) * r, centre.y() - std::sin(radians) * r));
}

void AngleDial::Mouse(QMouseEvent* event) {
    // The whole button set must equal the left button: a move with none held, or with a second one
    // down, gives no angle.
    if (event->buttons() != Qt::LeftButton) return;
    emit AngleChosen(m_angleAt(event->position().toPoint(), size()));
}

void AngleDial::mousePressEvent(QMouseEvent* event) { Mouse(event); }
void AngleDial::mouseMoveEvent(QMouseEvent* event) { Mouse(event); }
void AngleDial::mouseReleaseEvent(QMouseEvent*) {}

}  // namespace KyAzDisplay
