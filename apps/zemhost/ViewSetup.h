// Points a document-model view the way a drawing camera looks: eye and target in metres, the
// horizontal angle of view for the image's aspect, the image size. Any thread owning the view.
#pragma once

#include "Camera.h"

#include <QString>

class CKyView;

namespace view_setup {

// The horizontal field of view (radians) of a vertical one (degrees) for width / height.
float horizontalFov(float verticalDeg, int width, int height);
// The camera and the image size.
void applyCamera(CKyView& view, const Camera& camera, double metersPerUnit, int width, int height);
// The camera only, with the angle of view for an image of that aspect (the view keeps its own
// resolution settings).
void applyCameraOnly(CKyView& view, const Camera& camera, double metersPerUnit, int aspectWidth, int aspectHeight);
// The render writer's format number for a file's extension (1 JPEG ... 9 native image), or 0.
int writerNumber(const QString& path);

}  // namespace view_setup
