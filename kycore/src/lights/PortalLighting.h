// Sky light through daylight portals for the path tracer, as one more light-sampling strategy
// beside environment sampling and BSDF sampling (docs/shading.md, "Daylight portals"). A
// shadow ray towards the sky whose line crosses a portal goes on through the portals' smooth
// transparent surfaces in a straight line, carrying their straight transmission; any other
// surface stops it. Free functions called by render threads; they only read the context.
#pragma once

#include "integrators/RenderContext.h"

namespace kycore {

class Bsdf;
class PortalSet;

// What a shadow ray met on its way through portal surfaces to the sky.
struct PortalPassage {
    Rgb transmittance{1.0f};
    int surfaces = 0;    // portal surfaces passed
    bool clear = true;   // every one of them without diffuse or glossy lobes (clear glass)
    // Distance to the surface that stopped the ray or, when it reached the sky, to the last
    // portal surface it passed (0 when none).
    float reach = 0.0f;
};

// Traces from org along dir to the sky, through at most maxSurfaces portal surfaces; false when
// something stops the ray.
bool passPortals(const RenderContext& ctx, const Vec3& org, const Vec3& dir, int maxSurfaces, PortalPassage& out,
                 uint64_t& rays);
// The same with the portals given (while they are being set up, before the context holds them).
bool passPortals(const RenderContext& ctx, const PortalSet& portals, const Vec3& org, const Vec3& dir, int maxSurfaces,
                 PortalPassage& out, uint64_t& rays);

// The power heuristic for a sample of density a against two other strategies.
float powerHeuristic3(float a, float b, float c);

struct PortalVertex {
    const SurfaceHit* hit = nullptr;
    const Bsdf* bsdf = nullptr;
    bool highlights = true;
    Rgb throughput{1.0f};
    int maxSurfaces = 0;
    // The Hybrid engine carries light through clear glass to this vertex by photons: passages
    // through clear glass only are left to them.
    bool leaveClearGlass = false;
    // How the engine samples the environment here: bsdfGathers, the BSDF sample's escape shares
    // the sky by multiple importance sampling (the Path Tracer; the Standard engine leaves the
    // sky at diffuse and glossy points to light sampling); environmentSamples, the light set's
    // samples taken per vertex (each weighted by its inverse); everyLight, each light is sampled
    // on its own (no choice among them).
    bool bsdfGathers = true;
    int environmentSamples = 1;
    bool everyLight = false;
};

// Adds an environment sample chosen by the light set (ls, density ls.pdf): through the portals'
// surfaces where its line crosses a portal, weighted against portal and BSDF sampling.
void addEnvironmentThroughPortals(const RenderContext& ctx, const PortalVertex& v, const LightSample& ls, ChannelRgb& out,
                                  uint64_t& rays);

// Samples a direction through a portal from the vertex with (u1, u2) and adds the sky's light
// arriving along it, weighted against environment and BSDF sampling.
void addPortalSkyLight(const RenderContext& ctx, const PortalVertex& v, float u1, float u2, ChannelRgb& out,
                       uint64_t& rays);

}  // namespace kycore
