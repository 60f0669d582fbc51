// The WalkAbout window's display: a plain child control whose window the host draws its
// interactive preview into. It paints no background of its own (so the host's drawing is not
// erased), is not double-buffered by this class, raises its paint event on every paint (after the
// host has drawn, so the window's overlays lie on top), and treats every key but Tab as an input
// key. UI thread only. m_pInfo is the window's navigation object, never owned.
#pragma once

#include <QWidget>

class CNavInfo;
class QPainter;

class NavDisplay : public QWidget {
    Q_OBJECT
public:
    explicit NavDisplay(QWidget* parent = nullptr);

    CNavInfo* m_pInfo = nullptr;

signals:
    void Paint(QPainter& painter);
    void DisplayMouseDown(QMouseEvent* event);
    void DisplayMouseMove(QMouseEvent* event);
    void DisplayMouseUp(QMouseEvent* event);
    void DisplayMouseWheel(QWheelEvent* event);
    void DisplayKeyDown(QKeyEvent* event);
    void DisplayKeyUp(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
