/*
 * Moves a camera by changing only eye and target, leaving up and the field of view alone. Orbit
 * and dolly keep the target, pan shifts both points alike, and fit replaces both but keeps the
 * viewing direction. The axes from right() and trueUp() steer pan.
 */
#include "Camera.h"

#include <cmath>

Vec3 Camera::right() const {
    Vec3 r = cross(forward(), up);
    // Looking straight along up leaves no usable cross product, so world Y stands in.
    if (length(r) < 1e-6f) r = cross(forward(), Vec3{0.0f, 1.0f, 0.0f});
    return normalized(r);
}

void Camera::orbit(float yawRad, float pitchRad) {
    Vec3 offset = eye - target;
    const float dist = length(offset);
    if (dist <= 0.0f) return;
    // Yaw about world Z.
    const float c = std::cos(yawRad), s = std::sin(yawRad);
    offset = {offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z};
    // Pitch: change the elevation angle, clamped.
    const float horizontal = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    float elevation = std::atan2(offset.z, horizontal) + pitchRad;
    const float limit = 1.55f;
    // Stopping at 1.55 rad, about 88.8 degrees, keeps the view off the vertical, where right()
    // would need its fallback.
    elevation = std::fmax(-limit, std::fmin(limit, elevation));
    const float azimuth = std::atan2(offset.y, offset.x);
    offset = Vec3{std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                  std::sin(elevation)} * dist;
    eye = target + offset;
}

void Camera::pan(float dxFraction, float dyFraction) {
    // The factor 360 yields half the angle in radians: at 45 degrees and distance 10, about 8.28
    // units are visible.
    const float visible = 2.0f * distance() * std::tan(fovDeg * 3.1415927f / 360.0f);
    const Vec3 shift = right() * (-dxFraction * visible) + trueUp() * (dyFraction * visible);
    eye += shift;
    target += shift;
}

void Camera::dolly(float factor) {
    const Vec3 offset = eye - target;
    const float dist = length(offset);
    const float newDist = std::fmax(dist * factor, 1e-4f);
    eye = target + normalized(offset) * newDist;
}

void Camera::fit(const Bounds& bounds, float aspect) {
    if (bounds.isEmpty()) return;
    const float radius = std::fmax(bounds.radius(), 1e-3f);
    const float halfV = fovDeg * 3.1415927f / 360.0f;
    const float halfH = std::atan(std::tan(halfV) * std::fmax(aspect, 1e-3f));
    const float half = std::fmin(halfV, halfH);
    // The narrower half angle decides: radius 1 at 22.5 degrees needs distance 2.61, and the
    // margin makes it 2.74.
    const float dist = radius / std::sin(half) * 1.05f;
    Vec3 dir = eye - target;
    if (length(dir) < 1e-6f) dir = {1.0f, -1.0f, 0.7f};
    target = bounds.center();
    eye = target + normalized(dir) * dist;
}
