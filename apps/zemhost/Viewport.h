// The drawing's viewport: draws the drawing with the software rasterizer (no OpenGL), navigates
// (orbit with the left button, pan with the middle button or Shift+left, zoom with the wheel,
// fit), selects objects and runs the interactive picks the host services need. A pick runs a
// local event loop and returns when the user has picked, or nothing after Escape.
// UI thread only. The drawing is not owned; the window tells the viewport when it changed.
#pragma once

#include "Camera.h"
#include "SoftwareRasterizer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <set>
#include <vector>

class Drawing;
class QEventLoop;

class Viewport : public QWidget {
    Q_OBJECT
public:
    using Mode = SoftwareRasterizer::Mode;

    explicit Viewport(QWidget* parent = nullptr);
    ~Viewport() override;

    void setDrawing(const Drawing* drawing);
    // The drawing changed: draw it again.
    void refresh();

    const Camera& camera() const { return m_camera; }
    void setCamera(const Camera& camera);
    void fitToExtents();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // Selected objects and highlighted lights, by Id.
    const std::set<int>& selection() const { return m_selection; }
    void setSelection(const std::set<int>& ids);
    const std::set<int>& highlightedLights() const { return m_lightSelection; }
    void setHighlightedLights(const std::set<int>& ids);

    // Interactive picks. Each shows its prompt, waits for the user and returns nothing when the
    // user pressed Escape (or the viewport went away).
    // Objects: clicks add objects (Ctrl+click removes); Enter or a right click ends; with
    // single set the first object picked ends the pick.
    std::optional<std::vector<int>> pickObjects(const QString& prompt, bool single = false);
    // A point on the surface under the cursor, or on the ground (z = 0) where there is none.
    // With from set, a rubber band is drawn from that point.
    std::optional<Vec3> pickPoint(const QString& prompt, const std::optional<Vec3>& from = std::nullopt,
                                  bool escapeEnds = false);
    // A point and the surface normal there, facing the viewer (the ground's when picked there).
    std::optional<std::pair<Vec3, Vec3>> pickSurface(const QString& prompt);
    // A light or plant symbol; returns its Id. With escapeEnds set the prompt tells the user that
    // Escape ends a series of picks rather than cancelling one.
    std::optional<int> pickSymbol(const QString& prompt, bool plants, bool escapeEnds = false);
    bool isPicking() const { return m_pick.kind != PickKind::None; }
    // The prompt shown over the view while picking, with what Escape does.
    QString promptText() const;
    // The object under the last point or surface picked (0: the ground).
    int lastPickedObject() const { return m_lastPickedObject; }

    // The point of the drawing seen at a pixel (surface or ground); nothing when the ray misses.
    std::optional<Vec3> pointAt(const QPoint& pixel);
    int objectAt(const QPoint& pixel);
    // The light (or plant) whose symbol is within a few pixels of the point; 0 when none.
    int symbolAt(const QPoint& pixel, bool plants) const;

    // Time the last frame took to draw.
    double lastFrameMs() const { return m_lastFrameMs; }
    // Draws a frame now at the given resolution divider (benchmarks, screenshots).
    void renderNow(int divider = 1);
    const QImage& frame() const { return m_raster.image(); }

    static QString materialMimeType() { return QStringLiteral("application/x-zem-material"); }

signals:
    void selectionChanged();
    void promptChanged(const QString& prompt);
    // A material was dropped on an object.
    void materialDropped(int objectId, const QString& material);
    void cameraChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class PickKind { None, Objects, Point, Surface, Symbol };
    enum class Drag { None, Orbit, Pan };
    struct Pick {
        PickKind kind = PickKind::None;
        bool single = false;
        bool plants = false;
        bool done = false;
        bool cancelled = false;
        std::optional<Vec3> from;
        std::vector<int> objects;
        Vec3 point;
        Vec3 normal;
        int symbol = 0;
        QString prompt;
        bool escapeEnds = false;
    };

    void ensureFrame();
    void startInteraction();
    // Runs `pick` until it is done; the finished pick, or nothing when it was cancelled.
    std::optional<Pick> runPick(Pick pick);
    void finishPick(bool cancelled);
    void handleClick(const QPoint& pos, Qt::KeyboardModifiers modifiers);
    void drawOverlay(QPainter& painter);
    void drawLightSymbols(QPainter& painter);
    void drawTripod(QPainter& painter);

    const Drawing* m_drawing = nullptr;
    SoftwareRasterizer m_raster;
    Camera m_camera;
    Mode m_mode = Mode::Shaded;
    std::set<int> m_selection;
    std::set<int> m_lightSelection;
    bool m_dirty = true;
    int m_divider = 1;
    double m_lastFrameMs = 0.0;
    QTimer m_refineTimer;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QPoint m_lastPos;
    QPoint m_hoverPos;
    bool m_moved = false;

    Pick m_pick;
    int m_lastPickedObject = 0;
    QEventLoop* m_pickLoop = nullptr;
};
