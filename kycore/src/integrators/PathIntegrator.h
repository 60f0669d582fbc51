// Engine 1 "Path Tracer": unidirectional path tracing with next-event estimation, multiple
// importance sampling (power heuristic) between light and BSDF sampling, Russian roulette and
// the document's bounce limits. Stateless; one call per pixel sample from any render thread.
#pragma once

#include "integrators/CameraModel.h"
#include "integrators/RenderContext.h"
#include "kycore/Sampler.h"

namespace kycore {

struct PixelSample {
    ChannelRgb radiance;
    float alpha = 0.0f;
};

class PathIntegrator {
public:
    static void trace(const RenderContext& ctx, const CameraRay& ray, Sampler& sampler, PixelSample& out, uint64_t& rays);
};

// Shared helpers of both engines.
float powerHeuristic(float a, float b);
int reflectiveLimit(const RenderContext& ctx, const Material& m);

}  // namespace kycore
