// The patterns of procedure nodes and the choice of a leaf at a surface point.
#pragma once

#include "kycore/MaterialGraph.h"
#include "shading/MapShading.h"

namespace kycore {

// Where the patterns are evaluated: the point and unit normal in the placement's object space
// (metres) and the surface's texture coordinates (metres). For the bumps of procedure nodes
// also, per unit step along each of the shading frame's two tangents, the object-space offset
// (metres) and the change of the texture coordinates.
struct PatternPoint {
    Vec3 p;
    Vec3 n{0.0f, 0.0f, 1.0f};
    float u = 0.0f, v = 0.0f;
    SurfaceFootprint area;  // of the ray around (u, v), for blend pictures
    Vec3 tObject, bObject;
    float duT = 0.0f, dvT = 0.0f, duB = 0.0f, dvB = 0.0f;
};

// The leaf a point shows and what the procedures on the way to it change.
struct PatternChoice {
    const Material* leaf = nullptr;
    Rgb colorScale{1.0f, 1.0f, 1.0f};  // tile colour variation
    Vec3 offset;                       // object-space shift of the leaf's point (tile position variation)
    float du = 0.0f, dv = 0.0f;        // the same shift of its texture coordinates
    float slopeT = 0.0f, slopeB = 0.0f;  // slopes of the nodes' bumps along the two tangents
};

class Procedures {
public:
    // The share of the node's second child at the point p (object space, metres) with unit
    // normal n (object space): 0 = only the first child, 1 = only the second. A blend by a
    // picture reads it at texture coordinates (0, 0).
    static float secondWeight(const ProcedureNode& node, const Vec3& p, const Vec3& n);
    static float secondWeight(const ProcedureNode& node, const PatternPoint& at);
    // Walks the graph from its root, at each node taking the second child when u lies below its
    // weight and rescaling u to [0, 1) for the next node: one uniform number picks a leaf with
    // exactly the nodes' weights. With bumps, the nodes passed add their bumps' slopes.
    static PatternChoice choose(const MaterialGraph& graph, const PatternPoint& at, float u, bool bumps);
    static const Material& pickLeaf(const MaterialGraph& graph, const Vec3& p, const Vec3& n, float u);
    // A uniform number in [0, 1) that depends only on the ray and where it hit: a per-sample
    // random number that needs no sampler state, so images stay the same on any thread count.
    // Different salts give independent numbers for different choices at one hit.
    static float rayUniform(const Vec3& org, const Vec3& dir, float t, uint32_t salt = 0);
};

}  // namespace kycore
