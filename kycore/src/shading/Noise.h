// Hash-based gradient noise (Perlin-style, quintic fade) in three dimensions, with fractal sums.
// Pure functions of the position: the same point gives the same value on every thread.
#pragma once

#include "kycore/Math.h"

#include <cstdint>

namespace kycore {

class Noise {
public:
    // Gradient noise, about -1..1, zero at every integer lattice point.
    static float gradient(const Vec3& p);
    // Sum of `octaves` noises, each at twice the frequency and half the amplitude of the last,
    // normalised to about -1..1. absolute: each octave as |noise| (billowy, 0..1).
    static float fbm(const Vec3& p, int octaves, bool absolute = false);
    // fbm of |noise|: 0..1, creases where the noise crosses zero.
    static float turbulence(const Vec3& p, int octaves) { return fbm(p, octaves, true); }
    // A 32-bit hash of three lattice coordinates.
    static uint32_t hash(int32_t x, int32_t y, int32_t z);
    // A uniform number in [0, 1) from a hash.
    static float unit(uint32_t h) { return float(h >> 8) * (1.0f / 16777216.0f); }
};

}  // namespace kycore
