#include "WindowShadePanel.h"

#include "WindowShadesControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kCornerArc = 14;  // the rounded top corners are drawn as 14 x 14 arcs
constexpr int kImageSize = 16;

QColor parentBackColor(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (!parent) return widget->palette().color(QPalette::Window);
    // In the panel's column (its content inside the scroll area's viewport) the gaps are dark.
    const QWidget* viewport = parent->parentWidget();
    if (viewport && qobject_cast<const WindowShadesControl*>(viewport->parentWidget()))
        return parent->palette().color(QPalette::Dark);
    return parent->palette().color(parent->backgroundRole());
}

}  // namespace

WindowShadePanel::WindowShadePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WindowShadePanel"));
    resize(200, 200);
    expandedSize = height();
    // The page below the header is in the theme's window colour, which its controls' text suits.
    // Set explicitly: children inherit their parent's background role and take a text colour
    // that contrasts with it, and the column around the sections is in the dark shade.
    setBackgroundRole(QPalette::Window);
    setMouseTracking(true);
}

WindowShadePanel* WindowShadePanel::collapsedOver(QWidget* page, const QString& title, const QList<QPixmap>& images) {
    auto* shade = new WindowShadePanel();
    shade->setObjectName(page->objectName() + QStringLiteral("Shade"));
    shade->SetText(title);
    shade->ImageList = images;
    shade->resize(shade->width(), page->height() + kHeaderHeight);
    shade->SetPage(page);
    shade->expandedSize = shade->height();
    shade->bExpanded = 0;
    shade->resize(shade->width(), kHeaderHeight);
    return shade;
}

void WindowShadePanel::SetText(const QString& text) {
    m_text = text;
    update(0, 0, width(), kHeaderHeight);
}

void WindowShadePanel::SetPage(QWidget* page) {
    m_page = page;
    if (!page) return;
    page->setParent(this);
    page->move(0, kHeaderHeight);
    page->resize(width(), page->height());
    // Changing a widget's parent hides it, so it has to be shown again.
    page->show();
}

bool WindowShadePanel::inHeader(const QPoint& point) const {
    return point.y() >= 0 && point.y() < kHeaderHeight && point.x() >= 0 && point.x() < width();
}

void WindowShadePanel::SetExpanded(bool expanded) {
    // The height is saved only while open. A section 200 high collapses to 24 with 200 remembered;
    // collapsing it again must not overwrite that with 24.
    if (bExpanded) expandedSize = height();
    applyExpanded(expanded);
}

void WindowShadePanel::applyExpanded(bool expanded) {
    bExpanded = expanded ? 1 : 0;
    resize(width(), expanded ? expandedSize : kHeaderHeight);
    update();
    // Emitted after the resize because the column reads each section's new height when it lays
    // itself out.
    emit ExpandedChanged();
}

void WindowShadePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), parentBackColor(this));

    // The header: a band with rounded top corners and square bottom corners.
    QPainterPath header;
    header.moveTo(0, kHeaderHeight);
    header.lineTo(0, kCornerArc / 2.0);
    // Angles run counter-clockwise from three o'clock, so this arc starts at the left edge (180)
    // and sweeps clockwise to the top, with a radius of 7.
    header.arcTo(QRectF(0, 0, kCornerArc, kCornerArc), 180, -90);
    header.lineTo(w - kCornerArc / 2.0, 0);
    header.arcTo(QRectF(w - kCornerArc, 0, kCornerArc, kCornerArc), 90, -90);
    header.lineTo(w, kHeaderHeight);
    header.closeSubpath();
    QLinearGradient gradient(0, 0, w, 0);
    gradient.setColorAt(0, startColor);
    gradient.setColorAt(1, endColor);
    painter.fillPath(header, gradient);

    if (h > kHeaderHeight)
        painter.fillRect(QRect(0, kHeaderHeight, w, h - kHeaderHeight),
                         palette().color(QPalette::Window));

    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(8);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    // The width keeps the title clear of the image: at w = 200 the text spans 4 to 176 and the
    // image 180 to 196.
    painter.drawText(QRect(4, 4, w - 28, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     m_text);

    // Both images are needed, as either index may be asked for; with fewer, none is drawn.
    if (ImageList.size() >= 2) {
        const QPixmap& image = ImageList.at(bExpanded ? 1 : 0);
        painter.drawPixmap(QRect(w - 20, 4, kImageSize, kImageSize), image);
    }
}

void WindowShadePanel::mouseMoveEvent(QMouseEvent* event) {
    // The cursor stays as it is during a drag.
    if (event->buttons() == Qt::NoButton)
        setCursor(inHeader(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void WindowShadePanel::leaveEvent(QEvent* event) {
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void WindowShadePanel::mousePressEvent(QMouseEvent* event) {
    overButton = inHeader(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void WindowShadePanel::mouseReleaseEvent(QMouseEvent* event) {
    // The press decides whether a click counts; the release position is not looked at.
    if (event->button() == Qt::LeftButton && overButton) SetExpanded(!bExpanded);
    QWidget::mouseReleaseEvent(event);
}

void WindowShadePanel::resizeEvent(QResizeEvent* event) {
    // The page is anchored to the top, left and right of the section.
    if (m_page) m_page->resize(width(), m_page->height());
    QWidget::resizeEvent(event);
}
