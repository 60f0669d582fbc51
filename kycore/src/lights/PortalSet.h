// The daylight portals of a scene in world space, prepared for sampling the sky through them.
// pdf() gives the solid-angle density of sample()'s choice for any direction, summed over every
// portal triangle the line from the point crosses, so portal sampling meets the other
// strategies by multiple importance sampling. Two ways of choosing (PortalChoice):
// - Nearby: when the set is built, rays from both sides of every portal triangle measure how
//   much sky lies behind each side and from where the triangle is seen (the room behind a
//   window); a PortalTree then chooses among the triangles that can matter at the point, in
//   time logarithmic in their number. Where none can (outdoors), the point gets no portal
//   samples and its sky comes from environment and BSDF sampling, as without portals.
// - Every: every portal (the portal triangles of one placement) is weighed at every point, in
//   proportion to the solid angle it appears to cover (its area projected towards the point
//   over the squared distance to its centre), then one of its triangles in proportion to area;
//   a portal's bounding box keeps lines that pass far from it from testing its triangles.
// Built once per render from a committed scene; read-only and thread-safe afterwards.
#pragma once

#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"
#include "lights/PortalTree.h"

#include <vector>

namespace kycore {

struct RenderContext;

class PortalSet {
public:
    // The portals of the context's scene; with PortalChoice::Nearby and an environment to
    // sample, their sides are surveyed with rays through the context's scene.
    explicit PortalSet(const RenderContext& ctx, PortalChoice choice = PortalChoice::Nearby);

    // Nothing to sample: no portals, or (Nearby) none that leads to the sky.
    bool empty() const { return m_choice == PortalChoice::Nearby ? m_tree.empty() : m_triangles.empty(); }
    PortalChoice choice() const { return m_choice; }
    size_t triangleCount() const { return m_triangles.size(); }
    size_t portalCount() const { return m_portals.size(); }
    // The triangles Nearby chooses among (those that lead to the sky on some side).
    size_t leadingTriangleCount() const { return m_tree.triangleCount(); }
    // Total area of the portals, square metres.
    float area() const { return m_area; }
    // Some portal can be sampled from p.
    bool matters(const Vec3& p) const;

    // A direction from p through a point of a portal and its solid-angle density; false when no
    // portal can be seen from p.
    bool sample(const Vec3& p, float uPick, float u, Vec3& wi, float& pdf) const;
    // Solid-angle density with which sample() chooses wi at p (0 when the line misses every portal).
    float pdf(const Vec3& p, const Vec3& wi) const;

    // The triangle face of a placement is a portal.
    bool isPortalFace(uint32_t instance, uint32_t face) const
    {
        if (instance >= m_faceFlags.size())
            return false;
        const auto& flags = m_faceFlags[instance];
        return face < flags.size() && flags[face] != 0;
    }

private:
    struct Triangle {
        Vec3 p0, e1, e2;
        Vec3 n;  // unit
        float area = 0.0f;
        float cdf = 0.0f;  // share of its portal's area up to and including it
    };
    struct Portal {
        uint32_t first = 0, count = 0;  // its triangles
        float area = 0.0f;
        Vec3 centre;                    // area-weighted
        float spread[6] = {};           // sum of area * n n^T (xx, yy, zz, xy, xz, yz) over its triangles
        Vec3 boundsMin, boundsMax;
    };

    // Weight of choosing portal k seen from p (PortalChoice::Every).
    float weight(const Portal& k, const Vec3& p) const;
    bool sampleEvery(const Vec3& p, float uPick, float u, Vec3& wi, float& pdf) const;
    float pdfEvery(const Vec3& p, const Vec3& wi) const;
    // Whether the faces of an automatic portal (flagged in flags) separate inside from outside:
    // from one side of them rays reach the sky (through their own surfaces only) much more
    // often than from the other.
    static bool separates(const RenderContext& ctx, const DaylightPortal& portal, const std::vector<uint8_t>& flags);
    // What lies on either side of each portal triangle, by rays through the scene.
    std::vector<PortalTriangle> survey(const RenderContext& ctx) const;
    void surveyTriangle(const RenderContext& ctx, size_t i, int perSide, int maxSurfaces, PortalTriangle& out,
                        uint64_t& rays) const;

    std::vector<Triangle> m_triangles;
    std::vector<Portal> m_portals;
    std::vector<std::vector<uint8_t>> m_faceFlags;  // by placement; empty when it holds no portal
    float m_area = 0.0f;
    PortalChoice m_choice = PortalChoice::Nearby;
    PortalTree m_tree;
};

}  // namespace kycore
