// What every render thread reads while tracing one render: the committed scene, its Embree
// structure, the prepared lights and the settings. Immutable for the duration of a render.
#pragma once

#include "geometry/SceneAccel.h"
#include "kycore/RenderSettings.h"
#include "lights/LightSet.h"

#include <optional>

namespace kycore {

class PortalSet;

struct RenderContext {
    const Scene& scene;
    const SceneAccel& accel;
    const LightSet& lights;
    RenderSettings settings;
    float sceneRadius = 1.0f;
    ChannelRgb ambientRadiance;  // Standard engine's ambient term per channel, cd/m^2
    const PortalSet* portals = nullptr;  // daylight portals; null when there are none or no sky to sample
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

// Traces one ray; counts it in rays.
bool intersectScene(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tMax,
                    bool coherent, bool cameraRay, SurfaceHit& hit, uint64_t& rays);
// The surface point of a hit Embree found for the ray (org, dir); false for a miss.
bool resolveHit(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RTCRayHit& rh, SurfaceHit& hit);
bool occludedScene(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMax, uint64_t& rays);
// A ray origin just off the surface, on the side dir leaves to.
Vec3 offsetRayOrigin(const SurfaceHit& hit, const Vec3& dir);

}  // namespace kycore
