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
    // An unstratified number in [0,1) for decisions that gain nothing from stratification
    // (Russian roulette); cheaper than a pair.
    float uniform()
    {
        const uint32_t h = hash(m_pixel ^ hash(m_pass * 0x85EBCA6Bu ^ hash(m_extra++ * 0xC2B2AE35u + m_seed)));
        return float(h >> 8) * (1.0f / 16777216.0f);
    }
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
    uint32_t m_extra = 0;
};

}  // namespace kycore
