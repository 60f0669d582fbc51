// Sampling flat emitters by the solid angle they cover from a point: a triangle seen from p is a
// spherical triangle on the unit sphere around p, and a direction drawn uniformly over it
// (Arvo's construction) carries no 1/d^2 or emitter-cosine variance, which area sampling has
// where the point is close to the emitter. Far away both agree, and area sampling is cheaper
// and better conditioned in single precision, so the caller chooses per point by the solid angle
// (useSolidAngle).
#pragma once

#include "kycore/Math.h"

#include <algorithm>
#include <cmath>

namespace kycore {

// Below this solid angle (sr) an emitter looks small and its area is sampled; within a hair of
// a whole hemisphere the solid angle itself is no longer known well enough in single precision.
constexpr float kMinSampledSolidAngle = 3e-4f;
constexpr float kMaxSampledSolidAngle = 2.0f * kPi * (1.0f - 1e-4f);

inline bool useSolidAngle(float omega)
{
    return omega > kMinSampledSolidAngle && omega < kMaxSampledSolidAngle;
}

// Solid angle of the triangle with corners p + a, p + b, p + c seen from p (a, b, c relative to p,
// any length): the Van Oosterom-Strackee formula, exact for small and large triangles alike.
inline float triangleSolidAngle(const Vec3& a, const Vec3& b, const Vec3& c)
{
    const float la = length(a), lb = length(b), lc = length(c);
    const float triple = std::fabs(dot(a, cross(b, c)));
    const float denom = la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la;
    const float omega = 2.0f * std::atan2(triple, denom);
    return omega < 0.0f ? omega + 2.0f * kPi : omega;
}

// A direction drawn uniformly over the spherical triangle of the unit vectors a, b, c, whose
// solid angle is omega (triangleSolidAngle), for the numbers u1, u2 in [0, 1); false for a
// degenerate triangle. The spherical excess is taken from omega, so only the angle at a is
// needed (by its cosine and sine, no inverse trigonometry); the construction is worked in double
// precision, which its cancellations need for small triangles.
inline bool sampleSphericalTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float omega, float u1, float u2, Vec3& w)
{
    struct D {
        double x, y, z;
    };
    const auto d = [](const Vec3& v) { return D{v.x, v.y, v.z}; };
    const auto dotD = [](const D& p, const D& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    const auto crossD = [](const D& p, const D& q) {
        return D{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    };
    const auto scaled = [](const D& p, double s) { return D{p.x * s, p.y * s, p.z * s}; };
    const auto minus = [](const D& p, const D& q) { return D{p.x - q.x, p.y - q.y, p.z - q.z}; };
    const auto plus = [](const D& p, const D& q) { return D{p.x + q.x, p.y + q.y, p.z + q.z}; };
    const auto unit = [&](const D& p, D& out) {
        const double l = std::sqrt(dotD(p, p));
        if (!(l > 1e-15))
            return false;
        out = scaled(p, 1.0 / l);
        return true;
    };
    if (!(omega > 0.0f))
        return false;
    const D A = d(a), B = d(b), C = d(c);
    D nab, nca;
    if (!unit(crossD(A, B), nab) || !unit(crossD(C, A), nca))
        return false;
    // The interior angle at A: between the planes through the arcs A B and A C.
    const double ca = std::clamp(-dotD(nab, nca), -1.0, 1.0), sa = std::sqrt(std::max(0.0, 1.0 - ca * ca));
    // The sub-triangle A B C' of area u1 times the whole: C' on the arc from A to C.
    const double part = double(u1) * double(omega);
    const double sp = std::sin(part), cp = std::cos(part);
    const double s = sp * ca - cp * sa, t = cp * ca + sp * sa;  // sin and cos of part - alpha
    const double u = t - ca;
    const double v = s + sa * dotD(A, B);
    const double den = (v * s + u * t) * sa;
    double q = std::fabs(den) > 1e-300 ? ((v * t - u * s) * ca - v) / den : 1.0;
    q = std::clamp(q, -1.0, 1.0);
    D towardsC;
    if (!unit(minus(C, scaled(A, dotD(C, A))), towardsC))
        return false;
    const D cPrime = plus(scaled(A, q), scaled(towardsC, std::sqrt(std::max(0.0, 1.0 - q * q))));
    // Then along the arc from B to C' in the measure that keeps the density uniform.
    const double z = 1.0 - double(u2) * (1.0 - dotD(cPrime, B));
    D towardsCp;
    if (!unit(minus(cPrime, scaled(B, dotD(cPrime, B))), towardsCp)) {
        w = b;
        return true;
    }
    const D r = plus(scaled(B, z), scaled(towardsCp, std::sqrt(std::max(0.0, 1.0 - z * z))));
    w = normalize(Vec3(float(r.x), float(r.y), float(r.z)));
    return true;
}

// Where the ray p + t w meets the plane through corner with the (unnormalised) normal n; false
// when it runs parallel or away.
inline bool planeDistance(const Vec3& p, const Vec3& w, const Vec3& corner, const Vec3& n, float& t)
{
    const float den = dot(w, n);
    if (!(std::fabs(den) > 0.0f))
        return false;
    t = dot(corner - p, n) / den;
    return t > 0.0f && std::isfinite(t);
}

}  // namespace kycore
