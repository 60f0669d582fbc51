// An axis-aligned box in drawing coordinates; empty until the first point is added.
#pragma once

#include "Vec3.h"

#include <limits>

// Grows to hold the points and boxes added to it. It starts with lo above hi, so the first point
// sets both corners.
struct Bounds {
    Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::max()};
    Vec3 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max()};

    bool isEmpty() const { return lo.x > hi.x; }
    void add(const Vec3& p) { lo = vmin(lo, p); hi = vmax(hi, p); }
    void add(const Bounds& b) {
        // An empty box is skipped because its inverted corners would stretch this one across
        // nearly the whole float range.
        if (!b.isEmpty()) { add(b.lo); add(b.hi); }
    }
    Vec3 center() const { return (lo + hi) * 0.5f; }
    float radius() const { return isEmpty() ? 0.0f : length(hi - lo) * 0.5f; }
};
