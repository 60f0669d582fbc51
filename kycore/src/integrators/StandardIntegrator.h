// Engine 0 "Standard": a faster, biased renderer. Direct light from every light (or a few
// chosen per pass) and the sky through daylight portals, mirror, glossy and refraction rays up to their limits, an ambient term in
// place of global illumination, and optionally a fixed number of diffuse bounces closed by the
// ambient term (the light those points receive, surveyed with the path tracer before the first
// pass). docs/shading.md defines it. Stateless; called per pixel sample.
#pragma once

#include "integrators/PathIntegrator.h"

namespace kycore {

class StandardIntegrator {
public:
    static void trace(const RenderContext& ctx, const CameraRay& ray, Sampler& sampler, PixelSample& out, uint64_t& rays);

    // The ambient term's radiance (per channel, before the level and multiplier): the light
    // that arrives from other surfaces at the points where trace() adds the term, as a path
    // tracer finds it there, averaged over `samples` paths from the camera (each point weighed
    // by what it passes to the image). Deterministic; runs on the context's number of threads.
    static ChannelRgb surveyAmbient(const RenderContext& ctx, const CameraModel& camera, int width, int height, int samples,
                                    uint64_t& rays);
};

}  // namespace kycore
