#include "ViewSetup.h"

#include <kyobjects/CKyView.h>

#include <cmath>

namespace view_setup {

float horizontalFov(float verticalDeg, int width, int height) {
    const float halfV = verticalDeg * 3.1415927f / 360.0f;
    return 2.0f * std::atan(std::tan(halfV) * float(width) / float(std::max(height, 1)));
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
    view.SetPerspectiveCamera(eye, target, up, horizontalFov(camera.fovDeg, width, height), CKyView::kCameraTarget);
}

}  // namespace view_setup
