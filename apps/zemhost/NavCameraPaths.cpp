/*
 * Places the view's camera along point paths stored in the drawing, and lets the user create such
 * paths by picking points. Paths are in drawing units while the view works in metres, so eye and
 * target are scaled by metersPerUnit before they reach it. setPosition and describe look up the
 * path ids held in the host's CNavInfo part; pick stores a new path through the host and hands
 * back the id for such a lookup. Points of a camera path are lifted to eye height, measured
 * against the drawing's meshes.
 */
#include "NavCameraPaths.h"

#include "Drawing.h"
#include "HostWindow.h"
#include "NavHost.h"

#include <QWidget>
#include "Viewport.h"

#include "host/CControlPanelDlg.h"
#include "shell/StringCatalog.h"

#include <kyobjects/CKyView.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using nav::fromZ;
using nav::toZ;

// Walks the segments with the length still to go, so equal steps of t cover equal distances
// however the points are spaced. With segments of 3 and 1 and t = 0.875, want starts at 3.5, the
// first segment leaves 0.5, and the result lies halfway along the second.
bool NavCameraPaths::pointAt(const NavPath& path, float t, Vec3* point) {
    if (path.points.size() < 2) return false;
    double total = 0.0;
    for (size_t i = 1; i < path.points.size(); ++i) total += length(path.points[i] - path.points[i - 1]);
    // When the points all coincide there is no length to measure along, and the first point
    // answers for every t.
    if (total <= 0.0) {
        *point = path.points.front();
        return true;
    }
    double want = std::clamp(double(t), 0.0, 1.0) * total;
    for (size_t i = 1; i < path.points.size(); ++i) {
        const Vec3 a = path.points[i - 1], b = path.points[i];
        const double segment = length(b - a);
        // The last segment takes whatever remains, so rounding in the subtractions cannot carry
        // the walk past the end.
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

bool NavCameraPaths::setPosition(float t, float* pEye, float* pTarget) {
    const Drawing* d = m_host.drawing();
    if (!d || !std::isfinite(t)) return false;
    const CNavInfo& info = m_host;
    const auto& paths = d->navigation().paths;
    const auto camera = paths.find(fromZ(info.m_CameraPath));
    if (camera == paths.end()) return false;
    Vec3 eye, target;
    if (!pointAt(camera->second, t, &eye)) return false;
    const auto targetPath = paths.find(fromZ(info.m_TargetPath));
    // Bit 0 of m_AnimFlags switches the target path on. A target path that is missing or has fewer
    // than two points falls through to the other branch instead of failing the call.
    if ((info.m_AnimFlags & 1) && targetPath != paths.end() && pointAt(targetPath->second, t, &target)) {
        // Looks at the point of the target path.
    } else {
        // Looks along the camera path.
        const float dt = 0.01f;
        // The direction comes from a point slightly before and one slightly after t, cut off at
        // the ends: at t = 0 it is measured from 0 to 0.01.
        Vec3 a, b;
        pointAt(camera->second, std::max(0.0f, t - dt), &a);
        pointAt(camera->second, std::min(1.0f, t + dt), &b);
        const Vec3 along = length(b - a) > 0.0f ? normalized(b - a) : Vec3{0.0f, 1.0f, 0.0f};
        target = eye + along * m_host.stepUnits() * 10.0f;
    }
    const float m = float(m_host.metersPerUnit());
    const Vec3 e = eye * m, g = target * m;
    // With the target on the eye there is no view direction, so the view keeps the camera it had.
    if (length(target - eye) > 0.0f) {
        const float from[3] = {e.x, e.y, e.z}, to[3] = {g.x, g.y, g.z}, up[3] = {0.0f, 0.0f, 1.0f};
        CKyView& view = *m_host.m_view;
        view.SetPerspectiveCamera(from, to, up, info.m_AnimFOV > 0.0f ? info.m_AnimFOV : view.FieldOfView(), CKyView::kCameraTarget);
    }
    // Both are set before cameraChanged, which derives the view's vertical shift and the preview
    // from them.
    m_host.m_projection = CNavInfo::kPerspective;
    m_host.m_shift = 0.0f;
    if (pEye) pEye[0] = e.x, pEye[1] = e.y, pEye[2] = e.z;
    if (pTarget) pTarget[0] = g.x, pTarget[1] = g.y, pTarget[2] = g.z;
    m_host.cameraChanged();
    return true;
}

bool NavCameraPaths::describe(ZChar* pCamera, ZChar* pTarget) const {
    const Drawing* d = m_host.drawing();
    if (!d) return false;
    const CNavInfo& info = m_host;
    const auto& paths = d->navigation().paths;
    const double m = m_host.metersPerUnit();
    auto label = [&](const ZChar* id, ZChar* out) {
        const auto it = paths.find(fromZ(id));
        QString text;
        bool usable = false;
        if (it != paths.end()) {
            double total = 0.0;
            for (size_t i = 1; i < it->second.points.size(); ++i)
                total += length(it->second.points[i] - it->second.points[i - 1]);
            text = QStringLiteral("%1: %2 points, %3 m").arg(it->first).arg(it->second.points.size()).arg(total * m, 0, 'f', 2);
            usable = it->second.points.size() >= 2;
        }
        if (out) toZ(text, out, zem::kNameChars);
        return usable;
    };
    const bool camera = label(info.m_CameraPath, pCamera);
    const bool target = label(info.m_TargetPath, pTarget);
    // Both labels are written before this test, so the target's text is filled in even when its
    // path does not count.
    return camera && (!(info.m_AnimFlags & 1) || target);
}

bool NavCameraPaths::pick(ZChar* pId) {
    Drawing* d = m_host.drawing();
    if (!d || !pId) return false;
    HostWindow* window = m_host.m_pWindow;
    Viewport* viewport = window->viewport();
    // The pick happens in the drawing's viewport; the WalkAbout windows wait meanwhile.
    CControlPanelDlg* panel = window->controlPanel();
    if (panel) panel->EnableNavForms(false);
    window->raise();
    window->activateWindow();
    // A camera path is picked on the floor it runs over; the eye travels at the height the
    // WalkAbout eye has now above the surface under it. A target path stays where it is picked.
    const CNavInfo& info = m_host;
    // The buffer's address, not its text, tells which path is meant.
    const bool cameraPath = pId == info.m_CameraPath || info.m_AnimRequest == 1;
    const float lift = cameraPath ? eyeHeightUnits() : 0.0f;
    NavPath path;
    std::optional<Vec3> from;
    for (;;) {
        const bool first = path.points.empty();
        const QString prompt = first ? zem::localString(u"Pick the first point of the path", 464)
                                     : zem::localString(u"Pick the next point of the path", 465);
        const std::optional<Vec3> point = viewport->pickPoint(prompt, from, !first);
        if (!point) break;
        path.points.push_back(*point + Vec3{0.0f, 0.0f, lift});
        // The next pick continues from the point as picked, without the lift.
        from = point;
    }
    if (panel) panel->EnableNavForms(true);
    // The host may have been detached during the picking; drawing() then returns null and nothing
    // is stored.
    if (path.points.size() < 2 || !m_host.drawing()) return false;
    const NavStore& s = d->navigation();
    // Takes the lowest free number: with Path 1 and Path 3 stored, the new one is Path 2.
    int n = 1;
    while (s.paths.count(QStringLiteral("Path %1").arg(n))) ++n;
    const QString id = QStringLiteral("Path %1").arg(n);
    if (!m_host.storeItem(&NavStore::paths, id, std::move(path))) return false;
    toZ(id, pId, zem::kNameChars);
    return true;
}

// Intersects the vertical line through the eye with the mesh triangles and keeps the highest hit
// not above the eye. An eye at or above z = 0 ignores surfaces under the ground plane; one below z
// = 0 with nothing beneath it gets height 0.
float NavCameraPaths::eyeHeightUnits() const {
    const Drawing* d = m_host.drawing();
    if (!d) return 0.0f;
    Vec3 eyeMeters, dir;
    m_host.cameraOf(&eyeMeters, &dir);
    const Vec3 eye = eyeMeters * float(1.0 / m_host.metersPerUnit());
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
            // A triangle standing upright has no area in plan, and the weights below divide by it.
            if (std::fabs(area) < 1e-12f) continue;
            // w1 and w2 are the eye's barycentric weights in plan. For corners (0,0,0), (4,0,0),
            // (0,4,2) and an eye at x 1, y 2, area is 16, w1 is 0.25, w2 is 0.5 and z comes out as
            // 1.
            const float w1 = ((eye.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (eye.y - p0.y)) / area;
            const float w2 = ((p1.x - p0.x) * (eye.y - p0.y) - (eye.x - p0.x) * (p1.y - p0.y)) / area;
            if (w1 < 0.0f || w2 < 0.0f || w1 + w2 > 1.0f) continue;
            const float z = p0.z + w1 * (p1.z - p0.z) + w2 * (p2.z - p0.z);
            if (z <= eye.z && z > below) below = z;
        }
    }
    return std::isfinite(below) ? eye.z - below : 0.0f;
}
