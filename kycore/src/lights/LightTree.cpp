/*
 * Builds a tree over emitters and, for a given point, draws one of them at random or tells the
 * chance of that draw. The constructor has build() split the usable emitters into a binary tree,
 * which collapse() folds into four-way nodes while laying out the emitters in leaf order with
 * running intensity sums. weights() then scores a node's children for a point, pick() descends by
 * those scores, and pickByIntensity() ends the descent early where it can. probability() repeats
 * pick()'s choices along one emitter's path, so the two must change together or the reported
 * chances no longer match the draws.
 */
#include "lights/LightTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kycore {

namespace {

// The largest float below 1. Rescaled random numbers are clamped to it so that they stay in [0, 1)
// for the next choice.
constexpr float kOneBelow = 0.99999994f;

// Expects unit vectors. Rounding can push the dot product of two nearly equal ones just past 1,
// where acos would give NaN, hence the clamp.
float angleBetween(const Vec3& a, const Vec3& b)
{
    return std::acos(std::clamp(dot(a, b), -1.0f, 1.0f));
}

// The bounds of a group of emitters, grown one emitter at a time.
struct Group {
    // Tells an empty group from a filled one. The first emitter replaces b outright, because the
    // default b has a spread of kPi and would swallow the cone of whatever joined it.
    bool any = false;
    LightBounds b;

    void add(const LightBounds& x)
    {
        if (!any) {
            b = x;
            any = true;
            return;
        }
        b.lo = minVec(b.lo, x.lo);
        b.hi = maxVec(b.hi, x.hi);
        // Intensities add up, while the emission angle takes the larger of the two, so the group
        // never claims to emit into less than one of its parts does.
        b.intensity += x.intensity;
        b.emission = std::max(b.emission, x.emission);
        // A two-sided part emits along both ends of its axis: the nearer end joins the cone.
        Vec3 axis = x.axis;
        // With b along +z and a two-sided x along -z, x is flipped and the angle between them
        // becomes 0 instead of pi. If only b is two-sided, b's axis turns instead, since x emits
        // one way only.
        if ((x.twoSided || b.twoSided) && dot(axis, b.axis) < 0.0f) {
            if (x.twoSided)
                axis = -axis;
            else
                b.axis = -b.axis;
        }
        b.twoSided = b.twoSided || x.twoSided;
        // Stays set only while all the parts have it: weights() lets this flag skip its facing
        // test for the whole group.
        b.everyDirection = b.everyDirection && x.everyDirection;
        // The smallest cone around both cones.
        Vec3 wideAxis = b.axis, narrowAxis = axis;
        float wide = b.spread, narrow = x.spread;
        if (wide < narrow) {
            std::swap(wideAxis, narrowAxis);
            std::swap(wide, narrow);
        }
        const float between = angleBetween(wideAxis, narrowAxis);
        // The narrow cone already lies inside the wide one: with wide 1.0, narrow 0.2 and 0.5
        // between the axes, 0.7 <= 1.0 and the wide cone stands. The cap at kPi makes a full
        // sphere of directions absorb any cone.
        if (std::min(between + narrow, kPi) <= wide) {
            b.axis = wideAxis;
            b.spread = wide;
            return;
        }
        // Half the arc from the far rim of one cone to the far rim of the other. Wide 0.5, narrow
        // 0.3 and 1.0 between the axes span -0.5 to 1.3 around wideAxis, so the half-angle is 0.9
        // and the new axis is turned by 0.4.
        const float spread = 0.5f * (wide + between + narrow);
        // The part of narrowAxis at right angles to wideAxis gives the direction to turn in. It
        // vanishes for opposite axes, where no direction is better than another, and the group
        // then falls back to all directions.
        const Vec3 towards = narrowAxis - wideAxis * dot(wideAxis, narrowAxis);
        const float len = length(towards);
        if (spread >= kPi || !(len > 1e-6f)) {
            b.axis = wideAxis;
            b.spread = kPi;
            return;
        }
        const float turn = spread - wide;
        b.axis = normalize(wideAxis * std::cos(turn) + towards * (std::sin(turn) / len));
        b.spread = spread;
    }
};

// Only the diagonal term is left for a line: a length of 2 gives 0.004 and a length of 1 gives
// 0.001. A single point has size 0.
float surfaceArea(const Vec3& lo, const Vec3& hi)
{
    const Vec3 d = maxVec(hi - lo, Vec3(0, 0, 0));
    // A small share of the squared diagonal keeps flat and linear groups apart by size.
    return 2.0f * (d.x * d.y + d.y * d.z + d.z * d.x) + 1e-3f * dot(d, d);
}

// The solid-angle measure of a group's directions of emission: the cone of axes widened by
// the half-angle each emits into, Lambert-weighted at its rim.
float orientationMeasure(const LightBounds& b)
{
    // One flat emitter (spread 0, emission pi/2) gives 0 + 0.5 * pi * (1 + 1) = pi. A spread of pi
    // gives 4 * pi, the whole sphere, and the second term cancels.
    const float o = std::min(b.spread, kPi), w = std::min(o + b.emission, kPi);
    const float so = std::sin(o), co = std::cos(o);
    return 2.0f * kPi * (1.0f - co) + 0.5f * kPi * (2.0f * w * so - std::cos(o - 2.0f * w) - 2.0f * o * so + co);
}

float groupCost(const LightBounds& b)
{
    return b.intensity * orientationMeasure(b) * surfaceArea(b.lo, b.hi);
}

Vec3 centre(const LightBounds& b)
{
    return (b.lo + b.hi) * 0.5f;
}

float component(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

// Takes the items as they come, without the constructor's filter on intensity. The cone is fitted
// to one item after another, so its axis and spread can depend on their order. An empty list gives
// intensity 0.
LightBounds LightTree::unite(const std::vector<LightBounds>& items)
{
    Group g;
    for (const LightBounds& b : items)
        g.add(b);
    if (!g.any)
        g.b.intensity = 0.0f;
    return g.b;
}

LightTree::LightTree(const std::vector<LightBounds>& items)
{
    // Sized by the caller's items, not by the emitters kept: an item left out keeps -1 here, which
    // is how probability() knows to return 0 for it.
    m_leafNode.assign(items.size(), -1);
    m_leafSlot.assign(items.size(), 0);
    std::vector<int> order;
    // NaN fails the first test and infinity the second. Either would spoil the running sums and
    // the weights of the nodes above it.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].intensity > 0.0f && std::isfinite(items[i].intensity))
            order.push_back(int(i));
    // m_nodes stays empty and m_whole is left unset. pick() checks m_nodes and probability()
    // checks m_leafNode before either of them reads m_whole.
    if (order.empty())
        return;
    std::vector<BuildNode> tree;
    tree.reserve(2 * order.size());
    // build() fills a node that its caller has already made, so the root must exist at index 0
    // first.
    tree.emplace_back();
    build(order, 0, int(order.size()), 0, 0, items, tree);
    m_nodes.reserve(order.size() / 2 + 2);
    m_place.assign(items.size(), -1);
    // The leading 0 has to be there before collapse(), which adds each leaf's intensity to the
    // last sum. The emitter at place i then owns the stretch from m_cumulative[i] to
    // m_cumulative[i + 1].
    m_cumulative.push_back(0.0);
    collapse(tree, 0, -1, 0, 1);
    for (int k = 0; k < 4; ++k) {
        setSlot(m_whole, k, LightBounds{});
        m_whole.intensity[k] = 0.0f;
        m_whole.child[k] = kNone;
    }
    // child[0] == 0 marks m_whole as usable. With a single emitter it stays kNone, and pick() goes
    // straight to the root, which holds that leaf itself.
    if (order.size() > 1) {
        setSlot(m_whole, 0, tree.front().bounds);
        m_whole.child[0] = 0;
        m_whole.begin[0] = 0;
        m_whole.end[0] = int(m_order.size());
    }
}

namespace {

// Distances below a millimetre count as a millimetre: points on an emitter stay finite.
constexpr float kMinDistance2 = 1e-6f;
// A branch whose sphere's radius is below a fifth of the distance looks small from a point.
constexpr float kClusterRatio2 = 0.2f * 0.2f;

}  // namespace

// Writes one child's bounds into its lane of the node and resets its range to empty. The child
// index is left to the caller, and begin and end must be set after this call.
void LightTree::setSlot(Node& node, int slot, const LightBounds& b) const
{
    const size_t k = size_t(slot);
    const Vec3 c = (b.lo + b.hi) * 0.5f;
    node.cx[k] = c.x;
    node.cy[k] = c.y;
    node.cz[k] = c.z;
    const float radius = 0.5f * length(b.hi - b.lo);
    node.radius[k] = radius;
    // The falloff weights() uses when p is inside the sphere: a radius of 2 gives 0.25, and a
    // point emitter gives 1e6 instead of a division by zero.
    node.invRadius2[k] = 1.0f / std::max(radius * radius, kMinDistance2);
    node.ax[k] = b.axis.x;
    node.ay[k] = b.axis.y;
    node.az[k] = b.axis.z;
    node.intensity[k] = b.intensity;
    // Exact values for the full sphere. weights() clamps its cosine to -1 at least, so it is never
    // below this one and every direction counts as inside the cone.
    node.cosSpread[k] = b.spread >= kPi ? -1.0f : std::cos(b.spread);
    node.sinSpread[k] = b.spread >= kPi ? 0.0f : std::sin(b.spread);
    node.cosEmission[k] = std::cos(std::min(b.emission, kPi));
    node.twoSided[k] = b.twoSided ? 1.0f : 0.0f;
    node.everyDirection[k] = b.everyDirection ? 1.0f : 0.0f;
    node.begin[k] = node.end[k] = 0;
}

// Appends a node before its descendants, so the root gets index 0, and fills the leaf tables,
// m_order and m_cumulative on the way.
int LightTree::collapse(const std::vector<BuildNode>& tree, int b, int parent, int slot, int depth)
{
    m_depth = std::max(m_depth, depth);
    const int index = int(m_nodes.size());
    m_nodes.emplace_back();
    {
        // This reference must not outlive the block: the recursion below appends to m_nodes and
        // may move its storage, so the later steps go through the index.
        Node& n = m_nodes.back();
        n.parent = parent;
        n.slot = slot;
        for (int k = 0; k < 4; ++k) {
            n.child[k] = kNone;
            setSlot(n, k, LightBounds{});
            n.intensity[k] = 0.0f;
        }
    }
    // The children of b's children (or a child itself where it is a leaf).
    std::vector<int> slots;
    const BuildNode& root = tree[size_t(b)];
    // Happens only for a tree of one emitter, because the recursion below enters inner nodes only.
    if (root.first < 0) {
        slots.push_back(b);
    } else {
        for (int c = root.first; c <= root.first + 1; ++c) {
            const BuildNode& child = tree[size_t(c)];
            if (child.first < 0) {
                slots.push_back(c);
            } else {
                slots.push_back(child.first);
                slots.push_back(child.first + 1);
            }
        }
    }
    for (size_t k = 0; k < slots.size(); ++k) {
        const BuildNode& s = tree[size_t(slots[k])];
        setSlot(m_nodes[size_t(index)], int(k), s.bounds);
        if (s.first < 0) {
            // Item 0 is stored as -1 and item 5 as -6, so the sign alone tells an emitter from a
            // node. pick() undoes this with the same formula.
            m_nodes[size_t(index)].child[k] = -1 - s.item;
            m_leafNode[size_t(s.item)] = index;
            m_leafSlot[size_t(s.item)] = int8_t(k);
            m_place[size_t(s.item)] = int(m_order.size());
            m_order.push_back(s.item);
            m_cumulative.push_back(m_cumulative.back() + double(s.bounds.intensity));
        } else {
            // The recursion appends all the emitters of this branch in one run. If 5 are placed
            // already and the branch holds 3, its range is 5 to 8.
            const int begin = int(m_order.size());
            const int child = collapse(tree, slots[k], index, int(k), depth + 1);
            m_nodes[size_t(index)].child[k] = child;
            m_nodes[size_t(index)].begin[k] = begin;
            m_nodes[size_t(index)].end[k] = int(m_order.size());
        }
    }
    return index;
}

// Fills out[node] for the emitters order[begin, end), which must not be empty, and reorders that
// stretch so that each child owns a contiguous part. It works by index throughout, as out grows
// during the recursion.
int LightTree::build(std::vector<int>& order, int begin, int end, int node, int depth,
                     const std::vector<LightBounds>& items, std::vector<BuildNode>& out) const
{
    Group all;
    // The box of the centres, not of the emitters: bins are laid over it, so the outermost centres
    // fall in the first and last bins.
    Vec3 clo(1e30f, 1e30f, 1e30f), chi(-1e30f, -1e30f, -1e30f);
    for (int k = begin; k < end; ++k) {
        const LightBounds& b = items[size_t(order[size_t(k)])];
        all.add(b);
        clo = minVec(clo, centre(b));
        chi = maxVec(chi, centre(b));
    }
    out[size_t(node)].bounds = all.b;
    if (end - begin == 1) {
        out[size_t(node)].item = order[size_t(begin)];
        return node;
    }

    // Binned split minimising intensity x orientation measure x surface area of the two sides,
    // against stretched boxes along the axis.
    constexpr int kBins = 12;
    const Vec3 extent = chi - clo;
    const float longest = std::max(extent.x, std::max(extent.y, extent.z));
    int bestAxis = -1, bestBin = -1;
    float bestCost = std::numeric_limits<float>::infinity();
    // From depth 48 on no split is searched and ranges are halved by count. An int count halves at
    // most 31 times, which keeps the depth well below the 128 levels probability() has room for.
    if (depth < 48 && longest > 0.0f) {
        for (int axis = 0; axis < 3; ++axis) {
            const float span = component(extent, axis);
            if (!(span > 0.0f))
                continue;
            std::array<Group, kBins> bins;
            for (int k = begin; k < end; ++k) {
                const LightBounds& b = items[size_t(order[size_t(k)])];
                // For centres spanning 0 to 6, a centre at 3 falls in bin 6. The one at 6 would
                // give 12 and is brought back to bin 11.
                const int bin = std::min(kBins - 1, int(float(kBins) * (component(centre(b), axis) - component(clo, axis)) / span));
                bins[size_t(bin)].add(b);
            }
            // For a range 8 long and 2 wide, a split across the width costs 4 times as much, so it
            // wins only where it separates the emitters much better.
            const float stretch = longest / span;
            for (int split = 1; split < kBins; ++split) {
                Group left, right;
                for (int i = 0; i < split; ++i)
                    if (bins[size_t(i)].any)
                        left.add(bins[size_t(i)].b);
                for (int i = split; i < kBins; ++i)
                    if (bins[size_t(i)].any)
                        right.add(bins[size_t(i)].b);
                if (!left.any || !right.any)
                    continue;
                const float cost = stretch * (groupCost(left.b) + groupCost(right.b));
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestBin = split;
                }
            }
        }
    }
    int mid = begin + (end - begin) / 2;
    if (bestAxis >= 0) {
        const float lo = component(clo, bestAxis), span = component(extent, bestAxis);
        // The bin formula must stay the same as in the search above, so that the two sides are the
        // very groups whose cost was compared.
        auto it = std::partition(order.begin() + begin, order.begin() + end, [&](int i) {
            const int bin = std::min(kBins - 1, int(float(kBins) * (component(centre(items[size_t(i)]), bestAxis) - lo) / span));
            return bin < bestBin;
        });
        mid = int(it - order.begin());
    }
    if (mid <= begin || mid >= end) {
        // Coincident centres (or a very deep branch): halves by count along the longest axis.
        int axis = 0;
        if (extent.y > extent.x)
            axis = 1;
        if (extent.z > component(extent, axis))
            axis = 2;
        mid = begin + (end - begin) / 2;
        std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [&](int a, int b) {
            const float ca = component(centre(items[size_t(a)]), axis), cb = component(centre(items[size_t(b)]), axis);
            return ca < cb || (ca == cb && a < b);
        });
    }
    const int first = int(out.size());
    out.emplace_back();
    out.emplace_back();
    // The children are appended as a pair before either is built, so the right one is at first + 1
    // and only one index needs storing.
    out[size_t(node)].first = first;
    build(order, begin, mid, first, depth + 1, items, out);
    build(order, mid, end, first + 1, depth + 1, items, out);
    return node;
}

void LightTree::weights(const Node& n, const Vec3& p, float w[4], int& clusters) const
{
    // The four children side by side, without branches: intensity / max(d^2, r^2) times the
    // cosine of the angle between the cone's axis and the direction to p, less the cone's
    // spread and less the angle the box's sphere covers from p (no part of the child faces p
    // closer); 0 where that angle reaches the emission's half-angle. Grazing parts still count
    // a little (a cone a hair wider than a hemisphere reaches points at the cosine 0).
#if defined(__SSE2__)
    const auto select = [](__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), minD2 = _mm_set1_ps(kMinDistance2);
    // These loads and the store into w need 16-byte alignment. Node is aligned to 64 with arrays
    // of 16 bytes each, and callers must declare w with alignas(16).
    const __m128 vx = _mm_sub_ps(_mm_set1_ps(p.x), _mm_load_ps(n.cx));
    const __m128 vy = _mm_sub_ps(_mm_set1_ps(p.y), _mm_load_ps(n.cy));
    const __m128 vz = _mm_sub_ps(_mm_set1_ps(p.z), _mm_load_ps(n.cz));
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
    const __m128 r = _mm_load_ps(n.radius);
    const __m128 outside = _mm_and_ps(_mm_cmpgt_ps(d2, _mm_mul_ps(r, r)), _mm_cmpgt_ps(d2, minD2));
    const __m128 invD = _mm_div_ps(one, _mm_sqrt_ps(_mm_max_ps(d2, minD2)));
    // With radius 1, a point at distance 4 gets 1/16 and one at 0.5 gets 1. Both forms agree at
    // the sphere's surface, and the weight stays finite at its centre.
    const __m128 falloff = select(outside, _mm_mul_ps(invD, invD), _mm_load_ps(n.invRadius2));
    const __m128 dotAxis = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(n.ax), vx), _mm_mul_ps(_mm_load_ps(n.ay), vy)),
                                      _mm_mul_ps(_mm_load_ps(n.az), vz));
    __m128 cosW = _mm_mul_ps(dotAxis, invD);
    // Clears the sign bit: for a two-sided child the nearer end of the axis counts.
    const __m128 absW = _mm_andnot_ps(_mm_set1_ps(-0.0f), cosW);
    cosW = select(_mm_cmpgt_ps(_mm_load_ps(n.twoSided), zero), absW, cosW);
    cosW = _mm_min_ps(_mm_max_ps(cosW, _mm_set1_ps(-1.0f)), one);
    const __m128 sinW = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(cosW, cosW)), zero));
    const __m128 cs = _mm_load_ps(n.cosSpread), ss = _mm_load_ps(n.sinSpread);
    const __m128 beyondSpread = _mm_cmplt_ps(cosW, cs);
    // Cosine and sine of the angle left after taking off the spread, by the difference formulas,
    // so no inverse trigonometry is needed. With p at 60 degrees from the axis and a spread of 20,
    // 40 are left; a sphere covering 10 then brings it to 30. Inside the cone the angle is 0.
    const __m128 cx = select(beyondSpread, _mm_add_ps(_mm_mul_ps(cosW, cs), _mm_mul_ps(sinW, ss)), one);
    const __m128 sx = select(beyondSpread, _mm_sub_ps(_mm_mul_ps(sinW, cs), _mm_mul_ps(cosW, ss)), zero);
    const __m128 sinB = _mm_min_ps(_mm_mul_ps(r, invD), one);
    const __m128 cosB = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(sinB, sinB)), zero));
    __m128 c = select(_mm_cmplt_ps(cx, cosB), _mm_add_ps(_mm_mul_ps(cx, cosB), _mm_mul_ps(sx, sinB)), one);
    c = select(outside, c, one);
    const __m128 cosE = _mm_load_ps(n.cosEmission);
    const __m128 value = _mm_mul_ps(_mm_mul_ps(_mm_load_ps(n.intensity), _mm_max_ps(c, _mm_set1_ps(0.01f))), falloff);
    // A larger cosine is a smaller angle, so this keeps children whose smallest angle is within
    // the emission. An emission beyond 90 degrees lets negative cosines through, and the floor of
    // 0.01 keeps their weight positive.
    _mm_store_ps(w, select(_mm_cmpgt_ps(c, cosE), value, zero));
    // Small: the sphere within a fifth of the distance. Facing: the largest angle between an
    // emitter's axis and its direction to p, at most the axis's angle plus the cone's spread
    // plus the sphere's angle, within the half-angle of emission (or light to every side).
    const __m128 small = _mm_and_ps(_mm_cmplt_ps(_mm_mul_ps(r, r), _mm_mul_ps(_mm_set1_ps(kClusterRatio2), d2)),
                                    _mm_cmpgt_ps(d2, minD2));
    // Here spread and sphere are added rather than taken off: 20 degrees from the axis, a spread
    // of 10 and a sphere of 5 give a worst case of 35.
    const __m128 cosA = _mm_sub_ps(_mm_mul_ps(cosW, cs), _mm_mul_ps(sinW, ss));
    const __m128 sinA = _mm_add_ps(_mm_mul_ps(sinW, cs), _mm_mul_ps(cosW, ss));
    const __m128 cosT = _mm_sub_ps(_mm_mul_ps(cosA, cosB), _mm_mul_ps(sinA, sinB));
    const __m128 sinT = _mm_add_ps(_mm_mul_ps(sinA, cosB), _mm_mul_ps(cosA, sinB));
    // The sine tests reject sums beyond 180 degrees, where the cosine climbs again and 200 would
    // pass for 160. The 1e-4 leaves room for rounding at the rim of emission.
    const __m128 facing = _mm_or_ps(
        _mm_cmpgt_ps(_mm_load_ps(n.everyDirection), zero),
        _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(cs, zero), _mm_cmpge_ps(sinA, zero)),
                   _mm_and_ps(_mm_cmpge_ps(sinT, zero), _mm_cmpgt_ps(cosT, _mm_add_ps(cosE, _mm_set1_ps(1e-4f))))));
    clusters = _mm_movemask_ps(_mm_and_ps(small, facing));
#else
    // The same arithmetic one child at a time. A change to either branch has to be made in the
    // other, or the choices differ between platforms.
    clusters = 0;
    for (int k = 0; k < 4; ++k) {
        const float vx = p.x - n.cx[k], vy = p.y - n.cy[k], vz = p.z - n.cz[k];
        const float d2 = (vx * vx + vy * vy) + vz * vz;
        const float r = n.radius[k];
        const bool outside = d2 > r * r && d2 > kMinDistance2;
        const float invD = 1.0f / std::sqrt(std::max(d2, kMinDistance2));
        const float falloff = outside ? invD * invD : n.invRadius2[k];
        float cosW = ((n.ax[k] * vx + n.ay[k] * vy) + n.az[k] * vz) * invD;
        cosW = n.twoSided[k] > 0.0f ? std::fabs(cosW) : cosW;
        cosW = std::min(std::max(cosW, -1.0f), 1.0f);
        const float sinW = std::sqrt(std::max(1.0f - cosW * cosW, 0.0f));
        const float cs = n.cosSpread[k], ss = n.sinSpread[k];
        const bool beyondSpread = cosW < cs;
        const float cx = beyondSpread ? cosW * cs + sinW * ss : 1.0f;
        const float sx = beyondSpread ? sinW * cs - cosW * ss : 0.0f;
        const float sinB = std::min(r * invD, 1.0f);
        const float cosB = std::sqrt(std::max(1.0f - sinB * sinB, 0.0f));
        float c = cx < cosB ? cx * cosB + sx * sinB : 1.0f;
        c = outside ? c : 1.0f;
        w[k] = c > n.cosEmission[k] ? n.intensity[k] * std::max(c, 0.01f) * falloff : 0.0f;
        const bool small = r * r < kClusterRatio2 * d2 && d2 > kMinDistance2;
        const float cosA = cosW * cs - sinW * ss, sinA = sinW * cs + cosW * ss;
        const float cosT = cosA * cosB - sinA * sinB, sinT = sinA * cosB + cosA * sinB;
        const bool facing = n.everyDirection[k] > 0.0f
            || (cs >= 0.0f && sinA >= 0.0f && sinT >= 0.0f && cosT > n.cosEmission[k] + 1e-4f);
        clusters |= small && facing ? 1 << k : 0;
    }
#endif
}

// Intensities 1, 3 and 4 have the sums 0, 1, 4 and 8. With u = 0.25, at is 2, which falls to the
// second emitter: prob is multiplied by 3/8 and u becomes (2 - 1) / 3. The range must hold at
// least one emitter.
int LightTree::pickByIntensity(int begin, int end, float& u, float& prob) const
{
    const double lo = m_cumulative[size_t(begin)], hi = m_cumulative[size_t(end)];
    const double at = lo + double(u) * (hi - lo);
    // The first cumulative sum beyond at, searched without branches.
    const double* base = m_cumulative.data() + begin + 1;
    size_t n = size_t(end - begin);
    // Each round drops the half that cannot hold the answer and leaves one candidate. The step
    // after the loop passes it if it is still not beyond at, and the clamp brings an overrun back
    // to the last emitter.
    while (n > 1) {
        const size_t half = n / 2;
        base = base[half - 1] <= at ? base + half : base;
        n -= half;
    }
    base += *base <= at ? 1 : 0;
    const int place = std::clamp(int(base - m_cumulative.data()) - 1, begin, end - 1);
    const double width = m_cumulative[size_t(place) + 1] - m_cumulative[size_t(place)];
    u = std::clamp(float((at - m_cumulative[size_t(place)]) / width), 0.0f, kOneBelow);
    prob *= float(width / (hi - lo));
    return m_order[size_t(place)];
}

// Expects u in [0, 1). On false, prob may hold the product of the choices made so far and must not
// be used.
bool LightTree::pick(const Vec3& p, float& u, int& item, float& prob) const
{
    if (m_nodes.empty())
        return false;
    prob = 1.0f;
    // All of the tree small and facing the point: no descent at all.
    alignas(16) float w[4];
    int clusters = 0;
    // Only the cluster bit matters here; the weight of the whole tree is not used.
    if (m_whole.child[0] == 0) {
        weights(m_whole, p, w, clusters);
        if (clusters & 1) {
            item = pickByIntensity(0, int(m_order.size()), u, prob);
            return prob > 0.0f;
        }
    }
    int node = 0;
    for (;;) {
        const Node& n = m_nodes[size_t(node)];
        weights(n, p, w, clusters);
        const float c1 = w[0] + w[1], c2 = c1 + w[2], sum = c2 + w[3];
        // Written as a negation so that NaN is refused too. A sum of 0 means that no child can
        // reach p.
        if (!(sum > 0.0f) || !std::isfinite(sum))
            return false;
        // The child whose share of the weights the number falls in.
        const float x = u * sum;
        // With weights 1, 0, 2, 1 and u = 0.5, x is 2 and the partial sums 1, 1, 3 give k = 2.
        // Then below is 1, u becomes 0.5 and prob is multiplied by 2/4.
        int k = int(x >= w[0]) + int(x >= c1) + int(x >= c2);
        // If u * sum rounds up to sum, k can land on a last child of weight 0. Stepping back
        // avoids a division by zero and an emitter that cannot reach p.
        while (k > 0 && !(w[k] > 0.0f))
            --k;
        const float below = k == 0 ? 0.0f : (k == 1 ? w[0] : (k == 2 ? c1 : c2));
        u = std::clamp((x - below) / w[k], 0.0f, kOneBelow);
        prob *= w[k] / sum;
        const int32_t child = n.child[k];
        if (child < 0) {
            item = -1 - child;
            return child != kNone && prob > 0.0f;
        }
        // Emitters have returned above, and must have: their range is empty, which
        // pickByIntensity() cannot take.
        if ((clusters >> k) & 1) {
            item = pickByIntensity(n.begin[k], n.end[k], u, prob);
            return prob > 0.0f;
        }
        node = child;
    }
}

float LightTree::probability(const Vec3& p, int item) const
{
    if (item < 0 || size_t(item) >= m_leafNode.size() || m_leafNode[size_t(item)] < 0)
        return 0.0f;
    // The item's part of a range's intensity, the same ratio that pickByIntensity() multiplies
    // into prob.
    const auto share = [&](int begin, int end) {
        const size_t place = size_t(m_place[size_t(item)]);
        return float((m_cumulative[place + 1] - m_cumulative[place]) / (m_cumulative[size_t(end)] - m_cumulative[size_t(begin)]));
    };
    alignas(16) float w[4];
    int clusters = 0;
    if (m_whole.child[0] == 0) {
        weights(m_whole, p, w, clusters);
        if (clusters & 1)
            return share(0, int(m_order.size()));
    }
    // The way from the root to the item's leaf, walked down as pick() walks it.
    std::array<int32_t, 128> nodes;
    std::array<int8_t, 128> slots;
    int levels = 0;
    int slot = m_leafSlot[size_t(item)];
    // Climbs from the leaf by the parent links, noting the slot taken in each node, so the root
    // ends up last and the loop below runs backwards.
    for (int node = m_leafNode[size_t(item)]; node >= 0 && levels < int(nodes.size()); ++levels) {
        nodes[size_t(levels)] = node;
        slots[size_t(levels)] = int8_t(slot);
        slot = m_nodes[size_t(node)].slot;
        node = m_nodes[size_t(node)].parent;
    }
    float prob = 1.0f;
    for (int level = levels - 1; level >= 0; --level) {
        const Node& n = m_nodes[size_t(nodes[size_t(level)])];
        const int k = slots[size_t(level)];
        weights(n, p, w, clusters);
        // Added in the same order as in pick(), so both divide by the same rounded sum.
        const float sum = ((w[0] + w[1]) + w[2]) + w[3];
        if (!(sum > 0.0f) || !std::isfinite(sum))
            return 0.0f;
        prob *= w[k] / sum;
        // pick() would stop here and choose by intensity, so the levels below do not count. Level
        // 0 is left out because its slot holds the emitter itself, where pick() returns before it
        // looks at the cluster bits.
        if (level > 0 && ((clusters >> k) & 1))
            return prob * share(n.begin[k], n.end[k]);
    }
    return prob;
}

}  // namespace kycore
