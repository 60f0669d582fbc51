// What every render thread reads while tracing one render: the committed scene, its Embree
// structure, the prepared lights and the settings. Immutable for the duration of a render.
#pragma once

#include "geometry/SceneAccel.h"
#include "kycore/RenderSettings.h"
#include "lights/LightSet.h"
#include "shading/Footprint.h"

#include <algorithm>
#include <cmath>
#include <optional>
#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace kycore {

// Flush-to-zero and denormals-are-zero for the calling thread: every thread that traces sets
// them before its first ray.
inline void setFlushToZero()
{
#if defined(__SSE__) || defined(__x86_64__)
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

class Medium;
class PortalSet;
class PathGuide;

struct RenderContext {
    const Scene& scene;
    const SceneAccel& accel;
    const LightSet& lights;
    RenderSettings settings;
    float sceneRadius = 1.0f;
    ChannelRgb ambientRadiance;  // Standard engine's ambient term per channel, cd/m^2
    const PortalSet* portals = nullptr;  // daylight portals; null when there are none or no sky to sample
    const Medium* medium = nullptr;      // the fog; null when there is none
    const PathGuide* guide = nullptr;    // the path tracer's learnt bounce directions; null when not guiding
};

// A surface point found by a ray, in world space.
struct SurfaceHit {
    // Every field but the local material is set by resolving a hit; constructing one clears
    // only those fields, not the local material's storage.
    SurfaceHit() noexcept {}

    Vec3 p;
    Vec3 ng;         // geometric normal, unit, as the geometry is oriented
    Vec3 ns;         // shading normal, unit, same hemisphere as ng
    float t = 0.0f;
    Rgb baseColor;   // after colour maps
    const Material* material = nullptr;
    const ObjectProperties* props = nullptr;  // the placement's render properties
    uint32_t instance = 0;
    uint32_t face = 0;
    bool sphere = false;
    bool frontFace = true;  // the ray arrived against ng
    // Where maps change a material's scattering values from point to point, the hit's own copy
    // of the material with this point's values; `material` then points here. It is refilled
    // from its source material only when the source changes, so a path copies it at most once
    // per material it meets.
    std::optional<Material> local;
    const Material* localSource = nullptr;
};

inline bool hasColorMaps(const Material& m)
{
    return m.colorMaps[0].image || m.colorMaps[1].image || m.colorMaps[2].image || m.colorMaps[3].image;
}

// The geometry of a hit Embree found for the ray (org, dir): distance, placement, face, point,
// normals, the material as placed and the side. Inline, as every bounce needs it.
inline void resolveHitGeometry(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RTCRayHit& rh, SurfaceHit& hit)
{
    const PlacementGeometry g = ctx.accel.resolve(rh.hit.geomID, rh.hit.instID[0], rh.hit.geomID);
    const PlacementShading& ps = ctx.accel.shading(g.instance);
    const Instance& inst = *ps.instance;
    const Mesh& mesh = *ps.mesh;
    hit.t = rh.ray.tfar;
    hit.props = &inst.properties;
    hit.instance = g.instance;
    hit.face = rh.hit.primID;
    hit.sphere = g.spheres;
    uint32_t materialIndex;
    if (g.spheres) {
        const Sphere& s = mesh.spheres[rh.hit.primID];
        materialIndex = s.material;
        hit.p = org + dir * hit.t;
        const Vec3 c = inst.toWorld.point(s.center);
        hit.ng = normalize(hit.p - c);
        // Snap onto the surface for a stable offset.
        const float r = s.radiusMeters * ps.scale;
        hit.p = c + hit.ng * r;
        hit.ns = hit.ng;
    } else {
        const uint32_t f = rh.hit.primID;
        // The hit point along the ray and Embree's geometric normal (world space for baked
        // meshes, object space for instanced ones) keep the mesh's vertices out of the cache.
        hit.p = org + dir * hit.t;
        const Vec3 embreeNg(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z);
        hit.ng = normalize(ps.instanced ? ps.normalMatrix.vector(embreeNg) : embreeNg * ps.bakedNormalSign);
        if (ps.faces) {
            const FaceShading& fs = ps.faces[f];
            materialIndex = fs.material;
            const float b1 = rh.hit.u, b2 = rh.hit.v, b0 = 1.0f - b1 - b2;
            const Vec3 interpolated = fs.interpolate(b0, b1, b2);
            hit.ns = normalize(ps.identityNormals ? interpolated : ps.normalMatrix.vector(interpolated));
            if (dot(hit.ns, hit.ng) < 0.0f)
                hit.ns = -hit.ns;
        } else {
            materialIndex = mesh.faceMaterial(f);
            hit.ns = hit.ng;
        }
    }
    if (inst.properties.materialOverride >= 0)
        materialIndex = uint32_t(inst.properties.materialOverride);
    hit.material = &ctx.scene.materials()[materialIndex];
    hit.frontFace = dot(dir, hit.ng) < 0.0f;
}

// What resolveHit does beyond the geometry for materials with maps, procedures or bumps: their
// colours and normals at the point (pictures filtered over the ray's footprint), and the holes a
// ray passes.
bool resolveHitMaterial(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RTCRayHit& rh, SurfaceHit& hit,
                        const RayFootprint& footprint);

// The surface point of a hit Embree found for the ray (org, dir); false for a miss.
inline bool resolveHit(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RTCRayHit& rh, SurfaceHit& hit,
                       const RayFootprint& footprint = {})
{
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    resolveHitGeometry(ctx, org, dir, rh, hit);
    const Material& m = *hit.material;
    if (m.graph || m.bumpCount > 0 || hasColorMaps(m)) [[unlikely]]
        return resolveHitMaterial(ctx, org, dir, rh, hit, footprint);
    hit.baseColor = m.baseColor;
    return true;
}
// The shadow test of occludedScene in a scene with holes in its surfaces.
bool occludedThroughHoles(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMax, uint64_t& rays);
void recordRay(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tMax, unsigned mask, bool shadow);

// The tracing calls are inline: every bounce makes them, and they do little besides Embree's.

// Traces one ray; counts it in rays.
inline bool intersectScene(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tMax,
                           bool coherent, bool cameraRay, SurfaceHit& hit, uint64_t& rays,
                           const RayFootprint& footprint = {})
{
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    if (coherent)
        ic.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    RTCRayHit rh = rayHit(org, dir, tMin, tMax, cameraRay ? kMaskCamera : 0xFFFFFFFFu);
    if (ctx.settings.rayRecorder) [[unlikely]]
        recordRay(ctx, org, dir, tMin, tMax, rh.ray.mask, false);
    rtcIntersect1(ctx.accel.rtcScene(), &ic, &rh);
    ++rays;
    return resolveHit(ctx, org, dir, rh, hit, footprint);
}

// Whether anything casting shadows lies between org and org + dir * tMax; counts the rays.
inline bool occludedScene(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMax, uint64_t& rays)
{
    if (ctx.settings.rayRecorder) [[unlikely]]
        recordRay(ctx, org, dir, 0.0f, tMax, kMaskShadow, true);
    if (ctx.scene.hasCutouts()) [[unlikely]]
        return occludedThroughHoles(ctx, org, dir, tMax, rays);
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    RTCRay ray = rayHit(org, dir, 0.0f, tMax, kMaskShadow).ray;
    rtcOccluded1(ctx.accel.rtcScene(), &ic, &ray);
    ++rays;
    return ray.tfar < 0.0f;
}

// A ray origin just off the surface, on the side dir leaves to.
inline Vec3 offsetRayOrigin(const SurfaceHit& hit, const Vec3& dir)
{
    const float scale = std::max(std::max(1.0f, std::fabs(hit.p.x)), std::max(std::fabs(hit.p.y), std::fabs(hit.p.z)));
    const float eps = 2e-5f * scale;
    return hit.p + (dot(dir, hit.ng) >= 0.0f ? hit.ng : -hit.ng) * eps;
}

// A shadow ray from just off the surface at hit to the point distance along the unit wi (a
// sampled point of an emitter): aimed at that point from the moved origin and stopped just short
// of it. Measured from the hit point instead, the move off the surface would carry the ray's end
// onto the emitter wherever it is close (within some tens of centimetres at grazing angles).
struct ShadowRay {
    Vec3 org, dir;
    float tMax = 0.0f;  // 0: the point touches the surface, nothing can lie between
};

inline ShadowRay shadowRayTo(const SurfaceHit& hit, const Vec3& wi, float distance)
{
    ShadowRay r;
    r.org = offsetRayOrigin(hit, wi);
    const Vec3 to = hit.p + wi * distance - r.org;
    const float len = length(to);
    const float scale = std::max(std::max(1.0f, std::fabs(hit.p.x)), std::max(std::fabs(hit.p.y), std::fabs(hit.p.z)));
    r.dir = len > 0.0f ? to * (1.0f / len) : wi;
    r.tMax = std::max(0.0f, len - std::max(1e-4f * len, 1e-6f * scale));
    return r;
}

}  // namespace kycore
