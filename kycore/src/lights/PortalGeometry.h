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

// One axis of the slab test: narrows [t0, t1] to where the line org + t d lies between lo and
// hi, given inv = 1 / d; false when it never does. Parallel to the slab (0 times an infinite
// inverse), the line is in it everywhere or nowhere.
inline bool slab(float lo, float hi, float org, float inv, float& t0, float& t1)
{
    const float tn = (lo - org) * inv, tf = (hi - org) * inv;
    if (std::isnan(tn) || std::isnan(tf))
        return org >= lo && org <= hi;
    t0 = std::max(t0, std::min(tn, tf));
    t1 = std::min(t1, std::max(tn, tf));
    return true;
}

// The ray from org with the inverse direction inv meets the box ahead of org.
inline bool hitsBoxInverse(const Vec3& org, const Vec3& inv, const Vec3& lo, const Vec3& hi)
{
    float t0 = 0.0f, t1 = std::numeric_limits<float>::infinity();
    return slab(lo.x, hi.x, org.x, inv.x, t0, t1) && slab(lo.y, hi.y, org.y, inv.y, t0, t1) &&
           slab(lo.z, hi.z, org.z, inv.z, t0, t1) && t0 <= t1;
}

// The ray (p, d) meets the box ahead of p.
inline bool hitsBox(const Vec3& p, const Vec3& d, const Vec3& lo, const Vec3& hi)
{
    return hitsBoxInverse(p, Vec3(1.0f / d.x, 1.0f / d.y, 1.0f / d.z), lo, hi);
}

inline bool insideBox(const Vec3& p, const Vec3& lo, const Vec3& hi)
{
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

}  // namespace kycore::portalgeometry
