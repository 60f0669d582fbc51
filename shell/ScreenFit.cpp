/*
 * Works out the size first and then the position, because the range allowed for the corner depends
 * on the final outer size.
 */
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zem {

void fitOnScreen(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame's parts beside the client area; a usual title bar and border until it is known.
    QMargins frame(4, 30, 4, 4);
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    if (outer != inner)
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // With 1920 available and borders of 4 and 4, a 2000 wide window shrinks to 1912; a minimum
    // width of 1950 would win over that.
    const int width = std::max(window->minimumWidth(), std::min(window->width(), area.width() - frame.left() - frame.right()));
    const int height =
        std::max(window->minimumHeight(), std::min(window->height(), area.height() - frame.top() - frame.bottom()));
    if (width != window->width() || height != window->height()) window->resize(width, height);
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    QPoint corner = outer.topLeft();
    // QRect's right() is left + width - 1, hence the + 1. On an area from 0 to 1919, an outer
    // width of 800 limits x to 1120. The inner max keeps std::clamp's bounds in order when the
    // window is larger than the area, and then the top left corner stays visible.
    corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - outerWidth)));
    corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outerHeight)));
    if (corner != outer.topLeft()) window->move(corner);
}

}  // namespace zem
