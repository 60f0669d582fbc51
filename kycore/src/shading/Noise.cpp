/*
 * Gives a smooth pseudo-random value by hashing the eight corners of a point's lattice cell to
 * gradients and blending their contributions; fbm stacks such values at rising frequencies.
 * Changing the hash constants or the order of the gradients alters every pattern built on them.
 */
#include "shading/Noise.h"

#include <algorithm>
#include <cmath>

namespace kycore {

namespace {

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring cells join
// without creases in value or slope.
inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The dot product of the offset with one of the twelve cube-edge gradients picked by the hash.
inline float grad(uint32_t h, float x, float y, float z)
{
    switch (h % 12u) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x + z;
    case 5: return -x + z;
    case 6: return x - z;
    case 7: return -x - z;
    case 8: return y + z;
    case 9: return -y + z;
    case 10: return y - z;
    default: return -y - z;
    }
}

}  // namespace

uint32_t Noise::hash(int32_t x, int32_t y, int32_t z)
{
    // Converted to unsigned first, so negative coordinates and overflowing products wrap in a
    // defined way.
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(z) * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float Noise::gradient(const Vec3& p)
{
    // floor, not a plain cast, puts -0.3 in cell -1 at offset 0.7; truncation would give a
    // negative offset in cell 0.
    const float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const int32_t ix = int32_t(fx), iy = int32_t(fy), iz = int32_t(fz);
    const float x = p.x - fx, y = p.y - fy, z = p.z - fz;
    const float u = fade(x), v = fade(y), w = fade(z);
    // Each corner sees the offset from itself. On a lattice point that offset is zero and the
    // other corners have no weight, so the noise is 0.
    const float n000 = grad(hash(ix, iy, iz), x, y, z);
    const float n100 = grad(hash(ix + 1, iy, iz), x - 1, y, z);
    const float n010 = grad(hash(ix, iy + 1, iz), x, y - 1, z);
    const float n110 = grad(hash(ix + 1, iy + 1, iz), x - 1, y - 1, z);
    const float n001 = grad(hash(ix, iy, iz + 1), x, y, z - 1);
    const float n101 = grad(hash(ix + 1, iy, iz + 1), x - 1, y, z - 1);
    const float n011 = grad(hash(ix, iy + 1, iz + 1), x, y - 1, z - 1);
    const float n111 = grad(hash(ix + 1, iy + 1, iz + 1), x - 1, y - 1, z - 1);
    const float nx00 = lerp(n000, n100, u), nx10 = lerp(n010, n110, u);
    const float nx01 = lerp(n001, n101, u), nx11 = lerp(n011, n111, u);
    return lerp(lerp(nx00, nx10, v), lerp(nx01, nx11, v), w);
}

float Noise::fbm(const Vec3& p, int octaves, bool absolute)
{
    octaves = std::clamp(octaves, 1, 16);  // finer octaves are below a float's resolution
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    Vec3 q = p;
    for (int i = 0; i < octaves; ++i) {
        const float n = gradient(q);
        sum += amp * (absolute ? std::fabs(n) : n);
        norm += amp;
        amp *= 0.5f;
        // Each octave also shifted so lattice zeros do not line up.
        q = q * 2.0f + Vec3(19.19f, 7.31f, 3.77f);
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; dividing by it keeps the range independent of
    // their number. At least one octave always runs, so norm is never zero.
    return sum / norm;
}

}  // namespace kycore
