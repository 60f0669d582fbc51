/*
 * Converts a drawing camera into the document view's terms and maps file extensions to writer
 * numbers. Positions are scaled from drawing units to metres, and the vertical angle of view
 * becomes a horizontal one for the image's aspect.
 */
#include "ViewSetup.h"

#include <kyobjects/CKyView.h>

#include <QFileInfo>

#include <cmath>

namespace view_setup {

float horizontalFov(float verticalDeg, int width, int height) {
    // Dividing by 360 halves the angle and converts it to radians in one step. The aspect scales
    // the tangent, not the angle: 90 degrees at 200 x 100 gives 2 * atan(2), about 2.21 radians or
    // 127 degrees.
    const float halfV = verticalDeg * 3.1415927f / 360.0f;
    return 2.0f * std::atan(std::tan(halfV) * float(width) / float(std::max(height, 1)));
}

void applyCameraOnly(CKyView& view, const Camera& camera, double metersPerUnit, int aspectWidth, int aspectHeight) {
    const float m = float(metersPerUnit);
    const float eye[3] = {camera.eye.x * m, camera.eye.y * m, camera.eye.z * m};
    const float target[3] = {camera.target.x * m, camera.target.y * m, camera.target.z * m};
    // The up vector is a direction, so it isn't scaled to metres.
    const Vec3 upv = camera.trueUp();
    const float up[3] = {upv.x, upv.y, upv.z};
    view.SetPerspectiveCamera(eye, target, up, horizontalFov(camera.fovDeg, aspectWidth, aspectHeight), CKyView::kCameraTarget);
}

int writerNumber(const QString& path) {
    // Only the part after the last dot counts, in any case: "a.b.PNG" gives 4. A path without an
    // extension falls through to 0.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return 1;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) return 2;
    if (suffix == QLatin1String("png")) return 4;
    if (suffix == QLatin1String("hdr")) return 6;
    if (suffix == QLatin1String("exr")) return 7;
    if (suffix == QLatin1String("zemimage")) return 9;
    return 0;
}

void applyCamera(CKyView& view, const Camera& camera, double metersPerUnit, int width, int height) {
    const float m = float(metersPerUnit);
    const float eye[3] = {camera.eye.x * m, camera.eye.y * m, camera.eye.z * m};
    const float target[3] = {camera.target.x * m, camera.target.y * m, camera.target.z * m};
    const Vec3 upv = camera.trueUp();
    const float up[3] = {upv.x, upv.y, upv.z};
    view.SetResolutionType(CKyView::kResolutionPixels);
    view.SetPixelRes(width, height);
    view.SetResolution(width, height);
    // Uses the same width and height as the resolution set above, so that the angle of view fits
    // the image's aspect.
    view.SetPerspectiveCamera(eye, target, up, horizontalFov(camera.fovDeg, width, height), CKyView::kCameraTarget);
}

}  // namespace view_setup
