#include "integrators/Sampler.h"

namespace kycore {

namespace {

uint32_t reverseBits(uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    return (x >> 16) | (x << 16);
}

uint32_t laineKarras(uint32_t x, uint32_t seed)
{
    x += seed;
    x ^= x * 0x6c50b47cu;
    x ^= x * 0xb82f1e52u;
    x ^= x * 0xc7afe638u;
    x ^= x * 0x8d22f6e6u;
    return x;
}

uint32_t nestedUniformScramble(uint32_t x, uint32_t seed)
{
    return reverseBits(laineKarras(reverseBits(x), seed));
}

uint32_t sobolDim1(uint32_t i)
{
    uint32_t r = 0;
    for (uint32_t v = 1u << 31; i; i >>= 1, v ^= v >> 1)
        if (i & 1u)
            r ^= v;
    return r;
}

float toUnit(uint32_t x)
{
    // 24 significant bits so the result stays below 1.
    return float(x >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

void Sampler::next2D(float& a, float& b)
{
    const uint32_t pairSeed = hash(m_pixel * 0x9E3779B9u ^ hash(m_dimension + 0x632BE5ABu * (m_seed + 1u)));
    ++m_dimension;
    const uint32_t index = nestedUniformScramble(m_pass, pairSeed);
    a = toUnit(nestedUniformScramble(reverseBits(index), hash(pairSeed ^ 0xA511E9B3u)));
    b = toUnit(nestedUniformScramble(sobolDim1(index), hash(pairSeed ^ 0x63D83595u)));
}

}  // namespace kycore
