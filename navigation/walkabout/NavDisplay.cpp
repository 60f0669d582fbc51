#include "NavDisplay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

NavDisplay::NavDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NavDisplay"));
    // The host paints the whole area; Qt must not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

bool NavDisplay::event(QEvent* event) {
    // Arrow and page keys (and Backtab) reach the key handler instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void NavDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    emit Paint(painter);
}

void NavDisplay::mousePressEvent(QMouseEvent* event) { emit DisplayMouseDown(event); }
void NavDisplay::mouseMoveEvent(QMouseEvent* event) { emit DisplayMouseMove(event); }
void NavDisplay::mouseReleaseEvent(QMouseEvent* event) { emit DisplayMouseUp(event); }
void NavDisplay::wheelEvent(QWheelEvent* event) {
    emit DisplayMouseWheel(event);
    event->accept();
}
void NavDisplay::keyPressEvent(QKeyEvent* event) {
    emit DisplayKeyDown(event);
    event->accept();
}
void NavDisplay::keyReleaseEvent(QKeyEvent* event) { emit DisplayKeyUp(event); }
