// A bounding volume hierarchy over emitters that picks one in proportion to an estimate of what
// it gives a point: each node bounds its emitters' positions (a box), their summed intensity
// and their directions of emission (a cone of axes around one axis, plus the half-angle each
// emits into). A descent chooses between the two children by their importance at the point,
// intensity / distance^2 times the cosine of the smallest angle at which some emitter of the
// child could face the point, zero where none of them can. The probability of an emitter is
// the product of the choices on the way to its leaf, computable from the point alone. A
// branch that looks small from the point (its sphere within a fifth of the distance) and all
// of whose emitters face the point is not descended further: its emitter is chosen in
// proportion to intensity, as good a choice there and a fraction of the cost.
// Built once; read-only and thread-safe afterwards.
#pragma once

#include "kycore/Math.h"

#include <cstdint>
#include <limits>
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
    bool everyDirection = false;  // sends light to every side (points, lines): faces every point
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
    // Levels of four-way choices from the root to the deepest leaf.
    int depth() const { return m_depth; }
    // The bounds of a group: its box, summed intensity, the cone around its axes.
    static LightBounds unite(const std::vector<LightBounds>& items);

private:
    // A node of the binary tree the build makes first.
    struct BuildNode {
        LightBounds bounds;
        int32_t first = -1;  // inner: the left child (the right one follows); leaf: -1
        int32_t item = -1;
    };
    // The tree as it is descended: four children per node, their bounds side by side so that
    // their weights are computed together. A child is a node (>= 0), an emitter (-1 - item)
    // or nothing (kNone, weight 0).
    static constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
    struct alignas(64) Node {
        float cx[4], cy[4], cz[4];  // centres of the boxes
        float radius[4];            // of the boxes' bounding spheres
        float ax[4], ay[4], az[4];  // cone axes
        float intensity[4];
        float cosSpread[4], sinSpread[4];
        float cosEmission[4];
        float invRadius2[4];        // 1 / max(radius^2, floor)
        float twoSided[4];          // 1 where the child emits along -axis as well
        float everyDirection[4];    // 1 where all its emitters send light to every side
        int32_t child[4];
        int32_t begin[4], end[4];   // an inner child's emitters in m_order
        int32_t parent = -1, slot = 0;  // where this node hangs
    };
    // The children's weights at p, and as bits the children small from p and facing it,
    // whose emitters are chosen by intensity alone (meaningful for inner children).
    void weights(const Node& n, const Vec3& p, float w[4], int& clusters) const;
    int build(std::vector<int>& order, int begin, int end, int node, int depth, const std::vector<LightBounds>& items,
              std::vector<BuildNode>& out) const;
    // Makes the four-way node of binary node b (its grandchildren), returns its index.
    int collapse(const std::vector<BuildNode>& tree, int b, int parent, int slot, int depth);
    void setSlot(Node& node, int slot, const LightBounds& b) const;
    // Picks among the emitters of m_order from begin to end by intensity.
    int pickByIntensity(int begin, int end, float& u, float& prob) const;

    std::vector<Node> m_nodes;  // root first
    Node m_whole;               // slot 0: the bounds of the whole tree (two emitters or more)
    std::vector<int32_t> m_leafNode;  // by item: the node holding it, or -1
    std::vector<int8_t> m_leafSlot;   // and its slot there
    std::vector<int32_t> m_order;     // the emitters in the order of the leaves
    std::vector<int32_t> m_place;     // by item: its place in m_order
    std::vector<double> m_cumulative; // intensity of m_order before each place (one more)
    int m_depth = 0;
};

}  // namespace kycore
