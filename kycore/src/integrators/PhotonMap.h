// The photons of one pass, found by position: a hash grid of cubic cells (photons sorted by
// their cell's bucket) rebuilt once per pass. Built by one thread, then read by every render
// thread at once.
#pragma once

#include "kycore/Math.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kycore {

struct Photon {
    Vec3 p;
    Vec3 wi;     // towards where the light came from (unit)
    Vec3 n;      // geometric normal on the side the light arrived from
    Rgb power;   // lumens
    int channel = 0;
};

class PhotonMap {
public:
    // Replaces the photons; cellSize (metres) should be about the gathering diameter.
    void build(std::vector<Photon> photons, float cellSize);
    void clear();

    size_t size() const { return m_photons.size(); }
    float cellSize() const { return m_cell; }

    // Calls f(photon, squared distance) for every photon closer to p than r.
    template <typename F>
    void forEachWithin(const Vec3& p, float r, F&& f) const
    {
        if (m_photons.empty())
            return;
        const float r2 = r * r;
        const int x0 = cell(p.x - r), x1 = cell(p.x + r);
        const int y0 = cell(p.y - r), y1 = cell(p.y + r);
        const int z0 = cell(p.z - r), z1 = cell(p.z + r);
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const uint32_t b = bucket(x, y, z);
                    for (uint32_t i = m_start[b], e = m_start[b + 1]; i < e; ++i) {
                        const Photon& ph = m_photons[i];
                        const Vec3 d = ph.p - p;
                        const float d2 = dot(d, d);
                        // Photons of other cells that share the bucket are left to their own cell.
                        if (d2 < r2 && cell(ph.p.x) == x && cell(ph.p.y) == y && cell(ph.p.z) == z)
                            f(ph, d2);
                    }
                }
    }

private:
    int cell(float v) const { return int(std::floor(v * m_inverse)); }
    uint32_t bucket(int x, int y, int z) const
    {
        const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
        return h & m_mask;
    }

    std::vector<Photon> m_photons;  // by bucket
    std::vector<uint32_t> m_start;  // first photon of each bucket, and the end
    float m_cell = 1.0f;
    float m_inverse = 1.0f;
    uint32_t m_mask = 0;
};

}  // namespace kycore
