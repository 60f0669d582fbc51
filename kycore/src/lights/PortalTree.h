// A bounding-volume tree over the daylight-portal triangles that lead to the sky, for choosing
// one of them from a shading point in proportion to an estimate of the sky it lets the point
// see, in time that grows with the logarithm of their number.
//
// Each triangle knows what lies on either side of it (measured by rays when a render starts):
// how much of the sky's light comes back to that side (its escape) and the box of the space on
// that side from which the triangle was seen (the room behind a window). From a point on one
// side, the triangle counts with its solid angle times the other side's escape, and only when
// the point lies in its side's box; so a window does not count from outside the building, nor
// from another room, nor edge-on (a side that brings back less than half of what the other
// side brings counts as closed). A node counts with a bound of the same seen from its box
// (the sky side of its triangles within a cone of directions, their areas times escapes over
// the squared distance). The descent picks a child in proportion to these weights; pdf() walks
// down the same way along a line, so the density it gives is exactly the one sampling draws
// from, summed over every triangle the line crosses. The children's probabilities at a point
// are kept per thread for the last point asked about, so the queries of one shading point (a
// portal sample, the densities of the light and BSDF samples) weigh each node once. Read-only
// and thread-safe once built.
#pragma once

#include "kycore/Math.h"

#include <cstdint>
#include <vector>

namespace kycore {

// A portal triangle and what lies on each side of it. Side 0 is the side its normal
// (p1 - p0) x (p2 - p0) points to, side 1 the other.
struct PortalTriangle {
    Vec3 p0, p1, p2;
    float escape[2] = {0.0f, 0.0f};  // 0..1: share of the sky's light reaching that side
    Vec3 reachLo[2], reachHi[2];     // the box of the space on that side it is seen from
};

class PortalTree {
public:
    PortalTree() = default;
    // Triangles that lead to the sky on neither side, and degenerate ones, are left out.
    explicit PortalTree(const std::vector<PortalTriangle>& triangles);

    bool empty() const { return m_nodes.empty(); }
    size_t triangleCount() const { return m_leaves.size(); }

    // A direction from p through a point of a triangle and its solid-angle density; false when
    // no triangle matters at p (then pdf() is 0 in every direction from p).
    bool sample(const Vec3& p, float uPick, float u, Vec3& wi, float& pdf) const;
    // Solid-angle density with which sample() chooses wi at p.
    float pdf(const Vec3& p, const Vec3& wi) const;
    // Some triangle matters at p (sample() can choose one).
    bool matters(const Vec3& p) const;

private:
    struct Leaf {
        Vec3 p0, p1, p2;
        Vec3 e1, e2;  // p1 - p0, p2 - p0
        Vec3 n;  // unit
        float area = 0.0f;
        float escape[2] = {0.0f, 0.0f};
        Vec3 reachLo[2], reachHi[2];
    };
    struct Node {
        Vec3 lo, hi;              // its triangles' box, a little enlarged, for lines
        Vec3 skyLo, skyHi;        // where a point must be to see the sky through its triangles
        Vec3 innerLo, innerHi;    // the same for looking in from the sky side
        Vec3 centre;              // area-weighted
        float radius2 = 0.0f;     // squared half-diagonal of its triangles' box
        float radius = 0.0f;      // and the half-diagonal
        Vec3 axis;                // sky-side normals of its triangles lie within this cone
        float cosCone = -1.0f, sinCone = 0.0f;
        float skyPower = 0.0f;    // sum of area times the escape on the sky side
        float innerPower = 0.0f;  // sum of area times the escape on the other side
        uint32_t index = 0;       // interior: its second child (the first follows it); leaf: its triangle
        bool leaf = false;
        uint32_t firstSlot = 0, slotCount = 0;  // its triangles' places in m_lines
    };
    // The triangles in the order of the tree's leaves, four side by side, for testing a line
    // against several at once: a corner, the two edges from it, the unit normal, the area and
    // the leaf's node (padding: no edges, never met).
    struct alignas(16) LineBlock {
        float p0x[4], p0y[4], p0z[4];
        float e1x[4], e1y[4], e1z[4];
        float e2x[4], e2y[4], e2z[4];
        float nx[4], ny[4], nz[4];
        float area[4];
        uint32_t node[4];
        // What the triangles' weights need: each side's escape and reach.
        float escape0[4], escape1[4];
        float reach0[6][4], reach1[6][4];  // low x, y, z, then high x, y, z
    };
    // Subtrees of at most this many triangles are tested against a line directly.
    static constexpr uint32_t kDirectSlots = 8;
    // In subtrees of at most this many triangles one is chosen in proportion to the triangles'
    // own weights, computed four at a time, instead of descending further.
    static constexpr uint32_t kFlatSlots = 16;

    // The boxes of an interior node's two children side by side, per axis: the first's and
    // the second's low bounds, then their high bounds.
    struct alignas(16) ChildBoxes {
        float x[4], y[4], z[4];
    };
    // A line from a point, for testing it against the nodes' boxes.
    struct Line {
        Line(const Vec3& p, const Vec3& d);
        bool hits(const Node& n) const;
        // Bit 0: the line meets the first child's box, bit 1: the second's.
        int hitsChildren(const ChildBoxes& b) const;
        Vec3 org, inv;  // inv: 1 / d, a huge finite value where d has no component
    };
    // The probabilities of the children of the interior nodes at one point, each weighed when
    // first needed there (one record per render thread).
    struct Choices;
    // This thread's record for the point p (cleared when p or the tree differs from the last).
    Choices& choicesAt(const Vec3& p) const;
    // The probabilities of going on to the first and second child of interior node at the
    // record's point p (both 0 when neither child matters there), then their reciprocals (0
    // for a child that has none).
    const float* choice(Choices& c, uint32_t node, const Vec3& p) const;

    uint32_t build(std::vector<uint32_t>& order, uint32_t begin, uint32_t end);
    // p lies in the root's regions (elsewhere no triangle weighs anything).
    bool reaches(const Vec3& p) const;
    float leafWeight(const Leaf& l, const Vec3& p) const;
    float nodeWeight(const Node& n, const Vec3& p) const;
    float weight(uint32_t node, const Vec3& p) const;
    // The probabilities of going on to the first and to the second child of an interior node
    // from p; false when neither child matters there.
    bool split(uint32_t node, const Vec3& p, float& first, float& second) const;
    float leafDensity(const Leaf& l, const Vec3& p, const Vec3& wi) const;
    // Adds, for each triangle of the slots from first on (count of them) the line from p along
    // wi crosses, its probability at p times its area density there.
    void addCrossed(Choices& c, const Vec3& p, const Vec3& wi, uint32_t first, uint32_t count, float& sum) const;
    // The probability of choosing the leaf node at the record's point p.
    float leafProbability(Choices& c, const Vec3& p, uint32_t leafNode) const;
    // The weights of the triangles of a subtree of at most kFlatSlots at the record's point
    // (by slot in the record) and their sum.
    float flatWeights(Choices& c, const Node& n, const Vec3& p) const;
    // The weights of the four triangles of a block at p.
    void blockWeights(const LineBlock& b, const Vec3& p, float out[4]) const;
    // Gives the nodes of the subtree at node their triangles' places in the leaf order.
    void placeSlots(uint32_t node, uint32_t& next);
    // pdf() with the point's record.
    float density(Choices& c, const Vec3& p, const Vec3& wi) const;

    std::vector<Node> m_nodes;  // m_nodes[0] is the root
    std::vector<ChildBoxes> m_childBoxes;  // by node (interior ones)
    std::vector<LineBlock> m_lines;
    std::vector<Leaf> m_leaves;
    uint64_t m_id = 0;          // tells trees apart in the threads' records
};

}  // namespace kycore
