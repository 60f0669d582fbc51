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
// from, summed over every triangle the line crosses. Read-only and thread-safe once built.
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
        Vec3 axis;                // sky-side normals of its triangles lie within this cone
        float cosCone = -1.0f, sinCone = 0.0f;
        float skyPower = 0.0f;    // sum of area times the escape on the sky side
        float innerPower = 0.0f;  // sum of area times the escape on the other side
        uint32_t index = 0;       // interior: its second child (the first follows it); leaf: its triangle
        bool leaf = false;
    };

    // A line from a point, for testing it against the nodes' boxes.
    struct Line {
        Line(const Vec3& p, const Vec3& d);
        bool hits(const Node& n) const;
        Vec3 org, inv;
    };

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
    // A choice made on the way down: the node and its children's probabilities.
    struct Step {
        uint32_t node;
        float first, second;
    };
    // pdf(), taking the probabilities of the nodes in steps from there instead of weighing
    // their children again.
    float density(const Vec3& p, const Vec3& wi, const Step* steps, int stepCount) const;

    std::vector<Node> m_nodes;  // m_nodes[0] is the root
    std::vector<Leaf> m_leaves;
};

}  // namespace kycore
