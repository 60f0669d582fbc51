// The fog of a render (kycore/Fog.h) as the integrators use it: where a ray runs through it,
// what it lets through, where a path scatters in it (free-flight distance sampling) and in
// which direction (Henyey-Greenstein), and the light a point in it receives from the scene's
// emitters by next-event estimation through the fog. The extinction is the same for every
// colour, so a distance drawn from it serves all three components. The session builds one per
// render from the scene's fog; immutable, read by every render thread.
#pragma once

#include "integrators/RenderContext.h"
#include "kycore/Fog.h"
#include "kycore/Sampler.h"

namespace kycore {

class Medium {
public:
    // The fog filling the box lo .. hi, grown a little so that surfaces on its faces lie inside.
    Medium(const Fog& fog, const Vec3& lo, const Vec3& hi);

    // Whether the fog is on and dims anything.
    bool active() const { return m_extinction > 0.0f; }
    float extinctionPerMeter() const { return m_extinction; }
    const Rgb& albedo() const { return m_albedo; }  // scattered share of what the fog stops

    // The part [t0, t1] of the ray's stretch [tMin, tMax] that runs through the fog; false
    // when none does.
    bool clip(const Vec3& org, const Vec3& dir, float tMin, float tMax, float& t0, float& t1) const;
    // What the fog lets through between org + dir * tMin and org + dir * tMax (0 ... 1).
    float transmittance(const Vec3& org, const Vec3& dir, float tMin, float tMax) const;
    // Free flight: a distance t in [tMin, tMax) at which a path along the ray scatters, drawn
    // with density extinction x transmittance; false when the path passes the stretch, which
    // happens with the stretch's transmittance. A passing path so keeps its weight and a
    // scattering one takes the albedo.
    bool sampleDistance(const Vec3& org, const Vec3& dir, float tMin, float tMax, float u, float& t) const;

    // Phase function (per steradian) for a path travelling along dir that turns towards wi:
    // light from wi scattered back along the path.
    float phase(const Vec3& dir, const Vec3& wi) const;
    // Draws wi with the density phase(dir, wi), which it returns in pdf.
    Vec3 samplePhase(const Vec3& dir, float u1, float u2, float& pdf) const;

private:
    Vec3 m_lo, m_hi;
    float m_extinction = 0.0f;
    Rgb m_albedo;
    float m_g = 0.0f;
};

// What the render's fog lets through from org + dir * dist back to org; 1 without fog.
inline float fogTransmittance(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float dist)
{
    return ctx.medium ? ctx.medium->transmittance(org, dir, 0.0f, dist) : 1.0f;
}

// Next-event estimation at p in the fog, where a path travelling along dir scatters: one sample
// of the light set, its shadow ray dimmed by the fog (and, with daylight portals, passed through
// their glass to the sky), weighed against phase sampling by the power heuristic. weight is the
// path's throughput after the scattering's albedo. accept(ls) may change the sample's light or
// refuse it (false), for engines that switch sources.
template <class Accept>
void addFogLight(const RenderContext& ctx, const Vec3& p, const Vec3& dir, float uPick, float u1, float u2, const Rgb& weight,
                 ChannelRgb& out, uint64_t& rays, Accept&& accept);

inline void addFogLight(const RenderContext& ctx, const Vec3& p, const Vec3& dir, float uPick, float u1, float u2,
                        const Rgb& weight, ChannelRgb& out, uint64_t& rays)
{
    addFogLight(ctx, p, dir, uPick, u1, u2, weight, out, rays, [](LightSample&) { return true; });
}

// A point in the fog closer to a point-like lamp than its bulb's radius receives the light as
// at the bulb's surface: 1/d^2 stays finite there, and with it the noise around the lamp.
inline void limitAtBulb(const RenderContext& ctx, LightSample& ls)
{
    const float r = ctx.lights.bulbRadiusMeters();
    if (ls.delta && !ls.environment && ls.distance < r)
        ls.value *= (ls.distance * ls.distance) / (r * r);
}

// What reaches p along the light sample ls through the scene and the fog (black when blocked).
Rgb fogShadow(const RenderContext& ctx, const Vec3& p, const LightSample& ls, uint64_t& rays);

template <class Accept>
void addFogLight(const RenderContext& ctx, const Vec3& p, const Vec3& dir, float uPick, float u1, float u2, const Rgb& weight,
                 ChannelRgb& out, uint64_t& rays, Accept&& accept)
{
    LightSample ls;
    if (ctx.lights.empty() || !ctx.lights.sample(p, uPick, u1, u2, ls) || !(ls.pdf > 0.0f) || !accept(ls))
        return;
    limitAtBulb(ctx, ls);
    const float ph = ctx.medium->phase(dir, ls.wi);
    if (!(ph > 0.0f))
        return;
    const Rgb passed = fogShadow(ctx, p, ls, rays);
    if (passed.isBlack())
        return;
    const float w = ls.delta ? 1.0f : ls.pdf * ls.pdf / (ls.pdf * ls.pdf + ph * ph);
    const Rgb scale = weight * passed * (ph * w / ls.pdf);
    if (ls.environment)
        out.addScaled(ls.envRadiance, scale);
    else
        out.add(ls.channel, scale * ls.value);
}

// A scattering of a path in the fog: where, and the direction it goes on in with its density.
struct FogVertex {
    Vec3 p;
    Vec3 wi;
    float pdf = 0.0f;
    float t = 0.0f;  // along the ray that scattered
};

// Free flight of a path along (org, dir) over [tMin, tEnd], tEnd being the surface it meets
// (or infinity): false when it gets there (its weight stays). Otherwise it scatters before:
// the throughput takes the albedo, the light sample at the point is added (addFogLight, with
// accept), and v holds the point and the phase function's sample to go on with. Draws its
// numbers from the sampler only while there is fog on the ray.
template <class Accept>
bool scatterInFog(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tEnd, bool cameraRay,
                  Sampler& sampler, Rgb& throughput, ChannelRgb& out, uint64_t& rays, FogVertex& v, Accept&& accept)
{
    float uDist, uPick;
    sampler.next2D(uDist, uPick);
    EmitterHit nearer;
    if (!ctx.medium->sampleDistance(org, dir, tMin, tEnd, uDist, v.t) ||
        ctx.lights.intersectAreaLights(org, dir, v.t, cameraRay, nearer))
        return false;
    v.p = org + dir * v.t;
    throughput *= ctx.medium->albedo();
    float l1, l2, s1, s2;
    sampler.next2D(l1, l2);
    sampler.next2D(s1, s2);
    addFogLight(ctx, v.p, dir, uPick, l1, l2, throughput, out, rays, accept);
    v.wi = ctx.medium->samplePhase(dir, s1, s2, v.pdf);
    return true;
}

inline bool scatterInFog(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tEnd, bool cameraRay,
                         Sampler& sampler, Rgb& throughput, ChannelRgb& out, uint64_t& rays, FogVertex& v)
{
    return scatterInFog(ctx, org, dir, tMin, tEnd, cameraRay, sampler, throughput, out, rays, v,
                        [](LightSample&) { return true; });
}

// The Standard engine's fog along one stretch [tMin, tEnd] of a path (single scattering): the
// light that the fog scatters once towards the path, from one point of the stretch drawn where
// the fog scatters and one light sample there, is added to out with the path's throughput. The
// result is the stretch's transmittance, which dims what lies at its end.
float addFogSingleScattering(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tEnd,
                             Sampler& sampler, const Rgb& throughput, ChannelRgb& out, uint64_t& rays);

}  // namespace kycore
