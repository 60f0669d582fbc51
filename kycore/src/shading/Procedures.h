// The patterns of procedure nodes and the choice of a leaf at a surface point.
#pragma once

#include "kycore/MaterialGraph.h"

namespace kycore {

class Procedures {
public:
    // The share of the node's second child at the point p (object space, metres) with unit
    // normal n (object space): 0 = only the first child, 1 = only the second.
    static float secondWeight(const ProcedureNode& node, const Vec3& p, const Vec3& n);
    // Walks the graph from its root, at each node taking the second child when u lies below its
    // weight and rescaling u to [0, 1) for the next node: one uniform number picks a leaf with
    // exactly the nodes' weights.
    static const Material& pickLeaf(const MaterialGraph& graph, const Vec3& p, const Vec3& n, float u);
    // A uniform number in [0, 1) that depends only on the ray and where it hit: a per-sample
    // random number that needs no sampler state, so images stay the same on any thread count.
    // Different salts give independent numbers for different choices at one hit.
    static float rayUniform(const Vec3& org, const Vec3& dir, float t, uint32_t salt = 0);
};

}  // namespace kycore
