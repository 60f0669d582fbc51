/*
 * Sorts photons into hash buckets by counting, summing the counts into offsets and copying, so
 * that m_start[b] to m_start[b + 1] spans bucket b.
 */
#include "integrators/PhotonMap.h"

#include <algorithm>

namespace kycore {

void PhotonMap::clear()
{
    m_photons.clear();
    // Two zeros describe one empty bucket, matching a mask of 0.
    m_start.assign(2, 0u);
    m_mask = 0;
}

void PhotonMap::build(std::vector<Photon> photons, float cellSize)
{
    m_cell = std::max(cellSize, 1e-6f);
    m_inverse = 1.0f / m_cell;
    uint32_t buckets = 1;
    // A power of two lets bucket() use a mask: 3 photons give 8 buckets.
    while (buckets < 2 * photons.size() && buckets < (1u << 26))
        buckets <<= 1;
    m_mask = buckets - 1;
    // Counting sort by bucket, stable, so the order follows the photons' own order.
    m_start.assign(size_t(buckets) + 1, 0u);
    std::vector<uint32_t> of(photons.size());
    for (size_t i = 0; i < photons.size(); ++i) {
        const Vec3& p = photons[i].p;
        // Needs m_inverse and m_mask already set above.
        of[i] = bucket(cell(p.x), cell(p.y), cell(p.z));
        // Counted one slot up, so the sums below leave each bucket's start at its own index.
        ++m_start[of[i] + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b)
        m_start[b + 1] += m_start[b];
    // Write positions advance in a copy, as lookups need m_start intact.
    std::vector<uint32_t> next(m_start.begin(), m_start.end() - 1);
    m_photons.resize(photons.size());
    for (size_t i = 0; i < photons.size(); ++i)
        m_photons[next[of[i]]++] = photons[i];
}

}  // namespace kycore
