#include "integrators/StandardIntegrator.h"

#include "integrators/Features.h"
#include "lights/PortalLighting.h"
#include "lights/PortalSet.h"
#include "shading/Bsdf.h"

#include <limits>

namespace kycore {

namespace {

bool showsHighlights(ReflectionShader s)
{
    return s != ReflectionShader::NoHighlight && s != ReflectionShader::NoLightSourceReflectionOrHighlight;
}

bool hidesEmitters(ReflectionShader s)
{
    return s == ReflectionShader::NoLightSourceReflections || s == ReflectionShader::NoLightSourceReflectionOrHighlight;
}

void addLight(const RenderContext& ctx, const SurfaceHit& hit, const Bsdf& bsdf, bool highlights, const LightSample& ls,
              const Rgb& throughput, float weight, PixelSample& out, uint64_t& rays)
{
    const Rgb f = bsdf.evaluate(ls.wi, highlights, ls.delta);
    if (f.isBlack())
        return;
    const Vec3 o = offsetRayOrigin(hit, ls.wi);
    const float dist = ls.environment ? 1e30f : ls.distance * (1.0f - 1e-4f);
    if (occludedScene(ctx, o, ls.wi, dist, rays))
        return;
    const Rgb scale = throughput * f * (weight / ls.pdf);
    if (ls.environment)
        out.radiance.addScaled(ls.envRadiance, scale);
    else
        out.radiance.add(ls.channel, scale * ls.value);
}

}  // namespace

void StandardIntegrator::trace(const RenderContext& ctx, const CameraRay& camRay, Sampler& sampler, PixelSample& out, uint64_t& rays)
{
    const LightSet& lights = ctx.lights;
    const Environment* env = ctx.scene.environment();
    const RenderSettings& rs = ctx.settings;
    const bool indirectOn = rs.indirect != IndirectMode::Off;
    const int diffuseLimit = indirectOn ? std::max(0, rs.indirectBounces) : 0;
    Vec3 org = camRay.origin, dir = camRay.direction;
    float tMin = camRay.tMin, tMax = camRay.tMax;
    Rgb throughput(1.0f);
    bool fromDelta = true;  // emitters and the environment count only where light sampling did not
    bool hideEmitters = false;
    RayKind kind = RayKind::Camera;
    int reflections = 0, refractions = 0, diffuseBounces = 0;
    bool monteCarloGloss = false;
    // Daylight portals: the sky through them at diffuse and glossy points comes from light and
    // portal sampling, so a path that went on straight through portals from such a point does
    // not count it again.
    const PortalSet* portals = ctx.portals;
    bool portalChain = false;

    for (int depth = 0; depth < 64; ++depth) {
        SurfaceHit hit;
        const bool camera = depth == 0;
        const bool found = camera && camRay.traced ? resolveHit(ctx, org, dir, *camRay.traced, hit)
                                                   : intersectScene(ctx, org, dir, tMin, tMax, camera, camera, hit, rays);
        const float tHit = found ? hit.t : std::numeric_limits<float>::infinity();
        EmitterHit eh;
        if (lights.intersectAreaLights(org, dir, std::min(tHit, tMax), camera, eh)) {
            noteEndFeatures(out, throughput, eh.t);
            if (fromDelta && !hideEmitters)
                out.radiance.add(eh.channel, throughput * eh.radiance);
            if (camera)
                out.alpha = 1.0f;
            return;
        }
        if (!found) {
            noteEndFeatures(out, throughput, tHit);
            if (env && fromDelta && !portalChain) {
                ChannelRgb le;
                env->radiance(dir, kind, le);
                out.radiance.addScaled(le, throughput);
            }
            return;
        }
        if (camera)
            out.alpha = 1.0f;
        const Material& m = *hit.material;
        if (m.emits() && !hideEmitters) {
            const int li = hit.sphere ? -1 : lights.triangleLight(hit.instance, hit.face);
            if (fromDelta || li < 0)
                out.radiance.add(std::clamp(m.glowChannel, 0, kLightingChannelCount - 1),
                                 throughput * hit.baseColor * m.glowLuminance());
        }
        const Bsdf bsdf(m, hit.baseColor, hit.ns, hit.ng, -dir, hit.frontFace);
        noteSurfaceFeatures(out, hit, bsdf, throughput);
        const bool highlights = showsHighlights(m.reflectionShader);

        // Direct light: every emitter, or a few chosen in proportion to their power.
        const bool everyLight = rs.lightsPerPass <= 0 || rs.lightsPerPass >= lights.count();
        auto portalVertex = [&] {
            PortalVertex v;
            v.hit = &hit;
            v.bsdf = &bsdf;
            v.highlights = highlights;
            v.throughput = throughput;
            v.maxSurfaces = std::min(63 - depth, rs.refractiveBounces - refractions);
            v.bsdfGathers = false;
            v.environmentSamples = everyLight ? 1 : rs.lightsPerPass;
            v.everyLight = everyLight;
            return v;
        };
        if (bsdf.hasEvaluableLobes() && !lights.empty()) {
            if (everyLight) {
                for (int i = 0; i < lights.count(); ++i) {
                    float u1, u2;
                    sampler.next2D(u1, u2);
                    LightSample ls;
                    if (!lights.sampleOne(i, hit.p, u1, u2, ls))
                        continue;
                    if (portals && ls.environment)
                        addEnvironmentThroughPortals(ctx, portalVertex(), ls, out.radiance, rays);
                    else
                        addLight(ctx, hit, bsdf, highlights, ls, throughput, 1.0f, out, rays);
                }
            } else {
                const float share = 1.0f / float(rs.lightsPerPass);
                for (int k = 0; k < rs.lightsPerPass; ++k) {
                    float uPick, u0, u1, u2;
                    sampler.next2D(uPick, u0);
                    sampler.next2D(u1, u2);
                    LightSample ls;
                    if (!lights.sample(hit.p, uPick, u1, u2, ls))
                        continue;
                    if (portals && ls.environment)
                        addEnvironmentThroughPortals(ctx, portalVertex(), ls, out.radiance, rays);
                    else
                        addLight(ctx, hit, bsdf, highlights, ls, throughput, share, out, rays);
                }
            }
        }
        if (portals && bsdf.hasEvaluableLobes()) {
            float p1, p2;
            sampler.next2D(p1, p2);
            addPortalSkyLight(ctx, portalVertex(), p1, p2, out.radiance, rays);
        }

        float uLobe, s1, s2;
        uLobe = sampler.uniform();
        sampler.next2D(s1, s2);
        BsdfSample bs;
        const bool sampled = bsdf.sample(uLobe, s1, s2, bs);
        const bool diffuseAllowed = diffuseBounces < diffuseLimit || (monteCarloGloss && diffuseBounces == 0);
        if (!diffuseAllowed) {
            // The ambient term stands in for the diffuse light no bounce gathers here.
            if (rs.ambient != AmbientLevel::Off)
                out.radiance.addScaled(ctx.ambientRadiance, throughput * bsdf.diffuseAlbedo());
        }
        if (!sampled || (bs.lobe == LobeDiffuse && !diffuseAllowed))
            return;
        if (bs.lobe == LobeSpecular || bs.lobe == LobeGlossy) {
            if (++reflections > reflectiveLimit(ctx, m))
                return;
            if (kind != RayKind::Lighting)
                kind = RayKind::Reflected;
            hideEmitters = hidesEmitters(m.reflectionShader);
            monteCarloGloss = bs.lobe == LobeGlossy && m.reflectionShader == ReflectionShader::MonteCarlo;
        } else if (bs.lobe == LobeTransmission) {
            if (++refractions > rs.refractiveBounces)
                return;
            if (kind != RayKind::Lighting)
                kind = RayKind::Refracted;
            hideEmitters = false;
        } else {
            ++diffuseBounces;
            kind = RayKind::Lighting;
            hideEmitters = false;
        }
        if (portals) {
            if (!bs.delta)
                portalChain = portals->pdf(hit.p, bs.wi) > 0.0f;
            else if (portalChain)
                portalChain = bs.lobe == LobeTransmission && !hit.sphere && portals->isPortalFace(hit.instance, hit.face) &&
                              dot(bs.wi, hit.ng) * dot(dir, hit.ng) > 0.0f;
        }
        throughput *= bs.weight;
        if (throughput.maxComponent() <= 0.0f)
            return;
        // A glossy or diffuse sample's light was gathered by light sampling above.
        fromDelta = bs.delta;
        org = offsetRayOrigin(hit, bs.wi);
        dir = bs.wi;
        tMin = 0.0f;
        tMax = 1e30f;
    }
}

}  // namespace kycore
