#include "lights/PortalTree.h"

#include "lights/PortalGeometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kycore {

using portalgeometry::hitDistance;
using portalgeometry::insideBox;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTwoWay = 0.5f;
// Points this close to a triangle's plane (relative to their coordinates) are in it.
constexpr float kPlaneTolerance = 1e-5f;

void growBox(Vec3& lo, Vec3& hi, const Vec3& otherLo, const Vec3& otherHi)
{
    lo = minVec(lo, otherLo);
    hi = maxVec(hi, otherHi);
}

// The largest cosine between a direction into a box seen under the half-angle b around a
// direction at angle w from a cone's axis and a direction within the cone (half-angle o):
// cos(max(0, w - o - b)), at least 0. cw, co, cb are the cosines; so, sb the sines of o and b.
float coneCosine(float cw, float co, float so, float cb, float sb)
{
    if (cw >= co)
        return 1.0f;
    const float sw = std::sqrt(std::max(0.0f, 1.0f - cw * cw));
    const float c1 = cw * co + sw * so;  // cos(w - o)
    if (c1 >= cb)
        return 1.0f;
    const float s1 = sw * co - cw * so;  // sin(w - o)
    return std::max(0.0f, c1 * cb + s1 * sb);
}

// atan2(y, x) for y >= 0, to about 1e-5 radians (and 1.4e-4 of the value): a polynomial on
// the first octant, then the octant's symmetries.
float atan2NonNegative(float y, float x)
{
    const float ax = std::fabs(x);
    const float hi = std::max(ax, y), lo = std::min(ax, y);
    if (!(hi > 0.0f))
        return 0.0f;
    const float a = lo / hi, s = a * a;
    float r = a * (0.9998660f + s * (-0.3302995f + s * (0.1801410f + s * (-0.0851330f + s * 0.0208351f))));
    if (y > ax)
        r = 0.5f * kPi - r;
    if (x < 0.0f)
        r = kPi - r;
    return r;
}

// Solid angle of the triangle seen from p (Van Oosterom and Strackee).
float solidAngle(const Vec3& p, const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    const Vec3 a = p0 - p, b = p1 - p, c = p2 - p;
    const float la = length(a), lb = length(b), lc = length(c);
    const float num = std::fabs(dot(a, cross(b, c)));
    const float den = la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la;
    return 2.0f * atan2NonNegative(num, den);
}

}  // namespace

namespace {

// 1 / d, with a huge finite value of d's sign instead of infinity where d is 0: the slab test
// then never meets 0 x infinity, and a line parallel to a slab is in it everywhere or nowhere.
float inverseOrHuge(float d)
{
    return d != 0.0f ? 1.0f / d : std::copysign(1e30f, d);
}

}  // namespace

PortalTree::Line::Line(const Vec3& p, const Vec3& d) : org(p), inv(inverseOrHuge(d.x), inverseOrHuge(d.y), inverseOrHuge(d.z)) {}

[[gnu::always_inline]] inline bool PortalTree::Line::hits(const Node& n) const
{
    const float x0 = (n.lo.x - org.x) * inv.x, x1 = (n.hi.x - org.x) * inv.x;
    const float y0 = (n.lo.y - org.y) * inv.y, y1 = (n.hi.y - org.y) * inv.y;
    const float z0 = (n.lo.z - org.z) * inv.z, z1 = (n.hi.z - org.z) * inv.z;
    const float enter = std::max(std::max(std::min(x0, x1), std::min(y0, y1)), std::max(std::min(z0, z1), 0.0f));
    const float leave = std::min(std::min(std::max(x0, x1), std::max(y0, y1)), std::max(z0, z1));
    return enter <= leave;
}

[[gnu::always_inline]] inline int PortalTree::Line::hitsChildren(const ChildBoxes& b) const
{
#if defined(__SSE2__)
    // Per axis the distances to the four planes; swapping the halves pairs each child's low
    // plane with its high one.
    const auto axis = [](const float* planes, float o, float i, __m128& enter, __m128& leave) {
        const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(planes), _mm_set1_ps(o)), _mm_set1_ps(i));
        const __m128 swapped = _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2));
        enter = _mm_max_ps(enter, _mm_min_ps(t, swapped));
        leave = _mm_min_ps(leave, _mm_max_ps(t, swapped));
    };
    __m128 enter = _mm_setzero_ps(), leave = _mm_set1_ps(std::numeric_limits<float>::infinity());
    axis(b.x, org.x, inv.x, enter, leave);
    axis(b.y, org.y, inv.y, enter, leave);
    axis(b.z, org.z, inv.z, enter, leave);
    return _mm_movemask_ps(_mm_cmple_ps(enter, leave)) & 3;
#else
    int mask = 0;
    for (int k = 0; k < 2; ++k) {
        const float x0 = (b.x[k] - org.x) * inv.x, x1 = (b.x[k + 2] - org.x) * inv.x;
        const float y0 = (b.y[k] - org.y) * inv.y, y1 = (b.y[k + 2] - org.y) * inv.y;
        const float z0 = (b.z[k] - org.z) * inv.z, z1 = (b.z[k + 2] - org.z) * inv.z;
        const float enter = std::max(std::max(std::min(x0, x1), std::min(y0, y1)), std::max(std::min(z0, z1), 0.0f));
        const float leave = std::min(std::min(std::max(x0, x1), std::max(y0, y1)), std::max(z0, z1));
        mask |= enter <= leave ? 1 << k : 0;
    }
    return mask;
#endif
}

struct PortalTree::Choices {
    uint64_t tree = 0;
    Vec3 p;
    uint32_t generation = 0;
    // By node: the generation its children's probabilities were weighed in and those (for an
    // interior node), the generation its own probability was found in and that (for a leaf).
    std::vector<uint32_t> stamp, leafStamp;
    std::vector<std::array<float, 4>> prob;  // first, second, 1 / first, 1 / second (or 0)
    std::vector<float> leafProb;
    // By node of at most kFlatSlots triangles: the generation its triangles were weighed in and
    // their sum; by slot: the triangle's weight.
    std::vector<uint32_t> flatStamp;
    std::vector<float> flatSum, slotWeight;
};

namespace {

std::atomic<uint64_t> g_nextTreeId{1};

}  // namespace

PortalTree::Choices& PortalTree::choicesAt(const Vec3& p) const
{
    thread_local Choices c;
    if (c.tree == m_id && c.p.x == p.x && c.p.y == p.y && c.p.z == p.z)
        return c;
    if (c.tree != m_id || c.stamp.size() != m_nodes.size()) {
        c.tree = m_id;
        c.stamp.assign(m_nodes.size(), 0);
        c.leafStamp.assign(m_nodes.size(), 0);
        c.prob.resize(m_nodes.size());
        c.leafProb.resize(m_nodes.size());
        c.flatStamp.assign(m_nodes.size(), 0);
        c.flatSum.resize(m_nodes.size());
        c.slotWeight.resize(4 * m_lines.size());
        c.generation = 0;
    }
    c.p = p;
    if (++c.generation == 0) {
        std::fill(c.stamp.begin(), c.stamp.end(), 0);
        std::fill(c.leafStamp.begin(), c.leafStamp.end(), 0);
        std::fill(c.flatStamp.begin(), c.flatStamp.end(), 0);
        c.generation = 1;
    }
    return c;
}

[[gnu::always_inline]] inline const float* PortalTree::choice(Choices& c, uint32_t node, const Vec3& p) const
{
    if (c.stamp[node] != c.generation) {
        float a, b;
        if (!split(node, p, a, b))
            a = b = 0.0f;
        c.prob[node] = {a, b, a > 0.0f ? 1.0f / a : 0.0f, b > 0.0f ? 1.0f / b : 0.0f};
        c.stamp[node] = c.generation;
    }
    return c.prob[node].data();
}

PortalTree::PortalTree(const std::vector<PortalTriangle>& triangles)
{
    for (const PortalTriangle& t : triangles) {
        const Vec3 c = cross(t.p1 - t.p0, t.p2 - t.p0);
        const float twice = length(c);
        if (!(twice > 0.0f) || !std::isfinite(twice))
            continue;
        if (!(std::max(t.escape[0], t.escape[1]) > 0.0f))
            continue;
        Leaf l;
        l.p0 = t.p0;
        l.p1 = t.p1;
        l.p2 = t.p2;
        l.e1 = t.p1 - t.p0;
        l.e2 = t.p2 - t.p0;
        l.n = c / twice;
        l.area = 0.5f * twice;
        for (int s = 0; s < 2; ++s) {
            l.escape[s] = std::clamp(t.escape[s], 0.0f, 1.0f);
            l.reachLo[s] = t.reachLo[s];
            l.reachHi[s] = t.reachHi[s];
        }
        // A window leads one way: the little that comes back on its room side (light past the
        // pane's edges, or through a window across the room) does not make it worth sampling
        // from outside. Only a side bringing back at least half of the other's keeps its share.
        const int lesser = l.escape[0] < l.escape[1] ? 0 : 1;
        if (l.escape[lesser] < kTwoWay * l.escape[1 - lesser])
            l.escape[lesser] = 0.0f;
        m_leaves.push_back(l);
    }
    if (m_leaves.empty())
        return;
    std::vector<uint32_t> order(m_leaves.size());
    std::iota(order.begin(), order.end(), 0u);
    m_nodes.reserve(2 * m_leaves.size() - 1);
    build(order, 0, uint32_t(order.size()));
    m_childBoxes.resize(m_nodes.size());
    for (uint32_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].leaf)
            continue;
        const Node &a = m_nodes[i + 1], &b = m_nodes[m_nodes[i].index];
        ChildBoxes& c = m_childBoxes[i];
        c = {{a.lo.x, b.lo.x, a.hi.x, b.hi.x}, {a.lo.y, b.lo.y, a.hi.y, b.hi.y}, {a.lo.z, b.lo.z, a.hi.z, b.hi.z}};
    }
    uint32_t slots = 0;
    placeSlots(0, slots);
    m_lines.resize((slots + 3) / 4);
    for (LineBlock& b : m_lines)
        b = LineBlock{};
    for (uint32_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes[i].leaf)
            continue;
        const Leaf& l = m_leaves[m_nodes[i].index];
        LineBlock& b = m_lines[m_nodes[i].firstSlot / 4];
        const size_t k = m_nodes[i].firstSlot % 4;
        b.p0x[k] = l.p0.x;
        b.p0y[k] = l.p0.y;
        b.p0z[k] = l.p0.z;
        b.e1x[k] = l.e1.x;
        b.e1y[k] = l.e1.y;
        b.e1z[k] = l.e1.z;
        b.e2x[k] = l.e2.x;
        b.e2y[k] = l.e2.y;
        b.e2z[k] = l.e2.z;
        b.nx[k] = l.n.x;
        b.ny[k] = l.n.y;
        b.nz[k] = l.n.z;
        b.area[k] = l.area;
        b.node[k] = i;
        b.escape0[k] = l.escape[0];
        b.escape1[k] = l.escape[1];
        for (int a = 0; a < 3; ++a) {
            b.reach0[a][k] = l.reachLo[0][a];
            b.reach0[a + 3][k] = l.reachHi[0][a];
            b.reach1[a][k] = l.reachLo[1][a];
            b.reach1[a + 3][k] = l.reachHi[1][a];
        }
    }
    m_id = g_nextTreeId.fetch_add(1, std::memory_order_relaxed);
}

void PortalTree::placeSlots(uint32_t node, uint32_t& next)
{
    Node& n = m_nodes[node];
    n.firstSlot = next;
    if (n.leaf) {
        ++next;
    } else {
        placeSlots(node + 1, next);
        placeSlots(n.index, next);
    }
    m_nodes[node].slotCount = next - m_nodes[node].firstSlot;
}

uint32_t PortalTree::build(std::vector<uint32_t>& order, uint32_t begin, uint32_t end)
{
    const uint32_t index = uint32_t(m_nodes.size());
    m_nodes.emplace_back();
    Node node;
    node.lo = node.skyLo = node.innerLo = {kInf, kInf, kInf};
    node.hi = node.skyHi = node.innerHi = {-kInf, -kInf, -kInf};
    float area = 0.0f;
    Vec3 weighted, axisSum;
    auto skyNormal = [](const Leaf& l) { return l.escape[0] >= l.escape[1] ? l.n : -l.n; };
    for (uint32_t k = begin; k < end; ++k) {
        const Leaf& l = m_leaves[order[k]];
        node.lo = minVec(node.lo, minVec(l.p0, minVec(l.p1, l.p2)));
        node.hi = maxVec(node.hi, maxVec(l.p0, maxVec(l.p1, l.p2)));
        area += l.area;
        weighted += (l.p0 + l.p1 + l.p2) * (l.area / 3.0f);
        axisSum += skyNormal(l) * l.area;
        // The sky is on side s; a point looking through the triangle towards it stands on
        // the other side.
        const int s = l.escape[0] >= l.escape[1] ? 0 : 1;
        node.skyPower += l.area * l.escape[s];
        node.innerPower += l.area * l.escape[1 - s];
        if (l.escape[s] > 0.0f)
            growBox(node.skyLo, node.skyHi, l.reachLo[1 - s], l.reachHi[1 - s]);
        if (l.escape[1 - s] > 0.0f)
            growBox(node.innerLo, node.innerHi, l.reachLo[s], l.reachHi[s]);
    }
    node.centre = weighted * (1.0f / area);
    const Vec3 size = node.hi - node.lo;
    node.radius2 = 0.25f * dot(size, size);
    node.radius = std::sqrt(node.radius2);
    const float axisLength = length(axisSum);
    if (axisLength > 0.0f) {
        node.axis = axisSum / axisLength;
        float cosCone = 1.0f;
        for (uint32_t k = begin; k < end; ++k)
            cosCone = std::min(cosCone, dot(skyNormal(m_leaves[order[k]]), node.axis));
        node.cosCone = std::clamp(cosCone, -1.0f, 1.0f);
        node.sinCone = std::sqrt(std::max(0.0f, 1.0f - node.cosCone * node.cosCone));
    }
    // A margin keeps lines that graze a flat triangle from missing its box.
    const Vec3 margin = size * 1e-4f + Vec3(1e-5f, 1e-5f, 1e-5f);
    node.lo = node.lo - margin;
    node.hi = node.hi + margin;

    if (end - begin == 1) {
        node.leaf = true;
        node.index = order[begin];
        m_nodes[index] = node;
        return index;
    }
    // Halves along the widest extent of the triangles' centres (a balanced tree).
    Vec3 cLo{kInf, kInf, kInf}, cHi{-kInf, -kInf, -kInf};
    auto centroid = [&](uint32_t i) {
        const Leaf& l = m_leaves[i];
        return (l.p0 + l.p1 + l.p2) * (1.0f / 3.0f);
    };
    for (uint32_t k = begin; k < end; ++k) {
        const Vec3 c = centroid(order[k]);
        cLo = minVec(cLo, c);
        cHi = maxVec(cHi, c);
    }
    const Vec3 extent = cHi - cLo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [&](uint32_t a, uint32_t b) {
        const float ca = centroid(a)[axis], cb = centroid(b)[axis];
        return ca < cb || (ca == cb && a < b);
    });
    m_nodes[index] = node;
    build(order, begin, mid);
    const uint32_t second = build(order, mid, end);
    m_nodes[index].index = second;
    return index;
}

float PortalTree::leafWeight(const Leaf& l, const Vec3& p) const
{
    // A point in its plane (a shading point on the portal's own surface, to rounding) cannot
    // see through it: the directions towards it lie in the plane.
    const float side = dot(l.n, p - l.p0);
    const float scale = std::max({1.0f, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    if (std::fabs(side) <= kPlaneTolerance * scale)
        return 0.0f;
    const int near = side > 0.0f ? 0 : 1;
    const float escape = l.escape[1 - near];
    if (!(escape > 0.0f) || !insideBox(p, l.reachLo[near], l.reachHi[near]))
        return 0.0f;
    return escape * solidAngle(p, l.p0, l.p1, l.p2);
}

float PortalTree::nodeWeight(const Node& n, const Vec3& p) const
{
    const bool sky = n.skyPower > 0.0f && insideBox(p, n.skyLo, n.skyHi);
    const bool inner = n.innerPower > 0.0f && insideBox(p, n.innerLo, n.innerHi);
    if (!sky && !inner)
        return 0.0f;
    const Vec3 d = n.centre - p;
    const float d2 = dot(d, d);
    if (d2 <= n.radius2)
        return ((sky ? n.skyPower : 0.0f) + (inner ? n.innerPower : 0.0f)) / std::max(n.radius2, 1e-12f);
    // One reciprocal square root gives the cosine to the axis, the sine of the angle the
    // box's sphere covers and the falloff.
    const float invD = inverseSqrt(d2);
    const float cw = dot(d, n.axis) * invD;
    const float sinB = std::min(n.radius * invD, 1.0f);
    const float cosB = std::sqrt(std::max(0.0f, 1.0f - sinB * sinB));
    float w = 0.0f;
    // Looking through towards the sky side: along the sky-side normals.
    if (sky)
        w += n.skyPower * coneCosine(cw, n.cosCone, n.sinCone, cosB, sinB);
    if (inner)
        w += n.innerPower * coneCosine(-cw, n.cosCone, n.sinCone, cosB, sinB);
    return w * (invD * invD);
}

float PortalTree::weight(uint32_t node, const Vec3& p) const
{
    const Node& n = m_nodes[node];
    return n.leaf ? leafWeight(m_leaves[n.index], p) : nodeWeight(n, p);
}

bool PortalTree::split(uint32_t node, const Vec3& p, float& first, float& second) const
{
    const float a = weight(node + 1, p), b = weight(m_nodes[node].index, p);
    const float sum = a + b;
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return false;
    first = a / sum;
    second = b / sum;
    return true;
}

float PortalTree::leafDensity(const Leaf& l, const Vec3& p, const Vec3& wi) const
{
    const float dist = hitDistance(p, wi, l.p0, l.e1, l.e2);
    if (!(dist > 0.0f))
        return 0.0f;
    const float cosine = std::fabs(dot(wi, l.n));
    return cosine > 1e-6f ? dist * dist / (cosine * l.area) : 0.0f;
}

bool PortalTree::matters(const Vec3& p) const
{
    if (m_nodes.empty() || !reaches(p))
        return false;
    if (m_nodes[0].leaf)
        return leafWeight(m_leaves[m_nodes[0].index], p) > 0.0f;
    Choices& c = choicesAt(p);
    if (m_nodes[0].slotCount <= kFlatSlots)
        return flatWeights(c, m_nodes[0], p) > 0.0f;
    const float* s = choice(c, 0, p);
    return s[0] + s[1] > 0.0f;
}

namespace {

constexpr int kMaxDepth = 64;

}  // namespace

bool PortalTree::reaches(const Vec3& p) const
{
    // Every triangle that can weigh anything at p has p in its node's regions, and every
    // node's regions lie in the root's: outside them the answer is known at once.
    const Node& root = m_nodes[0];
    return (root.skyPower > 0.0f && insideBox(p, root.skyLo, root.skyHi)) ||
           (root.innerPower > 0.0f && insideBox(p, root.innerLo, root.innerHi));
}

bool PortalTree::sample(const Vec3& p, float uPick, float u, Vec3& wi, float& pdfOut) const
{
    pdfOut = 0.0f;
    if (m_nodes.empty() || !reaches(p))
        return false;
    if (m_nodes[0].leaf && !(leafWeight(m_leaves[m_nodes[0].index], p) > 0.0f))
        return false;
    Choices& c = choicesAt(p);
    uint32_t i = 0;
    float rest = std::clamp(uPick, 0.0f, 0.99999994f);
    while (!m_nodes[i].leaf) {
        const Node& n = m_nodes[i];
        if (n.slotCount <= kFlatSlots) {
            // Among the subtree's triangles by their own weights.
            const float sum = flatWeights(c, n, p);
            if (!(sum > 0.0f))
                return false;
            const float at = rest * sum;
            float below = 0.0f;
            uint32_t slot = n.firstSlot, last = n.firstSlot;
            for (; slot < n.firstSlot + n.slotCount; ++slot) {
                const float w = c.slotWeight[slot];
                if (!(w > 0.0f))
                    continue;
                last = slot;
                if (at < below + w)
                    break;
                below += w;
            }
            slot = std::min(slot, last);
            rest = std::clamp((at - below) / c.slotWeight[slot], 0.0f, 0.99999994f);
            i = m_lines[slot / 4].node[slot % 4];
            break;
        }
        const float* s = choice(c, i, p);
        if (!(s[0] + s[1] > 0.0f))
            return false;
        if (rest < s[0]) {
            rest = std::min(rest * s[2], 0.99999994f);
            ++i;
        } else {
            rest = std::clamp((rest - s[0]) * s[3], 0.0f, 0.99999994f);
            i = m_nodes[i].index;
        }
    }
    const Leaf& l = m_leaves[m_nodes[i].index];
    const float sv = std::sqrt(rest);
    const Vec3 q = l.p0 + (l.p1 - l.p0) * (sv * (1.0f - u)) + (l.p2 - l.p0) * (sv * u);
    const Vec3 d = q - p;
    const float len = length(d);
    if (!(len > 0.0f))
        return false;
    wi = d / len;
    pdfOut = density(c, p, wi);
    return pdfOut > 0.0f;
}

float PortalTree::pdf(const Vec3& p, const Vec3& wi) const
{
    if (m_nodes.empty() || !reaches(p))
        return 0.0f;
    if (m_nodes[0].leaf) {
        const Leaf& l = m_leaves[m_nodes[0].index];
        return leafWeight(l, p) > 0.0f ? leafDensity(l, p, wi) : 0.0f;
    }
    return density(choicesAt(p), p, wi);
}

void PortalTree::blockWeights(const LineBlock& b, const Vec3& p, float out[4]) const
{
#if defined(__SSE2__)
    // leafWeight() for four triangles at once.
    const auto ld = [](const float* v) { return _mm_load_ps(v); };
    const auto dot3 = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
    };
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
    const __m128 ax = _mm_sub_ps(ld(b.p0x), px), ay = _mm_sub_ps(ld(b.p0y), py), az = _mm_sub_ps(ld(b.p0z), pz);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), zero = _mm_setzero_ps();
    // In the triangle's plane (to rounding) a point sees nothing through it.
    const __m128 side = _mm_sub_ps(zero, dot3(ld(b.nx), ld(b.ny), ld(b.nz), ax, ay, az));
    const float scale = std::max({1.0f, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    __m128 ok = _mm_cmpgt_ps(_mm_and_ps(side, absMask), _mm_set1_ps(kPlaneTolerance * scale));
    // On side 0 (the normal's), the other side's escape and side 0's reach.
    const __m128 front = _mm_cmpgt_ps(side, zero);
    const auto pick = [&](const float* a, const float* b1) { return _mm_or_ps(_mm_and_ps(front, ld(a)), _mm_andnot_ps(front, ld(b1))); };
    const __m128 escape = pick(b.escape1, b.escape0);
    ok = _mm_and_ps(ok, _mm_cmpgt_ps(escape, zero));
    const __m128 q[3] = {px, py, pz};
    for (int a = 0; a < 3; ++a) {
        ok = _mm_and_ps(ok, _mm_cmpge_ps(q[a], pick(b.reach0[a], b.reach1[a])));
        ok = _mm_and_ps(ok, _mm_cmple_ps(q[a], pick(b.reach0[a + 3], b.reach1[a + 3])));
    }
    // The solid angle (Van Oosterom and Strackee) of the corners a, b = a + e1, c = a + e2.
    const __m128 bx = _mm_add_ps(ax, ld(b.e1x)), by = _mm_add_ps(ay, ld(b.e1y)), bz = _mm_add_ps(az, ld(b.e1z));
    const __m128 cx = _mm_add_ps(ax, ld(b.e2x)), cy = _mm_add_ps(ay, ld(b.e2y)), cz = _mm_add_ps(az, ld(b.e2z));
    const __m128 la = _mm_sqrt_ps(dot3(ax, ay, az, ax, ay, az)), lb = _mm_sqrt_ps(dot3(bx, by, bz, bx, by, bz)),
                 lc = _mm_sqrt_ps(dot3(cx, cy, cz, cx, cy, cz));
    const __m128 kx = _mm_sub_ps(_mm_mul_ps(by, cz), _mm_mul_ps(bz, cy)), ky = _mm_sub_ps(_mm_mul_ps(bz, cx), _mm_mul_ps(bx, cz)),
                 kz = _mm_sub_ps(_mm_mul_ps(bx, cy), _mm_mul_ps(by, cx));
    const __m128 num = _mm_and_ps(dot3(ax, ay, az, kx, ky, kz), absMask);
    const __m128 den = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(la, lb), lc), _mm_mul_ps(dot3(ax, ay, az, bx, by, bz), lc)),
                                  _mm_add_ps(_mm_mul_ps(dot3(ax, ay, az, cx, cy, cz), lb), _mm_mul_ps(dot3(bx, by, bz, cx, cy, cz), la)));
    // atan2(num, den) for num >= 0 as atan2NonNegative() has it.
    const __m128 adx = _mm_and_ps(den, absMask);
    const __m128 hi = _mm_max_ps(adx, num), lo = _mm_min_ps(adx, num);
    const __m128 some = _mm_cmpgt_ps(hi, zero);
    const __m128 t = _mm_div_ps(lo, _mm_or_ps(_mm_and_ps(some, hi), _mm_andnot_ps(some, _mm_set1_ps(1.0f))));
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 r = _mm_add_ps(_mm_set1_ps(-0.0851330f), _mm_mul_ps(t2, _mm_set1_ps(0.0208351f)));
    r = _mm_add_ps(_mm_set1_ps(0.1801410f), _mm_mul_ps(t2, r));
    r = _mm_add_ps(_mm_set1_ps(-0.3302995f), _mm_mul_ps(t2, r));
    r = _mm_mul_ps(t, _mm_add_ps(_mm_set1_ps(0.9998660f), _mm_mul_ps(t2, r)));
    const __m128 steep = _mm_cmpgt_ps(num, adx);
    r = _mm_or_ps(_mm_and_ps(steep, _mm_sub_ps(_mm_set1_ps(0.5f * kPi), r)), _mm_andnot_ps(steep, r));
    const __m128 behind = _mm_cmplt_ps(den, zero);
    r = _mm_or_ps(_mm_and_ps(behind, _mm_sub_ps(_mm_set1_ps(kPi), r)), _mm_andnot_ps(behind, r));
    r = _mm_and_ps(r, some);
    _mm_storeu_ps(out, _mm_and_ps(ok, _mm_mul_ps(escape, _mm_mul_ps(_mm_set1_ps(2.0f), r))));
#else
    for (int k = 0; k < 4; ++k) {
        if (!(b.area[k] > 0.0f)) {
            out[k] = 0.0f;
            continue;
        }
        Leaf l;
        l.p0 = {b.p0x[k], b.p0y[k], b.p0z[k]};
        l.p1 = l.p0 + Vec3(b.e1x[k], b.e1y[k], b.e1z[k]);
        l.p2 = l.p0 + Vec3(b.e2x[k], b.e2y[k], b.e2z[k]);
        l.n = {b.nx[k], b.ny[k], b.nz[k]};
        l.escape[0] = b.escape0[k];
        l.escape[1] = b.escape1[k];
        l.reachLo[0] = {b.reach0[0][k], b.reach0[1][k], b.reach0[2][k]};
        l.reachHi[0] = {b.reach0[3][k], b.reach0[4][k], b.reach0[5][k]};
        l.reachLo[1] = {b.reach1[0][k], b.reach1[1][k], b.reach1[2][k]};
        l.reachHi[1] = {b.reach1[3][k], b.reach1[4][k], b.reach1[5][k]};
        out[k] = leafWeight(l, p);
    }
#endif
}

float PortalTree::flatWeights(Choices& c, const Node& n, const Vec3& p) const
{
    const size_t node = size_t(&n - m_nodes.data());
    if (c.flatStamp[node] == c.generation)
        return c.flatSum[node];
    float sum = 0.0f;
    for (uint32_t block = n.firstSlot / 4; block <= (n.firstSlot + n.slotCount - 1) / 4; ++block) {
        alignas(16) float w[4];
        blockWeights(m_lines[block], p, w);
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t slot = 4 * block + k;
            if (slot < n.firstSlot || slot >= n.firstSlot + n.slotCount)
                continue;
            const float x = std::isfinite(w[k]) ? w[k] : 0.0f;
            c.slotWeight[slot] = x;
            sum += x;
        }
    }
    c.flatSum[node] = sum;
    c.flatStamp[node] = c.generation;
    return sum;
}

float PortalTree::leafProbability(Choices& c, const Vec3& p, uint32_t leafNode) const
{
    if (c.leafStamp[leafNode] == c.generation)
        return c.leafProb[leafNode];
    // The product of the choices from the root down to the leaf (the nodes are in preorder, so
    // a node's second child starts the leaf's side or not), then its share of the weights of
    // the small subtree it lies in.
    float prob = 1.0f;
    uint32_t i = 0;
    for (int level = 0; !m_nodes[i].leaf; ++level) {
        if (m_nodes[i].slotCount <= kFlatSlots) {
            const float sum = flatWeights(c, m_nodes[i], p);
            prob = sum > 0.0f ? prob * (c.slotWeight[m_nodes[leafNode].firstSlot] / sum) : 0.0f;
            break;
        }
        if (level >= kMaxDepth) {
            prob = 0.0f;
            break;
        }
        const bool down = leafNode >= m_nodes[i].index;
        prob = prob * choice(c, i, p)[down ? 1 : 0];
        if (!(prob > 0.0f)) {
            prob = 0.0f;
            break;
        }
        i = down ? m_nodes[i].index : i + 1;
    }
    c.leafProb[leafNode] = prob;
    c.leafStamp[leafNode] = c.generation;
    return prob;
}

void PortalTree::addCrossed(Choices& c, const Vec3& p, const Vec3& wi, uint32_t first, uint32_t count, float& sum) const
{
    for (uint32_t slot = first; slot < first + count;) {
        const LineBlock& b = m_lines[slot / 4];
        const uint32_t lane0 = slot % 4, lanes = std::min(4u - lane0, first + count - slot);
        alignas(16) float density[4];
#if defined(__SSE2__)
        // The line against four triangles at once (Moller and Trumbore).
        const auto ld = [](const float* v) { return _mm_load_ps(v); };
        const auto cross = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz, __m128& x, __m128& y, __m128& z) {
            x = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
            y = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
            z = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
        };
        const auto dot3 = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
        };
        const __m128 dx = _mm_set1_ps(wi.x), dy = _mm_set1_ps(wi.y), dz = _mm_set1_ps(wi.z);
        const __m128 e1x = ld(b.e1x), e1y = ld(b.e1y), e1z = ld(b.e1z), e2x = ld(b.e2x), e2y = ld(b.e2y), e2z = ld(b.e2z);
        __m128 sx, sy, sz;
        cross(dx, dy, dz, e2x, e2y, e2z, sx, sy, sz);
        const __m128 det = dot3(e1x, e1y, e1z, sx, sy, sz);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 ok = _mm_cmpge_ps(_mm_and_ps(det, absMask), _mm_set1_ps(1e-20f));
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_or_ps(_mm_and_ps(ok, det), _mm_andnot_ps(ok, _mm_set1_ps(1.0f))));
        const __m128 ox = _mm_sub_ps(_mm_set1_ps(p.x), ld(b.p0x)), oy = _mm_sub_ps(_mm_set1_ps(p.y), ld(b.p0y)),
                     oz = _mm_sub_ps(_mm_set1_ps(p.z), ld(b.p0z));
        const __m128 b1 = _mm_mul_ps(dot3(ox, oy, oz, sx, sy, sz), inv);
        __m128 qx, qy, qz;
        cross(ox, oy, oz, e1x, e1y, e1z, qx, qy, qz);
        const __m128 b2 = _mm_mul_ps(dot3(dx, dy, dz, qx, qy, qz), inv);
        const __m128 t = _mm_mul_ps(dot3(e2x, e2y, e2z, qx, qy, qz), inv);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpge_ps(b1, zero), _mm_cmple_ps(b1, one)));
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpge_ps(b2, zero), _mm_cmple_ps(_mm_add_ps(b1, b2), one)));
        ok = _mm_and_ps(ok, _mm_cmpgt_ps(t, zero));
        const __m128 cosine = _mm_and_ps(dot3(dx, dy, dz, ld(b.nx), ld(b.ny), ld(b.nz)), absMask);
        ok = _mm_and_ps(ok, _mm_cmpgt_ps(cosine, _mm_set1_ps(1e-6f)));
        const __m128 value = _mm_div_ps(_mm_mul_ps(t, t), _mm_mul_ps(_mm_or_ps(_mm_and_ps(ok, cosine), _mm_andnot_ps(ok, one)), ld(b.area)));
        _mm_store_ps(density, _mm_and_ps(ok, value));
#else
        for (uint32_t k = 0; k < 4; ++k) {
            const Vec3 p0(b.p0x[k], b.p0y[k], b.p0z[k]);
            const float dist = b.area[k] > 0.0f ? hitDistance(p, wi, p0, {b.e1x[k], b.e1y[k], b.e1z[k]}, {b.e2x[k], b.e2y[k], b.e2z[k]}) : -1.0f;
            const float cosine = std::fabs(wi.x * b.nx[k] + wi.y * b.ny[k] + wi.z * b.nz[k]);
            density[k] = dist > 0.0f && cosine > 1e-6f ? dist * dist / (cosine * b.area[k]) : 0.0f;
        }
#endif
        for (uint32_t k = lane0; k < lane0 + lanes; ++k)
            if (density[k] > 0.0f)
                sum += leafProbability(c, p, b.node[k]) * density[k];
        slot += lanes;
    }
}

float PortalTree::density(Choices& c, const Vec3& p, const Vec3& wi) const
{
    if (m_nodes[0].leaf) {
        const Leaf& l = m_leaves[m_nodes[0].index];
        return leafWeight(l, p) > 0.0f ? leafDensity(l, p, wi) : 0.0f;
    }
    const Line line(p, wi);
    if (!line.hits(m_nodes[0]))
        return 0.0f;
    // Down the tree along the line, each triangle it crosses counting with the probability of
    // choosing it, in the order of the leaves (the same for sample() and pdf(), so the density
    // is the same to the bit); small subtrees are tested triangle by triangle, four at once.
    // The choices are weighed only on the way to a triangle the line crosses, once per point.
    uint32_t nodes[kMaxDepth];
    int top = 0;
    nodes[top++] = 0;
    float sum = 0.0f;
    while (top > 0) {
        const uint32_t i = nodes[--top];
        const Node& n = m_nodes[i];
        if (n.slotCount <= kDirectSlots) {
            addCrossed(c, p, wi, n.firstSlot, n.slotCount, sum);
            continue;
        }
        const int both = line.hitsChildren(m_childBoxes[i]);
        // The second child first onto the stack: the first is walked first.
        if ((both & 2) && top < kMaxDepth)
            nodes[top++] = n.index;
        if ((both & 1) && top < kMaxDepth)
            nodes[top++] = i + 1;
    }
    return sum;
}

}  // namespace kycore
