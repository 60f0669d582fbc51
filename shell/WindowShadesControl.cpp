/*
 * Stacks collapsible sections in a vertical scroll area without a layout. Adding a section,
 * toggling one or resizing the area leads to Update, which places the sections by hand and sizes
 * the content widget around them. An event filter paints the dark gaps.
 */
#include "WindowShadesControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "WindowShadePanel.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int kMargin = 4;
}

WindowShadesControl::WindowShadesControl(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("WindowShadesControl"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    // The gaps between the sections are painted in the theme's dark shade; the palettes (and
    // the roles) the sections inherit stay the theme's, so their text suits their pages.
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("shades"));
    m_content->installEventFilter(this);
    setWidget(m_content);
    viewport()->installEventFilter(this);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
}

bool WindowShadesControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && (watched == m_content || watched == viewport())) {
        auto* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), palette().color(QPalette::Dark));
    }
    // The base filter follows the content's resizes to keep the scroll range right, so events
    // still go on to it.
    return QScrollArea::eventFilter(watched, event);
}

void WindowShadesControl::AddShade(WindowShadePanel* shade) {
    shade->setParent(m_content);
    m_shades.append(shade);
    connect(shade, &WindowShadePanel::ExpandedChanged, this, &WindowShadesControl::Update);
    // setParent hides a widget, so the section has to be shown again.
    shade->show();
    Update();
}

void WindowShadesControl::Update() {
    // Resizing the content can show or hide the scroll bar, which resizes the viewport and comes
    // back here through resizeEvent.
    if (m_laying) return;
    m_laying = true;
    // Total height first, so the width can leave room for the scroll bar it will need.
    int offset = kMargin;
    for (const WindowShadePanel* shade : m_shades) offset += shade->height() + kMargin;
    // Sections of 24 and 224 pixels give 4 + 28 + 228 = 260, which scrolls in a height of 250 but
    // not in 260.
    const bool scrolls = offset > height();
    const int scrollBarWidth =
        scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())
                : 0;
    const int shadeWidth = std::max(0, width() - 2 * kMargin - scrollBarWidth);

    int y = kMargin;
    // Walks backwards, so the section added last is at the top.
    for (auto it = m_shades.crbegin(); it != m_shades.crend(); ++it) {
        WindowShadePanel* shade = *it;
        shade->setGeometry(kMargin, y, shadeWidth, shade->height());
        y += shade->height() + kMargin;
    }
    // At least as tall as the control, so a short stack still fills the view.
    m_content->resize(std::max(0, width() - scrollBarWidth), std::max(y, height()));
    m_laying = false;
}

void WindowShadesControl::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    Update();
}
