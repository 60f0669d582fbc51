// Engine 4 "Hybrid": the Path Tracer for everything but caustics, and stochastic progressive
// photon mapping for those. Each pass first traces photons from the lights, the sun and the sky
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

#include <atomic>

namespace kycore {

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
    bool emit(uint64_t index, Sampler& s, EmittedRay& ray) const;
    void tracePhoton(uint64_t index, int pass, std::vector<Photon>& out, uint64_t& rays) const;

    const RenderContext& m_ctx;
    const CameraModel& m_camera;
    Vec3 m_centre;
    float m_radius;
    float m_cellPerPixel = 1.0f;  // world size of one pixel's footprint at the scene's centre
    uint64_t m_lightPhotons = 0, m_sunPhotons = 0, m_skyPhotons = 0;
    const class SunLight* m_sun = nullptr;
    int m_sunChannel = 0;
    PhotonMap m_map;
    float m_passRadius = 1.0f;  // pixels
};

}  // namespace kycore
