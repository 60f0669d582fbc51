// Deterministic sample numbers for one pixel sample: pass p of pixel i gets the same numbers
// whatever thread draws them. Dimensions are drawn in pairs from an Owen-scrambled Sobol
// (0,2)-sequence indexed by the pass (hash-based nested uniform scrambling), so each pair is
// stratified over the passes; pairs are decorrelated by independent scrambles. Used by one
// thread at a time; cheap to construct per pixel sample.
#pragma once

#include <cstdint>

namespace kycore {

class Sampler {
public:
    Sampler(uint32_t pixelIndex, uint32_t pass, uint32_t seed)
        : m_pixel(pixelIndex), m_pass(pass), m_seed(seed) {}

    float next1D() { float a, b; next2D(a, b); return a; }
    void next2D(float& a, float& b);

    static uint32_t hash(uint32_t x)
    {
        // A well-mixing 32-bit integer hash (lowbias32).
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }

private:
    uint32_t m_pixel;
    uint32_t m_pass;
    uint32_t m_seed;
    uint32_t m_dimension = 0;
};

}  // namespace kycore
