/*
 * Follows one path per camera sample and adds the light it finds to the sample, and separately
 * estimates the ambient radiance that such paths use. At each surface trace() adds emission, then
 * light and portal samples, then the ambient term where no diffuse bounce may follow, and lets one
 * sampled lobe carry the path on. surveyAmbient() sends simpler paths to points where the diffuse
 * limit is reached and asks PathIntegrator what arrives there. Its result has to be in
 * ctx.ambientRadiance before trace() reads it. Throughput, the bounce counters and fromDelta carry
 * a walk's state from surface to surface.
 */
#include "integrators/StandardIntegrator.h"

#include "integrators/PathLoop.h"
#include "kycore/Parallel.h"


#include <limits>
#include <vector>

namespace kycore {

namespace {

// What arrives at the ambient point hit (a diffuse point where no further diffuse bounce is
// allowed) from other surfaces along one cosine-distributed direction, as the path tracer finds
// it with the bounces it has left after depth of them: lamps, glowing surfaces and the sky seen
// directly are left out, as light sampling gives those. Into out.
void incomingIndirect(const RenderContext& ctx, int depth, const SurfaceHit& hit, const Vec3& wo, Sampler& sampler,
                      ChannelRgb& out, uint64_t& rays)
{
    // The ray traced here uses up one bounce itself. With maxBounces 4 and depth 1 the path tracer
    // gets 2; at depth 4 the count is -1 and out keeps what the caller put in it.
    if (ctx.settings.maxBounces - depth - 1 < 0)
        return;
    float u1, u2;
    sampler.next2D(u1, u2);
    // Faces the shading normal to the side wo is on, so a surface seen from behind gathers over
    // the hemisphere in view.
    const Vec3 n = dot(hit.ns, wo) >= 0.0f ? hit.ns : -hit.ns;
    Vec3 t, b;
    orthonormalBasis(n, t, b);
    // A uniform point on the unit disk lifted onto the hemisphere: u1 = 0.36 gives radius 0.6 and
    // height 0.8. The cosine density cancels the cosine of diffuse reflection, so the radiance
    // found needs no further factor.
    const float r = std::sqrt(u1), phi = 2.0f * kPi * u2;
    const Vec3 d = normalize(t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(std::max(0.0f, 1.0f - u1)));
    // The shading normal can tilt d through the real surface. A product of zero or less means d
    // and wo do not lie on the same side of the geometric normal.
    if (dot(d, hit.ng) * dot(wo, hit.ng) <= 0.0f)
        return;
    const Vec3 o = offsetRayOrigin(hit, d);
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    RTCRayHit rh = rayHit(o, d, 0.0f, 1e30f, 0xFFFFFFFFu);
    rtcIntersect1(ctx.accel.rtcScene(), &ic, &rh);
    ++rays;
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return;
    // The flag is the one that the walks below set only for the camera segment; asking with both
    // values ends the ray at a lamp found either way.
    EmitterHit eh;
    if (ctx.lights.intersectAreaLights(o, d, rh.ray.tfar, false, eh) || ctx.lights.intersectAreaLights(o, d, rh.ray.tfar, true, eh))
        return;
    SurfaceHit y;
    if (!resolveHit(ctx, o, d, rh, y))
        return;
    CameraRay ray;
    ray.origin = o;
    ray.direction = d;
    // Hands on the hit already found. The pointer refers to the local rh, which stays alive
    // through the call to trace().
    ray.traced = &rh;
    RenderContext rest{ctx.scene, ctx.accel, ctx.lights, ctx.settings, ctx.sceneRadius, ctx.ambientRadiance, ctx.portals, ctx.medium};
    // The same count as tested at the top, so it cannot be negative here.
    rest.settings.maxBounces = ctx.settings.maxBounces - depth - 1;
    PixelSample ps;
    PathIntegrator::trace(rest, ray, sampler, ps, rays);
    // The path counts the surface's own glow in full; that is direct light.
    if (y.material->emits())
        ps.radiance.add(std::clamp(y.material->glowChannel, 0, kLightingChannelCount - 1),
                        y.baseColor * -y.material->glowLuminance());
    out = ps.radiance;
}

// One survey path from the camera through pixel (px, py) to its first ambient point, as trace()
// walks it; adds what arrives there times the point's weight to sum, and the weight to weights.
void surveyPath(const RenderContext& ctx, const CameraModel& camera, float px, float py, Sampler& sampler, ChannelRgb& sum,
                double& weights, uint64_t& rays)
{
    const RenderSettings& rs = ctx.settings;
    // With indirect light off, or a negative bounce count, the limit is 0 and the first surface
    // reached already counts as an ambient point.
    const int diffuseLimit = rs.indirect != IndirectMode::Off ? std::max(0, rs.indirectBounces) : 0;
    float lu, lv;
    sampler.next2D(lu, lv);
    CameraRay cam;
    // A path that ends before an ambient point adds no weight either, so it does not darken the
    // average.
    if (!camera.generate(px, py, lu, lv, cam))
        return;
    Vec3 org = cam.origin, dir = cam.direction;
    float tMin = cam.tMin, tMax = cam.tMax;
    Rgb throughput(1.0f);
    int reflections = 0, refractions = 0, diffuseBounces = 0;
    SurfaceHit hit;
    for (int depth = 0; depth < 64; ++depth) {
        if (!intersectScene(ctx, org, dir, tMin, tMax, depth == 0, depth == 0, hit, rays))
            return;
        EmitterHit eh;
        if (ctx.lights.intersectAreaLights(org, dir, std::min(hit.t, tMax), depth == 0, eh))
            return;
        const Material& m = *hit.material;
        const Bsdf bsdf(m, hit.baseColor, hit.ns, hit.ng, -dir, hit.frontFace);
        float uLobe, s1, s2;
        sampler.next2D(uLobe, s1);
        s2 = sampler.uniform();
        // The walk does not end here: a mirror or transmission lobe may carry it on to further
        // points, which add their own shares.
        if (diffuseBounces >= diffuseLimit) {
            // A grey throughput of 0.5 and a diffuse albedo of 0.4 weigh 0.2. A surface with no
            // diffuse albedo weighs nothing and is skipped.
            const float w = (throughput * bsdf.diffuseAlbedo()).luminance();
            if (w > 0.0f) {
                ChannelRgb in;
                // Refractions are left out of the depth, so passing through glass does not shorten
                // the path traced from here.
                incomingIndirect(ctx, reflections + diffuseBounces, hit, -dir, sampler, in, rays);
                sum.addScaled(in, Rgb(w));
                // Grows even when nothing arrived, so that dark points pull the average down as
                // they should.
                weights += double(w);
            }
        }
        BsdfSample bs;
        if (!bsdf.sample(uLobe, s1, s2, bs))
            return;
        if (bs.lobe == LobeSpecular || bs.lobe == LobeGlossy) {
            // Counted before the comparison: a limit of 2 lets two reflections through and ends
            // the path at the third.
            if (++reflections > reflectiveLimit(ctx, m))
                return;
        } else if (bs.lobe == LobeTransmission) {
            if (++refractions > rs.refractiveBounces)
                return;
        } else if (++diffuseBounces > diffuseLimit) {
            return;
        }
        throughput *= bs.weight;
        // Written as a negation so that a NaN throughput ends the path too.
        if (!(throughput.maxComponent() > 1e-4f))
            return;
        org = offsetRayOrigin(hit, bs.wi);
        dir = bs.wi;
        // The camera's near and far range applies to the first segment only.
        tMin = 0.0f;
        tMax = 1e30f;
    }
}

}  // namespace

// The paths are summed per block and the blocks merged in index order, because floating-point sums
// depend on order and the result must not change with the number of threads.
ChannelRgb StandardIntegrator::surveyAmbient(const RenderContext& ctx, const CameraModel& camera, int width, int height,
                                             int samples, uint64_t& rays)
{
    // Stratified over the image: a grid of cells, one jittered path per cell.
    const int side = std::max(1, int(std::sqrt(double(std::max(1, samples)))));
    constexpr int kBlock = 64;
    // Rounded up to take in a partial block: 1000 samples give a side of 31, so 961 paths in 16
    // blocks, the last holding one path.
    const int blocks = (side * side + kBlock - 1) / kBlock;
    // Each block writes only to its own slots, so the workers need no lock.
    std::vector<ChannelRgb> sums(static_cast<size_t>(blocks));
    std::vector<double> weights(size_t(blocks), 0.0);
    std::vector<uint64_t> blockRays(size_t(blocks), 0);
    parallelFor(0, blocks, 1, [&](int first, int last) {
        setFlushToZero();
        for (int blk = first; blk < last; ++blk)
            for (int i = blk * kBlock; i < std::min(side * side, (blk + 1) * kBlock); ++i) {
                // The cell index takes the pixel's place and the pass is 0, so a cell draws the
                // same numbers on whatever thread runs it.
                Sampler sampler(uint32_t(i), 0u, ctx.settings.seed ^ 0xA3B1E5u);
                float jx, jy;
                sampler.next2D(jx, jy);
                // With side 31 and width 620 a cell is 20 pixels wide; cell 33 lies in column 2,
                // row 1, and its px falls between 40 and 60.
                const float px = (float(i % side) + jx) * float(width) / float(side);
                const float py = (float(i / side) + jy) * float(height) / float(side);
                surveyPath(ctx, camera, px, py, sampler, sums[size_t(blk)], weights[size_t(blk)], blockRays[size_t(blk)]);
            }
    }, std::max(0, ctx.settings.maxThreads));
    ChannelRgb total;
    double weight = 0.0;
    for (int blk = 0; blk < blocks; ++blk) {
        total.addScaled(sums[size_t(blk)], Rgb(1.0f));
        weight += weights[size_t(blk)];
        // Added to the caller's count, not stored over it.
        rays += blockRays[size_t(blk)];
    }
    // The weighted mean: weights 0.2 and 0.6 with radiances 1 and 2 give 1.4 / 0.8 = 1.75. If no
    // path reached an ambient point the division is skipped.
    ChannelRgb out;
    if (weight > 0.0)
        out.addScaled(total, Rgb(float(1.0 / weight)));
    return out;
}

// Adds to out without clearing it. The path never splits; at each surface light sampling gathers
// direct light, and one sampled lobe decides where the path goes next.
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
    // Set by a glossy reflection that is to gather real light; it permits one diffuse bounce even
    // where diffuseLimit is 0.
    bool monteCarloGloss = false;
    // Daylight portals: the sky through them at diffuse and glossy points comes from light and
    // portal sampling, so a path that went on straight through portals from such a point does
    // not count it again.
    const PortalSet* portals = ctx.portals;
    // Needed beside fromDelta: going straight through a portal is a delta event and turns
    // fromDelta on again, though the sky behind was already sampled at the point before.
    bool portalChain = false;
    bool scattered = false;  // some bounce so far was diffuse or glossy
    CoverageTracker coverage;
    RayFootprint footprint = camRay.footprint;  // of the current ray, for the pictures' filtering

    for (int depth = 0; depth < 64; ++depth) {
        SurfaceHit hit;
        const bool camera = depth == 0;
        // A camera ray that comes with its hit only has that hit resolved; it is not traced again.
        const bool found = camera && camRay.traced
                               ? resolveHit(ctx, org, dir, *camRay.traced, hit, footprint)
                               : intersectScene(ctx, org, dir, tMin, tMax, camera, camera, hit, rays, footprint);
        // Infinity on a miss makes the min() calls below fall back to tMax.
        const float tHit = found ? hit.t : std::numeric_limits<float>::infinity();
        EmitterHit eh;
        const bool emitterHit = lights.intersectAreaLights(org, dir, std::min(tHit, tMax), camera, eh);
        // Runs before the lamp or sky at the segment's end is added, so that the throughput used
        // for them includes the fog in between.
        if (ctx.medium)
            throughput *= addFogSingleScattering(ctx, org, dir, tMin, emitterHit ? eh.t : std::min(tHit, tMax), sampler,
                                                 throughput, out.radiance, rays);
        if (emitterHit) {
            noteEndFeatures(out, throughput, eh.t);
            if (fromDelta && !hideEmitters)
                out.radiance.add(eh.channel, throughput * eh.radiance);
            coverage.covered(out);
            return;
        }
        if (!found) {
            noteEndFeatures(out, throughput, tHit);
            if (env && fromDelta && !portalChain) {
                ChannelRgb le;
                env->radiance(dir, kind, le);
                out.radiance.addScaled(le, throughput);
            }
            coverage.escaped(out);
            return;
        }
        coverage.surface(ctx, hit, out);
        const Material& m = *hit.material;
        const ObjectProperties& props = propertiesOf(hit);
        if (m.emits() && props.glows && !hideEmitters) {
            // A glowing face with a light index was covered by light sampling at the previous
            // point, so it counts only after a delta bounce. One without an index is not sampled
            // and counts whenever it is hit.
            const int li = lights.surfaceLight(hit.instance, hit.face, hit.sphere);
            if (fromDelta || li < 0)
                out.radiance.add(std::clamp(m.glowChannel, 0, kLightingChannelCount - 1),
                                 throughput * hit.baseColor * m.glowLuminance());
        }
        if (!props.receivesLight) {
            // The path ends at a surface that takes no light: what it shows is its own.
            noteEndFeatures(out, throughput, hit.t);
            return;
        }
        const Bsdf bsdf(m, scatteringColour(ctx, hit.baseColor, scattered), hit.ns, hit.ng, -dir, hit.frontFace, props.thin);
        noteSurfaceFeatures(out, hit, bsdf, throughput);
        const bool highlights = showsHighlights(m.reflectionShader);

        // Direct light: every emitter, or a few chosen in proportion to their power.
        const bool everyLight = rs.lightsPerPass <= 0 || rs.lightsPerPass >= lights.count();
        // Holds pointers to this iteration's hit and bsdf, so a vertex must not be kept beyond it.
        auto portalVertex = [&] {
            PortalVertex v;
            v.hit = &hit;
            v.bsdf = &bsdf;
            v.highlights = highlights;
            v.throughput = throughput;
            // Keeps light rays within the surfaces and refractions the path has left: at depth 2,
            // with 1 of 8 refractions used, min(61, 7) = 7.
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
                        addLightSample(ctx, portalVertex(), ls, LightShare{1.0f, 1.0f, false}, out.radiance, rays);
                }
            } else {
                // Averages the picks: with 4 lights per pass each counts a quarter. The portal
                // branch learns the number of picks from environmentSamples instead.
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
                        addLightSample(ctx, portalVertex(), ls, LightShare{1.0f, share, false}, out.radiance, rays);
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
        // With diffuseLimit 0, a diffuse bounce is still allowed after a Monte Carlo glossy
        // reflection, but only as the path's first; a surface that does not gather allows none.
        const bool diffuseAllowed = props.gathers && (diffuseBounces < diffuseLimit || (monteCarloGloss && diffuseBounces == 0));
        // Depends on the diffuse albedo and not on the lobe sampled, so the term is added even if
        // the path goes on as a reflection.
        if (!diffuseAllowed) {
            // The ambient term stands in for the diffuse light no bounce gathers here.
            if (rs.ambient != AmbientLevel::Off)
                out.radiance.addScaled(ctx.ambientRadiance, throughput * bsdf.diffuseAlbedo());
        }
        if (!sampled || (bs.lobe == LobeDiffuse && !diffuseAllowed))
            return;
        coverage.bounce(bs);
        scattered = scattered || !bs.delta;
        if (bs.lobe == LobeSpecular || bs.lobe == LobeGlossy) {
            if (++reflections > reflectiveLimit(ctx, m))
                return;
            // Once a path has bounced diffusely its kind stays Lighting through later reflections
            // and refractions.
            if (kind != RayKind::Lighting)
                kind = RayKind::Reflected;
            hideEmitters = hidesEmitters(m.reflectionShader);
            monteCarloGloss = bs.lobe == LobeGlossy
                && (m.reflectionShader == ReflectionShader::MonteCarlo || rs.monteCarloReflections || props.monteCarlo);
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
            // A scattered ray starts a chain if portal sampling could have picked its direction.
            // The chain lasts only while the path transmits through portal faces and crosses each
            // in the sense it arrived.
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
        footprint = footprint.scattered(hit.t, bs.pdf, bs.delta);
        org = offsetRayOrigin(hit, bs.wi);
        // Replaced only now, since the portal test above still needs the arriving direction.
        dir = bs.wi;
        tMin = 0.0f;
        tMax = 1e30f;
    }
}

}  // namespace kycore
