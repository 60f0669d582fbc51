/*
 * Shows the drawing through a software rasterizer and turns mouse and keyboard input into camera
 * moves, selection and picks. Changes mark the frame dirty; ensureFrame() renders it when painting
 * or a pixel query needs it, and light symbols, tripod and pick prompt are painted over the image.
 * While the user navigates, slow frames drop to half resolution until a timer restores it. A pick
 * blocks its caller in a nested event loop: runPick() stores the request in m_pick, the event
 * handlers fill it in, and finishPick() ends the loop.
 */
#include "Viewport.h"

#include "shell/StringCatalog.h"

#include "Drawing.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {
// Texts come from the string table like the library's, so one language file translates both.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }
}  // namespace

namespace {

// Frames slower than this are drawn at half resolution while the user navigates.
constexpr double kCoarseFrameMs = 25.0;
// Each navigation step restarts this wait, so the full-resolution frame comes only after a pause.
constexpr int kRefineDelayMs = 150;
// Compared with the Manhattan distance from the press: 4 pixels is still a click, 5 is a drag.
constexpr int kClickSlopPixels = 4;
constexpr int kSymbolRadius = 9;

}  // namespace

Viewport::Viewport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewport"));
    setMinimumSize(320, 240);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is down, and the pick crosshair would
    // not follow the mouse.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Qt then skips erasing the background, which relies on paintEvent() covering the whole widget
    // with the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_refineTimer.setSingleShot(true);
    m_refineTimer.setInterval(kRefineDelayMs);
    connect(&m_refineTimer, &QTimer::timeout, this, [this] {
        if (m_divider != 1) {
            m_divider = 1;
            m_dirty = true;
            update();
        }
    });
}

// Ending a running pick lets its nested loop return; runPick() then sees that the widget is gone
// and leaves its members alone.
Viewport::~Viewport() {
    if (m_pickLoop) finishPick(true);
}

// The drawing is not owned and must outlive its use here; null shows an empty one. Both selections
// are cleared because their Ids belong to the previous drawing.
void Viewport::setDrawing(const Drawing* drawing) {
    m_drawing = drawing;
    m_selection.clear();
    m_lightSelection.clear();
    if (m_pickLoop) finishPick(true);
    refresh();
    emit selectionChanged();
}

// To be called after the drawing is edited in place, since nothing here watches it for changes.
void Viewport::refresh() {
    if (m_drawing) {
        // Objects that went away leave the selection.
        std::set<int> kept;
        for (int id : m_selection)
            if (m_drawing->object(id)) kept.insert(id);
        if (kept != m_selection) {
            m_selection = kept;
            emit selectionChanged();
        }
    }
    m_dirty = true;
    update();
}

void Viewport::setCamera(const Camera& camera) {
    m_camera = camera;
    m_dirty = true;
    update();
    emit cameraChanged();
}

void Viewport::fitToExtents() {
    if (!m_drawing) return;
    // The lower bound of 1 keeps a widget of zero height from causing a division by zero.
    m_camera.fit(m_drawing->bounds(), float(width()) / float(std::max(1, height())));
    m_dirty = true;
    update();
    emit cameraChanged();
}

void Viewport::setMode(Mode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    refresh();
}

// Returning on an equal set also stops a loop when a listener answers selectionChanged by setting
// the same selection again.
void Viewport::setSelection(const std::set<int>& ids) {
    if (ids == m_selection) return;
    m_selection = ids;
    refresh();
    emit selectionChanged();
}

// Light symbols belong to the overlay, so a repaint is enough and the rasterized frame stays
// valid.
void Viewport::setHighlightedLights(const std::set<int>& ids) {
    m_lightSelection = ids;
    update();
}

void Viewport::renderNow(int divider) {
    m_raster.resize(width(), height());
    SoftwareRasterizer::Options options;
    options.mode = m_mode;
    options.divider = divider;
    options.selected.insert(m_selection.begin(), m_selection.end());
    // Objects gathered by a running pick are highlighted like the selection but do not join it.
    if (m_pick.kind == PickKind::Objects) options.selected.insert(m_pick.objects.begin(), m_pick.objects.end());
    QElapsedTimer timer;
    timer.start();
    static const Drawing empty;
    m_raster.render(m_drawing ? *m_drawing : empty, m_camera, options);
    // startInteraction() reads this time to decide whether the next frames are drawn coarser.
    m_lastFrameMs = double(timer.nsecsElapsed()) / 1e6;
    m_dirty = false;
}

// Pixel queries answer from the last render, so callers run this first to have it match the
// current camera and size.
void Viewport::ensureFrame() {
    if (m_dirty || m_raster.width() != width() || m_raster.height() != height()) renderNow(m_divider);
}

void Viewport::startInteraction() {
    // The divider stays at 2 until the timer fires, even if coarse frames are quick. A 60 ms frame
    // followed by a 15 ms coarse one therefore does not switch back and forth during a drag.
    if (m_lastFrameMs > kCoarseFrameMs) m_divider = 2;
    m_refineTimer.start();
    m_dirty = true;
    update();
}

void Viewport::paintEvent(QPaintEvent*) {
    ensureFrame();
    QPainter painter(this);
    const QImage& image = m_raster.image();
    // A coarse frame is smaller than the widget and is stretched over it, unsmoothed to keep
    // navigation quick.
    if (image.size() == size()) {
        painter.drawImage(0, 0, image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), image);
    }
    drawOverlay(painter);
}

void Viewport::resizeEvent(QResizeEvent*) {
    m_dirty = true;
}

void Viewport::drawLightSymbols(QPainter& painter) {
    if (!m_drawing) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const DrawingLight& light : m_drawing->lights()) {
        const DrawingLayer* layer = m_drawing->layer(light.layer);
        // A light whose layer cannot be found is still drawn; only a layer that is switched off
        // hides it.
        if (layer && !layer->on) continue;
        QPointF p;
        if (!m_raster.project(light.position, &p)) continue;
        const bool selected = m_lightSelection.count(light.id) > 0;
        QColor color = !light.hasInfo ? QColor(150, 150, 150) : (light.isOn() ? QColor(255, 214, 70) : QColor(140, 120, 60));
        if (selected) color = QColor(90, 180, 255);
        // The wide dark ring goes down first and shows as an outline around the coloured one, so
        // the symbol stands out on light and dark surfaces.
        painter.setPen(QPen(QColor(30, 30, 30), 3.0));
        const double r = 5.0;
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(p, r, r);
        painter.setPen(QPen(color, 1.6));
        // A factor of 100 leaves the colour as it is; 160 dims the fill of a light that is off.
        painter.setBrush(color.darker(light.isOn() ? 100 : 160));
        painter.drawEllipse(p, r, r);
        if (!light.isDirected()) {
            // Eight rays 45 degrees apart, from 7 to 10 pixels out, mark a light without a
            // direction.
            for (int i = 0; i < 8; ++i) {
                const double a = i * 3.14159265 / 4.0;
                painter.drawLine(p + QPointF(std::cos(a), std::sin(a)) * (r + 2.0),
                                 p + QPointF(std::cos(a), std::sin(a)) * (r + 5.0));
            }
        }
        if (light.isDirected()) {
            QPointF q;
            // The aim point is projected separately: if it lies behind the eye, the dashed line is
            // left out and the symbol stays.
            if (m_raster.project(light.aim, &q)) {
                painter.setPen(QPen(color, 1.0, Qt::DashLine));
                painter.drawLine(p, q);
                painter.drawEllipse(q, 2.5, 2.5);
            }
        }
    }
    for (const DrawingPlant& plant : m_drawing->plants()) {
        QPointF p;
        if (!m_raster.project(plant.position, &p)) continue;
        painter.setPen(QPen(QColor(40, 110, 40), 1.5));
        painter.setBrush(QColor(90, 170, 80));
        QPainterPath tree;
        tree.moveTo(p + QPointF(0, -10));
        tree.lineTo(p + QPointF(7, 2));
        tree.lineTo(p + QPointF(-7, 2));
        tree.closeSubpath();
        painter.drawPath(tree);
        painter.drawLine(p + QPointF(0, 2), p + QPointF(0, 6));
    }
}

void Viewport::drawTripod(QPainter& painter) {
    const QPointF origin(36, height() - 36);
    const struct {
        Vec3 axis;
        QColor color;
        const char* label;
    } axes[] = {{{1, 0, 0}, QColor(230, 80, 70), "X"}, {{0, 1, 0}, QColor(110, 200, 90), "Y"}, {{0, 0, 1}, QColor(90, 150, 255), "Z"}};
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& a : axes) {
        // The axis is measured along the camera's right and up directions, with up negated because
        // pixel y grows downward. An axis across the view is 24 pixels long; one pointing along
        // the view shrinks to a dot.
        const QPointF tip = origin + QPointF(dot(a.axis, m_camera.right()), -dot(a.axis, m_camera.trueUp())) * 24.0;
        painter.setPen(QPen(a.color, 2.0));
        painter.drawLine(origin, tip);
        painter.drawText(tip + QPointF(-3, 4) + (tip - origin) * 0.3, QString::fromLatin1(a.label));
    }
}

void Viewport::drawOverlay(QPainter& painter) {
    drawLightSymbols(painter);
    drawTripod(painter);
    // A dashed line joins the given start point to the cursor while the next point is being
    // picked.
    if (m_pick.kind == PickKind::Point && m_pick.from) {
        QPointF a;
        if (m_raster.project(*m_pick.from, &a)) {
            painter.setPen(QPen(QColor(255, 255, 255), 1.0, Qt::DashLine));
            painter.drawLine(a, QPointF(m_hoverPos));
        }
    }
    if (isPicking()) {
        painter.setPen(QPen(QColor(255, 255, 255), 1.0));
        const QPointF c(m_hoverPos);
        painter.drawLine(c - QPointF(12, 0), c + QPointF(12, 0));
        painter.drawLine(c - QPointF(0, 12), c + QPointF(0, 12));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(c - QPointF(4, 4), QSizeF(8, 8)));
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        const QRect box(10, 8, width() - 20, 22);
        painter.fillRect(box.adjusted(-4, -2, 4, 2), QColor(0, 0, 0, 120));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, promptText());
    }
}

QString Viewport::promptText() const {
    return m_pick.prompt + (m_pick.escapeEnds ? str(u"   (Esc when done)", 466) : str(u"   (Esc to cancel)", 467));
}

// Gives the drawn surface under the pixel or, where nothing is drawn, the point where the viewing
// ray meets the plane z = 0.
std::optional<Vec3> Viewport::pointAt(const QPoint& pixel) {
    ensureFrame();
    if (auto p = m_raster.pointAt(pixel.x(), pixel.y())) return p;
    Vec3 origin, dir;
    // The half pixel sends the ray through the pixel's centre instead of its corner.
    m_raster.ray(pixel.x() + 0.5, pixel.y() + 0.5, &origin, &dir);
    // A ray almost parallel to the plane would meet it extremely far away or not at all.
    if (std::abs(dir.z) < 1e-6f) return std::nullopt;
    // Solves origin.z + t * dir.z = 0: from height 10 with dir.z = -0.5, t is 20. A negative t
    // means that the plane lies behind the eye.
    const float t = -origin.z / dir.z;
    if (t <= 0.0f) return std::nullopt;
    return origin + dir * t;
}

int Viewport::objectAt(const QPoint& pixel) {
    ensureFrame();
    return m_raster.objectAt(pixel.x(), pixel.y());
}

// Finds the symbol nearest to the pixel, at most kSymbolRadius away, or 0. It projects with the
// view of the last render, so it matches the symbols on screen.
int Viewport::symbolAt(const QPoint& pixel, bool plants) const {
    if (!m_drawing) return 0;
    int best = 0;
    double bestDist = kSymbolRadius;
    const auto consider = [&](int id, const Vec3& position) {
        QPointF p;
        if (!m_raster.project(position, &p)) return;
        const double d = std::hypot(p.x() - pixel.x(), p.y() - pixel.y());
        // On equal distance the later item wins, which is also the one painted on top.
        if (d <= bestDist) {
            bestDist = d;
            best = id;
        }
    };
    if (plants) {
        for (const DrawingPlant& p : m_drawing->plants()) consider(p.id, p.position);
    } else {
        for (const DrawingLight& l : m_drawing->lights()) consider(l.id, l.position);
    }
    return best;
}

std::optional<Viewport::Pick> Viewport::runPick(Pick pick) {
    // The older pick's loop is told to quit, but its runPick() call sits further down the stack
    // and returns only after this one.
    if (m_pickLoop) finishPick(true);
    m_pick = std::move(pick);
    // The mouse may not move before the first paint, so the crosshair's place is asked for here.
    m_hoverPos = mapFromGlobal(QCursor::pos());
    emit promptChanged(m_pick.prompt);
    // Escape and Enter reach keyPressEvent() only while the viewport has the focus.
    setFocus(Qt::OtherFocusReason);
    m_dirty = true;
    update();
    // The window can be closed while the nested loop runs. After that no member may be touched,
    // hence the check straight after exec().
    QPointer<Viewport> alive(this);
    QEventLoop loop;
    m_pickLoop = &loop;
    loop.exec();
    if (!alive) return std::nullopt;
    m_pickLoop = nullptr;
    emit promptChanged(QString());
    m_dirty = true;
    update();
    // Taking the result leaves an empty Pick behind, so that the next click is not handled as part
    // of this one.
    Pick result = std::exchange(m_pick, Pick{});
    // A pick overtaken by a newer one finds the empty Pick which that one left; done is false, and
    // its caller gets nothing.
    if (result.cancelled || !result.done) return std::nullopt;
    return result;
}

// Only marks the outcome and asks the loop to stop; the calling handler still runs to its end
// before runPick() reads m_pick.
void Viewport::finishPick(bool cancelled) {
    m_pick.done = true;
    m_pick.cancelled = cancelled;
    if (m_pickLoop) m_pickLoop->quit();
}

// Ending with Enter or the right button before anything is picked gives an empty list, while
// cancelling gives nullopt.
std::optional<std::vector<int>> Viewport::pickObjects(const QString& prompt, bool single) {
    Pick pick;
    pick.kind = PickKind::Objects;
    pick.single = single;
    pick.prompt = prompt;
    const std::optional<Pick> result = runPick(std::move(pick));
    if (!result) return std::nullopt;
    return result->objects;
}

// escapeEnds changes only the prompt's wording: Escape still returns nullopt, which a caller
// asking for several points can take as the end of its series.
std::optional<Vec3> Viewport::pickPoint(const QString& prompt, const std::optional<Vec3>& from, bool escapeEnds) {
    Pick pick;
    pick.kind = PickKind::Point;
    pick.prompt = prompt;
    pick.from = from;
    pick.escapeEnds = escapeEnds;
    const std::optional<Pick> result = runPick(std::move(pick));
    if (!result) return std::nullopt;
    return result->point;
}

std::optional<std::pair<Vec3, Vec3>> Viewport::pickSurface(const QString& prompt) {
    Pick pick;
    pick.kind = PickKind::Surface;
    pick.prompt = prompt;
    const std::optional<Pick> result = runPick(std::move(pick));
    if (!result) return std::nullopt;
    return std::make_pair(result->point, result->normal);
}

std::optional<int> Viewport::pickSymbol(const QString& prompt, bool plants, bool escapeEnds) {
    Pick pick;
    pick.kind = PickKind::Symbol;
    pick.plants = plants;
    pick.prompt = prompt;
    pick.escapeEnds = escapeEnds;
    const std::optional<Pick> result = runPick(std::move(pick));
    if (!result) return std::nullopt;
    return result->symbol;
}

void Viewport::handleClick(const QPoint& pos, Qt::KeyboardModifiers modifiers) {
    switch (m_pick.kind) {
    case PickKind::None: {
        const int id = objectAt(pos);
        // A plain click starts from an empty set, so clicking the background clears the selection.
        // With Ctrl or Shift the old set is kept; Ctrl toggles the object and Shift only adds it.
        std::set<int> sel = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) ? m_selection : std::set<int>{};
        if (id != 0) {
            if ((modifiers & Qt::ControlModifier) && m_selection.count(id)) sel.erase(id);
            else sel.insert(id);
        }
        setSelection(sel);
        return;
    }
    case PickKind::Objects: {
        const int id = objectAt(pos);
        if (id == 0) return;
        auto it = std::find(m_pick.objects.begin(), m_pick.objects.end(), id);
        // Ctrl takes an object out; another click adds it once, so the list keeps the order of
        // picking without duplicates.
        if (modifiers & Qt::ControlModifier) {
            if (it != m_pick.objects.end()) m_pick.objects.erase(it);
        } else if (it == m_pick.objects.end()) {
            m_pick.objects.push_back(id);
        }
        // The highlight is part of the rasterized image, so repainting the overlay alone would not
        // show it.
        m_dirty = true;
        update();
        if (m_pick.single && !m_pick.objects.empty()) finishPick(false);
        return;
    }
    case PickKind::Point:
        if (auto p = pointAt(pos)) {
            // This is 0 when the point came from the plane z = 0 and not from an object.
            m_lastPickedObject = objectAt(pos);
            m_pick.point = *p;
            finishPick(false);
        }
        return;
    case PickKind::Surface:
        if (auto p = pointAt(pos)) {
            m_lastPickedObject = objectAt(pos);
            m_pick.point = *p;
            const auto n = m_raster.normalAt(pos.x(), pos.y());
            // Without a triangle under the pixel the point is on the plane z = 0, so the normal is
            // vertical and faces the eye: up for eye.z = 5, down for -5.
            m_pick.normal = n.value_or(Vec3{0.0f, 0.0f, m_camera.eye.z >= 0.0f ? 1.0f : -1.0f});
            finishPick(false);
        }
        return;
    case PickKind::Symbol:
        // Id 0 means no symbol was near enough; the pick goes on and the user can click again.
        if (const int id = symbolAt(pos, m_pick.plants)) {
            m_pick.symbol = id;
            finishPick(false);
        }
        return;
    }
}

void Viewport::mousePressEvent(QMouseEvent* event) {
    m_pressPos = m_lastPos = event->position().toPoint();
    m_moved = false;
    if (event->button() == Qt::LeftButton) {
        // Every left press starts as a possible drag; the release decides whether it was a click.
        // During a pick, Shift does not switch to panning.
        m_drag = (event->modifiers() & Qt::ShiftModifier) && !isPicking() ? Drag::Pan : Drag::Orbit;
    } else if (event->button() == Qt::MiddleButton) {
        m_drag = Drag::Pan;
    } else if (event->button() == Qt::RightButton && m_pick.kind == PickKind::Objects) {
        finishPick(false);
    }
}

void Viewport::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    m_hoverPos = pos;
    // Once set, this stays set until the release, so a drag that returns to its start is not taken
    // for a click.
    if (m_drag != Drag::None && (pos - m_pressPos).manhattanLength() > kClickSlopPixels) m_moved = true;
    if (m_drag != Drag::None && m_moved) {
        const QPoint delta = pos - m_lastPos;
        if (m_drag == Drag::Orbit) {
            m_camera.orbit(-float(delta.x()) * 0.008f, float(delta.y()) * 0.008f);
        } else {
            // Both directions are divided by the height, so a pixel of movement counts the same
            // sideways and upward.
            m_camera.pan(float(delta.x()) / float(std::max(1, height())), float(delta.y()) / float(std::max(1, height())));
        }
        emit cameraChanged();
        startInteraction();
    } else if (isPicking()) {
        update();
    }
    // Updated even below the click threshold, so the camera does not jump by those first pixels
    // when a drag begins.
    m_lastPos = pos;
}

void Viewport::mouseReleaseEvent(QMouseEvent* event) {
    // Kept before the reset because handleClick() must run with the drag state already cleared.
    const bool wasDrag = m_moved;
    m_drag = Drag::None;
    m_moved = false;
    if (event->button() == Qt::LeftButton && !wasDrag) handleClick(event->position().toPoint(), event->modifiers());
}

void Viewport::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) fitToExtents();
    else mousePressEvent(event);
}

void Viewport::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units. Fine scrolling gives fractions of a step, and a purely
    // horizontal turn gives 0.
    const float steps = float(event->angleDelta().y()) / 120.0f;
    if (steps == 0.0f) return;
    // Zoom toward the point under the cursor.
    const QPoint pos = event->position().toPoint();
    // One step forward gives 0.85, two give 0.7225, and one step back gives about 1.18.
    const float factor = std::pow(0.85f, steps);
    if (auto p = m_raster.pointAt(pos.x(), pos.y())) {
        // Eye and target shift together, keeping the viewing direction: at 0.85 they move 15% of
        // the way from the target to the point. Over the background there is no point, and only
        // the dolly below applies.
        const Vec3 shift = (*p - m_camera.target) * (1.0f - factor);
        m_camera.target += shift;
        m_camera.eye += shift;
    }
    m_camera.dolly(factor);
    emit cameraChanged();
    startInteraction();
}

void Viewport::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (isPicking()) finishPick(true);
        else setSelection({});
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The other kinds need a click to supply their result, so Enter does not end them.
        if (m_pick.kind == PickKind::Objects) finishPick(false);
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void Viewport::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends move and drop events only after the enter event has been accepted.
    if (event->mimeData()->hasFormat(materialMimeType())) event->acceptProposedAction();
}

void Viewport::dragMoveEvent(QDragMoveEvent* event) {
    // Checked on each move so that the cursor shows whether a drop here would hit an object.
    const bool onObject = objectAt(event->position().toPoint()) != 0;
    if (event->mimeData()->hasFormat(materialMimeType()) && onObject) event->acceptProposedAction();
    else event->ignore();
}

void Viewport::dropEvent(QDropEvent* event) {
    const int id = objectAt(event->position().toPoint());
    if (id == 0 || !event->mimeData()->hasFormat(materialMimeType())) return;
    // The payload is the material's name in UTF-8; assigning it is left to the receiver of the
    // signal.
    const QString name = QString::fromUtf8(event->mimeData()->data(materialMimeType()));
    event->acceptProposedAction();
    emit materialDropped(id, name);
}
