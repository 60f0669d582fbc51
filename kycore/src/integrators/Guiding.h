// Path guiding: the path tracer learns, from the passes it has rendered, where the light that
// reaches each region of the scene comes from, and sends part of its diffuse bounces that way.
//
// The field is a binary tree over the scene's bounds (split where many path vertices fall) whose
// leaves hold six distributions over the sphere of directions, one per main axis of the surface
// normal: quadtrees over the cylindrical map (cos theta, phi), which keeps solid angle, refined
// where much light arrives. Every Lambert vertex records the light its bounce ray brought back
// times the cosine over the density the direction was drawn with, into the quadtree cell of that
// direction; after passes 1, 2, 4, ... of a run the records become the next distributions and the
// trees are refined. Records are summed as integers per thread, so the field after any pass is
// the same whatever order the workers took the tiles in: the same seed gives the same image.
//
// A guided bounce picks the quadtree with probability 1/2 and the BSDF otherwise, and weighs the
// ray by the BSDF over the mixture's density (one-sample MIS), so the image's mean never changes.
// The weights against light sampling keep the BSDF's own density: both sides of every pair of
// strategies use the same one, which is all the combination needs to stay unbiased. A quadtree
// whose records show that the BSDF alone would have done better guides nothing in the next
// iteration.
#pragma once

#include "kycore/Math.h"
#include "kycore/Sampler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kycore {

class Bsdf;
struct BsdfSample;

// A distribution over the unit sphere: a quadtree over [0,1)^2 with x = (1 + z) / 2 and
// y = phi / 2 pi, so a cell's share of the square is its share of the sphere's 4 pi.
class GuideQuadtree {
public:
    struct Node {
        float energy[4] = {0, 0, 0, 0};  // per quadrant: x >= 1/2 is bit 0, y >= 1/2 bit 1
        uint32_t child[4] = {0, 0, 0, 0};  // 0: the quadrant is a leaf
    };

    GuideQuadtree() : m_nodes(1) {}

    // The cylindrical map and its inverse.
    static void toSquare(const Vec3& d, float& x, float& y);
    static Vec3 fromSquare(float x, float y);

    // Whether there is anything to sample.
    bool empty() const { return !(total() > 0.0f); }
    float total() const;
    // A direction drawn in proportion to the energies (u1, u2 in [0,1)) and its density per
    // steradian; the warp is continuous, so stratified numbers stay stratified.
    // x, y: the direction's place in the square.
    Vec3 sample(float u1, float u2, float& pdf, float& x, float& y) const;
    float pdf(const Vec3& d) const;
    float pdfAt(float x, float y) const;
    // The leaf cell of a place in the square as node * 4 + quadrant.
    uint32_t cell(float x, float y) const;

    const std::vector<Node>& nodes() const { return m_nodes; }
    std::vector<Node>& nodes() { return m_nodes; }

    // A tree with the given leaf energies (per cell of this tree) and refined anew: a quadrant
    // holding more than `split` of the total is divided (its energy shared evenly among its
    // quarters where this tree has none), quadrants below it are merged, down to maxDepth.
    GuideQuadtree refined(const std::vector<float>& cellEnergy, float split, int maxDepth) const;

private:
    float cellEnergy(const std::vector<float>& cells, uint32_t node, int quadrant) const;
    void build(GuideQuadtree& out, uint32_t outNode, uint32_t node, const std::vector<float>& cells, float total,
               float split, int depth, int maxDepth) const;
    void buildEven(GuideQuadtree& out, uint32_t outNode, float energy, float total, float split, int depth,
                   int maxDepth) const;

    std::vector<Node> m_nodes;
};

// The guide of one iteration: the spatial tree, its quadtrees, and the records taken while it
// guides. Every spatial leaf holds six quadtrees, one per main direction of the surface normal
// (so a corner's floor and walls keep their light apart). Its shape and distributions are fixed
// while passes render; records go to per-thread integer sums.
class GuideField {
public:
    GuideField(const Vec3& lo, const Vec3& hi);
    ~GuideField();

    // The quadtree for a point and its surface normal. Its directions are in the frame of the
    // normal's class (leaf % kClasses: +x, -x, +y, -y, +z, -z), whose axis is +z there.
    uint32_t leafAt(const Vec3& p, const Vec3& n) const;
    const GuideQuadtree& tree(uint32_t leaf) const { return m_leaves[leaf].tree; }
    // A vertex's record: the light its bounce brought back over the direction's density.
    // Any thread may add records while the field guides.
    // x, y: the direction's place in the quadtree's square; sums: the thread's for the pass
    // (sums(pass)).
    // guided, plain: the record's square over the density of the mixture with this quadtree and
    // over the BSDF's alone, both as seen from the density used, for deciding whether to guide.
    void record(uint64_t* sums, uint32_t leaf, float x, float y, float value, double guided = 0.0, double plain = 0.0) const;
    // The share of bounces a quadtree guides: kGuidedShare, or 0 where its records showed that
    // the BSDF alone would have done better.
    float share(uint32_t leaf) const { return m_leaves[leaf].share; }
    // The calling thread's sums for records of a pass. Records are kept apart by the pass's
    // parity until the pass has ended (passEnded), so those of passes the film drops after a
    // stop can be dropped too (dropPending); passes of one parity never render at once.
    uint64_t* sums(int pass) const;
    // Called once every tile of the pass is done and before the pass after next starts.
    void passEnded(int pass) const;
    // Called once no tile renders: the records of passes that have not ended are forgotten.
    void dropPending() const;

    // The field for the next iteration, from this one's records: spatial leaves holding more
    // than splitCount records are halved until they hold fewer.
    std::unique_ptr<GuideField> next(double splitCount) const;
    size_t spatialLeafCount() const { return m_leaves.size() / kClasses; }
    // The records' sums over every pass and thread.
    void totals(std::vector<uint64_t>& out) const;

    static constexpr uint32_t kClasses = 6;
    static constexpr float kGuidedShare = 0.5f;

private:
    struct SpatialNode {
        uint32_t child[2] = {0, 0};  // 0: a leaf
        uint32_t leaf = 0;           // the first of its kClasses quadtrees
        uint8_t axis = 0;
    };
    struct Leaf {
        GuideQuadtree tree;
        float share = 0.0f;
        // Of its cells' sums, then its count and two 128-bit second moments (low word first),
        // in the per-thread sums.
        size_t offset = 0;
        size_t cells() const { return tree.nodes().size() * 4; }
    };
    struct Sums;

    void addLeaf(GuideQuadtree tree, float share);
    void allocate();

    Vec3 m_lo, m_hi;
    std::vector<SpatialNode> m_nodes;
    std::vector<Leaf> m_leaves;
    size_t m_slots = 0;
    double m_scale = 65536.0;  // record units per unit of value
    std::unique_ptr<Sums> m_sums;
};

// The guide of a render: which field guides the pass, and when it is renewed. Kept with the
// film between runs, so a resumed render learns and guides as one run would have.
class PathGuide {
public:
    // scene: identifies what it learnt about (never dereferenced).
    PathGuide(const Vec3& lo, const Vec3& hi, int firstPass, const void* scene = nullptr);

    const GuideField& field() const { return *m_field; }
    // Whether the field is renewed after this pass (then the next pass must not start before).
    bool renewsAfter(int pass) const;
    bool learning() const { return m_learning; }
    // Renews the field from the records after this pass; no pass may be rendering.
    void renew(int pass);
    // See GuideField::passEnded and dropPending.
    void passEnded(int pass) const;
    void dropPending() const;
    // Whether this guide may go on for a film of `passes` passes of this scene and bounds.
    bool continues(const void* scene, const Vec3& lo, const Vec3& hi, int passes) const;
    void setPassesDone(int passes) { m_passesDone = passes; }

    // Renewals after passes 1, 2, 4, ... of the run up to this one; the field then stays.
    static constexpr int kLastRenewal = 256;
    // Records a spatial leaf may take in an iteration of one pass before it is halved (times
    // the square root of the iteration's passes).
    static constexpr double kSplitRecords = 4000.0;

private:
    std::unique_ptr<GuideField> m_field;
    Vec3 m_lo, m_hi;
    int m_firstPass;
    const void* m_scene;
    int m_passesDone;
    bool m_learning = true;
};

// One path's use of the guide: it draws the bounces and, when the path ends, records what each
// guided vertex's ray brought back.
class GuidedPath {
public:
    GuidedPath(const PathGuide* guide, const ChannelRgb& radiance) : m_guide(guide), m_radiance(radiance) {}
    ~GuidedPath();
    GuidedPath(const GuidedPath&) = delete;
    GuidedPath& operator=(const GuidedPath&) = delete;

    // The bounce at p: the BSDF's own sample, or for a Lambert surface that gathers, a sample of
    // the mixture of the BSDF and the guide. bs.pdf stays the BSDF's density (for MIS against
    // light sampling); bs.weight is the BSDF over the mixture's density.
    bool sample(const Vec3& p, const Bsdf& bsdf, bool gathers, float uLobe, float u1, float u2, Sampler& sampler,
                BsdfSample& bs);
    // The bounce was taken; throughput is the path's throughput after it.
    void bounced(const Rgb& throughput);
    // The pass the calling thread renders (its paths' records go to that pass's sums).
    static void setPass(int pass);

    // Lambert vertices guided per path.
    static constexpr int kMaxVertices = 3;

private:
    struct Vertex {
        uint32_t leaf;
        float x, y;        // the direction in the quadtree's square
        float weight;      // the direction's cosine over the density it was drawn with
        float guided, plain;  // the cosine's square over the densities, for record()
        float before;      // the path's radiance when the bounce was taken
        float throughput;  // the path's throughput after it
    };
    float radianceNow() const;

    const PathGuide* m_guide;
    const ChannelRgb& m_radiance;
    Vertex m_vertices[kMaxVertices];
    int m_count = 0;
    bool m_pending = false;
};

}  // namespace kycore
