// The animation section of a WalkAbout window's navigation object: camera and target paths
// picked in the drawing, the camera placed along them, and the stored animations. UI thread
// only; owned by its NavHost.
#pragma once

#include "NavStore.h"

#include "host/ZemTypes.h"

class NavHost;

class NavCameraPaths {
public:
    explicit NavCameraPaths(NavHost& host) : m_host(host) {}

    // The point of a path at parameter t (0 start, 1 end) by length along it; false for a path of
    // fewer than two points.
    static bool pointAt(const NavPath& path, float t, Vec3* point);

    // Puts the camera at t along the host's camera path, looking at the target path's point or
    // along the way; the eye and target in metres when asked for.
    bool setPosition(float t, float* eye, float* target);
    // Labels of the host's camera and target paths; true when the animation can run with them.
    bool describe(ZChar* camera, ZChar* target) const;
    // Lets the user pick a path's points in the drawing's viewport; stores it under a new name,
    // which is written to `id`.
    bool pick(ZChar* id);

private:
    // The WalkAbout eye's height above the highest surface below it (or the ground), in drawing units.
    float eyeHeightUnits() const;

    NavHost& m_host;
};
