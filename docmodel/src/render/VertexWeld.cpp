#include "render/VertexWeld.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <cstring>

namespace ky {

namespace {

constexpr std::uint32_t kNone = ~0u;

// Every bit of every value reaches every bit of the hash (the table and the parts take
// different bits of it).
std::uint32_t hashOf(const std::uint32_t* values, int words)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < words; ++k) {
        h = (h ^ values[k]) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    h *= 0x94D049BB133111EBull;
    return std::uint32_t(h >> 32);
}

}  // namespace

VertexWeld weldVertices(std::size_t vertices, int words, VertexValues valuesOf, const void* context)
{
    VertexWeld weld;
    if (vertices < 2 || words < 1 || words > 8 || vertices >= kNone)
        return weld;
    // Vertices fall into parts by their hash; each part finds, for each of its vertices in the
    // order of the input, the first equal one (its representative) with a table of its own.
    std::vector<std::uint32_t> hashes(vertices);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, vertices, 16384), [&](const tbb::blocked_range<std::size_t>& r) {
        std::uint32_t values[8];
        for (std::size_t v = r.begin(); v != r.end(); ++v) {
            valuesOf(context, v, values);
            hashes[v] = hashOf(values, words);
        }
    });
    const int partBits = vertices > (1u << 20) ? 6 : 0;
    const std::size_t parts = std::size_t(1) << partBits;
    auto partOf = [&](std::uint32_t h) { return partBits ? std::size_t(h >> (32 - partBits)) : 0; };
    std::vector<std::size_t> start(parts + 1, 0);
    for (std::uint32_t h : hashes)
        ++start[partOf(h) + 1];
    for (std::size_t p = 0; p < parts; ++p)
        start[p + 1] += start[p];
    std::vector<std::uint32_t> order(vertices);
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t v = 0; v < vertices; ++v)
            order[next[partOf(hashes[v])]++] = std::uint32_t(v);
    }
    std::vector<std::uint32_t> representative(vertices);
    tbb::parallel_for(std::size_t(0), parts, [&](std::size_t p) {
        const std::size_t count = start[p + 1] - start[p];
        std::size_t slots = 1;
        while (slots < 2 * count)
            slots <<= 1;
        // Each slot holds a vertex's hash above its index; empty slots are all ones.
        constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
        std::vector<std::uint64_t> table(slots, kEmpty);
        std::uint32_t a[8], b[8];
        for (std::size_t k = start[p]; k < start[p + 1]; ++k) {
            const std::uint32_t v = order[k];
            const std::uint64_t h = hashes[v];
            bool read = false;
            std::size_t slot = std::size_t(h) & (slots - 1);
            for (;;) {
                const std::uint64_t entry = table[slot];
                if (entry == kEmpty) {
                    table[slot] = h << 32 | v;
                    representative[v] = v;
                    break;
                }
                if (entry >> 32 == h) {
                    if (!read)
                        valuesOf(context, v, a);
                    read = true;
                    valuesOf(context, std::uint32_t(entry), b);
                    if (std::memcmp(a, b, std::size_t(words) * 4) == 0) {
                        representative[v] = std::uint32_t(entry);
                        break;
                    }
                }
                slot = (slot + 1) & (slots - 1);
            }
        }
    });
    // Representatives come before the vertices they stand for, so one pass numbers them all.
    weld.remap.resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
        const std::uint32_t r = representative[v];
        if (r == v) {
            weld.remap[v] = std::uint32_t(weld.kept.size());
            weld.kept.push_back(std::uint32_t(v));
        } else {
            weld.remap[v] = weld.remap[r];
        }
    }
    if (weld.kept.size() == vertices)
        weld = VertexWeld{};
    return weld;
}

}  // namespace ky
