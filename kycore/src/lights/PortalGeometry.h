// Line tests shared by the portal samplers: a line against a triangle and against a box.
#pragma once

#include "kycore/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kycore::portalgeometry {

// Distance along (p, d) to the triangle (p0, p0 + e1, p0 + e2), or a negative value when the
// line misses it ahead of p.
inline float hitDistance(const Vec3& p, const Vec3& d, const Vec3& p0, const Vec3& e1, const Vec3& e2)
{
    const Vec3 s = cross(d, e2);
    const float det = dot(e1, s);
    if (std::fabs(det) < 1e-20f)
        return -1.0f;
    const float inv = 1.0f / det;
    const Vec3 o = p - p0;
    const float b1 = dot(o, s) * inv;
    if (b1 < 0.0f || b1 > 1.0f)
        return -1.0f;
    const Vec3 q = cross(o, e1);
    const float b2 = dot(d, q) * inv;
    if (b2 < 0.0f || b1 + b2 > 1.0f)
        return -1.0f;
    return dot(e2, q) * inv;
}

// The ray (p, d) meets the box ahead of p.
inline bool hitsBox(const Vec3& p, const Vec3& d, const Vec3& lo, const Vec3& hi)
{
    float t0 = 0.0f, t1 = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        const float inv = 1.0f / d[a];
        float tn = (lo[a] - p[a]) * inv, tf = (hi[a] - p[a]) * inv;
        if (tn > tf)
            std::swap(tn, tf);
        if (std::isnan(tn) || std::isnan(tf)) {
            // Parallel to the slab: inside it or not at all.
            if (p[a] < lo[a] || p[a] > hi[a])
                return false;
            continue;
        }
        t0 = std::max(t0, tn);
        t1 = std::min(t1, tf);
        if (t0 > t1)
            return false;
    }
    return true;
}

inline bool insideBox(const Vec3& p, const Vec3& lo, const Vec3& hi)
{
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

}  // namespace kycore::portalgeometry
