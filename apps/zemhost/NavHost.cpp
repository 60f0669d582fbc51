/*
 * Keeps the WalkAbout camera in its own CKyView, draws its preview into an attached widget, and
 * stores named views and other items in the drawing. Movements read the camera with cameraOf,
 * change it with setCamera and end in cameraChanged, which passes the two-point shift to the view
 * and redraws. The view works in metres and the drawing in its own units, so lengths are converted
 * by metersPerUnit between them. Stored items are edited on a copy of the drawing's NavStore, and
 * store writes it back only when it differs. After detach, drawing returns null, which stops the
 * preview and access to stored items.
 */
#include "NavHost.h"

#include "shell/StringCatalog.h"

#include "shell/PictureFileReader.h"

#include "DocumentSync.h"
#include "Drawing.h"
#include "HostServices.h"
#include "HostWindow.h"
#include "ViewSetup.h"
#include "Viewport.h"

#include "host/CControlPanelDlg.h"
#include "host/CNavViewCB.h"
#include "host/WindowWrapper.h"
#include "render/CRaytraceView.h"
#include "render/RaytraceForm.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyHdrImage.h>
#include <kyobjects/CKyToolkit.h>
#include <kyobjects/CKyView.h>

#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

using nav::fromZ;
using nav::toZ;

namespace {

constexpr float kPi = 3.1415927f;
// Turning and tilting per unit of movement.
constexpr float kTurnPerUnit = 2.0f * kPi / 180.0f;
// Stops short of the vertical, so a tilted view still has a horizontal part from which its heading
// can be read.
constexpr float kMaxPitch = 89.0f * kPi / 180.0f;
// The shift is the tangent of a tilt; 3 corresponds to about 71.6 degrees.
constexpr float kMaxShift = 3.0f;

Vec3 fromArray(const float v[3]) { return {v[0], v[1], v[2]}; }

void toArray(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// A horizontal direction for a view direction (the walking direction); null for a vertical view.
Vec3 horizontal(const Vec3& d) {
    const Vec3 h{d.x, d.y, 0.0f};
    return length(h) > 1e-6f ? normalized(h) : Vec3{};
}

// Rounding can leave z a little outside -1 to 1, where asin would return NaN.
float pitchOf(const Vec3& d) { return std::asin(std::clamp(normalized(d).z, -1.0f, 1.0f)); }

// Keeps the heading of d and replaces its pitch. A vertical d has no heading and is given +Y.
Vec3 withPitch(const Vec3& d, float pitch) {
    Vec3 h = horizontal(d);
    if (length(h) == 0.0f) h = {0.0f, 1.0f, 0.0f};
    return normalized(h * std::cos(pitch) + Vec3{0.0f, 0.0f, std::sin(pitch)});
}

bool isHdrFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("hdr") || suffix == QLatin1String("exr");
}

// Reduces the image to 8 bits per channel by rounding: 0.5 becomes 128, and 2.0 is cut to 255. A
// file that cannot be read gives a null picture, which SetBackground reports as failure.
QImage hdrPicture(const QString& path) {
    CKyHdrImage image;
    if (!image.Init(reinterpret_cast<const char16_t*>(path.utf16())) || image.Width() <= 0) return {};
    QImage picture(image.Width(), image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) {
            float c[3];
            // Rows are read in reverse: the picture's top line takes the image's last row.
            image.Color(x, image.Height() - 1 - y, c);
            line[x] = qRgb(std::clamp(int(c[0] * 255.0f + 0.5f), 0, 255), std::clamp(int(c[1] * 255.0f + 0.5f), 0, 255),
                           std::clamp(int(c[2] * 255.0f + 0.5f), 0, 255));
        }
    }
    return picture;
}

}  // namespace

NavHost::NavHost(HostWindow* window) : m_pWindow(window), m_view(std::make_unique<CKyView>(window->document())) {
    // Points at the view m_view owns, so it is valid only as long as this host.
    m_pNavView = m_view.get();
    m_view->SetResolutionType(CKyView::kResolutionPixels);
    // A new WalkAbout camera starts where the drawing's viewport looks.
    const QSize size = window->viewportSize();
    view_setup::applyCameraOnly(*m_view, window->viewport()->camera(), metersPerUnit(), std::max(1, size.width()),
                                std::max(1, size.height()));
    levelUp();
    // cameraChanged restarts this timer on large displays, so the full drawing comes 150 ms after
    // the last movement rather than during it.
    m_refine.setSingleShot(true);
    m_refine.setInterval(150);
    connect(&m_refine, &QTimer::timeout, this, [this] { drawPreview(1); });
}

NavHost::~NavHost() {
    if (m_display) m_display->removeEventFilter(this);
}

// From here on drawing() returns null. The timer is stopped too, so no delayed preview comes after
// the detach.
void NavHost::detach() {
    m_detached = true;
    m_refine.stop();
}

bool NavHost::isInUse() const { return m_display && m_display->window() && m_display->window()->isVisible(); }

Drawing* NavHost::drawing() const { return m_detached ? nullptr : &m_pWindow->drawing(); }

double NavHost::metersPerUnit() const { return m_pWindow->drawing().metersPerUnit(); }

// Takes the whole edited store. An equal one returns early, so saving something unchanged does not
// mark the drawing as changed.
void NavHost::store(NavStore changed, const QString& what) {
    Drawing* d = drawing();
    if (!d || changed == d->navigation()) return;
    d->setNavigation(std::move(changed));
    m_pWindow->noteDrawingChanged(what);
}

// One step is 2 percent of the bounds' diameter, but at least 5 cm. In a millimetre drawing the
// minimum is 50 units, while a radius of 10000 units gives steps of 400.
float NavHost::stepUnits() const {
    const Drawing* d = drawing();
    const float minimum = float(0.05 / metersPerUnit());
    if (!d) return minimum;
    const Bounds b = d->bounds();
    return b.isEmpty() ? minimum : std::max(minimum, b.radius() * 2.0f * 0.02f);
}

// ---- the camera ---------------------------------------------------------------------------------

void NavHost::cameraOf(Vec3* eyeMeters, Vec3* direction) const {
    float e[3], d[3];
    m_view->EyePoint(e);
    m_view->ViewDirection(d);
    *eyeMeters = fromArray(e);
    *direction = normalized(fromArray(d));
}

void NavHost::levelUp() {
    // The viewport's camera comes with its tilted up vector; this camera's up is always +Z, which
    // a level panorama and a two-point view need (a perspective view looks the same either way).
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    // Looking straight up or down, the viewport's up is the only one that says which way is up.
    if (std::fabs(dir.z) < 0.999f) setCamera(eye, dir);
}

// The eye must already be in metres. The direction may have any length but zero, since it is
// normalized here, and up is reset to +Z on each call, which keeps the camera from rolling.
void NavHost::setCamera(const Vec3& eyeMeters, const Vec3& direction) {
    float e[3], d[3];
    toArray(eyeMeters, e);
    toArray(normalized(direction), d);
    m_view->SetEyePoint(e);
    m_view->SetViewDirection(d);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_view->SetUpVector(up);
}

void NavHost::move(const Vec3& deltaUnits) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    setCamera(eye + deltaUnits * float(metersPerUnit()), dir);
    cameraChanged();
}

// Rotates the direction about the vertical axis, counterclockwise seen from above for positive
// angles: 90 degrees takes +X to +Y. z is left alone, so the pitch stays.
void NavHost::turn(float radians) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    const float c = std::cos(radians), s = std::sin(radians);
    setCamera(eye, {dir.x * c - dir.y * s, dir.x * s + dir.y * c, dir.z});
    cameraChanged();
}

// In two-point perspective the tangent of the angle is added to the shift, so one unit of
// WalkTilt, 2 degrees, adds about 0.035. In the other projections the pitch itself changes and
// stops at kMaxPitch.
void NavHost::tilt(float radians) {
    if (m_projection == kTwoPointPerspective) {
        // Two-point perspective keeps the camera level; the picture shifts instead.
        m_shift = std::clamp(m_shift + std::tan(radians), -kMaxShift, kMaxShift);
        cameraChanged();
        return;
    }
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    setCamera(eye, withPitch(dir, std::clamp(pitchOf(dir) + radians, -kMaxPitch, kMaxPitch)));
    cameraChanged();
}

void NavHost::WalkForward(float amount) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    Vec3 h = horizontal(dir);
    // A vertical view has no walking direction, so the step follows the view itself.
    if (length(h) == 0.0f) h = dir;
    move(h * (amount * stepUnits()));
}

void NavHost::WalkTurn(float amount) { turn(amount * kTurnPerUnit); }
void NavHost::WalkTilt(float amount) { tilt(amount * kTurnPerUnit); }
void NavHost::MoveVertical(float amount) { move(Vec3{0.0f, 0.0f, amount * stepUnits()}); }

void NavHost::FlyForward(float amount) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    move(dir * (amount * stepUnits()));
}

// Flying takes its turn and tilt with the opposite sign to walking: a positive amount here turns
// clockwise seen from above.
void NavHost::FlyTurn(float amount) { turn(-amount * kTurnPerUnit); }
void NavHost::FlyTilt(float amount) { tilt(-amount * kTurnPerUnit); }

void NavHost::MoveSideways(float amount) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    // For a view along +Y this gives +X. A vertical view makes the product vanish, and +X is used
    // instead.
    Vec3 right = cross(dir, Vec3{0.0f, 0.0f, 1.0f});
    right = length(right) > 1e-6f ? normalized(right) : Vec3{1.0f, 0.0f, 0.0f};
    move(right * (amount * stepUnits()));
}

// The upper limit stays just under pi, so the tangent of half the angle that previewCamera takes
// remains finite. NaN is turned away first, because clamp would let it through.
void NavHost::SetFOV(float radians) {
    if (!std::isfinite(radians)) return;
    m_view->SetFieldOfView(std::clamp(radians, 1e-3f, 3.1f));
    cameraChanged();
}

float NavHost::GetFOV() { return m_view->FieldOfView(); }

float NavHost::GetVerticalShift() { return m_projection == kTwoPointPerspective ? m_shift : 0.0f; }

// Reads the drawing's viewport into the view and then fits it to the current projection. levelUp
// has to run before the pitch is read, since the two-point case starts from the levelled camera.
void NavHost::GetCurrentView() {
    const QSize size = m_pWindow->viewportSize();
    view_setup::applyCameraOnly(*m_view, m_pWindow->viewport()->camera(), metersPerUnit(), std::max(1, size.width()),
                                std::max(1, size.height()));
    m_view->SetProjection(m_projection == kPanorama ? CKyView::kPanorama : CKyView::kPerspective);
    levelUp();
    if (m_projection == kTwoPointPerspective) {
        Vec3 eye, dir;
        cameraOf(&eye, &dir);
        // The viewport's tilt moves into the shift: looking down at 45 degrees becomes a level
        // camera with a shift of -1.
        m_shift = std::clamp(std::tan(pitchOf(dir)), -kMaxShift, kMaxShift);
        setCamera(eye, withPitch(dir, 0.0f));
    }
    cameraChanged();
}

// Passes the viewport's own size, because the vertical angle previewCamera computes depends on the
// proportions of the picture. From a panorama the viewport receives the 120 degree perspective.
void NavHost::SetCurrentView() {
    const QSize size = m_pWindow->viewportSize();
    m_pWindow->viewport()->setCamera(previewCamera(std::max(1, size.width()), std::max(1, size.height())));
}

Camera NavHost::previewCamera(int width, int height) const {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    const float m = float(metersPerUnit());
    Camera c;
    c.eye = eye / m;
    // Without a usable eye distance the target is put one drawing unit ahead, so that it does not
    // fall on the eye.
    const float distance = m_view->EyeDistance() > 0.0f ? m_view->EyeDistance() / m : 1.0f;
    c.target = c.eye + dir * distance;
    c.up = {0.0f, 0.0f, 1.0f};
    // The view's angle spans the image width; the rasterizer's spans its height.
    float horizontalFov = m_view->FieldOfView();
    // A panorama cannot be shown flat: the preview shows the widest perspective that reads well.
    if (m_projection == kPanorama) horizontalFov = 120.0f * kPi / 180.0f;
    const float aspect = float(std::max(1, height)) / float(std::max(1, width));
    // Half angles are converted through their tangents: 90 degrees across a picture twice as wide
    // as high gives 2 * atan(1 * 0.5), about 53 degrees vertically.
    c.fovDeg = 2.0f * std::atan(std::tan(horizontalFov / 2.0f) * aspect) * 180.0f / kPi;
    return c;
}

// ---- the preview --------------------------------------------------------------------------------

int NavHost::AttachDisplay(HWND display) {
    QWidget* widget = zem::WindowWrapper(display).widget();
    if (!widget || m_detached) return 0;
    // The previous widget loses the filter first; otherwise its paint events would still arrive
    // here.
    if (m_display) m_display->removeEventFilter(this);
    m_display = widget;
    widget->installEventFilter(this);
    drawPreview(1);
    return 1;
}

bool NavHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_display && event->type() == QEvent::Paint && !m_frame.isNull()) {
        // The preview goes down first; the window's own painting (its overlays) follows.
        QPainter painter(m_display);
        // Smoothing is needed only when the frame was drawn at another width than the display, as
        // after a coarse drawing.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_frame.width() != m_display->width());
        painter.drawImage(m_display->rect(), m_frame);
    }
    // The base method returns false, so the paint event goes on to the widget, which then paints
    // over the frame.
    return QObject::eventFilter(watched, event);
}

void NavHost::SetAspect(float heightOverWidth) {
    if (std::isfinite(heightOverWidth) && heightOverWidth > 0.0f) m_aspect = heightOverWidth;
    // The window edits the view's clipping directly and then draws its overlays: the preview
    // follows here.
    if (m_view->NearClippingPlane() != m_drawnClip[0] || m_view->FarClippingPlane() != m_drawnClip[1]) drawPreview(1);
}

void NavHost::RedrawDisplay(HWND display) {
    if (zem::WindowWrapper(display).widget() != m_display) return;
    // The drawing below is already at full resolution, so a pending refinement would only repeat
    // it.
    m_refine.stop();
    drawPreview(1);
}

// Call this after changing the camera, the projection or the shift. The limit is on the area: 640
// by 480 pixels is already large, 600 by 500 is not.
void NavHost::cameraChanged() {
    // The view renders the two-point shift the preview shows.
    m_view->SetVerticalShift(GetVerticalShift());
    // Without a display the shift has still reached the view, which Render copies.
    if (!m_display) return;
    // Large displays draw coarsely while the camera moves and in full once it rests.
    const bool large = m_display->width() * m_display->height() > 300000;
    drawPreview(large ? 2 : 1);
    if (large) m_refine.start();
}

// Renders into m_frame and only schedules a repaint; eventFilter puts the frame on the widget when
// the paint event comes. A divider above 1 asks for a coarser and quicker drawing.
void NavHost::drawPreview(int divider) {
    const Drawing* d = drawing();
    if (!m_display || !d) return;
    const int w = std::max(1, m_display->width());
    const int h = std::max(1, m_display->height());
    m_raster.resize(w, h);
    SoftwareRasterizer::Options options;
    options.mode = m_displayMode == 1 ? SoftwareRasterizer::Mode::Wireframe : SoftwareRasterizer::Mode::Shaded;
    options.divider = divider;
    // The view's near and far planes (metres from the eye along the view) cut the preview too.
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    const float m = float(metersPerUnit());
    // Kept so that SetAspect can tell whether the clipping was edited since this drawing.
    m_drawnClip[0] = m_view->NearClippingPlane();
    m_drawnClip[1] = m_view->FarClippingPlane();
    if (m_projection == kPanorama) {
        // The panorama as the render maps it, all around the eye.
        const float distance = m_view->EyeDistance() > 0.0f ? m_view->EyeDistance() / m : 1.0f;
        // Its near and far planes are spheres around the eye, as the render clips it.
        options.nearRadius = std::max(0.0f, m_view->NearClippingPlane()) / m;
        options.farRadius = std::max(0.0f, m_view->FarClippingPlane()) / m;
        m_panorama.render(*d, eye / m, dir, distance, w, h, options);
        m_frame = m_panorama.image().convertToFormat(QImage::Format_RGB32);
        m_display->update();
        return;
    }
    // A plane at zero or below is switched off and adds no clip. The near and far clips have
    // opposite normals, which leaves the space between them.
    if (m_view->NearClippingPlane() > 0.0f)
        options.extraClips.push_back({(eye + dir * m_view->NearClippingPlane()) / m, -dir});
    if (m_view->FarClippingPlane() > 0.0f)
        options.extraClips.push_back({(eye + dir * m_view->FarClippingPlane()) / m, dir});
    m_raster.render(*d, previewCamera(w, h), options);
    m_frame = m_raster.image().convertToFormat(QImage::Format_RGB32);
    const bool background = m_showBackground && m_projection != kPanorama && (m_BgFlags & kBgShown) && !m_bgPicture.isNull() &&
                            !m_bgRect.isEmpty();
    if (background) {
        // The background shows wherever the preview sees no object.
        QImage back(m_frame.size(), QImage::Format_RGB32);
        back.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels of back are read directly.
            QPainter p(&back);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // m_bgRect is in display pixels while the frame may be smaller. With a frame half as
            // wide as the display, sx is 0.5 and a left edge at 100 goes to 50.
            const double sx = double(m_frame.width()) / w, sy = double(m_frame.height()) / h;
            p.drawImage(QRectF(m_bgRect.x() * sx, m_bgRect.y() * sy, m_bgRect.width() * sx, m_bgRect.height() * sy),
                        m_bgPicture);
        }
        // objectAt is asked in display pixels, so frame positions are multiplied back: with a
        // divider of 2, frame pixel 10 asks for pixel 20. Number 0 means that no object was hit.
        const int div = std::max(1, divider);
        for (int y = 0; y < m_frame.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_frame.scanLine(y));
            const auto* from = reinterpret_cast<const QRgb*>(back.constScanLine(y));
            for (int x = 0; x < m_frame.width(); ++x)
                if (m_raster.objectAt(x * div, y * div) == 0) line[x] = from[x];
        }
    }
    m_display->update();
}

int NavHost::SetBackground(const ZChar* pPath) {
    const QString path = fromZ(pPath);
    m_bgPicture = QImage();
    // An empty path removes the background and counts as success.
    if (path.isEmpty()) {
        m_bgRect = {};
        drawPreview(1);
        return 1;
    }
    CKyToolkit* toolkit = m_pWindow->toolkit();
    ZChar found[zem::kPathChars] = {};
    // A file found by the toolkit wins; without a toolkit or a find, the path is tried as it was
    // given.
    const QString file = toolkit && toolkit->FindFile(pPath, found) ? fromZ(found) : path;
    m_bBgHdr = isHdrFile(file) ? 1 : 0;
    m_bgPicture = m_bBgHdr ? hdrPicture(file) : zem::PictureFileReader::read(file);
    drawPreview(1);
    // By now an unreadable file has already removed the former background from the preview, since
    // the picture was cleared at the start.
    return m_bgPicture.isNull() ? 0 : 1;
}

// Computes where the picture lies in display pixels for a final image of the given size.
// SetBackground does not place a new picture, so this has to follow it. An unusable size or a
// missing picture empties the rectangle, which drawPreview takes as no background.
void NavHost::SetBackgroundFrame(int width, int height) {
    const double dw = m_DisplaySize[0], dh = m_DisplaySize[1];
    if (width <= 0 || height <= 0 || dw <= 0 || dh <= 0 || m_bgPicture.isNull()) {
        m_bgRect = {};
        return;
    }
    // The final frame within the display: the whole width, its height by the image's aspect; in
    // two-point perspective the band outside the frame lies below (shift up) or above it.
    const double frameH = std::min(dh, dw * height / width);
    // On an 800 by 600 display a 1600 by 900 image gives a frame 450 high. In two-point
    // perspective with a negative shift it starts at 150; otherwise it starts at 0.
    const double frameTop = m_projection == kTwoPointPerspective && m_shift < 0.0f ? dh - frameH : 0.0;
    const double frameW = m_projection == kTwoPointPerspective ? dw : std::min(dw, dh * width / height);
    const double frameLeft = (dw - frameW) / 2.0;
    double w = frameW * m_BgScale[0];
    double h = (m_projection == kTwoPointPerspective ? frameH : std::min(dh, frameW * height / width)) * m_BgScale[1];
    // The width then follows from the scaled height, and m_BgScale[0] has no effect.
    if (m_BgFlags & kBgKeepAspect) w = h * m_bgPicture.width() / std::max(1, m_bgPicture.height());
    // The record holds the negated offsets the window shows: positive shown values move right and up.
    const double cx = frameLeft + frameW / 2.0 - m_BgOffset[0] * frameW;
    const double cy = frameTop + frameH / 2.0 + m_BgOffset[1] * frameH;
    const QRectF rect(cx - w / 2.0, cy - h / 2.0, w, h);
    // Repeated calls with the same result cost no redraw.
    if (rect == m_bgRect) return;
    m_bgRect = rect;
    drawPreview(1);
}

void NavHost::ShowBackground(int bOn) {
    m_showBackground = bOn != 0;
    drawPreview(1);
}

void NavHost::SetDisplayMode(int mode) {
    const int clamped = std::clamp(mode, 0, 1);
    if (clamped == m_displayMode) return;
    m_displayMode = clamped;
    drawPreview(1);
}

int NavHost::GetDisplayMode() { return m_displayMode; }

void NavHost::UpdateModel() { drawPreview(1); }

// ---- projection, motion, speed ------------------------------------------------------------------

int NavHost::GetProjection() { return m_projection; }

// Switching to and from two-point perspective converts between pitch and shift, so the view keeps
// its inclination as far as the limits of the two allow.
void NavHost::SetProjection(int projection) {
    const int p = std::clamp(projection, kPerspective, kPanorama);
    if (p == m_projection) return;
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    if (p == kTwoPointPerspective) {
        // The camera's tilt becomes the picture's shift.
        m_shift = std::clamp(std::tan(pitchOf(dir)), -kMaxShift, kMaxShift);
        setCamera(eye, withPitch(dir, 0.0f));
    } else if (m_projection == kTwoPointPerspective) {
        // The reverse conversion: a shift of 1 becomes a pitch of 45 degrees.
        setCamera(eye, withPitch(dir, std::clamp(std::atan(m_shift), -kMaxPitch, kMaxPitch)));
        m_shift = 0.0f;
    }
    // Assigned only now because the branches above need the old projection, and before
    // cameraChanged, which needs the new one.
    m_projection = p;
    m_view->SetProjection(p == kPanorama ? CKyView::kPanorama : CKyView::kPerspective);
    cameraChanged();
}

int NavHost::GetMotion() { return m_motion; }
void NavHost::SetMotion(int motion) { m_motion = std::clamp(motion, 0, 1); }
float NavHost::GetSpeed() { return m_speed; }

// A value that is not finite leaves the speed as it was; others are held between 0.01 and 3.
void NavHost::SetSpeed(float speed) {
    if (std::isfinite(speed)) m_speed = std::clamp(speed, 0.01f, 3.0f);
}

// ---- named views --------------------------------------------------------------------------------

NavViewRecord NavHost::capture() const {
    // Collects what apply puts back, so a setting added to one of the two belongs in the other as
    // well.
    NavViewRecord r;
    const CKyView& v = *m_view;
    r.resolutionType = std::clamp(v.ResolutionType(), 1, 3);
    r.totalPixels = v.TotalPixels();
    v.PixelRes(r.pixelWidth, r.pixelHeight);
    r.pageUnits = v.PageUnits();
    v.PageSize(r.pageWidth, r.pageHeight);
    r.density = v.Density();
    r.panoramaWidth = v.PanoramaWidth();
    r.projection = m_projection;
    cameraOf(&r.eye, &r.direction);
    float up[3];
    v.UpVector(up);
    r.up = fromArray(up);
    r.fov = v.FieldOfView();
    r.shift = m_shift;
    r.depthOfField = v.DepthOfField();
    r.focalDistance = v.FocalDistance();
    r.nearClip = v.NearClippingPlane();
    r.farClip = v.FarClippingPlane();
    r.bgImage = fromZ(m_BgImage);
    r.bgFlags = m_BgFlags;
    r.bgScale[0] = m_BgScale[0];
    r.bgScale[1] = m_BgScale[1];
    r.bgOffset[0] = m_BgOffset[0];
    r.bgOffset[1] = m_BgOffset[1];
    r.bgHdr = m_bBgHdr;
    return r;
}

// Sets the fields without redrawing and without passing the shift to the view; the caller has to
// follow with cameraChanged, as LoadView does.
void NavHost::apply(const NavViewRecord& r) {
    CKyView& v = *m_view;
    v.SetResolutionType(r.resolutionType);
    v.SetTotalPixels(r.totalPixels);
    v.SetPixelRes(r.pixelWidth, r.pixelHeight);
    v.SetPageUnits(r.pageUnits);
    v.SetPageSize(r.pageWidth, r.pageHeight);
    v.SetDensity(r.density);
    v.SetPanoramaWidth(r.panoramaWidth);
    m_projection = std::clamp(r.projection, kPerspective, kPanorama);
    v.SetProjection(m_projection == kPanorama ? CKyView::kPanorama : CKyView::kPerspective);
    setCamera(r.eye, r.direction);
    v.SetFieldOfView(r.fov);
    // The shift has a meaning only in two-point perspective, so other projections start from 0.
    m_shift = m_projection == kTwoPointPerspective ? r.shift : 0.0f;
    v.SetDepthOfField(r.depthOfField);
    v.SetFocalDistance(r.focalDistance);
    v.SetNearClippingPlane(r.nearClip);
    v.SetFarClippingPlane(r.farClip);
    // Restores the path of the background but does not read the picture; that is done in
    // SetBackground.
    toZ(r.bgImage, m_BgImage, zem::kPathChars);
    m_BgFlags = r.bgFlags;
    m_BgScale[0] = r.bgScale[0];
    m_BgScale[1] = r.bgScale[1];
    m_BgOffset[0] = r.bgOffset[0];
    m_BgOffset[1] = r.bgOffset[1];
    m_bBgHdr = r.bgHdr;
}

int NavHost::SaveView(const ZChar* pName) {
    const QString name = fromZ(pName);
    return storeItem(&NavStore::views, name, capture(), tr("Save view %1").arg(name)) ? 1 : 0;
}

int NavHost::LoadView(const ZChar* pName, int bForOutput) {
    const NavViewRecord* view = findItem(&NavStore::views, fromZ(pName));
    if (!view) return 0;
    apply(*view);
    // Must come after apply, which has just set the resolution stored with the view. The output
    // size replaces it only when both of its sides are positive.
    if (bForOutput && m_outputSize[0] > 0 && m_outputSize[1] > 0) m_view->SetResolution(m_outputSize[0], m_outputSize[1]);
    cameraChanged();
    return 1;
}

void NavHost::ListViews(CNavViewCB* pCallback) { listItems(&NavStore::views, pCallback); }

// An unknown name leaves the copy equal to the drawing's store, so store changes nothing.
void NavHost::DeleteView(const ZChar* pName) {
    if (!drawing()) return;
    NavStore s = drawing()->navigation();
    s.views.erase(fromZ(pName));
    store(std::move(s), tr("Delete view %1").arg(fromZ(pName)));
}

void NavHost::RenameView(const ZChar* pOld, const ZChar* pNew) {
    if (!drawing()) return;
    const QString from = fromZ(pOld), to = fromZ(pNew);
    NavStore s = drawing()->navigation();
    const auto it = s.views.find(from);
    // Refuses an empty new name, an unknown old one and a name already taken, which also covers
    // renaming a view to itself.
    if (to.isEmpty() || it == s.views.end() || s.views.count(to)) return;
    // Copied first because the erase invalidates the iterator.
    NavViewRecord record = it->second;
    s.views.erase(it);
    s.views[to] = record;
    // Slides and tasks that showed the view follow it.
    for (auto& [show, slideShow] : s.slideShows)
        for (QString& slide : slideShow.slides)
            if (slide == from) slide = to;
    for (auto& [job, tasks] : s.batchJobs)
        for (NavTask& task : tasks)
            if (task.view == from) task.view = to;
    // The view and the references to it go into the drawing in one change, so no slide or task is
    // left with the old name in between.
    store(std::move(s));
}

void NavHost::SetOutputSize(int width, int height) {
    m_outputSize[0] = width;
    m_outputSize[1] = height;
}

// ---- rendering ----------------------------------------------------------------------------------

int NavHost::Render(HWND owner, int passes, int a, int, int) {
    if (m_detached) return 0;
    HostServices* services = m_pWindow->services();
    // An open render window shows another camera: it makes way for this one.
    if (services->IsRenderWindowOpen() && services->GetRenderView()) {
        if (RaytraceForm* form = services->GetRenderView()->window()) form->close();
    }
    CRaytraceView* view = services->GetRenderView();
    // Rendering stops before the camera under it is replaced.
    if (view->IsRaytracing()) view->StopRaytracing();
    m_view->SetVerticalShift(GetVerticalShift());
    // Assigns only the CKyView part. The fields CRaytraceView adds keep their values, and the ones
    // this run depends on are set below.
    static_cast<CKyView&>(*view) = *m_view;
    const QSize size = m_pWindow->viewportSize();
    view->m_ViewportWidth = std::max(1, size.width());
    view->m_ViewportHeight = std::max(1, size.height());
    if (a == 1) {
        // One production frame: the render window closes itself after the last pass.
        view->m_StopAtPass = std::max(1, passes);
        view->m_bAllowContinue = 0;
        view->m_bViewOnly = 0;
        view->m_RunProgress = fromZ(m_RunProgress);
        view->m_hOwnerWnd = owner;
        const int result = view->LaunchRaytraceWindow();
        // The progress text and owner belong to this run only and are cleared so that a later
        // launch does not inherit them.
        view->m_RunProgress.clear();
        view->m_hOwnerWnd = nullptr;
        return result;
    }
    view->m_StopAtPass = passes;
    view->m_bAllowContinue = 1;
    view->m_bViewOnly = 0;
    view->LaunchRaytraceWindowModeless();
    return 1;
}

CKyView* NavHost::GetImageView() { return m_detached ? nullptr : m_pWindow->services()->GetRenderView(); }

int NavHost::LoadLightingFile(const ZChar* pPath) {
    if (m_detached) return 0;
    CKyDoc* doc = m_pWindow->document();
    if (!document_sync::readLightingScheme(*doc, fromZ(pPath))) return 0;
    // Reached only after the scheme has been read, so a failed load causes no refresh.
    m_pWindow->services()->RefreshDocument(doc);
    return 1;
}

int NavHost::SaveLightingFile(const ZChar* pPath) {
    if (m_detached) return 0;
    return document_sync::writeLightingScheme(*m_pWindow->document(), fromZ(pPath)) ? 1 : 0;
}

// ---- stored items by name ------------------------------------------------------------------

template <class Item>
const Item* NavHost::findItem(Kind<Item> kind, const QString& name) const {
    const Drawing* d = drawing();
    if (!d) return nullptr;
    // kind is a pointer to one of NavStore's maps, which lets a single body serve views, paths,
    // jobs and the rest. The returned pointer leads into the drawing's store, so use it before
    // anything is stored again.
    const auto& items = d->navigation().*kind;
    const auto it = items.find(name);
    return it == items.end() ? nullptr : &it->second;
}

template <class Item>
bool NavHost::storeItem(Kind<Item> kind, const QString& name, Item item, const QString& what) {
    if (name.isEmpty() || !drawing()) return false;
    // An item already stored under the name is replaced. The result is true even when the new item
    // equals the old one and store therefore leaves the drawing alone.
    NavStore s = drawing()->navigation();
    (s.*kind)[name] = std::move(item);
    store(std::move(s), what);
    return true;
}

template <class Item>
int NavHost::listItems(Kind<Item> kind, CNavViewCB* callback) const {
    const Drawing* d = drawing();
    if (!callback || !d) return 0;
    // A copy of the names: a callback may store an item and change the list.
    std::vector<QString> names;
    for (const auto& entry : d->navigation().*kind) names.push_back(entry.first);
    // The text belongs to the local copy, so a callback that wants to keep a name has to copy it.
    for (const QString& name : names) callback->Add(reinterpret_cast<const ZChar*>(name.utf16()));
    return int(names.size());
}

// The kinds the sections use.
template const NavSlideShow* NavHost::findItem(Kind<NavSlideShow>, const QString&) const;
// The template bodies are in this source file, so other source files can link only to the kinds
// instantiated here. A section that uses a further kind needs its own line.
template bool NavHost::storeItem(Kind<NavSlideShow>, const QString&, NavSlideShow, const QString&);
template const std::vector<NavTask>* NavHost::findItem(Kind<std::vector<NavTask>>, const QString&) const;
template bool NavHost::storeItem(Kind<std::vector<NavTask>>, const QString&, std::vector<NavTask>, const QString&);
template bool NavHost::storeItem(Kind<NavPath>, const QString&, NavPath, const QString&);

// ---- slide shows --------------------------------------------------------------------------------

int NavHost::OpenSlideShow(const ZChar* pName) { return m_slideShows.open(fromZ(pName)) ? 1 : 0; }
void NavHost::SetSlidePosition(float position, int) { m_slideShows.setPosition(position); }
int NavHost::SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) {
    return m_slideShows.save(fromZ(pName), pSlides, count) ? 1 : 0;
}
int NavHost::ListSlideShows(CNavViewCB* pCallback) { return listItems(&NavStore::slideShows, pCallback); }
int NavHost::LoadSlideShow(const ZChar* pName, CNavViewCB* pCallback) { return m_slideShows.load(fromZ(pName), pCallback) ? 1 : 0; }
int NavHost::GetSlideCount() { return m_slideShows.openCount(); }
int NavHost::GetFramesPerSecond() { return m_slideShows.framesPerSecond(); }
void NavHost::SetFramesPerSecond(int fps) { m_slideShows.setFramesPerSecond(fps); }
float NavHost::GetTransition() { return m_slideShows.transition(); }
void NavHost::SetTransition(float seconds) { m_slideShows.setTransition(seconds); }
float NavHost::GetDelay() { return m_slideShows.delay(); }
void NavHost::SetDelay(float seconds) { m_slideShows.setDelay(seconds); }
// A null folder is stored as an empty string.
void NavHost::SetSlideFolder(const ZChar* pFolder) { m_slideShows.setFolder(pFolder ? std::u16string(pFolder) : std::u16string()); }
const ZChar* NavHost::GetSlideFolder() { return m_slideShows.folder().c_str(); }
int NavHost::GetPassesPerFrame() { return m_slideShows.passesPerFrame(); }
void NavHost::SetPassesPerFrame(int passes) { m_slideShows.setPassesPerFrame(passes); }

// ---- sun studies, animations and their paths ---------------------------------------------------

int NavHost::SaveSunStudy(const ZChar* pName) {
    // Gathers the study from this host; LoadSunStudy hands it back through applySunStudy. An empty
    // name stores nothing and returns 0.
    return storeItem(&NavStore::sunStudies, fromZ(pName), NavStore::sunStudyOf(*this)) ? 1 : 0;
}

int NavHost::LoadSunStudy(const ZChar* pName) {
    const NavSunStudy* study = findItem(&NavStore::sunStudies, fromZ(pName));
    if (!study) return 0;
    NavStore::applySunStudy(*study, *this);
    return 1;
}

int NavHost::ListSunStudies(CNavViewCB* pCallback) { return listItems(&NavStore::sunStudies, pCallback); }

int NavHost::SaveAnimation(const ZChar* pName) {
    // Works like the sun studies: animationOf reads this host and applyAnimation writes to it.
    return storeItem(&NavStore::animations, fromZ(pName), NavStore::animationOf(*this)) ? 1 : 0;
}

int NavHost::LoadAnimation(const ZChar* pName) {
    const NavAnimation* animation = findItem(&NavStore::animations, fromZ(pName));
    if (!animation) return 0;
    NavStore::applyAnimation(*animation, *this);
    return 1;
}

int NavHost::ListAnimations(CNavViewCB* pCallback) { return listItems(&NavStore::animations, pCallback); }
int NavHost::SetPathPosition(float t, float* pEye, float* pTarget) { return m_cameraPaths.setPosition(t, pEye, pTarget) ? 1 : 0; }
int NavHost::DescribePaths(ZChar* pCamera, ZChar* pTarget) { return m_cameraPaths.describe(pCamera, pTarget) ? 1 : 0; }
int NavHost::PickPath(ZChar* pId) { return m_cameraPaths.pick(pId) ? 1 : 0; }

int NavHost::ReservedSlot() { return 0; }

// ---- batch jobs ---------------------------------------------------------------------------------

int NavHost::SaveBatchJob(const ZChar* pName, const CTaskInfo* pTasks, int count) {
    // Fails for an empty name, a negative count, or a positive count without tasks. A count of 0
    // stores an empty job, for which LoadBatchJob returns 0 just as for a missing one.
    return m_batchJobs.save(fromZ(pName), pTasks, count) ? 1 : 0;
}
int NavHost::LoadBatchJob(const ZChar* pName, const CTaskInfo*& pTasks) { return m_batchJobs.load(fromZ(pName), pTasks); }
int NavHost::ListBatchJobs(CNavViewCB* pCallback) { return listItems(&NavStore::batchJobs, pCallback); }
