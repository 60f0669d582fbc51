#include "render/VertexWeld.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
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
    std::vector<std::uint32_t> hashes(vertices);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, vertices, 16384), [&](const tbb::blocked_range<std::size_t>& r) {
        std::uint32_t values[8];
        for (std::size_t v = r.begin(); v != r.end(); ++v) {
            valuesOf(context, v, values);
            hashes[v] = hashOf(values, words);
        }
    });
    // Finds for each of the vertices ids[0], ids[1], ... (increasing) the first of them with
    // equal values, its representative.
    std::vector<std::uint32_t> representative(vertices);
    auto weldAmong = [&](const std::uint32_t* ids, std::size_t count) {
        std::size_t slots = 1;
        while (slots < 2 * count)
            slots <<= 1;
        // Each slot holds a vertex's hash above its index; empty slots are all ones.
        constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
        std::vector<std::uint64_t> table(slots, kEmpty);
        std::uint32_t a[8], b[8];
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t v = ids[k];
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
    };
    // First within blocks of neighbouring vertices (where the copies of a vertex mostly lie),
    // then the first of each block among all blocks: the vertices fall into parts by their hash,
    // each with a table of its own.
    constexpr std::size_t kBlock = 65536;
    std::vector<std::uint32_t> ids(vertices);
    for (std::size_t v = 0; v < vertices; ++v)
        ids[v] = std::uint32_t(v);
    tbb::parallel_for(std::size_t(0), (vertices + kBlock - 1) / kBlock, [&](std::size_t block) {
        const std::size_t first = block * kBlock;
        weldAmong(ids.data() + first, std::min(kBlock, vertices - first));
    });
    const int partBits = vertices > kBlock ? 6 : 0;
    const std::size_t parts = std::size_t(1) << partBits;
    auto partOf = [&](std::uint32_t h) { return partBits ? std::size_t(h >> (32 - partBits)) : 0; };
    std::vector<std::size_t> start(parts + 1, 0);
    for (std::size_t v = 0; v < vertices; ++v)
        if (representative[v] == v)
            ++start[partOf(hashes[v]) + 1];
    for (std::size_t p = 0; p < parts; ++p)
        start[p + 1] += start[p];
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t v = 0; v < vertices; ++v)
            if (representative[v] == v)
                ids[next[partOf(hashes[v])]++] = std::uint32_t(v);
    }
    // The blocks' representatives are welded again; a vertex's final one is that of its block's.
    std::vector<std::uint32_t> local(representative);
    if (vertices > kBlock)
        tbb::parallel_for(std::size_t(0), parts, [&](std::size_t p) { weldAmong(ids.data() + start[p], start[p + 1] - start[p]); });
    for (std::size_t v = 0; v < vertices; ++v)
        representative[v] = representative[local[v]];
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
