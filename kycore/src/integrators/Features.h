// The denoiser's features of a camera path: where the path first meets a surface with rough
// lobes (through mirrors, clear glass and other delta bounces), that surface's rough albedo
// tinted by the bounces before it, its shading normal and the path's length to it. Each engine
// calls these at its bounces; once recorded, later bounces change nothing.
#pragma once

#include "integrators/PathIntegrator.h"
#include "shading/Bsdf.h"

#include <cmath>

namespace kycore {

// At a surface of the camera path, with the throughput that arrived there.
inline void noteSurfaceFeatures(PixelSample& out, const SurfaceHit& hit, const Bsdf& bsdf, const Rgb& throughput)
{
    if (out.featuresRecorded)
        return;
    out.features.depth += hit.t;
    const bool rough = bsdf.hasEvaluableLobes();
    if (!rough && !hit.material->emits())
        return;
    out.features.albedo = rough ? throughput * bsdf.roughAlbedo() : throughput;
    out.features.normal = bsdf.normal();
    out.featuresRecorded = true;
}

// Where the camera path ends before a rough surface: it left the scene (t infinite) or met an
// emitter at distance t. The light it brings counts as illumination of albedo `throughput`.
inline void noteEndFeatures(PixelSample& out, const Rgb& throughput, float t)
{
    if (out.featuresRecorded)
        return;
    if (std::isfinite(t))
        out.features.depth += t;
    out.features.albedo = throughput;
    out.features.normal = Vec3();
    out.featuresRecorded = true;
}

}  // namespace kycore
