// A perspective camera looking at a target, with Z up: the viewport's view of the drawing and the
// camera a render starts from. Plain value type; the navigation operations keep the up axis.
#pragma once

#include "Bounds.h"
#include "Vec3.h"

struct Camera {
    Vec3 eye{10.0f, -10.0f, 7.0f};
    Vec3 target{0.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    // Vertical field of view.
    float fovDeg = 45.0f;

    Vec3 forward() const { return normalized(target - eye); }
    Vec3 right() const;
    Vec3 trueUp() const { return cross(right(), forward()); }
    float distance() const { return length(target - eye); }

    // Turns the eye around the target: yaw about the Z axis, pitch about the camera's right axis
    // (kept short of straight up or down).
    void orbit(float yawRad, float pitchRad);
    // Moves eye and target together, by fractions of the visible height at the target.
    void pan(float dxFraction, float dyFraction);
    // Moves the eye toward the target by a factor of its distance (0.5 halves it).
    void dolly(float factor);
    // Places the eye along the current direction so that the box fills the view of the given
    // aspect (width over height).
    void fit(const Bounds& bounds, float aspect);
};
