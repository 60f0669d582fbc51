/*
 * Precomputes a camera's axes, image scales, lens radius and pixel footprint once, then turns
 * image positions into rays from them. The constructor picks either a levelled frame, for
 * two-point perspective and panoramas, or one tilted with the view. The generator maps pixels to
 * -1..1, branches on the projection, and for perspective may move the origin across the lens.
 * Clipping distances are converted to distances along the ray at the end, except for panoramas,
 * which return early.
 */
#include "integrators/CameraModel.h"

namespace kycore {

CameraModel::CameraModel(const Camera& camera, int imageWidth, int imageHeight)
    : m_camera(camera), m_width(std::max(1, imageWidth)), m_height(std::max(1, imageHeight))
{
    Vec3 worldUp = normalize(camera.up);
    Vec3 f = camera.target - camera.position;
    // Written as a negation so that a NaN length takes the fallback too, as does a target equal to
    // the position.
    if (!(length(f) > 0.0f))
        f = {0, 1, 0};
    f = normalize(f);
    m_viewAxis = f;
    const bool level = camera.twoPoint || camera.projection == Projection::Panorama;
    if (level) {
        // Level the view; the image is shifted instead of tilted so verticals stay vertical.
        Vec3 flat = f - worldUp * dot(f, worldUp);
        // Looking straight up or down leaves nothing horizontal, so any direction perpendicular to
        // up serves.
        if (length(flat) < 1e-6f) {
            Vec3 t, b;
            orthonormalBasis(worldUp, t, b);
            flat = t;
        }
        const float flatLen = length(flat);
        // This is the tangent of the view's pitch: looking up by 45 degrees gives 0.707 / 0.707 =
        // 1, and the image centre again points along the original view.
        m_shift = camera.twoPoint && camera.projection != Projection::Panorama ? dot(f, worldUp) / flatLen : 0.0f;
        m_forward = flat / flatLen;
        m_up = worldUp;
        m_right = normalize(cross(m_forward, m_up));
    } else {
        m_forward = f;
        Vec3 r = cross(f, worldUp);
        if (length(r) < 1e-6f) {
            Vec3 t, b;
            orthonormalBasis(f, t, b);
            r = t;
        }
        m_right = normalize(r);
        // Recomputed from the other two axes, so camera.up need not be perpendicular to the view.
        m_up = cross(m_right, m_forward);
    }
    if (camera.projection == Projection::Perspective && std::isfinite(camera.lensShiftY))
        m_shift += camera.lensShiftY;
    // The upper bound stays below pi, where the tangent of the half angle would blow up.
    const float fov = std::clamp(camera.fieldOfViewRadians, 1e-4f, 3.1f);
    m_twoOverWidth = 2.0f / float(m_width);
    m_twoOverHeight = 2.0f / float(m_height);
    m_tanHalfW = std::tan(0.5f * fov);
    // The field of view is horizontal: 90 degrees at 1920 x 1080 gives 1 across and 0.5625 up.
    m_tanHalfH = m_tanHalfW * float(m_height) / float(m_width);
    m_focalDistance = camera.focalDistanceMeters > 0.0f ? camera.focalDistanceMeters
                                                          : std::max(1e-3f, length(camera.target - camera.position));
    // Depth of field 1 focused at 5 m gives a radius of 0.01 m; zero gives a pinhole.
    m_lensRadius = std::clamp(camera.depthOfField, 0.0f, 10.0f) * 0.002f * m_focalDistance;
    switch (camera.projection) {
    case Projection::Panorama: m_pixel.spread = 2.0f * kPi / float(m_width); break;
    case Projection::Parallel: m_pixel.widthMeters = std::max(1e-6f, camera.parallelWidthMeters) / float(m_width); break;
    case Projection::Perspective:
    default: m_pixel.spread = 2.0f * m_tanHalfW / float(m_width); break;
    }
}

bool CameraModel::generate(float px, float py, float lensU, float lensV, CameraRay& ray) const
{
    // On an image 100 pixels wide, px 0, 50 and 100 map to -1, 0 and 1.
    const float sx = px * m_twoOverWidth - 1.0f;
    const float sy = py * m_twoOverHeight - 1.0f;
    ray.footprint = m_pixel;
    float axial = 1.0f;  // cosine between ray and the clipping axis
    switch (m_camera.projection) {
    case Projection::Panorama: {
        // The image spans the full turn across and half a turn upwards, with the forward direction
        // at its centre.
        const float phi = sx * kPi;
        const float theta = sy * 0.5f * kPi;
        ray.origin = m_camera.position;
        ray.direction = normalize((m_forward * std::cos(phi) + m_right * std::sin(phi)) * std::cos(theta)
                                  + m_up * std::sin(theta));
        // Here the clipping distances apply along the ray itself, so they form spheres around the
        // camera and need no division by axial.
        ray.tMin = m_camera.nearClipMeters;
        ray.tMax = m_camera.farClipMeters > 0.0f ? m_camera.farClipMeters : 1e30f;
        return true;
    }
    case Projection::Parallel: {
        const float halfW = 0.5f * std::max(1e-6f, m_camera.parallelWidthMeters);
        const float halfH = halfW * float(m_height) / float(m_width);
        ray.origin = m_camera.position + m_right * (sx * halfW) + m_up * (sy * halfH);
        ray.direction = m_forward;
        break;
    }
    case Projection::Perspective:
    default: {
        ray.origin = m_camera.position;
        const Vec3 d = m_forward + m_right * (sx * m_tanHalfW) + m_up * (sy * m_tanHalfH + m_shift);
        ray.direction = normalize(d);
        axial = dot(ray.direction, m_forward);
        if (m_lensRadius > 0.0f) {
            // Thin lens: a concentric disc sample on the aperture, focused on the focal plane.
            const float a = 2.0f * lensU - 1.0f, b = 2.0f * lensV - 1.0f;
            float r = 0.0f, phi = 0.0f;
            if (a != 0.0f || b != 0.0f) {
                // Dividing by the larger coordinate keeps the ratio within -1..1 and avoids a zero
                // divisor. For a = 0.5, b = 0.25 this gives r = 0.5, phi = pi/8; a negative r
                // lands on the opposite side of the disc.
                if (std::fabs(a) > std::fabs(b)) {
                    r = a;
                    phi = (kPi / 4.0f) * (b / a);
                } else {
                    r = b;
                    phi = kPi / 2.0f - (kPi / 4.0f) * (a / b);
                }
            }
            // Dividing by axial makes the points in focus a plane rather than a sphere: at focal
            // distance 4 and axial 0.5 the point lies 8 along the ray.
            const Vec3 focus = ray.origin + ray.direction * (m_focalDistance / axial);
            ray.origin = ray.origin + (m_right * std::cos(phi) + m_up * std::sin(phi)) * (r * m_lensRadius);
            ray.direction = normalize(focus - ray.origin);
            // The ray has turned towards the focus point, so its cosine must be taken again before
            // clipping.
            axial = dot(ray.direction, m_forward);
        }
        break;
    }
    }
    // Keeps the divisions below finite for rays almost perpendicular to the axis. A near distance
    // of 0.1 at axial 0.5 becomes a tMin of 0.2.
    axial = std::max(axial, 1e-4f);
    ray.tMin = m_camera.nearClipMeters > 0.0f ? m_camera.nearClipMeters / axial : 0.0f;
    ray.tMax = m_camera.farClipMeters > 0.0f ? m_camera.farClipMeters / axial : 1e30f;
    // False means the clipping range is empty and the ray has nothing to trace.
    return ray.tMax > ray.tMin;
}

}  // namespace kycore
