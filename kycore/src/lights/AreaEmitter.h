// An area light: a one-sided diffuse parallelogram (a corner and two edges; their cross
// product is the side it lights). Drawn for a point as two spherical triangles by the solid
// angle they cover where it looks large from there, by area where it looks small (or by area
// alone).
#pragma once

#include "kycore/Light.h"
#include "kycore/RenderSettings.h"
#include "lights/EmitterSample.h"
#include "lights/LightTree.h"

namespace kycore {

class AreaEmitter {
public:
    static constexpr bool kPointLike = false;

    // Lights without area (edges in one line) are refused by valid().
    AreaEmitter(const Light& l, EmitterSampling sampling);
    bool valid() const { return m_area > 0.0f; }

    bool sample(const Vec3& p, float u1, float u2, LightSample& out) const;
    float pdf(const Vec3& p, const Vec3& wi, float t, uint32_t face) const;
    LightBounds bounds() const;
    float power() const { return m_power; }
    // From a uniform point, by the cosine about the normal.
    bool emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const;
    int channel() const { return m_channel; }

    bool visible() const { return m_visible; }
    const Rgb& radiance() const { return m_radiance; }
    const Vec3& normal() const { return m_normal; }
    // Its corners in order around it.
    void corners(Vec3 out[4]) const
    {
        out[0] = m_corner;
        out[1] = m_corner + m_e1;
        out[2] = m_corner + m_e1 + m_e2;
        out[3] = m_corner + m_e2;
    }
    // The distance along the ray to its front within (1e-5, tMax); false when the ray misses it
    // or meets its back.
    bool intersect(const Vec3& org, const Vec3& dir, float tMax, float& t) const;

private:
    // The density of sample() at p for a point seen at distance t with cosine cosL.
    float density(const Vec3& p, float t, float cosL) const;

    Vec3 m_corner, m_e1, m_e2, m_normal;
    float m_invE1Length2 = 0.0f, m_invE2Length2 = 0.0f;  // 1 / |e1|^2 and 1 / |e2|^2, or 0
    float m_area = 0.0f;
    Rgb m_radiance;  // cd/m^2
    float m_power;
    int m_channel;
    bool m_visible;
    bool m_perPoint;
};

}  // namespace kycore
