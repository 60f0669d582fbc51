// Engine 4 "Hybrid": path tracing for everything but caustics, and stochastic progressive
// photon mapping for those. The camera paths are the Path Tracer's, with the light of each
// source (sky, sun, lights) switched and sampled on its own: where the camera first meets a
// diffuse or glossy surface each source gives its direct light from its own number of samples,
// and the hybrid record decides whether a source lights directly, by further bounces, and by
// photons (docs/shading.md). Each pass first traces photons from the lights, the sun and the sky
// through ideal mirrors and clear glass and keeps them where they first reach a diffuse or
// glossy surface; the camera pass then gathers them where a camera path first meets such a
// surface, within the pass's radius, while the path tracer leaves the same light paths out.
// The radius shrinks from pass to pass; every pass is an estimate of its own, which the film
// averages, so nothing is kept from one pass to the next. Photon j of pass p draws from its own
// sample sequence, and photons are kept in their index order, so a pass is the same whatever
// the thread count.
#pragma once

#include "integrators/CameraModel.h"
#include "integrators/PathIntegrator.h"
#include "integrators/PhotonMap.h"
#include "lights/PortalLighting.h"

#include <atomic>
#include <vector>

namespace kycore {

struct PathState;

class HybridIntegrator {
public:
    // width x height: the image (photon counts scale with its pixels); centre and radius bound the scene.
    HybridIntegrator(const RenderContext& ctx, const CameraModel& camera, const Camera& cameraSetup, int width, int height,
                     const Vec3& sceneCentre, float sceneRadius);

    // The photon phase of pass (from 1), as parallel work of the calling oneTBB arena. Stops
    // early (with an incomplete map) when cancel is set.
    void preparePass(int pass, const std::atomic<bool>& cancel, uint64_t& rays);

    // One pixel sample at image position (px, py) in pixels.
    void trace(const CameraRay& ray, float px, float py, Sampler& sampler, PixelSample& out, uint64_t& rays) const;

    // Gathering radius in pixels of pass (from 1).
    static float radiusPixels(const HybridSettings& h, int pass);
    // Photons emitted per pass from the lights, the sun and the sky.
    uint64_t lightPhotons() const { return m_lightPhotons; }
    uint64_t sunPhotons() const { return m_sunPhotons; }
    uint64_t skyPhotons() const { return m_skyPhotons; }
    const PhotonMap& photons() const { return m_map; }

private:
    enum class Source { Lights, Sun, Sky };

    bool emit(uint64_t index, Sampler& s, EmittedRay& ray) const;
    // The camera paths' rules for the shared path loop (PathLoop.h), and what they decide for
    // one segment of a path.
    class CameraPaths;
    struct Segment;

    // Direct light at a surface the camera reaches through delta bounces only: every source's
    // samples, each source's average weighted against BSDF sampling (and the sky's portals).
    void directLight(const PortalVertex& v, float uPick, float u1, float u2, Sampler& sampler, ChannelRgb& out,
                     uint64_t& rays) const;
    // The Path Tracer's light samples at a later bounce, without the sources whose path tracing is off.
    void indirectLight(const PortalVertex& v, float uPick, float u1, float u2, LightSample& ls, Sampler& sampler,
                       ChannelRgb& out, uint64_t& rays) const;
    // Whether a light sample after further bounces counts, and with what light: without the
    // sources whose path tracing is off (the sky's sample keeps only the sun's part then).
    bool acceptsIndirect(LightSample& ls) const;
    // A light sample of the lights alone (no environment), and the density it has for a hit.
    bool sampleLights(const Vec3& p, float uPick, float u1, float u2, LightSample& ls) const;
    float lightsPdfHit(int light, const Vec3& p, const Vec3& wi, float t, uint32_t face = 0) const;
    // The sky's own sampling density and its radiance without the sun.
    float skyPdf(const Vec3& dir) const;
    void skyPart(const Vec3& dir, RayKind kind, ChannelRgb& out) const;
    // What a camera path's ray that left the scene adds.
    void addEscape(const Segment& segment, const PathState& s, ChannelRgb& out) const;
    bool lightsDirectly(Source s) const;
    bool lightsIndirectly(Source s) const;
    void tracePhoton(uint64_t index, int pass, std::vector<Photon>& out, uint64_t& rays) const;

    const RenderContext& m_ctx;
    const CameraModel& m_camera;
    Vec3 m_centre;
    float m_radius;
    float m_cellPerPixel = 1.0f;  // world size of one pixel's footprint at the scene's centre
    uint64_t m_lightPhotons = 0, m_sunPhotons = 0, m_skyPhotons = 0;
    const class SunLight* m_sun = nullptr;
    int m_sunChannel = 0;
    // The sources as the camera paths see them.
    const Environment* m_env = nullptr;
    const class SceneEnvironment* m_sceneEnv = nullptr;  // when the environment splits into sky and sun
    bool m_hasLights = false, m_hasSun = false, m_hasSky = false;
    int m_lightsSamples = 1, m_sunSamples = 1, m_skySamples = 1;
    int32_t m_flags = 0;
    bool m_lightsAlone = true;        // no environment among the emitters
    float m_lightsShare = 1.0f;       // otherwise the lights' share of the light set's choices
    PhotonMap m_map;
    float m_passRadius = 1.0f;  // pixels
};

}  // namespace kycore
