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

namespace {
// Texts come from the string table like the library's, so one language file translates both.
QString str(const char16_t* english, int id) { return zem::localString(english, id); }
}  // namespace

namespace {

constexpr float kPi = 3.1415927f;
// Turning and tilting per unit of movement.
constexpr float kTurnPerUnit = 2.0f * kPi / 180.0f;
constexpr float kMaxPitch = 89.0f * kPi / 180.0f;
constexpr float kMaxShift = 3.0f;

QString fromZ(const ZChar* text) { return text ? QString::fromUtf16(text) : QString(); }

void toZ(const QString& text, ZChar* out, int size) {
    const int n = std::min<int>(int(text.size()), size - 1);
    for (int i = 0; i < n; ++i) out[i] = text.at(i).unicode();
    out[n] = 0;
}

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

float pitchOf(const Vec3& d) { return std::asin(std::clamp(normalized(d).z, -1.0f, 1.0f)); }

Vec3 withPitch(const Vec3& d, float pitch) {
    Vec3 h = horizontal(d);
    if (length(h) == 0.0f) h = {0.0f, 1.0f, 0.0f};
    return normalized(h * std::cos(pitch) + Vec3{0.0f, 0.0f, std::sin(pitch)});
}

bool isHdrFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("hdr") || suffix == QLatin1String("exr");
}

QImage hdrPicture(const QString& path) {
    CKyHdrImage image;
    if (!image.Init(reinterpret_cast<const char16_t*>(path.utf16())) || image.Width() <= 0) return {};
    QImage picture(image.Width(), image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) {
            float c[3];
            image.Color(x, image.Height() - 1 - y, c);
            line[x] = qRgb(std::clamp(int(c[0] * 255.0f + 0.5f), 0, 255), std::clamp(int(c[1] * 255.0f + 0.5f), 0, 255),
                           std::clamp(int(c[2] * 255.0f + 0.5f), 0, 255));
        }
    }
    return picture;
}

}  // namespace

NavHost::NavHost(HostWindow* window) : m_pWindow(window), m_view(std::make_unique<CKyView>(window->document())) {
    m_pNavView = m_view.get();
    m_view->SetResolutionType(CKyView::kResolutionPixels);
    // A new WalkAbout camera starts where the drawing's viewport looks.
    const QSize size = window->viewportSize();
    view_setup::applyCameraOnly(*m_view, window->viewport()->camera(), metersPerUnit(), std::max(1, size.width()),
                                std::max(1, size.height()));
    levelUp();
    m_refine.setSingleShot(true);
    m_refine.setInterval(150);
    connect(&m_refine, &QTimer::timeout, this, [this] { drawPreview(1); });
}

NavHost::~NavHost() {
    if (m_display) m_display->removeEventFilter(this);
}

void NavHost::detach() {
    m_detached = true;
    m_refine.stop();
}

bool NavHost::isInUse() const { return m_display && m_display->window() && m_display->window()->isVisible(); }

Drawing* NavHost::drawing() const { return m_detached ? nullptr : &m_pWindow->drawing(); }

double NavHost::metersPerUnit() const { return m_pWindow->drawing().metersPerUnit(); }

void NavHost::store(NavStore changed, const QString& what) {
    Drawing* d = drawing();
    if (!d || changed == d->navigation()) return;
    d->setNavigation(std::move(changed));
    m_pWindow->noteDrawingChanged(what);
}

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

void NavHost::turn(float radians) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    const float c = std::cos(radians), s = std::sin(radians);
    setCamera(eye, {dir.x * c - dir.y * s, dir.x * s + dir.y * c, dir.z});
    cameraChanged();
}

void NavHost::tilt(float radians) {
    if (m_projection == 1) {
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

void NavHost::FlyTurn(float amount) { turn(-amount * kTurnPerUnit); }
void NavHost::FlyTilt(float amount) { tilt(-amount * kTurnPerUnit); }

void NavHost::MoveSideways(float amount) {
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    Vec3 right = cross(dir, Vec3{0.0f, 0.0f, 1.0f});
    right = length(right) > 1e-6f ? normalized(right) : Vec3{1.0f, 0.0f, 0.0f};
    move(right * (amount * stepUnits()));
}

void NavHost::SetFOV(float radians) {
    if (!std::isfinite(radians)) return;
    m_view->SetFieldOfView(std::clamp(radians, 1e-3f, 3.1f));
    cameraChanged();
}

float NavHost::GetFOV() { return m_view->FieldOfView(); }

float NavHost::GetVerticalShift() { return m_projection == 1 ? m_shift : 0.0f; }

void NavHost::GetCurrentView() {
    const QSize size = m_pWindow->viewportSize();
    view_setup::applyCameraOnly(*m_view, m_pWindow->viewport()->camera(), metersPerUnit(), std::max(1, size.width()),
                                std::max(1, size.height()));
    m_view->SetProjection(m_projection == 2 ? CKyView::kPanorama : CKyView::kPerspective);
    levelUp();
    if (m_projection == 1) {
        Vec3 eye, dir;
        cameraOf(&eye, &dir);
        m_shift = std::clamp(std::tan(pitchOf(dir)), -kMaxShift, kMaxShift);
        setCamera(eye, withPitch(dir, 0.0f));
    }
    cameraChanged();
}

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
    const float distance = m_view->EyeDistance() > 0.0f ? m_view->EyeDistance() / m : 1.0f;
    c.target = c.eye + dir * distance;
    c.up = {0.0f, 0.0f, 1.0f};
    // The view's angle spans the image width; the rasterizer's spans its height.
    float horizontalFov = m_view->FieldOfView();
    // A panorama cannot be shown flat: the preview shows the widest perspective that reads well.
    if (m_projection == 2) horizontalFov = 120.0f * kPi / 180.0f;
    const float aspect = float(std::max(1, height)) / float(std::max(1, width));
    c.fovDeg = 2.0f * std::atan(std::tan(horizontalFov / 2.0f) * aspect) * 180.0f / kPi;
    return c;
}

// ---- the preview --------------------------------------------------------------------------------

int NavHost::AttachDisplay(HWND display) {
    QWidget* widget = zem::WindowWrapper(display).widget();
    if (!widget || m_detached) return 0;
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
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_frame.width() != m_display->width());
        painter.drawImage(m_display->rect(), m_frame);
    }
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
    m_refine.stop();
    drawPreview(1);
}

void NavHost::cameraChanged() {
    // The view renders the two-point shift the preview shows.
    m_view->SetVerticalShift(GetVerticalShift());
    if (!m_display) return;
    // Large displays draw coarsely while the camera moves and in full once it rests.
    const bool large = m_display->width() * m_display->height() > 300000;
    drawPreview(large ? 2 : 1);
    if (large) m_refine.start();
}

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
    m_drawnClip[0] = m_view->NearClippingPlane();
    m_drawnClip[1] = m_view->FarClippingPlane();
    if (m_projection == 2) {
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
    if (m_view->NearClippingPlane() > 0.0f)
        options.extraClips.push_back({(eye + dir * m_view->NearClippingPlane()) / m, -dir});
    if (m_view->FarClippingPlane() > 0.0f)
        options.extraClips.push_back({(eye + dir * m_view->FarClippingPlane()) / m, dir});
    m_raster.render(*d, previewCamera(w, h), options);
    m_frame = m_raster.image().convertToFormat(QImage::Format_RGB32);
    const bool background = m_showBackground && m_projection != 2 && (m_BgFlags & 1) && !m_bgPicture.isNull() &&
                            !m_bgRect.isEmpty();
    if (background) {
        // The background shows wherever the preview sees no object.
        QImage back(m_frame.size(), QImage::Format_RGB32);
        back.fill(Qt::black);
        {
            QPainter p(&back);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const double sx = double(m_frame.width()) / w, sy = double(m_frame.height()) / h;
            p.drawImage(QRectF(m_bgRect.x() * sx, m_bgRect.y() * sy, m_bgRect.width() * sx, m_bgRect.height() * sy),
                        m_bgPicture);
        }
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
    if (path.isEmpty()) {
        m_bgRect = {};
        drawPreview(1);
        return 1;
    }
    CKyToolkit* toolkit = m_pWindow->toolkit();
    ZChar found[zem::kPathChars] = {};
    const QString file = toolkit && toolkit->FindFile(pPath, found) ? fromZ(found) : path;
    m_bBgHdr = isHdrFile(file) ? 1 : 0;
    m_bgPicture = m_bBgHdr ? hdrPicture(file) : zem::PictureFileReader::read(file);
    drawPreview(1);
    return m_bgPicture.isNull() ? 0 : 1;
}

void NavHost::SetBackgroundFrame(int width, int height) {
    const double dw = m_DisplaySize[0], dh = m_DisplaySize[1];
    if (width <= 0 || height <= 0 || dw <= 0 || dh <= 0 || m_bgPicture.isNull()) {
        m_bgRect = {};
        return;
    }
    // The final frame within the display: the whole width, its height by the image's aspect; in
    // two-point perspective the band outside the frame lies below (shift up) or above it.
    const double frameH = std::min(dh, dw * height / width);
    const double frameTop = m_projection == 1 && m_shift < 0.0f ? dh - frameH : 0.0;
    const double frameW = m_projection == 1 ? dw : std::min(dw, dh * width / height);
    const double frameLeft = (dw - frameW) / 2.0;
    double w = frameW * m_BgScale[0];
    double h = (m_projection == 1 ? frameH : std::min(dh, frameW * height / width)) * m_BgScale[1];
    if (m_BgFlags & 2) w = h * m_bgPicture.width() / std::max(1, m_bgPicture.height());
    // The record holds the negated offsets the window shows: positive shown values move right and up.
    const double cx = frameLeft + frameW / 2.0 - m_BgOffset[0] * frameW;
    const double cy = frameTop + frameH / 2.0 + m_BgOffset[1] * frameH;
    const QRectF rect(cx - w / 2.0, cy - h / 2.0, w, h);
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

void NavHost::SetProjection(int projection) {
    const int p = std::clamp(projection, 0, 2);
    if (p == m_projection) return;
    Vec3 eye, dir;
    cameraOf(&eye, &dir);
    if (p == 1) {
        // The camera's tilt becomes the picture's shift.
        m_shift = std::clamp(std::tan(pitchOf(dir)), -kMaxShift, kMaxShift);
        setCamera(eye, withPitch(dir, 0.0f));
    } else if (m_projection == 1) {
        setCamera(eye, withPitch(dir, std::clamp(std::atan(m_shift), -kMaxPitch, kMaxPitch)));
        m_shift = 0.0f;
    }
    m_projection = p;
    m_view->SetProjection(p == 2 ? CKyView::kPanorama : CKyView::kPerspective);
    cameraChanged();
}

int NavHost::GetMotion() { return m_motion; }
void NavHost::SetMotion(int motion) { m_motion = std::clamp(motion, 0, 1); }
float NavHost::GetSpeed() { return m_speed; }

void NavHost::SetSpeed(float speed) {
    if (std::isfinite(speed)) m_speed = std::clamp(speed, 0.01f, 3.0f);
}

// ---- named views --------------------------------------------------------------------------------

NavViewRecord NavHost::capture() const {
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

void NavHost::apply(const NavViewRecord& r) {
    CKyView& v = *m_view;
    v.SetResolutionType(r.resolutionType);
    v.SetTotalPixels(r.totalPixels);
    v.SetPixelRes(r.pixelWidth, r.pixelHeight);
    v.SetPageUnits(r.pageUnits);
    v.SetPageSize(r.pageWidth, r.pageHeight);
    v.SetDensity(r.density);
    v.SetPanoramaWidth(r.panoramaWidth);
    m_projection = std::clamp(r.projection, 0, 2);
    v.SetProjection(m_projection == 2 ? CKyView::kPanorama : CKyView::kPerspective);
    setCamera(r.eye, r.direction);
    v.SetFieldOfView(r.fov);
    m_shift = m_projection == 1 ? r.shift : 0.0f;
    v.SetDepthOfField(r.depthOfField);
    v.SetFocalDistance(r.focalDistance);
    v.SetNearClippingPlane(r.nearClip);
    v.SetFarClippingPlane(r.farClip);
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
    if (name.isEmpty() || !drawing()) return 0;
    NavStore s = drawing()->navigation();
    s.views[name] = capture();
    store(std::move(s), tr("Save view %1").arg(name));
    return 1;
}

int NavHost::LoadView(const ZChar* pName, int bForOutput) {
    const Drawing* d = drawing();
    if (!d) return 0;
    const auto it = d->navigation().views.find(fromZ(pName));
    if (it == d->navigation().views.end()) return 0;
    apply(it->second);
    if (bForOutput && m_outputSize[0] > 0 && m_outputSize[1] > 0) m_view->SetResolution(m_outputSize[0], m_outputSize[1]);
    cameraChanged();
    return 1;
}

void NavHost::ListViews(CNavViewCB* pCallback) {
    const Drawing* d = drawing();
    if (!pCallback || !d) return;
    // A copy: a callback may store a view and change the list.
    const auto views = d->navigation().views;
    for (const auto& [name, view] : views) pCallback->Add(reinterpret_cast<const ZChar*>(name.utf16()));
}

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
    if (to.isEmpty() || it == s.views.end() || s.views.count(to)) return;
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
    if (view->IsRaytracing()) view->StopRaytracing();
    m_view->SetVerticalShift(GetVerticalShift());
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
    m_pWindow->services()->RefreshDocument(doc);
    return 1;
}

int NavHost::SaveLightingFile(const ZChar* pPath) {
    if (m_detached) return 0;
    return document_sync::writeLightingScheme(*m_pWindow->document(), fromZ(pPath)) ? 1 : 0;
}

// ---- slide shows --------------------------------------------------------------------------------

int NavHost::OpenSlideShow(const ZChar* pName) {
    const Drawing* d = drawing();
    if (!d) return 0;
    const NavStore& s = d->navigation();
    const auto it = s.slideShows.find(fromZ(pName));
    if (it == s.slideShows.end()) return 0;
    std::vector<NavViewRecord> slides;
    for (const QString& view : it->second.slides) {
        const auto v = s.views.find(view);
        // A slide whose view has gone cannot be shown: the run does not start.
        if (v == s.views.end()) return 0;
        slides.push_back(v->second);
    }
    m_openSlides = std::move(slides);
    m_framesPerSecond = it->second.framesPerSecond;
    m_transition = it->second.transition;
    m_delay = it->second.delay;
    m_passesPerFrame = it->second.passesPerFrame;
    m_slideFolder = it->second.folder.toStdU16String();
    return 1;
}

void NavHost::SetSlidePosition(float position, int) {
    if (m_openSlides.empty() || !std::isfinite(position)) return;
    const int last = int(m_openSlides.size()) - 1;
    const float clamped = std::clamp(position, 0.0f, float(last));
    const int i = std::min(int(std::floor(clamped)), last);
    const float f = i == last ? 0.0f : clamped - float(i);
    const NavViewRecord& a = m_openSlides[size_t(i)];
    apply(a);
    if (f > 0.0f) {
        const NavViewRecord& b = m_openSlides[size_t(i + 1)];
        // Eased so the camera starts and stops gently at each slide.
        const float t = f * f * (3.0f - 2.0f * f);
        setCamera(a.eye + (b.eye - a.eye) * t, normalized(a.direction + (b.direction - a.direction) * t));
        m_view->SetFieldOfView(a.fov + (b.fov - a.fov) * t);
        m_view->SetFocalDistance(a.focalDistance + (b.focalDistance - a.focalDistance) * t);
        if (m_projection == 1) m_shift = a.shift + (b.shift - a.shift) * t;
    }
    cameraChanged();
}

int NavHost::SaveSlideShow(const ZChar* pName, const CSlideInfo* pSlides, int count) {
    const QString name = fromZ(pName);
    if (name.isEmpty() || count < 0 || (count > 0 && !pSlides) || !drawing()) return 0;
    NavSlideShow show;
    for (int i = 0; i < count; ++i) {
        const QString view = fromZ(pSlides[i].m_View);
        if (view.isEmpty()) return 0;
        show.slides << view;
    }
    show.framesPerSecond = m_framesPerSecond;
    show.transition = m_transition;
    show.delay = m_delay;
    show.folder = QString::fromStdU16String(m_slideFolder);
    show.passesPerFrame = m_passesPerFrame;
    show.exposure = m_SlideExposure;
    show.brightness = m_SlideBrightness;
    show.burn = m_SlideBurn;
    show.saturation = m_SlideSaturation;
    show.size[0] = m_SlideSize[0];
    show.size[1] = m_SlideSize[1];
    show.alpha = m_bSlideAlpha;
    show.startFrame = m_SlideStartFrame;
    show.maxFrame = m_SlideMaxFrame;
    NavStore s = drawing()->navigation();
    s.slideShows[name] = show;
    store(std::move(s));
    return 1;
}

int NavHost::ListSlideShows(CNavViewCB* pCallback) {
    const Drawing* d = drawing();
    if (!pCallback || !d) return 0;
    const auto shows = d->navigation().slideShows;
    for (const auto& [name, show] : shows) pCallback->Add(reinterpret_cast<const ZChar*>(name.utf16()));
    return int(shows.size());
}

int NavHost::LoadSlideShow(const ZChar* pName, CNavViewCB* pCallback) {
    const Drawing* d = drawing();
    if (!d) return 0;
    const auto it = d->navigation().slideShows.find(fromZ(pName));
    if (it == d->navigation().slideShows.end()) return 0;
    const NavSlideShow show = it->second;
    m_framesPerSecond = show.framesPerSecond;
    m_transition = show.transition;
    m_delay = show.delay;
    m_slideFolder = show.folder.toStdU16String();
    m_passesPerFrame = show.passesPerFrame;
    m_SlideExposure = show.exposure;
    m_SlideBrightness = show.brightness;
    m_SlideBurn = show.burn;
    m_SlideSaturation = show.saturation;
    m_SlideSize[0] = show.size[0];
    m_SlideSize[1] = show.size[1];
    m_bSlideAlpha = show.alpha;
    m_SlideStartFrame = show.startFrame;
    m_SlideMaxFrame = show.maxFrame;
    if (pCallback)
        for (const QString& slide : show.slides) pCallback->Add(reinterpret_cast<const ZChar*>(slide.utf16()));
    return 1;
}

int NavHost::GetSlideCount() { return int(m_openSlides.size()); }
int NavHost::GetFramesPerSecond() { return m_framesPerSecond; }
void NavHost::SetFramesPerSecond(int fps) { m_framesPerSecond = std::clamp(fps, 1, 1000); }
float NavHost::GetTransition() { return m_transition; }

void NavHost::SetTransition(float seconds) {
    if (std::isfinite(seconds)) m_transition = std::max(0.0f, seconds);
}

float NavHost::GetDelay() { return m_delay; }

void NavHost::SetDelay(float seconds) {
    if (std::isfinite(seconds)) m_delay = std::max(0.0f, seconds);
}

void NavHost::SetSlideFolder(const ZChar* pFolder) { m_slideFolder = pFolder ? std::u16string(pFolder) : std::u16string(); }
const ZChar* NavHost::GetSlideFolder() { return m_slideFolder.c_str(); }
int NavHost::GetPassesPerFrame() { return m_passesPerFrame; }
void NavHost::SetPassesPerFrame(int passes) { m_passesPerFrame = std::max(1, passes); }

// ---- sun studies and animations -----------------------------------------------------------------

int NavHost::SaveSunStudy(const ZChar* pName) {
    const QString name = fromZ(pName);
    if (name.isEmpty() || !drawing()) return 0;
    NavStore s = drawing()->navigation();
    s.sunStudies[name] = NavStore::sunStudyOf(*this);
    store(std::move(s));
    return 1;
}

int NavHost::LoadSunStudy(const ZChar* pName) {
    const Drawing* d = drawing();
    if (!d) return 0;
    const auto it = d->navigation().sunStudies.find(fromZ(pName));
    if (it == d->navigation().sunStudies.end()) return 0;
    NavStore::applySunStudy(it->second, *this);
    return 1;
}

int NavHost::ListSunStudies(CNavViewCB* pCallback) {
    const Drawing* d = drawing();
    if (!pCallback || !d) return 0;
    const auto studies = d->navigation().sunStudies;
    for (const auto& [name, study] : studies) pCallback->Add(reinterpret_cast<const ZChar*>(name.utf16()));
    return int(studies.size());
}

int NavHost::SaveAnimation(const ZChar* pName) {
    const QString name = fromZ(pName);
    if (name.isEmpty() || !drawing()) return 0;
    NavStore s = drawing()->navigation();
    s.animations[name] = NavStore::animationOf(*this);
    store(std::move(s));
    return 1;
}

int NavHost::LoadAnimation(const ZChar* pName) {
    const Drawing* d = drawing();
    if (!d) return 0;
    const auto it = d->navigation().animations.find(fromZ(pName));
    if (it == d->navigation().animations.end()) return 0;
    NavStore::applyAnimation(it->second, *this);
    return 1;
}

int NavHost::ListAnimations(CNavViewCB* pCallback) {
    const Drawing* d = drawing();
    if (!pCallback || !d) return 0;
    const auto animations = d->navigation().animations;
    for (const auto& [name, animation] : animations) pCallback->Add(reinterpret_cast<const ZChar*>(name.utf16()));
    return int(animations.size());
}

bool NavHost::pathPoint(const NavPath& path, float t, Vec3* point) {
    if (path.points.size() < 2) return false;
    double total = 0.0;
    for (size_t i = 1; i < path.points.size(); ++i) total += length(path.points[i] - path.points[i - 1]);
    if (total <= 0.0) {
        *point = path.points.front();
        return true;
    }
    double want = std::clamp(double(t), 0.0, 1.0) * total;
    for (size_t i = 1; i < path.points.size(); ++i) {
        const Vec3 a = path.points[i - 1], b = path.points[i];
        const double segment = length(b - a);
        if (want <= segment || i + 1 == path.points.size()) {
            const float f = segment > 0.0 ? float(std::min(1.0, want / segment)) : 0.0f;
            *point = a + (b - a) * f;
            return true;
        }
        want -= segment;
    }
    *point = path.points.back();
    return true;
}

int NavHost::SetPathPosition(float t, float* pEye, float* pTarget) {
    const Drawing* d = drawing();
    if (!d || !std::isfinite(t)) return 0;
    const auto& paths = d->navigation().paths;
    const auto camera = paths.find(fromZ(m_CameraPath));
    if (camera == paths.end()) return 0;
    Vec3 eye, target;
    if (!pathPoint(camera->second, t, &eye)) return 0;
    const auto targetPath = paths.find(fromZ(m_TargetPath));
    if ((m_AnimFlags & 1) && targetPath != paths.end() && pathPoint(targetPath->second, t, &target)) {
        // Looks at the point of the target path.
    } else {
        // Looks along the camera path.
        const float dt = 0.01f;
        Vec3 a, b;
        pathPoint(camera->second, std::max(0.0f, t - dt), &a);
        pathPoint(camera->second, std::min(1.0f, t + dt), &b);
        const Vec3 along = length(b - a) > 0.0f ? normalized(b - a) : Vec3{0.0f, 1.0f, 0.0f};
        target = eye + along * stepUnits() * 10.0f;
    }
    const float m = float(metersPerUnit());
    float e[3], g[3];
    toArray(eye * m, e);
    toArray(target * m, g);
    if (length(target - eye) > 0.0f) {
        const float up[3] = {0.0f, 0.0f, 1.0f};
        m_view->SetPerspectiveCamera(e, g, up, m_AnimFOV > 0.0f ? m_AnimFOV : m_view->FieldOfView(), CKyView::kCameraTarget);
    }
    m_projection = 0;
    m_shift = 0.0f;
    if (pEye) std::copy(e, e + 3, pEye);
    if (pTarget) std::copy(g, g + 3, pTarget);
    cameraChanged();
    return 1;
}

int NavHost::DescribePaths(ZChar* pCamera, ZChar* pTarget) {
    const Drawing* d = drawing();
    if (!d) return 0;
    const auto& paths = d->navigation().paths;
    const double m = metersPerUnit();
    auto describe = [&](const ZChar* id, ZChar* out) {
        const auto it = paths.find(fromZ(id));
        QString label;
        bool usable = false;
        if (it != paths.end()) {
            double total = 0.0;
            for (size_t i = 1; i < it->second.points.size(); ++i)
                total += length(it->second.points[i] - it->second.points[i - 1]);
            label = QStringLiteral("%1: %2 points, %3 m").arg(it->first).arg(it->second.points.size()).arg(total * m, 0, 'f', 2);
            usable = it->second.points.size() >= 2;
        }
        if (out) toZ(label, out, zem::kNameChars);
        return usable;
    };
    const bool camera = describe(m_CameraPath, pCamera);
    const bool target = describe(m_TargetPath, pTarget);
    return camera && (!(m_AnimFlags & 1) || target) ? 1 : 0;
}

int NavHost::PickPath(ZChar* pId) {
    Drawing* d = drawing();
    if (!d || !pId) return 0;
    Viewport* viewport = m_pWindow->viewport();
    // The pick happens in the drawing's viewport; the WalkAbout windows wait meanwhile.
    CControlPanelDlg* panel = m_pWindow->controlPanel();
    if (panel) panel->EnableNavForms(false);
    m_pWindow->raise();
    m_pWindow->activateWindow();
    // A camera path is picked on the floor it runs over; the eye travels at the height the
    // WalkAbout eye has now above the surface under it. A target path stays where it is picked.
    const bool cameraPath = pId == m_CameraPath || m_AnimRequest == 1;
    const float lift = cameraPath ? eyeHeightUnits() : 0.0f;
    NavPath path;
    std::optional<Vec3> from;
    for (;;) {
        const bool first = path.points.empty();
        const QString prompt = first ? str(u"Pick the first point of the path", 464) : str(u"Pick the next point of the path", 465);
        const std::optional<Vec3> point = viewport->pickPoint(prompt, from, !first);
        if (!point) break;
        path.points.push_back(*point + Vec3{0.0f, 0.0f, lift});
        from = point;
    }
    if (panel) panel->EnableNavForms(true);
    if (path.points.size() < 2 || !drawing()) return 0;
    NavStore s = d->navigation();
    int n = 1;
    while (s.paths.count(QStringLiteral("Path %1").arg(n))) ++n;
    const QString id = QStringLiteral("Path %1").arg(n);
    s.paths[id] = path;
    store(std::move(s));
    toZ(id, pId, zem::kNameChars);
    return 1;
}

float NavHost::eyeHeightUnits() const {
    const Drawing* d = drawing();
    if (!d) return 0.0f;
    Vec3 eyeMeters, dir;
    cameraOf(&eyeMeters, &dir);
    const Vec3 eye = eyeMeters * float(1.0 / metersPerUnit());
    // The highest surface straight below the eye; the ground plane (z = 0) where there is none.
    float below = eye.z >= 0.0f ? 0.0f : -std::numeric_limits<float>::infinity();
    for (const DrawingObject& object : d->objects()) {
        if (!object.mesh) continue;
        const DrawingMesh& mesh = *object.mesh;
        const Bounds& b = mesh.bounds();
        if (b.isEmpty() || eye.x < b.lo.x || eye.x > b.hi.x || eye.y < b.lo.y || eye.y > b.hi.y || b.lo.z > eye.z) continue;
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Vec3& p0 = mesh.positions[mesh.indices[t]];
            const Vec3& p1 = mesh.positions[mesh.indices[t + 1]];
            const Vec3& p2 = mesh.positions[mesh.indices[t + 2]];
            const float area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
            if (std::fabs(area) < 1e-12f) continue;
            const float w1 = ((eye.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (eye.y - p0.y)) / area;
            const float w2 = ((p1.x - p0.x) * (eye.y - p0.y) - (eye.x - p0.x) * (p1.y - p0.y)) / area;
            if (w1 < 0.0f || w2 < 0.0f || w1 + w2 > 1.0f) continue;
            const float z = p0.z + w1 * (p1.z - p0.z) + w2 * (p2.z - p0.z);
            if (z <= eye.z && z > below) below = z;
        }
    }
    return std::isfinite(below) ? eye.z - below : 0.0f;
}

int NavHost::ReservedSlot() { return 0; }

// ---- batch jobs ---------------------------------------------------------------------------------

int NavHost::SaveBatchJob(const ZChar* pName, const CTaskInfo* pTasks, int count) {
    const QString name = fromZ(pName);
    if (name.isEmpty() || count < 0 || (count > 0 && !pTasks) || !drawing()) return 0;
    std::vector<NavTask> tasks;
    for (int i = 0; i < count; ++i) tasks.push_back(NavStore::taskOf(pTasks[i]));
    NavStore s = drawing()->navigation();
    s.batchJobs[name] = std::move(tasks);
    store(std::move(s));
    return 1;
}

int NavHost::LoadBatchJob(const ZChar* pName, const CTaskInfo*& pTasks) {
    pTasks = nullptr;
    const Drawing* d = drawing();
    if (!d) return 0;
    const auto it = d->navigation().batchJobs.find(fromZ(pName));
    if (it == d->navigation().batchJobs.end() || it->second.empty()) return 0;
    m_loadedTasks.clear();
    for (const NavTask& t : it->second) m_loadedTasks.push_back(NavStore::taskInfoOf(t));
    pTasks = m_loadedTasks.data();
    return int(m_loadedTasks.size());
}

int NavHost::ListBatchJobs(CNavViewCB* pCallback) {
    const Drawing* d = drawing();
    if (!pCallback || !d) return 0;
    const auto jobs = d->navigation().batchJobs;
    for (const auto& [name, job] : jobs) pCallback->Add(reinterpret_cast<const ZChar*>(name.utf16()));
    return int(jobs.size());
}
