#include "integrators/PathIntegrator.h"

#include "integrators/Features.h"
#include "integrators/Guiding.h"
#include "integrators/Medium.h"
#include "integrators/ObjectShading.h"
#include "lights/PortalLighting.h"
#include "lights/PortalSet.h"
#include "shading/Bsdf.h"

#include <limits>

namespace kycore {

float powerHeuristic(float a, float b)
{
    const float a2 = a * a, b2 = b * b;
    return a2 + b2 > 0.0f ? a2 / (a2 + b2) : 0.0f;
}

int reflectiveLimit(const RenderContext& ctx, const Material& m)
{
    return m.reflectiveBounces > 0 ? m.reflectiveBounces : ctx.settings.reflectiveBounces;
}

namespace {

bool hidesEmitters(ReflectionShader s)
{
    return s == ReflectionShader::NoLightSourceReflections || s == ReflectionShader::NoLightSourceReflectionOrHighlight;
}

bool showsHighlights(ReflectionShader s)
{
    return s != ReflectionShader::NoHighlight && s != ReflectionShader::NoLightSourceReflectionOrHighlight;
}

// One path. Instantiated with and without caustics and portals so that the common path
// carries none of their state or tests through its loop.
template <bool kCaustics, bool kPortals>
void tracePath(const RenderContext& ctx, const CameraRay& camRay, Sampler& sampler, PixelSample& out, uint64_t& rays,
               const CausticGather* causticGather)
{
    // Set (not null) exactly when kCaustics, as the portals are exactly when kPortals.
    const CausticGather* const caustics = kCaustics ? causticGather : nullptr;
    const LightSet& lights = ctx.lights;
    const Environment* env = ctx.scene.environment();
    Vec3 org = camRay.origin, dir = camRay.direction;
    float tMin = camRay.tMin, tMax = camRay.tMax;
    Rgb throughput(1.0f);
    bool fromDelta = true;     // camera ray or delta bounce: emitters count fully
    float prevPdf = 0.0f;
    Vec3 prevP;
    bool hideEmitters = false;
    RayKind kind = RayKind::Camera;
    int reflections = 0, refractions = 0;
    // Hybrid: scattering bounces (not delta) so far, whether every delta bounce since the
    // last one left a surface without diffuse or glossy lobes, and the camera path's length.
    int scatterBounces = 0;
    bool clearChain = true;
    float travelled = 0.0f;
    CoverageTracker coverage;
    const int maxDepth = std::max(0, ctx.settings.maxBounces);
    // Crossings of clear glass (delta refractions) so far: the refractive limit bounds them, the
    // bounce limit does not count them, so a window's two faces leave the room its bounces.
    int crossings = 0;
    // The bounce limit is reached: the last segment only counts the emitters and the sky it
    // meets (the other half of the last vertex's light sampling), through clear glass too.
    bool lastSegment = false;
    // Whether the path has scattered (a diffuse or glossy bounce, or in the fog), for "Disable
    // Caustics" and colour bleed.
    const bool noCaustics = ctx.settings.causticsDisabled;
    bool scattered = false;
    // Daylight portals: the last scattering vertex's sampled direction, its BSDF and portal
    // densities, and whether every bounce since went straight through a portal's surface.
    const PortalSet* const portals = kPortals ? ctx.portals : nullptr;
    Vec3 scatterDir;
    float scatterPdf = 0.0f, scatterPortalPdf = 0.0f;
    bool portalChain = false;
    // Filled anew at every bounce; kept out of the loop so their zeroing is paid once per path.
    SurfaceHit hit;
    LightSample ls;
    FogVertex fog;

    // The clamp's mark falls in the segment after the first scattering vertex: before any light
    // scattered in the fog there, after the emitters it meets (that vertex's direct light).
    IndirectClamp clamp(ctx.settings.indirectClamp, out.radiance);
    ChannelRgb beforeFog;
    GuidedPath guided(ctx.guide, out.radiance);

    for (int depth = 0;; ++depth) {
        const bool camera = depth == 0;
        const bool markHere = scattered && clamp.pending();
        if (markHere && ctx.medium)
            beforeFog = out.radiance;
        const bool found = camera && camRay.traced ? resolveHit(ctx, org, dir, *camRay.traced, hit)
                                                   : intersectScene(ctx, org, dir, tMin, tMax, camera, camera, hit, rays);
        const float tHit = found ? hit.t : std::numeric_limits<float>::infinity();

        // Free flight through the fog: the path may scatter before it meets anything.
        if (ctx.medium && scatterInFog(ctx, org, dir, tMin, std::min(tHit, tMax), camera, sampler, throughput, out.radiance,
                                       rays, fog)) {
            if (markHere)
                clamp.mark(beforeFog);
            // Scattered in the fog before any rough surface: the fog is the surface the image shows.
            noteEndFeatures(out, throughput, fog.t);
            if (lastSegment || depth - crossings >= maxDepth)
                return;
            kind = RayKind::Lighting;
            hideEmitters = false;
            scattered = true;
            if constexpr (kCaustics) {
                // Light scattered in the fog is never a caustic's.
                scatterBounces = std::max(scatterBounces + 1, 2);
                travelled += fog.t;
            }
            if constexpr (kPortals) {
                scatterDir = fog.wi;
                scatterPdf = fog.pdf;
                scatterPortalPdf = 0.0f;
                portalChain = true;
            }
            if (depth >= 3) {
                const float q = std::min(0.95f, throughput.maxComponent());
                if (!(q > 0.0f) || sampler.uniform() >= q)
                    return;
                throughput *= 1.0f / q;
            }
            fromDelta = false;
            prevPdf = fog.pdf;
            prevP = org = fog.p;
            dir = fog.wi;
            tMin = 0.0f;
            tMax = 1e30f;
            continue;
        }

        // A caustic path: photons carry it.
        // With caustics disabled, light through mirrors and clear glass onto a surface is left
        // out too (the sky through a portal's glass is a window's light, not a caustic).
        const bool causticPath = (caustics && scatterBounces == 1 && fromDelta && clearChain) ||
                                 (noCaustics && scattered && fromDelta && !portalChain);
        EmitterHit eh;
        if (lights.intersectAreaLights(org, dir, std::min(tHit, tMax), camera, eh)) {
            noteEndFeatures(out, throughput, eh.t);
            if (!hideEmitters && !causticPath) {
                float w = 1.0f;
                if (!fromDelta)
                    w = powerHeuristic(prevPdf, lights.pdfHit(eh.light, prevP, dir, eh.t));
                out.radiance.add(eh.channel, throughput * eh.radiance * w);
            }
            coverage.covered(out);
            return;
        }
        if (!found) {
            noteEndFeatures(out, throughput, tHit);
            if (env && !causticPath) {
                ChannelRgb le;
                env->radiance(dir, kind, le);
                float w = 1.0f;
                if (!fromDelta && portals)
                    w = powerHeuristic3(prevPdf, lights.pdfEnvironment(dir), scatterPortalPdf);
                else if (!fromDelta)
                    w = powerHeuristic(prevPdf, lights.pdfEnvironment(dir));
                else if (portalChain)
                    w = powerHeuristic3(scatterPdf, lights.pdfEnvironment(scatterDir), scatterPortalPdf);
                out.radiance.addScaled(le, throughput * w);
            }
            coverage.escaped(out);
            return;
        }
        coverage.surface(ctx, hit, out);

        const Material& m = *hit.material;
        const ObjectProperties& props = propertiesOf(hit);
        const Vec3 wo = -dir;
        if (m.emits() && props.glows && !hideEmitters && !causticPath) {
            const Rgb le = hit.baseColor * m.glowLuminance();
            float w = 1.0f;
            const int li = hit.sphere ? -1 : lights.triangleLight(hit.instance, hit.face);
            if (!fromDelta && li >= 0)
                w = powerHeuristic(prevPdf, lights.pdfHit(li, prevP, dir, hit.t, hit.face));
            out.radiance.add(std::clamp(m.glowChannel, 0, kLightingChannelCount - 1), throughput * le * w);
        }
        if (markHere)
            clamp.mark();
        if (!props.receivesLight) {
            // The path ends at a surface that takes no light: what it shows is its own.
            noteEndFeatures(out, throughput, hit.t);
            return;
        }

        const Bsdf bsdf(m, scatteringColour(ctx, hit.baseColor, scattered), hit.ns, hit.ng, wo, hit.frontFace, props.thin);
        noteSurfaceFeatures(out, hit, bsdf, throughput);
        const bool highlights = showsHighlights(m.reflectionShader);
        if constexpr (kCaustics) {
            travelled += hit.t;
            if (scatterBounces == 0 && bsdf.hasEvaluableLobes())
                caustics->gather(hit, bsdf, travelled, throughput, out.radiance);
        }

        // Next-event estimation.
        float uPick = 0.5f, uLobe = 0.5f, l1, l2;
        // Neither number decides anything on a plain diffuse surface lit by a single light:
        // the pair is passed over, the later ones stay the same.
        if (!kPortals && !kCaustics && bsdf.isPlain() && lights.choiceIsFixed())
            sampler.skip2D();
        else
            sampler.next2D(uPick, uLobe);
        sampler.next2D(l1, l2);
        auto portalVertex = [&] {
            PortalVertex v;
            v.hit = &hit;
            v.bsdf = &bsdf;
            v.highlights = highlights;
            v.throughput = throughput;
            // As many portal surfaces as the refractive limit leaves.
            v.maxSurfaces = ctx.settings.refractiveBounces - refractions;
            v.leaveClearGlass = caustics && scatterBounces == 0;
            return v;
        };
        if (!lastSegment && bsdf.hasEvaluableLobes() && !lights.empty()) {
            const bool sampled = lights.sample(hit.p, uPick, l1, l2, ls);
            if (kPortals && sampled && ls.environment) {
                addEnvironmentThroughPortals(ctx, portalVertex(), ls, out.radiance, rays);
            } else if (sampled) {
                const Rgb f = bsdf.evaluate(ls.wi, highlights, ls.delta);
                if (!f.isBlack()) {
                    const ShadowRay sr = ls.environment ? ShadowRay{offsetRayOrigin(hit, ls.wi), ls.wi, 1e30f}
                                                        : shadowRayTo(hit, ls.wi, ls.distance);
                    EmitterHit block;
                    const bool blockedByLight = !ls.environment && ls.delta
                        ? lights.intersectAreaLights(sr.org, sr.dir, sr.tMax, false, block)
                        : false;
                    if (!blockedByLight && (sr.tMax <= 0.0f || !occludedScene(ctx, sr.org, sr.dir, sr.tMax, rays))) {
                        const float w = ls.delta ? 1.0f : powerHeuristic(ls.pdf, bsdf.pdf(ls.wi));
                        Rgb scale = throughput * f * (w / ls.pdf);
                        if (ctx.medium)
                            scale *= fogTransmittance(ctx, sr.org, sr.dir, sr.tMax);
                        if (ls.environment)
                            out.radiance.addScaled(ls.envRadiance, scale);
                        else
                            out.radiance.add(ls.channel, scale * ls.value);
                    }
                }
            }
        }
        // The BSDF's pair is drawn before the portal's, so the sampler's stratified pairs go to
        // the same decisions as without portals (a path that ends here never uses it).
        float s1, s2;
        sampler.next2D(s1, s2);
        if (kPortals && !lastSegment && bsdf.hasEvaluableLobes()) {
            float p1, p2;
            sampler.next2D(p1, p2);
            addPortalSkyLight(ctx, portalVertex(), p1, p2, out.radiance, rays);
        }

        BsdfSample bs;
        if (!guided.sample(hit.p, bsdf, props.gathers, uLobe, s1, s2, sampler, bs) || (bs.lobe == LobeDiffuse && !props.gathers))
            return;
        coverage.bounce(bs);
        scattered = scattered || !bs.delta;
        // Beyond the bounce limit only a crossing of clear glass goes on.
        const bool crossing = bs.lobe == LobeTransmission && bs.delta;
        if (lastSegment && !crossing)
            return;
        lastSegment = lastSegment || (depth - crossings >= maxDepth && !crossing);
        if (bs.lobe == LobeSpecular || bs.lobe == LobeGlossy) {
            if (++reflections > reflectiveLimit(ctx, m))
                return;
            if (kind != RayKind::Lighting)
                kind = RayKind::Reflected;
            hideEmitters = hidesEmitters(m.reflectionShader);
        } else if (bs.lobe == LobeTransmission) {
            if (++refractions > ctx.settings.refractiveBounces)
                return;
            crossings += bs.delta ? 1 : 0;
            if (kind != RayKind::Lighting)
                kind = RayKind::Refracted;
            hideEmitters = false;
        } else {
            kind = RayKind::Lighting;
            hideEmitters = false;
        }
        if constexpr (kCaustics) {
            if (!bs.delta) {
                ++scatterBounces;
                clearChain = true;
            } else if (scatterBounces > 0 && bsdf.hasEvaluableLobes()) {
                clearChain = false;
            }
        }
        if constexpr (kPortals) {
            if (!bs.delta) {
                scatterDir = bs.wi;
                scatterPdf = bs.pdf;
                scatterPortalPdf = portals->pdf(hit.p, bs.wi);
                portalChain = scatterPortalPdf > 0.0f;
            } else if (portalChain) {
                // Straight on through a portal's surface, as shadow rays through portals go.
                portalChain = bs.lobe == LobeTransmission && !hit.sphere && portals->isPortalFace(hit.instance, hit.face) &&
                              dot(bs.wi, hit.ng) * dot(dir, hit.ng) > 0.0f;
            }
        }
        throughput *= bs.weight;
        guided.bounced(throughput);
        if (depth - crossings >= 3) {
            const float q = std::min(0.95f, throughput.maxComponent());
            if (!(q > 0.0f) || sampler.uniform() >= q)
                return;
            throughput *= 1.0f / q;
        }
        fromDelta = bs.delta;
        prevPdf = bs.pdf;
        prevP = hit.p;
        org = offsetRayOrigin(hit, bs.wi);
        dir = bs.wi;
        tMin = 0.0f;
        tMax = 1e30f;
    }
}

}  // namespace

void PathIntegrator::trace(const RenderContext& ctx, const CameraRay& camRay, Sampler& sampler, PixelSample& out, uint64_t& rays,
                           const CausticGather* caustics)
{
    if (caustics)
        ctx.portals ? tracePath<true, true>(ctx, camRay, sampler, out, rays, caustics)
                    : tracePath<true, false>(ctx, camRay, sampler, out, rays, caustics);
    else
        ctx.portals ? tracePath<false, true>(ctx, camRay, sampler, out, rays, nullptr)
                    : tracePath<false, false>(ctx, camRay, sampler, out, rays, nullptr);
}

}  // namespace kycore
