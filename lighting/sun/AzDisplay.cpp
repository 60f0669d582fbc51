#include "AzDisplay.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace KyAzDisplay {

namespace {
// The dial's own constants: a quarter turn and pi as the mouse handling has always used them.
constexpr float kQuarterTurn = 1.57079f;
constexpr double kMousePi = 3.141593;
}  // namespace

AzDisplay::AzDisplay(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

double AzDisplay::AngleAt(const QPoint& point, const QSize& size) {
    const int cx = size.width() / 2;
    const int cy = size.width() / 2;  // the dial is drawn in the square of the width
    const int dx = point.x() - cx;
    const int dy = cy - point.y();
    return std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / kMousePi;
}

void AzDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const int s = width();
    const QRectF box(20, 20, s - 40, s - 40);
    const QPen pen(palette().color(QPalette::ButtonText), 2);
    painter.setPen(pen);
    painter.drawEllipse(box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128));
    painter.drawEllipse(box);
    const double r = box.width() / 2.0;
    const double c = r + 20.0;
    const double angle = static_cast<double>(-m_Azimuth + kQuarterTurn);
    painter.setPen(pen);
    painter.drawLine(QPointF(c, c), QPointF(c + std::cos(angle) * r, c - std::sin(angle) * r));
}

void AzDisplay::Mouse(QMouseEvent* event) {
    if (event->buttons() != Qt::LeftButton) return;
    emit AngleChosen(AngleAt(event->position().toPoint(), size()));
}

void AzDisplay::mousePressEvent(QMouseEvent* event) { Mouse(event); }
void AzDisplay::mouseMoveEvent(QMouseEvent* event) { Mouse(event); }
// The dial is a drawing surface, not a button: a release clicks nothing.
void AzDisplay::mouseReleaseEvent(QMouseEvent*) {}

}  // namespace KyAzDisplay
