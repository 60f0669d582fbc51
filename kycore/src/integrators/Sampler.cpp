#include "kycore/Sampler.h"

namespace kycore {

namespace {

inline __attribute__((always_inline)) uint32_t reverseBits(uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(x);
}

inline __attribute__((always_inline)) uint32_t laineKarras(uint32_t x, uint32_t seed)
{
    x += seed;
    x ^= x * 0x6c50b47cu;
    x ^= x * 0xb82f1e52u;
    x ^= x * 0xc7afe638u;
    x ^= x * 0x8d22f6e6u;
    return x;
}

// The second Sobol dimension, bit-reversed (its generator matrix applied from the low bit),
// through tables of the matrix applied to each byte of the index.
struct SobolTables {
    uint32_t byByte[4][256];
};

constexpr SobolTables makeSobolTables()
{
    SobolTables t{};
    uint32_t columns[32] = {};
    uint32_t v = 1u;
    for (int bit = 0; bit < 32; ++bit, v ^= v << 1)
        columns[bit] = v;
    for (int b = 0; b < 4; ++b)
        for (int value = 0; value < 256; ++value) {
            uint32_t r = 0;
            for (int k = 0; k < 8; ++k)
                if (value & (1 << k))
                    r ^= columns[8 * b + k];
            t.byByte[b][value] = r;
        }
    return t;
}

constexpr SobolTables kSobol = makeSobolTables();

inline __attribute__((always_inline)) uint32_t sobolDim1Reversed(uint32_t i)
{
    return kSobol.byByte[0][i & 0xFFu] ^ kSobol.byByte[1][(i >> 8) & 0xFFu] ^ kSobol.byByte[2][(i >> 16) & 0xFFu]
           ^ kSobol.byByte[3][i >> 24];
}

inline float toUnit(uint32_t x)
{
    // 24 significant bits so the result stays below 1.
    return float(x >> 8) * (1.0f / 16777216.0f);
}

}  // namespace

void Sampler::next2D(float& a, float& b)
{
    const uint32_t pairSeed = hash(m_pixel * 0x9E3779B9u ^ hash(m_dimension + 0x632BE5ABu * (m_seed + 1u)));
    ++m_dimension;
    // Nested uniform scrambling is reverse(LK(reverse(x))); the first Sobol dimension is the
    // bit reversal of the index, so its scramble needs a single reversal, and the second is
    // generated in reversed bit order directly. The index itself is shuffled the same way.
    const uint32_t index = reverseBits(laineKarras(reverseBits(m_pass), pairSeed));
    a = toUnit(reverseBits(laineKarras(index, hash(pairSeed ^ 0xA511E9B3u))));
    b = toUnit(reverseBits(laineKarras(sobolDim1Reversed(index), hash(pairSeed ^ 0x63D83595u))));
}

}  // namespace kycore
