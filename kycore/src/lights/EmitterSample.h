// What sampling an emitter gives a shading point (LightSample), a ray of light leaving an
// emitter (EmittedRay), and the small pieces of sampling the kinds of emitter share. Each kind
// of emitter is a type of its own (PointEmitter, SpotEmitter, PhotometricEmitter, LinearEmitter,
// AreaEmitter, GlowEmitter, GlowSphereEmitter, EnvironmentEmitter) with the same members:
//   bool sample(p, u1, u2, out)      a point of it seen from p; out.pdf without the emitter's choice
//   float pdf(p, wi, t, face)        the solid-angle density with which sample() reaches the
//                                    point hit from p along wi at distance t (0 for delta lights)
//   LightBounds bounds()             what the light tree knows of it (world space)
//   float power()                    lumens it emits (the choice by power, photons)
//   bool emit(pick, u1..u4, out)     a ray of light leaving it, its power divided by pick
//   int channel()                    its lighting channel
// LightSet holds them and chooses among them.
#pragma once

#include "kycore/Math.h"

#include <algorithm>
#include <cmath>

namespace kycore {

struct LightSample {
    Vec3 wi;                  // towards the light
    float distance = 0.0f;    // to the sampled point; infinity for the environment
    Rgb value;                // radiance (or intensity / d^2 for lights without area), cd/m^2
    int channel = 0;
    float pdf = 0.0f;         // solid angle, including the choice of the light; 1 for delta lights
    bool delta = false;       // cannot be hit by a sampled ray (no MIS)
    bool environment = false; // value is in envRadiance instead
    ChannelRgb envRadiance;
};

// A ray of light leaving an emitter (photon emission): power in lumens for one emitted ray,
// already divided by the density of choosing it.
struct EmittedRay {
    Vec3 origin;
    Vec3 direction;  // unit
    Rgb power;
    int channel = 0;
};

namespace emission {

// A uniformly distributed point of the triangle p0 + s a + t b for the numbers u1, u2 in [0, 1).
inline Vec3 trianglePoint(const Vec3& p0, const Vec3& a, const Vec3& b, float u1, float u2)
{
    const float su = std::sqrt(u1);
    return p0 + a * (su * (1.0f - u2)) + b * (su * u2);
}

// The colour scaled to a luminance of 1 (white when it has none).
inline Rgb normalizedColor(const Rgb& c)
{
    const float y = c.luminance();
    return y > 0.0f ? c / y : Rgb(1.0f);
}

// A direction distributed uniformly over the sphere.
inline Vec3 uniformSphere(float a, float b)
{
    const float z = 1.0f - 2.0f * a, r = std::sqrt(std::max(0.0f, 1.0f - z * z)), phi = 2.0f * kPi * b;
    return Vec3(r * std::cos(phi), r * std::sin(phi), z);
}

// A direction distributed by the cosine around the unit vector n.
inline Vec3 cosineAround(const Vec3& n, float a, float b)
{
    Vec3 t, bt;
    orthonormalBasis(n, t, bt);
    const float r = std::sqrt(a), phi = 2.0f * kPi * b;
    return normalize(t * (r * std::cos(phi)) + bt * (r * std::sin(phi)) + n * std::sqrt(std::max(0.0f, 1.0f - a)));
}

// The sample of a light without area at lp seen from p: intensity(d) is its intensity (cd) towards
// the unit direction d leaving it. False when p is at the light or the light sends p nothing.
template <class Intensity>
bool sampleFromPoint(const Vec3& lp, const Vec3& p, int channel, const Intensity& intensity, LightSample& out)
{
    out.environment = false;
    out.channel = channel;
    const Vec3 d = lp - p;
    const float d2 = dot(d, d);
    if (!(d2 > 0.0f))
        return false;
    out.distance = std::sqrt(d2);
    out.wi = d * (1.0f / out.distance);
    const Rgb i = intensity(-out.wi);
    if (i.isBlack())
        return false;
    out.value = i * (1.0f / d2);
    out.pdf = 1.0f;
    out.delta = true;
    return true;
}

// Where the ray org + t dir (dir unit) enters the sphere of radius r around c (possibly behind
// org); false when it misses it.
inline bool enterSphere(const Vec3& c, float r, const Vec3& org, const Vec3& dir, float& t)
{
    const Vec3 oc = org - c;
    const float b = dot(oc, dir), cc = dot(oc, oc) - r * r;
    const float disc = b * b - cc;
    if (disc < 0.0f)
        return false;
    t = -b - std::sqrt(disc);
    return true;
}

}  // namespace emission

}  // namespace kycore
