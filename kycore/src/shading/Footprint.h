// How wide a ray is: a cone of the given width at its origin that widens by `spread` per metre
// travelled. Camera rays start as wide as a pixel; a rough bounce widens the cone by the share of
// directions one sampled direction stands for. Texture lookups filter over the cone's
// cross-section where it meets a surface. Plain data; any thread.
#pragma once

#include "kycore/Math.h"

#include <algorithm>
#include <cmath>

namespace kycore {

struct RayFootprint {
    float widthMeters = 0.0f;  // at the origin
    float spread = 0.0f;       // metres of width per metre along the ray
    bool rough = false;        // the ray left a diffuse, glossy or fog bounce on its way

    bool isPoint() const { return widthMeters <= 0.0f && spread <= 0.0f; }
    float widthAt(float t) const { return widthMeters + spread * t; }

    // The footprint of the ray leaving a surface met at distance t in a direction sampled with
    // the given density (per steradian; delta lobes widen nothing). A direction drawn with
    // density p stands for about 1/p steradians, a cone about sqrt(1/p) wide; one bounce widens
    // the cone by a quarter of a radian at most, so indirect light still shows a texture's
    // coarse levels rather than its mean.
    RayFootprint scattered(float t, float pdf, bool delta) const
    {
        RayFootprint out;
        out.widthMeters = widthAt(t);
        out.spread = spread;
        out.rough = rough;
        if (!delta && pdf > 0.0f) {
            out.spread += std::min(kMaxBounceSpread, 0.5f / std::sqrt(pdf));
            out.rough = true;
        }
        return out;
    }

    static constexpr float kMaxBounceSpread = 0.25f;
};

}  // namespace kycore
