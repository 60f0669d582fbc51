/*
 * Adds the sky's light at a vertex by two routes: a sample the light set has already chosen, and a
 * direction drawn here through a portal. Both drop directions the BSDF rejects before tracing,
 * walk to the sky while collecting the transmission of the portal surfaces passed, and weigh the
 * result against the densities of the other strategies for the same direction. Those densities
 * must be formed alike in both routes, or the weights no longer sum to one.
 */
#include "lights/PortalLighting.h"

#include "integrators/Medium.h"
#include "lights/PortalSet.h"
#include "shading/Bsdf.h"

#include <limits>

namespace kycore {

float powerHeuristic3(float a, float b, float c)
{
    // Densities 2, 1 and 1 give 4 / 6. A strategy that cannot produce the direction passes 0 and
    // drops out.
    const float a2 = a * a, sum = a2 + b * b + c * c;
    return sum > 0.0f ? a2 / sum : 0.0f;
}

bool passPortals(const RenderContext& ctx, const Vec3& org, const Vec3& dir, int maxSurfaces, PortalPassage& out,
                 uint64_t& rays)
{
    return passPortals(ctx, *ctx.portals, org, dir, maxSurfaces, out, rays);
}

bool passPortals(const RenderContext& ctx, const PortalSet& portals, const Vec3& org, const Vec3& dir, int maxSurfaces,
                 PortalPassage& out, uint64_t& rays)
{
    out = PortalPassage{};
    float tNear = 0.0f;
    SurfaceHit hit;
    for (;;) {
        RTCIntersectContext ic;
        rtcInitIntersectContext(&ic);
        RTCRayHit rh = rayHit(org, dir, tNear, std::numeric_limits<float>::infinity(), kMaskShadow);
        rtcIntersect1(ctx.accel.rtcScene(), &ic, &rh);
        ++rays;
        if (!resolveHit(ctx, org, dir, rh, hit))
            return true;
        out.reach = hit.t;
        // Only a portal's face lets the ray on, and only while the count is below the limit: with
        // maxSurfaces 0 the first surface met stops it.
        if (hit.sphere || out.surfaces >= maxSurfaces || !portals.isPortalFace(hit.instance, hit.face))
            return false;
        const Bsdf b(*hit.material, hit.baseColor, hit.ns, hit.ng, -dir, hit.frontFace);
        const Rgb passed = b.straightTransmission();
        if (passed.isBlack())
            return false;
        out.transmittance *= passed;
        out.clear = out.clear && !b.hasEvaluableLobes();
        ++out.surfaces;
        // The next search starts just past this surface, still measured from org, so reach stays a
        // distance from org. The step grows with distance (1e-5 up to t = 1, 1e-3 at t = 100)
        // because float spacing does too.
        tNear = hit.t + std::max(1e-5f, 1e-5f * hit.t);
    }
}

namespace {

// The density with which the light set's samples at the vertex reach the environment along wi.
float environmentDensity(const RenderContext& ctx, const PortalVertex& v, const Vec3& wi)
{
    if (ctx.lights.environmentIndex() < 0)
        return 0.0f;
    if (v.everyLight)
        return ctx.scene.environment()->pdf(wi);
    // Must match lightPdf in addEnvironmentThroughPortals, which multiplies by the same number of
    // samples.
    return float(std::max(1, v.environmentSamples)) * ctx.lights.pdfEnvironment(wi);
}

}  // namespace

void addEnvironmentThroughPortals(const RenderContext& ctx, const PortalVertex& v, const LightSample& ls, ChannelRgb& out,
                                  uint64_t& rays)
{
    const Rgb f = v.bsdf->evaluate(ls.wi, v.highlights, false);
    if (f.isBlack())
        return;
    const SurfaceHit& hit = *v.hit;
    const float portalPdf = ctx.portals->pdf(hit.p, ls.wi);
    const Vec3 o = offsetRayOrigin(hit, ls.wi);
    PortalPassage passage;
    if (portalPdf > 0.0f) {
        if (!passPortals(ctx, o, ls.wi, v.maxSurfaces, passage, rays))
            return;
        // clear starts out true, so the count is tested as well: a line that met no glass at all
        // is still added here.
        if (v.leaveClearGlass && passage.surfaces > 0 && passage.clear)
            return;
    } else if (occludedScene(ctx, o, ls.wi, 1e30f, rays)) {
        return;
    }
    // The light set's density over all its samples here (one sample's estimate carries its share).
    const float lightPdf = ls.pdf * float(v.everyLight ? 1 : std::max(1, v.environmentSamples));
    const float w = powerHeuristic3(lightPdf, v.bsdfGathers ? v.bsdf->pdf(ls.wi) : 0.0f, portalPdf);
    const float fog = fogTransmittance(ctx, o, ls.wi, std::numeric_limits<float>::infinity());
    out.addScaled(ls.envRadiance, v.throughput * f * passage.transmittance * (fog * w / lightPdf));
}

void addPortalSkyLight(const RenderContext& ctx, const PortalVertex& v, float u1, float u2, ChannelRgb& out,
                       uint64_t& rays)
{
    const Environment* env = ctx.scene.environment();
    const SurfaceHit& hit = *v.hit;
    Vec3 wi;
    float portalPdf;
    if (!env || !ctx.portals->sample(hit.p, u1, u2, wi, portalPdf))
        return;
    const Rgb f = v.bsdf->evaluate(wi, v.highlights, false);
    if (f.isBlack())
        return;
    PortalPassage passage;
    const Vec3 o = offsetRayOrigin(hit, wi);
    if (!passPortals(ctx, o, wi, v.maxSurfaces, passage, rays))
        return;
    if (v.leaveClearGlass && passage.surfaces > 0 && passage.clear)
        return;
    ChannelRgb le;
    env->radiance(wi, RayKind::Lighting, le);
    // The same three strategies as above with the portal's density in front, since this sample was
    // drawn from it.
    const float w = powerHeuristic3(portalPdf, v.bsdfGathers ? v.bsdf->pdf(wi) : 0.0f, environmentDensity(ctx, v, wi));
    const float fog = fogTransmittance(ctx, o, wi, std::numeric_limits<float>::infinity());
    out.addScaled(le, v.throughput * f * passage.transmittance * (fog * w / portalPdf));
}

}  // namespace kycore
