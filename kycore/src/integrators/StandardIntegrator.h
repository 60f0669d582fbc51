// Engine 0 "Standard": a faster, biased renderer. Direct light from every light (or a few
// chosen per pass) and the sky through daylight portals, mirror, glossy and refraction rays up to their limits, an ambient term in
// place of global illumination, and optionally a fixed number of diffuse bounces closed by the
// ambient term (interior: from every light and the environment; exterior: from the environment
// alone). docs/shading.md defines it. Stateless; called per pixel sample.
#pragma once

#include "integrators/PathIntegrator.h"

namespace kycore {

class StandardIntegrator {
public:
    static void trace(const RenderContext& ctx, const CameraRay& ray, Sampler& sampler, PixelSample& out, uint64_t& rays);
};

}  // namespace kycore
