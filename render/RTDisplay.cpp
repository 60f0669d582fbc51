/*
 * Paints a view's current image at the top left over grey. A paint asks the view to draw; the
 * image comes back through the display sink into m_target, from which it is painted. Resizes are
 * passed to m_target so that the sink knows the size.
 */
#include "RTDisplay.h"

#include <kyobjects/CKyView.h>

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

namespace KyDisplayForm {

RTDisplay::RTDisplay(QWidget* parent) : QWidget(parent), m_target(this) {
    setObjectName(QStringLiteral("rtDisplay"));
    // The whole area is painted every time: no separate background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Gives the sink a size before the first resize event.
    m_target.setSize(width(), height());
}

RTDisplay::~RTDisplay() = default;

void RTDisplay::requestRepaint() { QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection); }

void RTDisplay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_target.setSize(event->size().width(), event->size().height());
}

void RTDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The pointer must equal the address m_target registered, as the sink looks the target up by
    // it.
    if (m_pView && m_pView->DisplayRaytracingInWindow(static_cast<void*>(this))) {
        const QImage image = m_target.latest();
        if (!image.isNull()) {
            painter.fillRect(rect(), QColor(128, 128, 128));
            painter.drawImage(0, 0, image);
            return;
        }
    }
    painter.fillRect(rect(), QColor(128, 128, 128));
}

}  // namespace KyDisplayForm
