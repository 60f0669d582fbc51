/*
 * Draws the bounces of a path from a mixture of the surface's own sampling and learnt quadtrees,
 * and learns those quadtrees from the light the rays brought back. A path looks up the quadtree
 * for its position and normal, draws a direction and keeps a vertex; when the path object is
 * destroyed, its vertices become integer records in the thread's sums. The trees stay fixed while
 * threads render, and a renewal builds a whole new field from the totals and replaces the old one.
 * The order is therefore: set the thread's pass, trace and destroy its paths, end the pass, then
 * renew while nothing renders. Tree nodes refer to each other by index, and child index 0 can mean
 * "leaf" because the root is nobody's child.
 */
#include "integrators/Guiding.h"

#include "shading/Bsdf.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace kycore {

namespace {

// Below 1 in float, so a coordinate stays inside the unit square.
constexpr float kBelowOne = 0.99999994f;
// The unit square stands for the whole sphere, so a density over the square times this is a
// density per steradian.
constexpr float kInv4Pi = 1.0f / (4.0f * kPi);
// A quadrant with more than this share of its tree's energy is divided, down to the depth.
constexpr float kSplitShare = 0.01f;
// Also bounds the recursion, and keeps cell corners exact: the finest cells have a side of 2^-20,
// well within float's 24 bits.
constexpr int kMaxDepth = 20;
// A quadtree is refined no finer than this many records a cell would hold.
constexpr uint64_t kRecordsPerCell = 16;
// A record is at most 2^46 units, so 2^18 of them fit in a cell's sum.
constexpr double kMaxUnits = 70368744177664.0;
// Keeps the conversion of a square to uint64_t in range.
constexpr double kMaxSquareUnits = 4611686018427387904.0;  // 2^62
// Spatial leaves of fewer records keep their old distribution; the tree's size is bounded.
constexpr uint64_t kMinRecords = 256;
// Counted in spatial leaves, each of which holds kClasses quadtrees.
constexpr size_t kMaxLeaves = 1u << 14;

// Directions in the frame of a quadtree's normal class (the class's axis becomes +z), so the
// hemisphere above a surface is one half of the square and nothing is learnt or drawn below.
Vec3 toClassFrame(const Vec3& d, uint32_t c)
{
    // Odd classes have a negative axis, which the sign flips onto +z: for c = 1, d = (-1, 0, 0)
    // becomes (0, 0, 1). The flip is a mirror image, which keeps solid angles, so densities need
    // no correction.
    const float s = (c & 1u) ? -1.0f : 1.0f;
    switch (c >> 1) {
    case 0: return {d.y, d.z, s * d.x};
    case 1: return {d.z, d.x, s * d.y};
    default: return {d.x, d.y, s * d.z};
    }
}

// Must stay the exact inverse of toClassFrame, case by case: directions are recorded through one
// and drawn through the other.
Vec3 fromClassFrame(const Vec3& l, uint32_t c)
{
    const float s = (c & 1u) ? -1.0f : 1.0f;
    switch (c >> 1) {
    case 0: return {s * l.z, l.x, l.y};
    case 1: return {l.y, s * l.z, l.x};
    default: return {l.x, l.y, s * l.z};
    }
}

}  // namespace

void GuideQuadtree::toSquare(const Vec3& d, float& x, float& y)
{
    x = std::clamp(0.5f * (1.0f + d.z), 0.0f, kBelowOne);
    // atan2 gives a turn in [-0.5, 0.5] and the negative half is moved up by one: d = (0, -1, 0)
    // gives -0.25, so y = 0.75. A tiny negative angle plus 1 rounds to exactly 1, hence the clamp
    // after it.
    float phi = std::atan2(d.y, d.x) * (0.5f * kInvPi);
    if (phi < 0.0f)
        phi += 1.0f;
    y = std::clamp(phi, 0.0f, kBelowOne);
}

Vec3 GuideQuadtree::fromSquare(float x, float y)
{
    const float z = 2.0f * x - 1.0f;
    // Rounding can take 1 - z * z slightly below zero near the poles, where the root would give
    // NaN.
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = 2.0f * kPi * y;
    return {r * std::cos(phi), r * std::sin(phi), z};
}

float GuideQuadtree::total() const
{
    const Node& n = m_nodes[0];
    return n.energy[0] + n.energy[1] + n.energy[2] + n.energy[3];
}

// Walks from the root to a leaf cell, choosing a quadrant at each level in proportion to its
// energy, then places the point evenly within the cell. An empty tree returns pdf 0 and leaves x
// and y unset, so callers must test pdf first. An inner node must have positive energy, which
// build ensures by dividing only quadrants above a share of a positive total.
Vec3 GuideQuadtree::sample(float u1, float u2, float& pdf, float& x, float& y) const
{
    pdf = 0.0f;
    const float all = total();
    if (!(all > 0.0f))
        return {0, 0, 1};
    float density = 1.0f, ox = 0.0f, oy = 0.0f, size = 1.0f;
    uint32_t node = 0;
    for (;;) {
        const Node& n = m_nodes[node];
        const float t = n.energy[0] + n.energy[1] + n.energy[2] + n.energy[3];
        // First the column (x half), then the row within it: each number is rescaled to the
        // part it fell in, so the warp is continuous.
        const float pLeft = (n.energy[0] + n.energy[2]) / t;
        int qx = 0;
        // With energies {1, 3, 0, 0} pLeft is 0.25, so u1 = 0.625 goes right and becomes 0.375 /
        // 0.75 = 0.5. The strict comparison means a column without energy is not chosen, and with
        // pLeft = 1 the division by 1 - pLeft is not reached, as u1 is below 1.
        if (u1 < pLeft) {
            u1 = u1 / pLeft;
        } else {
            u1 = (u1 - pLeft) / (1.0f - pLeft);
            qx = 1;
        }
        const float a = n.energy[qx], b = n.energy[qx + 2];
        const float pLow = a + b > 0.0f ? a / (a + b) : 0.5f;
        int qy = 0;
        if (u2 < pLow) {
            u2 = u2 / pLow;
        } else {
            u2 = (u2 - pLow) / (1.0f - pLow);
            qy = 1;
        }
        // The rescaling can round up to 1, which would break the comparison at the next level.
        u1 = std::clamp(u1, 0.0f, kBelowOne);
        u2 = std::clamp(u2, 0.0f, kBelowOne);
        const int q = qx + 2 * qy;
        // A quadrant has a quarter of its parent's area, so its density is 4 times its share: 3 of
        // 4 units of energy make the density 3 times the parent's.
        density *= 4.0f * n.energy[q] / t;
        size *= 0.5f;
        ox += float(qx) * size;
        oy += float(qy) * size;
        if (!n.child[q])
            break;
        node = n.child[q];
    }
    pdf = density * kInv4Pi;
    // Inside the cell chosen (its corners are exact in float), so the place's density is the one
    // returned.
    x = std::min(ox + u1 * size, std::nextafter(ox + size, 0.0f));
    y = std::min(oy + u2 * size, std::nextafter(oy + size, 0.0f));
    return fromSquare(x, y);
}

float GuideQuadtree::pdf(const Vec3& d) const
{
    float x, y;
    toSquare(d, x, y);
    return pdfAt(x, y);
}

// Follows the same path as sample and multiplies the same factors, so both give the same density
// for a place. Changing one means changing the other, or the mixture weights no longer match the
// directions drawn.
float GuideQuadtree::pdfAt(float x, float y) const
{
    if (!(total() > 0.0f))
        return 0.0f;
    float density = 1.0f;
    uint32_t node = 0;
    for (;;) {
        const Node& n = m_nodes[node];
        const float t = n.energy[0] + n.energy[1] + n.energy[2] + n.energy[3];
        const int qx = x >= 0.5f ? 1 : 0, qy = y >= 0.5f ? 1 : 0;
        const int q = qx + 2 * qy;
        // Ends the walk before a quadrant without energy could lead to a division of zero by zero
        // further down.
        if (!(n.energy[q] > 0.0f))
            return 0.0f;
        density *= 4.0f * n.energy[q] / t;
        if (!n.child[q])
            break;
        // Stretches the chosen half back to [0, 1). Doubling and subtracting 1 are exact in float,
        // so no place drifts into a neighbouring cell on the way down.
        x = 2.0f * x - float(qx);
        y = 2.0f * y - float(qy);
        node = n.child[q];
    }
    return density * kInv4Pi;
}

// Uses the same "0.5 belongs to the upper half" rule as pdfAt, so a record lands in the cell whose
// density was used. Node 3, quadrant 2 gives 14.
uint32_t GuideQuadtree::cell(float x, float y) const
{
    uint32_t node = 0;
    for (;;) {
        const Node& n = m_nodes[node];
        const int qx = x >= 0.5f ? 1 : 0, qy = y >= 0.5f ? 1 : 0;
        const int q = qx + 2 * qy;
        if (!n.child[q])
            return node * 4u + uint32_t(q);
        x = 2.0f * x - float(qx);
        y = 2.0f * y - float(qy);
        node = n.child[q];
    }
}

// Sums the leaf cells below a quadrant. The slots of divided quadrants are not read, since cell
// returns leaves only.
float GuideQuadtree::cellEnergy(const std::vector<float>& cells, uint32_t node, int quadrant) const
{
    const uint32_t c = m_nodes[node].child[quadrant];
    if (!c)
        return cells[node * 4u + uint32_t(quadrant)];
    float s = 0.0f;
    for (int q = 0; q < 4; ++q)
        s += cellEnergy(cells, c, q);
    return s;
}

// Divides a region this tree knows nothing finer about, giving each quarter the same energy. With
// split 0.01, a quadrant of 30% gets quarters of 7.5% and then 1.875%, which are divided again,
// and then 0.47%, which stay leaves.
void GuideQuadtree::buildEven(GuideQuadtree& out, uint32_t outNode, float energy, float total, float split, int depth,
                              int maxDepth) const
{
    for (int q = 0; q < 4; ++q) {
        const float e = 0.25f * energy;
        out.m_nodes[outNode].energy[q] = e;
        if (e > split * total && depth < maxDepth) {
            // Nodes are addressed by index throughout, since emplace_back may move the vector and
            // would leave a reference dangling.
            const uint32_t c = uint32_t(out.m_nodes.size());
            out.m_nodes.emplace_back();
            out.m_nodes[outNode].child[q] = c;
            buildEven(out, c, e, total, split, depth + 1, maxDepth);
        }
    }
}

// Walks this tree and the new one side by side: node and outNode cover the same part of the
// square. Where this tree ends before the new one does, buildEven carries on.
void GuideQuadtree::build(GuideQuadtree& out, uint32_t outNode, uint32_t node, const std::vector<float>& cells, float total,
                          float split, int depth, int maxDepth) const
{
    for (int q = 0; q < 4; ++q) {
        const float e = cellEnergy(cells, node, q);
        out.m_nodes[outNode].energy[q] = e;
        if (!(e > split * total) || depth >= maxDepth)
            continue;  // a leaf: whatever lay below is merged into it
        const uint32_t c = uint32_t(out.m_nodes.size());
        out.m_nodes.emplace_back();
        out.m_nodes[outNode].child[q] = c;
        if (m_nodes[node].child[q])
            build(out, c, m_nodes[node].child[q], cells, total, split, depth + 1, maxDepth);
        else
            buildEven(out, c, e, total, split, depth + 1, maxDepth);
    }
}

GuideQuadtree GuideQuadtree::refined(const std::vector<float>& cellEnergy, float split, int maxDepth) const
{
    GuideQuadtree out;
    float total = 0.0f;
    for (int q = 0; q < 4; ++q)
        total += this->cellEnergy(cellEnergy, 0, q);
    // No light, or a sum that overflowed to infinity, gives an empty tree; next then keeps the old
    // quadtree.
    if (!(total > 0.0f) || !std::isfinite(total))
        return out;
    // Depth 1 is the root's own four quadrants, so maxDepth = 1 gives a tree of a single node.
    build(out, 0, 0, cellEnergy, total, split, 1, maxDepth);
    return out;
}

// Per thread a block of two sums per slot of the field (one per pass parity), registered under
// a lock when the thread first records; integer sums add up the same in any order.
struct GuideField::Sums {
    // Generations start at 1, so a thread's fresh cache, whose generation is 0, matches no field.
    explicit Sums(size_t slots) : slots(slots), committed(slots, 0), generation(nextGeneration.fetch_add(1) + 1) {}
    size_t slots;
    // Guards the list of blocks. Adding a record takes no lock, as each thread writes to its own
    // block.
    std::mutex mutex;
    // Held by pointer so that a block stays where it is when the list grows; threads keep raw
    // pointers to theirs.
    std::vector<std::unique_ptr<std::vector<uint64_t>>> blocks;
    std::vector<uint64_t> committed;  // of the passes that have ended (controller only)
    uint64_t generation;              // tells the thread caches of fields apart
    static std::atomic<uint64_t> nextGeneration;
};

std::atomic<uint64_t> GuideField::Sums::nextGeneration{0};

namespace {

struct SumsCache {
    uint64_t generation = 0;
    std::vector<uint64_t>* block = nullptr;
};
thread_local SumsCache t_sums;
thread_local int t_pass = 1;

}  // namespace

GuideField::GuideField(const Vec3& lo, const Vec3& hi) : m_lo(lo), m_hi(hi), m_nodes(1)
{
    for (uint32_t c = 0; c < kClasses; ++c)
        addLeaf(GuideQuadtree(), kGuidedShare);
    allocate();
}

GuideField::~GuideField() = default;

void GuideField::addLeaf(GuideQuadtree tree, float share)
{
    Leaf leaf;
    leaf.tree = std::move(tree);
    leaf.share = share;
    leaf.offset = m_slots;
    // The quadtree's cells, then one count and two moments of two words each: a tree of a single
    // node takes 4 + 5 = 9 slots.
    m_slots += leaf.cells() + 5;
    m_leaves.push_back(std::move(leaf));
}

// Must follow the last addLeaf, because the blocks are sized from m_slots and do not grow.
void GuideField::allocate()
{
    m_sums = std::make_unique<Sums>(m_slots);
}

// The boxes are not stored but halved again on the way down, so the midpoint here must be computed
// just as next does when it splits. A point outside the bounds ends in a leaf at the border.
uint32_t GuideField::leafAt(const Vec3& p, const Vec3& normal) const
{
    float lo[3] = {m_lo.x, m_lo.y, m_lo.z}, hi[3] = {m_hi.x, m_hi.y, m_hi.z};
    const float at[3] = {p.x, p.y, p.z};
    uint32_t node = 0;
    while (m_nodes[node].child[0]) {
        const SpatialNode& n = m_nodes[node];
        const float mid = 0.5f * (lo[n.axis] + hi[n.axis]);
        if (at[n.axis] < mid) {
            hi[n.axis] = mid;
            node = n.child[0];
        } else {
            lo[n.axis] = mid;
            node = n.child[1];
        }
    }
    // The normal's main axis and its sign.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Ties go to x before y and y before z, so every normal has one class: (0, 0, -1) gives 5. It
    // is added to the first of the leaf's six quadtrees.
    const uint32_t c = ax >= ay && ax >= az ? (normal.x < 0.0f ? 1u : 0u)
                                            : (ay >= az ? (normal.y < 0.0f ? 3u : 2u) : (normal.z < 0.0f ? 5u : 4u));
    return m_nodes[node].leaf + c;
}

uint64_t* GuideField::sums(int pass) const
{
    Sums& s = *m_sums;
    // The generation is compared rather than an address, since a new field's sums may be allocated
    // where an old field's were. The lock is taken only when the thread has no block cached for
    // this field.
    if (t_sums.generation != s.generation) {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.blocks.push_back(std::make_unique<std::vector<uint64_t>>(2 * s.slots, 0));
        t_sums = {s.generation, s.blocks.back().get()};
    }
    return t_sums.block->data() + size_t(pass & 1) * s.slots;
}

// Moves the half of every block that belongs to the pass's parity into the committed sums and
// clears it for reuse. Threads may meanwhile record the next pass into the other half; the lock
// only holds off threads that register a block.
void GuideField::passEnded(int pass) const
{
    Sums& s = *m_sums;
    std::lock_guard<std::mutex> lock(s.mutex);
    const size_t at = size_t(pass & 1) * s.slots;
    for (auto& block : s.blocks)
        for (size_t i = 0; i < s.slots; ++i) {
            s.committed[i] += (*block)[at + i];
            (*block)[at + i] = 0;
        }
}

void GuideField::dropPending() const
{
    Sums& s = *m_sums;
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& block : s.blocks)
        std::fill(block->begin(), block->end(), uint64_t(0));
}

// The sums must come from this same field, because leaf and cell offsets differ from field to
// field.
void GuideField::record(uint64_t* sums, uint32_t leaf, float x, float y, float value, double guided, double plain) const
{
    const Leaf& l = m_leaves[leaf];
    const size_t at = l.offset + l.cells();
    // Counted before the test of the value: vertices that brought back nothing still show how many
    // paths fall here, which drives both the spatial splits and the quadtree's depth.
    sums[at] += 1;
    if (!(value > 0.0f) || !std::isfinite(value))
        return;
    // Squares in units of the value's units squared over 2^8, added with carry.
    const double squareScale = m_scale * m_scale * (1.0 / 256.0);
    auto add128 = [&](size_t slot, double v) {
        if (!(v > 0.0) || !std::isfinite(v))
            return;
        const uint64_t u = uint64_t(std::min(v * squareScale, kMaxSquareUnits));
        sums[slot] += u;
        // An unsigned sum smaller than what was just added has wrapped around, so one is carried
        // into the high word.
        if (sums[slot] < u)
            ++sums[slot + 1];
    };
    add128(at + 1, guided);
    add128(at + 3, plain);
    sums[l.offset + l.tree.cell(x, y)] += uint64_t(std::min(double(value) * m_scale, kMaxUnits));
}

// Includes the records of both parities that have not been committed. The lock does not stop
// threads that are recording, so no pass may be rendering.
void GuideField::totals(std::vector<uint64_t>& out) const
{
    Sums& s = *m_sums;
    std::lock_guard<std::mutex> lock(s.mutex);
    out = s.committed;
    for (const auto& block : s.blocks)
        for (size_t i = 0; i < 2 * m_slots; ++i)
            out[i % m_slots] += (*block)[i];
}

std::unique_ptr<GuideField> GuideField::next(double splitCount) const
{
    std::vector<uint64_t> sums;
    totals(sums);
    uint64_t allUnits = 0, allCount = 0;
    for (const Leaf& l : m_leaves) {
        allCount += sums[l.offset + l.cells()];
        for (size_t i = 0; i < l.cells(); ++i)
            allUnits += sums[l.offset + i];
    }
    // The constructor's single leaf and its sums are only a start: the trees are cleared here and
    // the sums are replaced by allocate at the end.
    auto out = std::unique_ptr<GuideField>(new GuideField(m_lo, m_hi));
    out->m_nodes.clear();
    out->m_leaves.clear();
    out->m_slots = 0;
    // The next records' units: the mean record about 2^20 units, in powers of two.
    out->m_scale = m_scale;
    if (allUnits > 0 && allCount > 0) {
        const double meanValue = double(allUnits) / m_scale / double(allCount);
        // A mean of 0.5 gives 1048576 / 0.5 = 2^21 units per unit of value, so the mean record is
        // 2^20 units. The clamp keeps extreme scenes within a usable range.
        out->m_scale = std::exp2(std::clamp(std::round(std::log2(1048576.0 / meanValue)), -60.0, 60.0));
    }
    auto countOf = [&](uint32_t first) {
        uint64_t c = 0;
        for (uint32_t k = 0; k < kClasses; ++k)
            c += sums[m_leaves[first + k].offset + m_leaves[first + k].cells()];
        return c;
    };
    // Spatial leaves split where many records fell, as often as halving takes them under the
    // threshold; each half starts from a copy of the parent's new distributions.
    auto splitsFor = [&](uint64_t count) {
        // With splitCount 4000, a count of 10000 is halved to 5000 and 2500, so s = 2 and the leaf
        // becomes four. At most 8 halvings are made in one renewal.
        int s = 0;
        for (double c = double(count); c > splitCount && s < 8; c *= 0.5)
            ++s;
        return s;
    };
    size_t planned = 0;
    for (const SpatialNode& n : m_nodes)
        if (!n.child[0])
            planned += size_t(1) << splitsFor(countOf(n.leaf));
    // All or nothing: if the splits planned together would pass the limit, no leaf is split this
    // time, though the quadtrees are still renewed.
    const bool splitting = planned <= kMaxLeaves;

    // hi0 is the upper corner of the lower half and lo1 the lower corner of the upper half.
    auto halves = [](const Vec3& a, const Vec3& b, int axis, Vec3& hi0, Vec3& lo1) {
        float l[3] = {a.x, a.y, a.z}, h[3] = {b.x, b.y, b.z};
        const float mid = 0.5f * (l[axis] + h[axis]);
        h[axis] = mid;
        l[axis] = mid;
        hi0 = Vec3(h[0], h[1], h[2]);
        lo1 = Vec3(l[0], l[1], l[2]);
    };
    // Copies the spatial tree depth first and grows new subtrees at its leaves. A lambda cannot
    // name itself, so it is passed to itself as an argument.
    auto copy = [&](auto& self, uint32_t node, Vec3 lo, Vec3 hi) -> void {
        const SpatialNode& n = m_nodes[node];
        // Must be read before any other node is added, as it relies on the caller's new node still
        // being the last one.
        const uint32_t at = uint32_t(out->m_nodes.size()) - 1;  // made by the caller
        if (n.child[0]) {
            Vec3 hi0, lo1;
            halves(lo, hi, n.axis, hi0, lo1);
            out->m_nodes[at].axis = n.axis;
            out->m_nodes[at].child[0] = uint32_t(out->m_nodes.size());
            out->m_nodes.emplace_back();
            self(self, n.child[0], lo, hi0);
            out->m_nodes[at].child[1] = uint32_t(out->m_nodes.size());
            out->m_nodes.emplace_back();
            self(self, n.child[1], lo1, hi);
            return;
        }
        GuideQuadtree trees[kClasses];
        float shares[kClasses];
        for (uint32_t k = 0; k < kClasses; ++k) {
            const Leaf& old = m_leaves[n.leaf + k];
            trees[k] = old.tree;
            shares[k] = old.share;
            const size_t at = old.offset + old.cells();
            if (sums[at] < kMinRecords)
                continue;
            // Guide on where the mixture with this quadtree had the smaller second moment (the
            // first learnt quadtree is tried in any case).
            const bool measured = sums[at + 1] || sums[at + 2] || sums[at + 3] || sums[at + 4];
            // Without an earlier quadtree or any light there is nothing to compare, and the old
            // share stays.
            if (!old.tree.empty() && measured) {
                // Each moment is two words, low first: the high words decide, and the low words
                // count only when those are equal.
                const bool better = sums[at + 2] != sums[at + 4] ? sums[at + 2] < sums[at + 4] : sums[at + 1] < sums[at + 3];
                // A share of 0 is not final. The mixture's moment is still recorded while the BSDF
                // draws alone, so a later renewal can turn guiding on again.
                shares[k] = better ? kGuidedShare : 0.0f;
            }
            std::vector<float> cells(old.cells());
            for (size_t i = 0; i < cells.size(); ++i)
                cells[i] = float(double(sums[old.offset + i]) / m_scale);
            // As fine as the records can tell apart: a quarter as many per level.
            const uint64_t records = sums[old.offset + old.cells()];
            // 256 records give 64 and then 16 per cell, both enough, and then 4, which is not:
            // depth 3.
            int depth = 1;
            while (depth < kMaxDepth && (records >> (2 * depth)) >= kRecordsPerCell)
                ++depth;
            GuideQuadtree learnt = old.tree.refined(cells, kSplitShare, depth);
            if (!learnt.empty())
                trees[k] = std::move(learnt);
        }
        // A subtree of 2^splits leaves over the box, halving the longest side each time.
        auto grow = [&](auto& again, uint32_t where, Vec3 a, Vec3 b, int left) -> void {
            // Each new leaf gets its own copy of all the quadtrees, so the halves can learn apart
            // from here on.
            if (left == 0) {
                out->m_nodes[where].leaf = uint32_t(out->m_leaves.size());
                for (uint32_t k = 0; k < kClasses; ++k)
                    out->addLeaf(trees[k], shares[k]);
                return;
            }
            const Vec3 e = b - a;
            const int axis = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
            Vec3 hi0, lo1;
            halves(a, b, axis, hi0, lo1);
            // Both children are made together so that their indices are known before either
            // subtree adds nodes of its own.
            const uint32_t c0 = uint32_t(out->m_nodes.size());
            out->m_nodes.emplace_back();
            out->m_nodes.emplace_back();
            out->m_nodes[where].axis = uint8_t(axis);
            out->m_nodes[where].child[0] = c0;
            out->m_nodes[where].child[1] = c0 + 1;
            again(again, c0, a, hi0, left - 1);
            again(again, c0 + 1, lo1, b, left - 1);
        };
        grow(grow, at, lo, hi, splitting ? splitsFor(countOf(n.leaf)) : 0);
    };
    out->m_nodes.emplace_back();
    copy(copy, 0, m_lo, m_hi);
    out->allocate();
    return out;
}

PathGuide::PathGuide(const Vec3& lo, const Vec3& hi, int firstPass, const void* scene)
    : m_field(std::make_unique<GuideField>(lo, hi)), m_lo(lo), m_hi(hi), m_firstPass(firstPass), m_scene(scene),
      m_passesDone(firstPass - 1)
{
}

void PathGuide::passEnded(int pass) const
{
    if (m_learning)
        m_field->passEnded(pass);
}

void PathGuide::dropPending() const
{
    if (m_learning)
        m_field->dropPending();
}

void GuidedPath::setPass(int pass)
{
    t_pass = pass;
}

// A guide can go on only if it saw exactly the passes the film holds; otherwise its renewals would
// fall at other passes than in one unbroken run.
bool PathGuide::continues(const void* scene, const Vec3& lo, const Vec3& hi, int passes) const
{
    return scene == m_scene && passes == m_passesDone && lo.x == m_lo.x && lo.y == m_lo.y && lo.z == m_lo.z &&
           hi.x == m_hi.x && hi.y == m_hi.y && hi.z == m_hi.z;
}

bool PathGuide::renewsAfter(int pass) const
{
    const int k = pass - m_firstPass + 1;
    // k & (k - 1) is zero for powers of two only: k = 8 gives 1000 & 0111 = 0, k = 6 gives 110 &
    // 101 = 100.
    return k >= 1 && k <= kLastRenewal && (k & (k - 1)) == 0;
}

void PathGuide::renew(int pass)
{
    // The iteration that ends here took k / 2 passes (the first one, one).
    const int k = pass - m_firstPass + 1;
    // The iteration ending at k = 8 held passes 5 to 8, which is 4, so leaves split above 4000 * 2
    // = 8000 records.
    const double passes = std::max(1.0, 0.5 * double(k));
    m_field = m_field->next(kSplitRecords * std::sqrt(passes));
    // After the last renewal the field guides on unchanged, and records are neither taken nor
    // merged.
    m_learning = k < kLastRenewal;
}

// Reads the caller's running radiance through a reference, so that object must outlive the path,
// whose destructor reads it once more.
float GuidedPath::radianceNow() const
{
    return m_radiance.sum().average();
}

bool GuidedPath::sample(const Vec3& p, const Bsdf& bsdf, bool gathers, float uLobe, float u1, float u2, Sampler& sampler,
                        BsdfSample& bs)
{
    // Forgets a vertex whose bounce was not reported; its slot is simply used again.
    m_pending = false;
    // Beyond the first few Lambert vertices the guide is not worth its cost: what a path gathers
    // there is a small share of its light.
    if (!m_guide || m_count >= kMaxVertices || !bsdf.isPlain() || !gathers)
        return bsdf.sample(uLobe, u1, u2, bs);
    const GuideField& field = m_guide->field();
    const uint32_t leaf = field.leafAt(p, bsdf.normal());
    const GuideQuadtree& tree = field.tree(leaf);
    // Quadtrees are added in groups of kClasses, so the remainder is the normal's class.
    const uint32_t frame = leaf % GuideField::kClasses;
    const float share = tree.empty() ? 0.0f : field.share(leaf);
    constexpr float kTried = GuideField::kGuidedShare;
    float x, y, g;
    // A number is drawn only where the quadtree guides. The same u1 and u2 then serve whichever
    // strategy was picked.
    if (share > 0.0f && sampler.uniform() < share) {
        const Vec3 wi = fromClassFrame(tree.sample(u1, u2, g, x, y), frame);
        if (!(g > 0.0f))
            return false;
        const float pb = bsdf.pdf(wi);
        const Rgb f = bsdf.evaluate(wi);
        // Below the surface: nothing comes back that way.
        if (!(pb > 0.0f) || f.isBlack())
            return false;
        bs.wi = wi;
        bs.pdf = pb;
        bs.lobe = LobeDiffuse;
        bs.delta = false;
        // The weight divides by the density of the whole mixture, not by that of the strategy
        // picked, as a direction could have come from either.
        bs.weight = f * (1.0f / (share * g + (1.0f - share) * pb));
    } else {
        if (!bsdf.sample(uLobe, u1, u2, bs))
            return false;
        GuideQuadtree::toSquare(toClassFrame(bs.wi, frame), x, y);
        g = tree.empty() ? 0.0f : tree.pdfAt(x, y);
        // Replaces the BSDF's density under the weight by the mixture's: with share 0.5, g = 0.3
        // and bs.pdf = 0.1 the factor is 0.1 / 0.2 = 0.5.
        if (share > 0.0f)
            bs.weight = bs.weight * (bs.pdf / (share * g + (1.0f - share) * bs.pdf));
    }
    // The density the direction was really drawn with; with share 0 it is just the BSDF's.
    const float used = share * g + (1.0f - share) * bs.pdf;
    const float cosine = std::fabs(dot(bs.wi, bsdf.normal()));
    // Dividing by both the tried density and the used one makes the average an estimate of the
    // second moment the tried mixture would have had, whatever the share was. The plain moment
    // below does the same for the BSDF alone.
    const float guided = tree.empty() ? 0.0f : cosine * cosine / ((kTried * g + (1.0f - kTried) * bs.pdf) * used);
    m_pending = true;
    // Written to the next free slot but not counted until bounced is called. The radiance is noted
    // now, so only light added after this point is credited to the ray.
    m_vertices[m_count] = {leaf, x, y, cosine / used, guided, cosine * cosine / (bs.pdf * used), radianceNow(), 0.0f};
    return true;
}

void GuidedPath::bounced(const Rgb& throughput)
{
    if (!m_pending)
        return;
    m_pending = false;
    m_vertices[m_count].throughput = throughput.average();
    // Together with the test in sample this keeps the index below kMaxVertices.
    ++m_count;
}

// Records at the end of the path, when all the light its rays gathered is known. A vertex exists
// only if there was a guide, so m_guide is not null past the first test.
GuidedPath::~GuidedPath()
{
    if (!m_count || !m_guide->learning())
        return;
    const GuideField& field = m_guide->field();
    // Uses the pass set for this thread, so the path must be destroyed before the thread moves on
    // to another pass.
    uint64_t* sums = field.sums(t_pass);
    const float end = radianceNow();
    for (int i = 0; i < m_count; ++i) {
        const Vertex& v = m_vertices[i];
        // Dividing by the throughput turns the path's gain back into light arriving at the vertex:
        // from 0.2 to 0.5 at throughput 0.25 is 1.2. A vertex with zero throughput is still
        // recorded, as a count without light.
        const double light = v.throughput > 0.0f ? double(end - v.before) / double(v.throughput) : 0.0;
        field.record(sums, v.leaf, v.x, v.y, float(light * v.weight), light * light * v.guided, light * light * v.plain);
    }
}

}  // namespace kycore
