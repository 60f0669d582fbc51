// Turns an image position and a lens sample into a primary ray for a Camera (see
// docs/shading.md for the conventions). Immutable after construction; thread-safe.
#pragma once

#include "kycore/Camera.h"
#include "shading/Footprint.h"

#include <embree3/rtcore.h>

namespace kycore {

struct CameraRay {
    Vec3 origin;
    Vec3 direction;  // unit
    float tMin = 0.0f;
    float tMax = 1e30f;
    RayFootprint footprint;  // a pixel wide
    // When set: the ray was already traced (in a packet with its neighbours) and this is its hit.
    const RTCRayHit* traced = nullptr;
};

class CameraModel {
public:
    CameraModel(const Camera& camera, int imageWidth, int imageHeight);

    // px, py: position on the image in pixels, y from the bottom; lensU, lensV in [0,1).
    bool generate(float px, float py, float lensU, float lensV, CameraRay& ray) const;
    // Whether generate reads the lens sample (a perspective camera with depth of field).
    bool usesLens() const
    {
        return m_lensRadius > 0.0f && m_camera.projection != Projection::Panorama && m_camera.projection != Projection::Parallel;
    }

private:
    Camera m_camera;
    int m_width, m_height;
    float m_twoOverWidth = 1.0f, m_twoOverHeight = 1.0f;  // image position to -1..1
    Vec3 m_forward, m_right, m_up;
    float m_tanHalfW = 1.0f, m_tanHalfH = 1.0f;
    float m_shift = 0.0f;
    float m_lensRadius = 0.0f;
    RayFootprint m_pixel;  // of every ray: the projection widens all alike
    float m_focalDistance = 1.0f;
    Vec3 m_viewAxis;  // the direction clipping distances are measured along
};

}  // namespace kycore
