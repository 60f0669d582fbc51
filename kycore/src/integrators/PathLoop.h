// The camera path of the Path Tracer and the Hybrid engine: one loop over one path-state record,
// in named stages. Each segment the path travels is first flown through the fog (it may scatter
// there); then the path meets an emitter (emission hit), leaves the scene (environment escape)
// or meets a surface, where it adds the surface's glow, samples the light arriving there
// (next-event estimation), draws the direction it goes on in (bounce, by sampleBounce) and may
// end (Russian roulette). The engines differ only in their rules, a policy type handed to
// tracePath:
//
//   kCausticChains                    whether the path keeps clearChain and travelled
//   portals()                         the daylight portals the engine samples (null: none)
//   segment(state)                    what the segment about to be traced may count (Segment:
//                                     leftOut, countsLights and whatever else the rules need)
//   emitterPdf(segment, state, light, t, face)
//                                     the density of light sampling competing with the bounce
//                                     that met emitter `light` at distance t
//   escape(segment, state, out)       adds the environment along a ray that left the scene
//   atSurface(state, hit, bsdf, out)  adds what the engine estimates at a surface by other means
//   leavesClearGlass(state)           whether light sampling leaves passages through clear glass
//   acceptsFogLight(sample)           whether (and with what light) the fog's light sample counts
//   nextEvent(state, vertex, uPick, u1, u2, sample, sampler, out, rays)
//                                     the light sampling at a surface with rough lobes
#pragma once

#include "integrators/Features.h"
#include "integrators/Guiding.h"
#include "integrators/Medium.h"
#include "integrators/ObjectShading.h"
#include "integrators/PathIntegrator.h"
#include "lights/PortalLighting.h"
#include "lights/PortalSet.h"
#include "shading/Bsdf.h"

#include <algorithm>
#include <limits>

namespace kycore {

// What a camera path carries from one vertex to the next.
struct PathState {
    // The segment to trace next.
    Vec3 org, dir;
    float tMin = 0.0f, tMax = 1e30f;
    RayFootprint footprint;  // of the segment, for the pictures' filtering
    Rgb throughput{1.0f};
    int depth = 0;  // segments traced before this one
    RayKind kind = RayKind::Camera;
    // The last bounce: a delta one (or the camera ray: what the segment meets counts fully), or
    // its density and point for weighing what it meets against light sampling there.
    bool fromDelta = true;
    float prevPdf = 0.0f;
    Vec3 prevP;
    // The last reflection's shader hides the emitters the segment meets.
    bool hideEmitters = false;
    int reflections = 0, refractions = 0;
    // Crossings of clear glass (delta refractions) so far: the refractive limit bounds them, the
    // bounce limit does not count them, so a window's two faces leave the room its bounces.
    int crossings = 0;
    // The bounce limit is reached: the last segment only counts the emitters and the sky it
    // meets (the other half of the last vertex's light sampling), through clear glass too.
    bool lastSegment = false;
    // Scattering (diffuse and glossy) bounces so far; a scattering in the fog counts as two, as
    // its light is never a caustic's. For engines that ask (kCausticChains): whether every delta
    // bounce since the last scattering one left a surface without rough lobes, and the path's
    // length from the camera.
    int scatterBounces = 0;
    bool clearChain = true;
    float travelled = 0.0f;
    // With daylight portals: the last scattering vertex's sampled direction, its density and the
    // portals' density for it, and whether every bounce since went straight through a portal's
    // surface.
    Vec3 scatterDir;
    float scatterPdf = 0.0f, scatterPortalPdf = 0.0f;
    bool portalChain = false;

    // Whether the path has scattered: its light goes on to light another surface ("Disable
    // Caustics", colour bleed and the indirect clamp ask this).
    bool scattered() const { return scatterBounces > 0; }
};

// Russian roulette: ends the path with the probability its throughput leaves, or carries on
// with the throughput raised in proportion.
inline bool survivesRoulette(Rgb& throughput, Sampler& sampler)
{
    const float q = std::min(0.95f, throughput.maxComponent());
    if (!(q > 0.0f) || sampler.uniform() >= q)
        return false;
    throughput *= 1.0f / q;
    return true;
}

// The weight of the environment a ray meets after leaving the scene, against the light set's
// environment samples (and the portals') at the last scattering vertex.
inline float escapeWeight(const RenderContext& ctx, const PortalSet* portals, const PathState& s)
{
    if (!s.fromDelta && portals)
        return powerHeuristic3(s.prevPdf, ctx.lights.pdfEnvironment(s.dir), s.scatterPortalPdf);
    if (!s.fromDelta)
        return powerHeuristic(s.prevPdf, ctx.lights.pdfEnvironment(s.dir));
    if (portals && s.portalChain)
        return powerHeuristic3(s.scatterPdf, ctx.lights.pdfEnvironment(s.scatterDir), s.scatterPortalPdf);
    return 1.0f;
}

// How a light sample counts at a vertex: with mis, weighed against BSDF sampling by the power
// heuristic, the light's density taken samples times (the vertex takes that many); weight
// scales it further (its share among the samples where they are not weighed).
struct LightShare {
    float samples = 1.0f;
    float weight = 1.0f;
    bool mis = true;
};

// Adds the light of sample ls (not through daylight portals) at vertex v where nothing hides it:
// a shadow ray to the sampled point (lamps with area also hide point-like lights behind them),
// dimmed by the fog on the way.
[[gnu::always_inline]] inline void addLightSample(const RenderContext& ctx, const PortalVertex& v, const LightSample& ls,
                                                  const LightShare& share, ChannelRgb& out, uint64_t& rays)
{
    const Rgb f = v.bsdf->evaluate(ls.wi, v.highlights, ls.delta);
    if (f.isBlack())
        return;
    const SurfaceHit& hit = *v.hit;
    const ShadowRay sr = ls.environment ? ShadowRay{offsetRayOrigin(hit, ls.wi), ls.wi, 1e30f} : shadowRayTo(hit, ls.wi, ls.distance);
    EmitterHit block;
    if (!ls.environment && ls.delta && ctx.lights.intersectAreaLights(sr.org, sr.dir, sr.tMax, false, block))
        return;
    if (sr.tMax > 0.0f && occludedScene(ctx, sr.org, sr.dir, sr.tMax, rays))
        return;
    const float pdf = share.samples * ls.pdf;
    const float w = ls.delta || !share.mis ? 1.0f : powerHeuristic(pdf, v.bsdf->pdf(ls.wi));
    Rgb scale = v.throughput * f * (w * share.weight / pdf);
    if (ctx.medium)
        scale *= fogTransmittance(ctx, sr.org, sr.dir, sr.tMax);
    if (ls.environment)
        out.addScaled(ls.envRadiance, scale);
    else
        out.add(ls.channel, scale * ls.value);
}

// The light set's sample at the vertex, when accept(ls) takes it (it may change the sample's
// light): through the portals' surfaces for the environment where the engine has portals,
// otherwise by a shadow ray (addLightSample).
template <class Accept>
void sampleLight(const RenderContext& ctx, const PortalSet* portals, const PortalVertex& v, float uPick, float u1, float u2,
                 LightSample& ls, Accept&& accept, ChannelRgb& out, uint64_t& rays)
{
    if (!ctx.lights.sample(v.hit->p, uPick, u1, u2, ls) || !accept(ls))
        return;
    if (portals && ls.environment)
        addEnvironmentThroughPortals(ctx, v, ls, out, rays);
    else
        addLightSample(ctx, v, ls, LightShare{}, out, rays);
}

template <class Policy>
class PathLoop {
public:
    PathLoop(const RenderContext& ctx, const Policy& policy, Sampler& sampler, PixelSample& out, uint64_t& rays)
        : m_ctx(ctx), m_policy(policy), m_sampler(sampler), m_out(out), m_rays(rays),
          m_maxDepth(std::max(0, ctx.settings.maxBounces))
    {
        m_vertex.hit = &m_hit;
    }

    void run(const CameraRay& camRay)
    {
        PathState& s = m_s;
        s.org = camRay.origin;
        s.dir = camRay.direction;
        s.tMin = camRay.tMin;
        s.tMax = camRay.tMax;
        s.footprint = camRay.footprint;
        // The clamp's mark falls in the segment after the first scattering vertex: before any
        // light scattered in the fog there, after the emitters it meets (that vertex's direct light).
        IndirectClamp clamp(m_ctx.settings.indirectClamp, m_out.radiance);
        ChannelRgb beforeFog;
        GuidedPath guided(m_ctx.guide, m_out.radiance);
        for (s.depth = 0;; ++s.depth) {
            const bool camera = s.depth == 0;
            const bool markHere = s.scattered() && clamp.pending();
            if (markHere && m_ctx.medium)
                beforeFog = m_out.radiance;
            const bool found = camera && camRay.traced
                ? resolveHit(m_ctx, s.org, s.dir, *camRay.traced, m_hit, s.footprint)
                : intersectScene(m_ctx, s.org, s.dir, s.tMin, s.tMax, camera, camera, m_hit, m_rays, s.footprint);
            const float tHit = found ? m_hit.t : std::numeric_limits<float>::infinity();

            if (m_ctx.medium && scatterInFog(m_ctx, s.org, s.dir, s.tMin, std::min(tHit, s.tMax), camera, m_sampler,
                                             s.throughput, m_out.radiance, m_rays, m_fog,
                                             [this](LightSample& ls) { return m_policy.acceptsFogLight(ls); })) {
                if (markHere)
                    clamp.mark(beforeFog);
                if (!fogScatter())
                    return;
                continue;
            }

            const typename Policy::Segment segment = m_policy.segment(s);
            EmitterHit eh;
            if (m_ctx.lights.intersectAreaLights(s.org, s.dir, std::min(tHit, s.tMax), camera, eh)) {
                emissionHit(segment, eh);
                return;
            }
            if (!found) {
                environmentEscape(segment, tHit);
                return;
            }
            m_coverage.surface(m_ctx, m_hit, m_out);

            const Material& m = *m_hit.material;
            const ObjectProperties& props = propertiesOf(m_hit);
            if (m.emits() && props.glows)
                surfaceGlow(segment, m);
            if (markHere)
                clamp.mark();
            if (!props.receivesLight) {
                // The path ends at a surface that takes no light: what it shows is its own.
                noteEndFeatures(m_out, s.throughput, m_hit.t);
                return;
            }

            const Bsdf bsdf(m, scatteringColour(m_ctx, m_hit.baseColor, s.scattered()), m_hit.ns, m_hit.ng, -s.dir,
                            m_hit.frontFace, props.thin);
            noteSurfaceFeatures(m_out, m_hit, bsdf, s.throughput);
            if constexpr (Policy::kCausticChains)
                s.travelled += m_hit.t;
            m_policy.atSurface(s, m_hit, bsdf, m_out.radiance);

            // The light pick and lobe choice, the light's pair and the bounce's pair are drawn
            // before any number light sampling takes beyond them, so the sampler's stratified
            // pairs go to the same decisions whatever sources and portals the scene has.
            // Neither of the first numbers decides anything on a plain diffuse surface lit by a
            // single light: that pair is passed over, the later ones stay the same.
            float uPick = 0.5f, uLobe = 0.5f, l1, l2, b1, b2;
            if (bsdf.isPlain() && m_ctx.lights.choiceIsFixed())
                m_sampler.skip2D();
            else
                m_sampler.next2D(uPick, uLobe);
            m_sampler.next2D(l1, l2);
            m_sampler.next2D(b1, b2);
            const bool highlights = showsHighlights(m.reflectionShader);
            if (!s.lastSegment && bsdf.hasEvaluableLobes() && !m_ctx.lights.empty())
                nextEventEstimation(bsdf, highlights, uPick, l1, l2);

            BsdfSample bs;
            if (!sampleBounce(guided, bsdf, props.gathers, uLobe, b1, b2, bs) || (bs.lobe == LobeDiffuse && !props.gathers))
                return;
            if (!bounce(m, bsdf, bs))
                return;
            guided.bounced(s.throughput);
            if (s.depth - s.crossings >= 3 && !survivesRoulette(s.throughput, m_sampler))
                return;
            s.fromDelta = bs.delta;
            s.prevPdf = bs.pdf;
            s.footprint = s.footprint.scattered(m_hit.t, bs.pdf, bs.delta);
            s.prevP = m_hit.p;
            s.org = offsetRayOrigin(m_hit, bs.wi);
            s.dir = bs.wi;
            s.tMin = 0.0f;
            s.tMax = 1e30f;
        }
    }

private:
    // The engine's daylight portals (a constant null where it has none).
    const PortalSet* portals() const { return m_policy.portals(); }

    // The path scattered in the fog at m_fog before it met anything: false where it ends there.
    bool fogScatter()
    {
        PathState& s = m_s;
        // Scattered in the fog before any rough surface: the fog is the surface the image shows.
        noteEndFeatures(m_out, s.throughput, m_fog.t);
        if (s.lastSegment || s.depth - s.crossings >= m_maxDepth)
            return false;
        s.kind = RayKind::Lighting;
        s.hideEmitters = false;
        s.scatterBounces = std::max(s.scatterBounces + 1, 2);
        if constexpr (Policy::kCausticChains) {
            s.clearChain = true;
            s.travelled += m_fog.t;
        }
        if (portals()) {
            s.scatterDir = m_fog.wi;
            s.scatterPdf = m_fog.pdf;
            s.scatterPortalPdf = 0.0f;
            s.portalChain = true;
        }
        if (s.depth >= 3 && !survivesRoulette(s.throughput, m_sampler))
            return false;
        s.fromDelta = false;
        s.prevPdf = m_fog.pdf;
        s.footprint = s.footprint.scattered(m_fog.t, m_fog.pdf, false);
        s.prevP = s.org = m_fog.p;
        s.dir = m_fog.wi;
        s.tMin = 0.0f;
        s.tMax = 1e30f;
        return true;
    }

    // The segment ends in a lamp's surface or a visible bulb.
    void emissionHit(const typename Policy::Segment& segment, const EmitterHit& eh)
    {
        const PathState& s = m_s;
        noteEndFeatures(m_out, s.throughput, eh.t);
        if (!s.hideEmitters && !segment.leftOut && segment.countsLights) {
            float w = 1.0f;
            if (!s.fromDelta)
                w = powerHeuristic(s.prevPdf, m_policy.emitterPdf(segment, s, eh.light, eh.t, 0u));
            m_out.radiance.add(eh.channel, s.throughput * eh.radiance * w);
        }
        m_coverage.covered(m_out);
    }

    // The segment left the scene.
    void environmentEscape(const typename Policy::Segment& segment, float tHit)
    {
        noteEndFeatures(m_out, m_s.throughput, tHit);
        if (m_ctx.scene.environment() && !segment.leftOut)
            m_policy.escape(segment, m_s, m_out.radiance);
        m_coverage.escaped(m_out);
    }

    // The glow of the surface the segment met.
    void surfaceGlow(const typename Policy::Segment& segment, const Material& m)
    {
        const PathState& s = m_s;
        if (s.hideEmitters || segment.leftOut || !segment.countsLights)
            return;
        const Rgb le = m_hit.baseColor * m.glowLuminance();
        float w = 1.0f;
        const int li = m_ctx.lights.surfaceLight(m_hit.instance, m_hit.face, m_hit.sphere);
        if (!s.fromDelta && li >= 0)
            w = powerHeuristic(s.prevPdf, m_policy.emitterPdf(segment, s, li, m_hit.t, m_hit.face));
        m_out.radiance.add(std::clamp(m.glowChannel, 0, kLightingChannelCount - 1), s.throughput * le * w);
    }

    void nextEventEstimation(const Bsdf& bsdf, bool highlights, float uPick, float u1, float u2)
    {
        PortalVertex& v = m_vertex;
        v.bsdf = &bsdf;
        v.highlights = highlights;
        v.throughput = m_s.throughput;
        // As many portal surfaces as the refractive limit leaves.
        v.maxSurfaces = m_ctx.settings.refractiveBounces - m_s.refractions;
        v.leaveClearGlass = m_policy.leavesClearGlass(m_s);
        m_policy.nextEvent(m_s, v, uPick, u1, u2, m_lightSample, m_sampler, m_out.radiance, m_rays);
    }

    // The direction the path goes on in from the surface m_hit, with the numbers drawn for it
    // (uLobe chooses the lobe): the one place that decides it. bs.pdf is the density the
    // direction was drawn with, which the emitters and the sky the path meets next are weighed
    // against. Where the path tracer guides, a Lambert bounce may follow the guide instead:
    // bs.pdf stays the BSDF's density (MIS stays a partition of unity) and bs.weight the BSDF
    // over the mixture's.
    bool sampleBounce(GuidedPath& guided, const Bsdf& bsdf, bool gathers, float uLobe, float u1, float u2, BsdfSample& bs) const
    {
        return guided.sample(m_hit.p, bsdf, gathers, uLobe, u1, u2, m_sampler, bs);
    }

    // The bounce limits and what the bounce bs changes along the path; false where it ends.
    bool bounce(const Material& m, const Bsdf& bsdf, const BsdfSample& bs)
    {
        PathState& s = m_s;
        m_coverage.bounce(bs);
        // Beyond the bounce limit only a crossing of clear glass goes on.
        const bool crossing = bs.lobe == LobeTransmission && bs.delta;
        if (s.lastSegment && !crossing)
            return false;
        s.lastSegment = s.lastSegment || (s.depth - s.crossings >= m_maxDepth && !crossing);
        if (bs.lobe == LobeSpecular || bs.lobe == LobeGlossy) {
            if (++s.reflections > reflectiveLimit(m_ctx, m))
                return false;
            if (s.kind != RayKind::Lighting)
                s.kind = RayKind::Reflected;
            s.hideEmitters = hidesEmitters(m.reflectionShader);
        } else if (bs.lobe == LobeTransmission) {
            if (++s.refractions > m_ctx.settings.refractiveBounces)
                return false;
            s.crossings += bs.delta ? 1 : 0;
            if (s.kind != RayKind::Lighting)
                s.kind = RayKind::Refracted;
            s.hideEmitters = false;
        } else {
            s.kind = RayKind::Lighting;
            s.hideEmitters = false;
        }
        if (!bs.delta) {
            ++s.scatterBounces;
            if constexpr (Policy::kCausticChains)
                s.clearChain = true;
            if (const PortalSet* p = portals()) {
                s.scatterDir = bs.wi;
                s.scatterPdf = bs.pdf;
                s.scatterPortalPdf = p->pdf(m_hit.p, bs.wi);
                s.portalChain = s.scatterPortalPdf > 0.0f;
            }
        } else {
            if constexpr (Policy::kCausticChains) {
                if (s.scattered() && bsdf.hasEvaluableLobes())
                    s.clearChain = false;
            }
            // Straight on through a portal's surface, as shadow rays through portals go.
            const PortalSet* p = portals();
            if (p && s.portalChain)
                s.portalChain = bs.lobe == LobeTransmission && !m_hit.sphere && p->isPortalFace(m_hit.instance, m_hit.face) &&
                                dot(bs.wi, m_hit.ng) * dot(s.dir, m_hit.ng) > 0.0f;
        }
        s.throughput *= bs.weight;
        return true;
    }

    const RenderContext& m_ctx;
    const Policy m_policy;  // small: references to what the engine reads
    Sampler& m_sampler;
    PixelSample& m_out;
    uint64_t& m_rays;
    const int m_maxDepth;
    PathState m_s;
    CoverageTracker m_coverage;
    // Filled anew at every bounce; kept out of the loop so their zeroing is paid once per path.
    SurfaceHit m_hit;
    LightSample m_lightSample;
    FogVertex m_fog;
    PortalVertex m_vertex;  // the surface at m_hit as light sampling sees it
};

// One camera path under the engine's rules.
template <class Policy>
void tracePath(const RenderContext& ctx, const Policy& policy, const CameraRay& camRay, Sampler& sampler, PixelSample& out,
               uint64_t& rays)
{
    PathLoop<Policy> loop(ctx, policy, sampler, out, rays);
    loop.run(camRay);
}

}  // namespace kycore
