/*
 * Derives a mesh's bounding box and its drawable edges from positions and indices. Each result is
 * built inside its own call_once on first request, so threads asking together wait for one
 * computation and then share the cached member. Later changes to the geometry would not show in
 * either result.
 */
#include "DrawingMesh.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

const Bounds& DrawingMesh::bounds() const {
    std::call_once(m_boundsOnce, [this] {
        for (const Vec3& p : positions) m_bounds.add(p);
    });
    return m_bounds;
}

namespace {

// Welds vertices that share a position so that edges of split vertices (UV or normal seams)
// are recognised as shared.
std::vector<std::uint32_t> weldByPosition(const std::vector<Vec3>& positions) {
    struct Key {
        float x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            const auto h = [](float f) {
                std::uint32_t u;
                static_assert(sizeof(u) == sizeof(f));
                std::memcpy(&u, &f, sizeof(u));
                return static_cast<std::size_t>(u);
            };
            return h(k.x) * 73856093u ^ h(k.y) * 19349663u ^ h(k.z) * 83492791u;
        }
    };
    std::unordered_map<Key, std::uint32_t, Hash> first;
    first.reserve(positions.size());
    std::vector<std::uint32_t> remap(positions.size());
    for (std::uint32_t i = 0; i < positions.size(); ++i) {
        const Vec3& p = positions[i];
        // try_emplace keeps the earliest index for a position, so positions A, B, A give the remap
        // 0, 1, 0.
        remap[i] = first.try_emplace(Key{p.x, p.y, p.z}, i).first->second;
    }
    return remap;
}

}  // namespace

const std::vector<std::uint32_t>& DrawingMesh::featureEdges() const {
    std::call_once(m_edgesOnce, [this] {
        const std::vector<std::uint32_t> weld = weldByPosition(positions);
        struct EdgeInfo {
            std::uint32_t a, b;      // original vertex indices, for drawing
            std::uint32_t face;      // first face seen
            int faces = 0;
            bool sharp = false;
        };
        std::unordered_map<std::uint64_t, EdgeInfo> edges;
        // Three edges per triangle is the upper limit, reached when no edge is shared.
        edges.reserve(indices.size());
        const std::size_t nTri = triangleCount();
        std::vector<Vec3> faceNormal(nTri);
        for (std::size_t t = 0; t < nTri; ++t) {
            const Vec3& p0 = positions[indices[3 * t]];
            const Vec3& p1 = positions[indices[3 * t + 1]];
            const Vec3& p2 = positions[indices[3 * t + 2]];
            faceNormal[t] = normalized(cross(p1 - p0, p2 - p0));
        }
        // The dot product of two unit normals falls as the angle grows: coplanar faces give 1 and
        // stay smooth, a cube's edge gives 0 and counts as sharp.
        const float cosSharp = 0.906f;  // cos(25 degrees)
        for (std::size_t t = 0; t < nTri; ++t) {
            for (int e = 0; e < 3; ++e) {
                const std::uint32_t va = indices[3 * t + e];
                const std::uint32_t vb = indices[3 * t + (e + 1) % 3];
                std::uint32_t wa = weld[va], wb = weld[vb];
                // Both ends weld to one point, so the edge has no length and is dropped.
                if (wa == wb) continue;
                // Neighbouring faces usually run along a shared edge in opposite directions;
                // ordering the ends gives both the same key. Ends 7 and 3 become 3 in the high
                // half and 7 in the low half.
                if (wa > wb) std::swap(wa, wb);
                const std::uint64_t key = (static_cast<std::uint64_t>(wa) << 32) | wb;
                auto [it, inserted] = edges.try_emplace(key, EdgeInfo{va, vb, static_cast<std::uint32_t>(t)});
                EdgeInfo& info = it->second;
                // Every later face is compared with the first one seen on the edge, and one sharp
                // pair is enough to mark it.
                if (!inserted && dot(faceNormal[info.face], faceNormal[t]) < cosSharp) info.sharp = true;
                ++info.faces;
            }
        }
        m_featureEdges.reserve(edges.size());
        for (const auto& [key, info] : edges) {
            // A flat square of two triangles has five edges: the four outer ones have one face
            // each and are kept, the diagonal has two coplanar faces and is left out, giving eight
            // indices. The order of pairs follows the hash map and is unspecified.
            if (info.faces == 1 || info.sharp) {
                m_featureEdges.push_back(info.a);
                m_featureEdges.push_back(info.b);
            }
        }
    });
    return m_featureEdges;
}
