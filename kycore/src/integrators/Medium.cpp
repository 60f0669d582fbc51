/*
 * Computes how a uniform fog in a box dims light and scatters paths, and how much emitter light
 * reaches a point inside it. The constructor reduces the settings to an extinction, an albedo and
 * a phase asymmetry, which the const methods only read. Distance queries go through clip first, so
 * only the stretch inside the box counts. fogShadow joins scene occlusion with that dimming, and
 * addFogSingleScattering uses it for one light sample per stretch.
 */
#include "integrators/Medium.h"

#include "lights/PortalGeometry.h"
#include "lights/PortalLighting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kycore {

namespace {

constexpr float kInvFourPi = 0.25f / 3.14159265f;

float clamp01(float v)
{
    // Infinity becomes 0 here, not 1, just as NaN does.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

float nonNegative(float v)
{
    return std::isfinite(v) ? std::max(0.0f, v) : 0.0f;
}

}  // namespace

Medium::Medium(const Fog& fog, const Vec3& lo, const Vec3& hi)
{
    const Vec3 extent = hi - lo;
    const float margin = 1e-3f * std::max(1.0f, length(extent));
    m_lo = lo - Vec3(margin, margin, margin);
    m_hi = hi + Vec3(margin, margin, margin);
    // Returning here leaves the extinction at 0, so active() is false and the queries take their
    // early exits.
    if (!fog.enabled)
        return;
    const float scattering = nonNegative(fog.scatteringPerMeter);
    m_extinction = scattering + nonNegative(fog.absorptionPerMeter);
    if (m_extinction > 0.0f) {
        const float share = scattering / m_extinction;
        // Scattering 0.3 with absorption 0.1 gives extinction 0.4 and share 0.75, so a colour
        // component of 0.8 ends as albedo 0.6.
        m_albedo = Rgb(clamp01(fog.color.r), clamp01(fog.color.g), clamp01(fog.color.b)) * share;
    }
    // Beyond +-0.99 the lobe is narrower than the sampler's numbers resolve.
    m_g = std::isfinite(fog.direction) ? std::clamp(fog.direction, -0.99f, 0.99f) : 0.0f;
}

bool Medium::clip(const Vec3& org, const Vec3& dir, float tMin, float tMax, float& t0, float& t1) const
{
    using portalgeometry::slab;
    t0 = tMin;
    t1 = tMax;
    // Each axis narrows the same t0 and t1, which are therefore overwritten even when the result
    // is false. The last test rejects empty stretches, so callers can rely on t1 - t0 being
    // positive.
    return slab(m_lo.x, m_hi.x, org.x, 1.0f / dir.x, t0, t1) && slab(m_lo.y, m_hi.y, org.y, 1.0f / dir.y, t0, t1) &&
           slab(m_lo.z, m_hi.z, org.z, 1.0f / dir.z, t0, t1) && t0 < t1;
}

float Medium::transmittance(const Vec3& org, const Vec3& dir, float tMin, float tMax) const
{
    float t0, t1;
    if (!active() || !clip(org, dir, tMin, tMax, t0, t1))
        return 1.0f;
    return std::exp(-m_extinction * (t1 - t0));
}

bool Medium::sampleDistance(const Vec3& org, const Vec3& dir, float tMin, float tMax, float u, float& t) const
{
    float t0, t1;
    if (!active() || !clip(org, dir, tMin, tMax, t0, t1))
        return false;
    // Inverts 1 - exp(-extinction * d): u = 0.5 at extinction 0.5 lands about 1.39 past t0.
    // Capping u below 1 keeps the logarithm finite.
    t = t0 - std::log1p(-std::min(u, 0.99999994f)) / m_extinction;
    return t < t1;
}

float Medium::phase(const Vec3& dir, const Vec3& wi) const
{
    const float c = std::clamp(dot(dir, wi), -1.0f, 1.0f);
    // Never below (1 - |g|) squared, about 1e-4 at the constructor's limit of 0.99, so the
    // division in the result stays finite.
    const float d = 1.0f + m_g * m_g - 2.0f * m_g * c;
    return kInvFourPi * (1.0f - m_g * m_g) / (d * std::sqrt(d));
}

Vec3 Medium::samplePhase(const Vec3& dir, float u1, float u2, float& pdf) const
{
    float c;
    // The inversion below divides by 2g, so near zero the cosine is drawn uniformly instead.
    if (std::fabs(m_g) < 1e-3f) {
        c = 1.0f - 2.0f * u1;
    } else {
        // u1 = 0 gives s = 1 + g and cosine -1, u1 = 1 gives cosine 1; with g = 0.5, u1 = 0.5
        // gives s = 0.75 and cosine 0.6875.
        const float s = (1.0f - m_g * m_g) / (1.0f - m_g + 2.0f * m_g * u1);
        c = (1.0f + m_g * m_g - s * s) / (2.0f * m_g);
    }
    c = std::clamp(c, -1.0f, 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float phi = 6.2831853f * u2;
    Vec3 t, b;
    orthonormalBasis(dir, t, b);
    const Vec3 wi = normalize(dir * c + (t * std::cos(phi) + b * std::sin(phi)) * sinTheta);
    pdf = phase(dir, wi);
    return wi;
}

Rgb fogShadow(const RenderContext& ctx, const Vec3& p, const LightSample& ls, uint64_t& rays)
{
    if (ls.environment) {
        Rgb passed(1.0f);
        if (ctx.portals) {
            // Through the daylight portals' glass, as paths from the fog leave by it.
            PortalPassage passage;
            if (!passPortals(ctx, p, ls.wi, ctx.settings.refractiveBounces, passage, rays))
                return Rgb();
            passed = passage.transmittance;
        } else if (occludedScene(ctx, p, ls.wi, 1e30f, rays)) {
            return Rgb();
        }
        // The infinite distance is cut to the box by clip, so the exponent stays finite.
        return passed * fogTransmittance(ctx, p, ls.wi, std::numeric_limits<float>::infinity());
    }
    // Stops just short of the sampled point, so that the emitter's own surface does not block its
    // light.
    const float dist = ls.distance * (1.0f - 1e-4f);
    EmitterHit block;
    if (ls.delta && ctx.lights.intersectAreaLights(p, ls.wi, dist, false, block))
        return Rgb();
    if (occludedScene(ctx, p, ls.wi, dist, rays))
        return Rgb();
    return Rgb(fogTransmittance(ctx, p, ls.wi, dist));
}

float addFogSingleScattering(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tEnd,
                             Sampler& sampler, const Rgb& throughput, ChannelRgb& out, uint64_t& rays)
{
    // Needs a medium in the context: a null one is not handled here, unlike in fogTransmittance.
    const Medium& m = *ctx.medium;
    float t0, t1;
    if (!m.active() || !m.clip(org, dir, tMin, tEnd, t0, t1))
        return 1.0f;
    // With extinction 0.1 over a length of 10 this is about 0.368, and u = 0.5 then scatters about
    // 3.8 past t0.
    const float passed = std::exp(-m.extinctionPerMeter() * (t1 - t0));
    float u, uPick, u1, u2;
    sampler.next2D(u, uPick);
    sampler.next2D(u1, u2);
    // A point drawn with density extinction x transmittance / (1 - passed) over the stretch:
    // the scattered light it finds, over that density, is the albedo times (1 - passed).
    const float t = std::min(t0 - std::log1p(-u * (1.0f - passed)) / m.extinctionPerMeter(), t1);
    const Vec3 p = org + dir * t;
    LightSample ls;
    if (!ctx.lights.empty() && ctx.lights.sample(p, uPick, u1, u2, ls) && ls.pdf > 0.0f) {
        limitAtBulb(ctx, ls);
        const Rgb shadow = fogShadow(ctx, p, ls, rays);
        if (!shadow.isBlack()) {
            // The light sample counts fully, without the power heuristic of addFogLight, because
            // no phase direction is sampled here to share the estimate.
            const Rgb scale = throughput * m.albedo() * shadow * ((1.0f - passed) * m.phase(dir, ls.wi) / ls.pdf);
            if (ls.environment)
                out.addScaled(ls.envRadiance, scale);
            else
                out.add(ls.channel, scale * ls.value);
        }
    }
    return passed;
}

}  // namespace kycore
