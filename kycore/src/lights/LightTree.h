// A bounding volume hierarchy over emitters that picks one in proportion to an estimate of what
// it gives a point: each node bounds its emitters' positions (a box), their summed intensity
// and their directions of emission (a cone of axes around one axis, plus the half-angle each
// emits into). A descent chooses between the two children by their importance at the point,
// intensity / distance^2 times the cosine of the smallest angle at which some emitter of the
// child could face the point, zero where none of them can. The probability of an emitter is
// the product of the choices on the way to its leaf, computable from the point alone.
// Built once; read-only and thread-safe afterwards.
#pragma once

#include "kycore/Math.h"

#include <cstdint>
#include <vector>

namespace kycore {

// What the tree knows of one emitter.
struct LightBounds {
    Vec3 lo, hi;            // box around the emitter
    float intensity = 0.0f; // largest intensity it can send a point (cd, or its luminance)
    Vec3 axis{0, 0, 1};     // direction of emission
    float spread = kPi;     // half-angle (radians) of the cone of the axes of its parts
    float emission = kPi * 0.5f;  // half-angle around each part's axis it emits into
    bool twoSided = false;  // emits along -axis as well
};

class LightTree {
public:
    // Emitters without intensity are left out (never picked, probability 0).
    explicit LightTree(const std::vector<LightBounds>& items);
    LightTree() = default;

    bool empty() const { return m_nodes.empty(); }
    // Picks an emitter for the point p with the uniform number u (rescaled on the way into a
    // fresh uniform number); prob is its probability. False when no emitter can reach p.
    bool pick(const Vec3& p, float& u, int& item, float& prob) const;
    // The probability pick() chooses item at p.
    float probability(const Vec3& p, int item) const;
    int depth() const { return m_depth; }
    // The bounds of a group: its box, summed intensity, the cone around its axes.
    static LightBounds unite(const std::vector<LightBounds>& items);

private:
    struct Node {
        Vec3 lo, hi;
        Vec3 axis;
        float intensity = 0.0f;
        float cosSpread = -1.0f, sinSpread = 0.0f;
        float cosEmission = 0.0f;
        float radius2 = 0.0f;  // squared radius of the box's bounding sphere
        int32_t first = -1;    // inner node: its left child (the right one follows); leaf: -1
        int32_t item = -1;     // leaf: the emitter
        int32_t parent = -1;
        bool twoSided = false;
    };
    float importance(const Node& n, const Vec3& p) const;
    int build(std::vector<int>& order, int begin, int end, int parent, int depth, const std::vector<LightBounds>& items);
    void setBounds(Node& node, const LightBounds& b) const;

    std::vector<Node> m_nodes;  // root first
    std::vector<int> m_leaf;    // by item: its leaf, or -1
    int m_depth = 0;
};

}  // namespace kycore
