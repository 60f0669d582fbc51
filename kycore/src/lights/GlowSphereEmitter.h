// A glowing sphere of a placement: a diffuse emitter of one radiance over its surface. Seen from
// outside it is drawn by the cone of directions it covers (uniformly over the visible cap's
// solid angle, exact however near or far), or by area when asked to (EmitterSampling::Area:
// uniformly over the whole surface, the points turned away from the point refused); from
// inside, where it surrounds the point, by area. It glows on both sides as its surface does for
// rays that hit it.
#pragma once

#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"
#include "lights/EmitterSample.h"
#include "lights/LightTree.h"

#include <vector>

namespace kycore {

class GlowSphereEmitter {
public:
    static constexpr bool kPointLike = false;

    // An emitter for every glowing sphere of every placement that glows, in the order of the
    // placements and of their meshes' spheres.
    static std::vector<GlowSphereEmitter> placements(const Scene& scene, EmitterSampling sampling);

    bool sample(const Vec3& p, float u1, float u2, LightSample& out) const;
    float pdf(const Vec3& p, const Vec3& wi, float t, uint32_t face) const;
    LightBounds bounds() const;
    // A Lambertian sphere: pi L over its whole area.
    float power() const { return kPi * m_radiance.luminance() * 4.0f * kPi * m_radius * m_radius; }
    // From a uniform point of the surface, by the cosine about its outward normal.
    bool emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const;
    int channel() const { return m_channel; }

    uint32_t instance() const { return m_instance; }
    uint32_t sphere() const { return m_sphere; }

private:
    GlowSphereEmitter() = default;
    // Whether p lies outside the sphere, by a margin that keeps the cone it covers well defined;
    // then 1 - cos of the cone's half-angle.
    bool outside(const Vec3& p, float& oneMinusCos) const;
    float areaDensity(float t, float cosL) const;

    Vec3 m_centre;
    float m_radius = 0.0f;
    Rgb m_radiance;  // cd/m^2
    int m_channel = 0;
    bool m_perPoint = true;
    uint32_t m_instance = 0, m_sphere = 0;
};

}  // namespace kycore
