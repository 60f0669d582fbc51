/*
 * Paints the stored picture, or a plain button-coloured face while there is none, and adds the
 * global release position to the normal click handling.
 */
#include "PictureButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace zem::objects {

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), palette().button());
        return;
    }
    painter.drawImage(rect(), m_picture);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    const bool inside = rect().contains(event->position().toPoint());
    // The base class emits clicked() in here, so a slot on released runs after the clicked()
    // slots.
    QAbstractButton::mouseReleaseEvent(event);
    if (inside && event->button() == Qt::LeftButton) emit released(global);
}

}  // namespace zem::objects
