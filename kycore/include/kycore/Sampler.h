// Deterministic sample numbers for one pixel sample: pass p of pixel i gets the same numbers
// whatever thread draws them. Dimensions are drawn in pairs from an Owen-scrambled Sobol
// (0,2)-sequence indexed by the pass (hash-based nested uniform scrambling), so each pair is
// stratified over the passes; pairs are decorrelated by independent scrambles and an
// independently scrambled index. Used by one thread at a time; cheap to construct per pixel
// sample. Inline: the integrators draw several pairs per bounce.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace kycore {


class Sampler {
public:
    // What every pixel of one pass shares, computed once per pass.
    struct PassKey {
        uint32_t seedHash;
        uint32_t pass;
        uint32_t passReversed;
    };
    static PassKey passKey(uint32_t pass, uint32_t seed) { return {hash(seed + 0x632BE5ABu), pass, reverseBits(pass)}; }

    Sampler(uint32_t pixelIndex, const PassKey& key)
        : m_key(hash(pixelIndex * 0x9E3779B9u ^ key.seedHash)), m_pass(key.pass), m_passReversed(key.passReversed)
    {
    }
    Sampler(uint32_t pixelIndex, uint32_t pass, uint32_t seed) : Sampler(pixelIndex, passKey(pass, seed)) {}

    float next1D() { float a, b; next2D(a, b); return a; }
    // An unstratified number in [0,1) for decisions that gain nothing from stratification
    // (Russian roulette); cheaper than a pair.
    float uniform()
    {
        const uint64_t h = mix64((uint64_t(m_key) << 32 | m_pass) ^ (uint64_t(++m_extra) * 0xD6E8FEB86659FD93ull));
        return float(uint32_t(h >> 40)) * (1.0f / 16777216.0f);
    }

    // Passes over the next pair without computing it: the pairs after it stay the same, so a
    // decision that is not taken (a lens without aperture) costs nothing.
    void skip2D() { ++m_dimension; }

    void next2D(float& a, float& b)
    {
        if (m_dimension >= kStratifiedPairs) [[unlikely]] {
            const uint64_t h = mix64((uint64_t(m_key) << 32 | m_pass) + uint64_t(++m_dimension) * 0x9E3779B97F4A7C15ull);
            a = float(uint32_t(h >> 40)) * (1.0f / 16777216.0f);
            b = float(uint32_t(h >> 8) & 0xFFFFFFu) * (1.0f / 16777216.0f);
            return;
        }
        const uint32_t pairSeed = hash(m_key + m_dimension++ * 0x9E3779B9u);
        // Nested uniform scrambling is reverse(LK(reverse(x))); the first Sobol dimension is the
        // bit reversal of the index, so its scramble needs a single reversal, and the second is
        // generated in reversed bit order directly. The index itself is shuffled the same way.
        const uint32_t index = reverseBits(laineKarras(m_passReversed, pairSeed));
        const uint32_t seedA = (pairSeed ^ 0xA511E9B3u) * 0x2C1B3C6Du, seedB = (pairSeed ^ 0x63D83595u) * 0x297A2D39u;
        a = reversedUnit(laineKarras(index, seedA));
        b = reversedUnit(laineKarras(sobolDim1Reversed(index), seedB));
    }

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

    static constexpr uint32_t kStratifiedPairs = 5;

private:
    static uint64_t mix64(uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        return x;
    }
    static uint32_t reverseBits(uint32_t x)
    {
        x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
        x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
        x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
        return __builtin_bswap32(x);
    }
    // Laine and Karras' hash: a random permutation that only lets low bits affect higher ones.
    static uint32_t laineKarras(uint32_t x, uint32_t seed)
    {
        x += seed;
        x ^= x * 0x6c50b47cu;
        x ^= x * 0xb82f1e52u;
        x ^= x * 0xc7afe638u;
        x ^= x * 0x8d22f6e6u;
        return x;
    }
    // The second Sobol dimension in reversed bit order. Its generator matrix is Pascal's
    // triangle mod 2 (column k = (1 + z)^k), so output bit j is the parity of the index bits k
    // whose positions contain j's bits (Lucas): a superset transform over the five bits of the
    // position, one masked shift per bit, without tables that would crowd the cache.
    static uint32_t sobolDim1Reversed(uint32_t x)
    {
        x ^= (x >> 1) & 0x55555555u;
        x ^= (x >> 2) & 0x33333333u;
        x ^= (x >> 4) & 0x0F0F0F0Fu;
        x ^= (x >> 8) & 0x00FF00FFu;
        x ^= (x >> 16) & 0x0000FFFFu;
        return x;
    }
    static float toUnit(uint32_t x)
    {
        // 24 significant bits so the result stays below 1.
        return float(x >> 8) * (1.0f / 16777216.0f);
    }
    static float reversedUnit(uint32_t x) { return toUnit(reverseBits(x)); }

    uint32_t m_key;
    uint32_t m_pass;
    uint32_t m_passReversed;
    uint32_t m_dimension = 0;
    uint32_t m_extra = 0;
};

}  // namespace kycore
