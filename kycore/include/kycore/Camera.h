// The camera of a render: projection, position, lens and the image it fills. Plain data.
// Conventions (docs/shading.md): world +Z is up; fieldOfViewRadians is the full angle across
// the image width; image rows are counted from the bottom.
#pragma once

#include "kycore/Math.h"

namespace kycore {

enum class Projection : uint8_t { Perspective = 0, Parallel = 1, Panorama = 5 };

struct Camera {
    Projection projection = Projection::Perspective;
    Vec3 position{0, -5, 1};
    Vec3 target{0, 0, 1};
    Vec3 up{0, 0, 1};
    float fieldOfViewRadians = 0.8f;     // perspective: full horizontal angle
    float parallelWidthMeters = 10.0f;   // parallel: width of the view
    bool twoPoint = false;               // verticals stay vertical: level view, shifted image
    // Perspective: vertical lens shift. The image's centre lies this far above the view axis on
    // an image plane one metre in front of the eye (the tangent of the angle), without tilting
    // the camera; added to the shift of twoPoint.
    float lensShiftY = 0.0f;
    float depthOfField = 0.0f;           // 0..10 lens strength; 0 = pinhole
    float focalDistanceMeters = 0.0f;    // 0 = the distance to the target
    float nearClipMeters = 0.0f;         // 0 = none; measured along the view direction
    float farClipMeters = 0.0f;          // 0 = none
};

// The pixels a render fills: full image size and an optional region (row 0 at the bottom).
struct ImageSize {
    int width = 64;
    int height = 64;
    // Region: x0 <= x < x1, y0 <= y < y1; all zero = the whole image.
    int regionX0 = 0, regionY0 = 0, regionX1 = 0, regionY1 = 0;

    bool hasRegion() const { return regionX1 > regionX0 && regionY1 > regionY0; }
};

}  // namespace kycore
