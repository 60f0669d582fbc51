#include "integrators/PathIntegrator.h"

#include "integrators/PathLoop.h"

namespace kycore {

int reflectiveLimit(const RenderContext& ctx, const Material& m)
{
    return m.reflectiveBounces > 0 ? m.reflectiveBounces : ctx.settings.reflectiveBounces;
}

namespace {

// The Path Tracer's rules for the shared loop: every source counts wherever the path meets it,
// weighed against the light set's samples (and the portals'); with "Disable Caustics" light
// through mirrors and clear glass onto a surface is left out (the sky through a portal's glass
// is a window's light, not a caustic). Instantiated with and without portals so that the
// common path carries none of their tests through its loop.
template <bool kPortals>
class PathTracerRules {
public:
    struct Segment {
        bool leftOut = false;
        static constexpr bool countsLights = true;
    };
    static constexpr bool kCausticChains = false;

    explicit PathTracerRules(const RenderContext& ctx) : m_ctx(ctx) {}

    const PortalSet* portals() const { return kPortals ? m_ctx.portals : nullptr; }
    Segment segment(const PathState& s) const
    {
        return {m_ctx.settings.causticsDisabled && s.scattered() && s.fromDelta && !s.portalChain};
    }
    float emitterPdf(const Segment&, const PathState& s, int light, float t, uint32_t face) const
    {
        return m_ctx.lights.pdfHit(light, s.prevP, s.dir, t, face);
    }
    void escape(const Segment&, const PathState& s, ChannelRgb& out) const
    {
        ChannelRgb le;
        m_ctx.scene.environment()->radiance(s.dir, s.kind, le);
        out.addScaled(le, s.throughput * escapeWeight(m_ctx, portals(), s));
    }
    void atSurface(const PathState&, const SurfaceHit&, const Bsdf&, ChannelRgb&) const {}
    bool leavesClearGlass(const PathState&) const { return false; }
    bool acceptsFogLight(LightSample&) const { return true; }
    void nextEvent(const PathState&, const PortalVertex& v, float uPick, float u1, float u2, LightSample& ls, Sampler& sampler,
                   ChannelRgb& out, uint64_t& rays) const
    {
        sampleLight(m_ctx, portals(), v, uPick, u1, u2, ls, [](LightSample&) { return true; }, out, rays);
        if constexpr (kPortals) {
            float p1, p2;
            sampler.next2D(p1, p2);
            addPortalSkyLight(m_ctx, v, p1, p2, out, rays);
        }
    }

private:
    const RenderContext& m_ctx;
};

}  // namespace

void PathIntegrator::trace(const RenderContext& ctx, const CameraRay& camRay, Sampler& sampler, PixelSample& out, uint64_t& rays)
{
    if (ctx.portals)
        tracePath(ctx, PathTracerRules<true>(ctx), camRay, sampler, out, rays);
    else
        tracePath(ctx, PathTracerRules<false>(ctx), camRay, sampler, out, rays);
}

}  // namespace kycore
