// Importance sampling of directions on the sphere in proportion to a radiance image's luminance
// times the solid angle of its texels, over a latitude-longitude grid (the layout of
// EnvironmentMap) that may be turned about +Z. Immutable after construction; thread-safe reads.
#pragma once

#include "kycore/EnvironmentMap.h"
#include "kycore/PiecewiseConstant2D.h"

#include <functional>

namespace kycore {

class EnvironmentSampler {
public:
    EnvironmentSampler() = default;
    // luminance: width x height values of a lat-long grid in its own frame; rotationRadians as
    // in EnvironmentMap::lookup.
    EnvironmentSampler(const std::vector<float>& luminance, int width, int height, float rotationRadians = 0.0f);

    // From a map's texels (reduced to at most maxWidth columns first).
    static EnvironmentSampler fromMap(const EnvironmentMap& map, float rotationRadians, int maxWidth = 1024);
    // From a function of world direction evaluated at the centres of a width x height grid.
    static EnvironmentSampler fromFunction(const std::function<float(const Vec3&)>& luminance, int width, int height);

    bool empty() const { return m_distribution.empty(); }
    // A direction (unit, world) and its solid-angle density; false when empty. localUv, when
    // given, receives the point in the grid's own frame (before the rotation).
    bool sample(float u1, float u2, Vec3& direction, float& pdf, float* localUv = nullptr) const;
    float pdf(const Vec3& direction) const;
    // Mean luminance over the sphere (per steradian), as the grid sees it.
    float averageLuminance() const { return m_averageLuminance; }

private:
    PiecewiseConstant2D m_distribution;
    float m_rotation = 0.0f;
    float m_averageLuminance = 0.0f;
};

}  // namespace kycore
