// Engine 1 "Path Tracer": unidirectional path tracing with next-event estimation, multiple
// importance sampling (power heuristic) between light, daylight portal and BSDF sampling,
// Russian roulette and the document's bounce limits. Stateless; one call per pixel sample from any render thread.
#pragma once

#include "integrators/CameraModel.h"
#include "integrators/RenderContext.h"
#include "kycore/Film.h"
#include "kycore/Sampler.h"

namespace kycore {

struct PixelSample {
    ChannelRgb radiance;
    float alpha = 0.0f;
    FeatureSample features;          // integrators/Features.h fills it along the camera path
    bool featuresRecorded = false;
};

class Bsdf;

// The Hybrid engine's caustics: light that reached a diffuse surface through ideal mirrors and
// clear glass, estimated from photons where a camera path first meets such a surface.
class CausticGather {
public:
    virtual ~CausticGather() = default;
    // Adds throughput times the caustic radiance leaving hit along the camera path; travelled is
    // the path's length from the camera to hit (through its mirrors and refractions).
    virtual void gather(const SurfaceHit& hit, const Bsdf& bsdf, float travelled, const Rgb& throughput,
                        ChannelRgb& out) const = 0;
};

class PathIntegrator {
public:
    // With caustics set, the paths that end in an emitter through a chain of mirror and clear
    // glass bounces after their first diffuse vertex are left out, and caustics adds those.
    static void trace(const RenderContext& ctx, const CameraRay& ray, Sampler& sampler, PixelSample& out, uint64_t& rays,
                      const CausticGather* caustics = nullptr);
};

// Shared helpers of both engines.
float powerHeuristic(float a, float b);
int reflectiveLimit(const RenderContext& ctx, const Material& m);

}  // namespace kycore
