// Points a document-model view the way a drawing camera looks: eye and target in metres, the
// horizontal angle of view for the image's aspect, the image size. Any thread owning the view.
#pragma once

#include "Camera.h"

class CKyView;

namespace view_setup {

// The horizontal field of view (radians) of a vertical one (degrees) for width / height.
float horizontalFov(float verticalDeg, int width, int height);
void applyCamera(CKyView& view, const Camera& camera, double metersPerUnit, int width, int height);

}  // namespace view_setup
