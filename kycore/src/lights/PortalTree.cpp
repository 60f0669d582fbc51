#include "lights/PortalTree.h"

#include "lights/PortalGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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

PortalTree::Line::Line(const Vec3& p, const Vec3& d) : org(p), inv(1.0f / d.x, 1.0f / d.y, 1.0f / d.z) {}

bool PortalTree::Line::hits(const Node& n) const
{
    return portalgeometry::hitsBoxInverse(org, inv, n.lo, n.hi);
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
    const float cw = dot(d, n.axis) / std::sqrt(d2);
    const float sinB2 = n.radius2 / d2;
    const float sinB = std::sqrt(sinB2), cosB = std::sqrt(1.0f - sinB2);
    float w = 0.0f;
    // Looking through towards the sky side: along the sky-side normals.
    if (sky)
        w += n.skyPower * coneCosine(cw, n.cosCone, n.sinCone, cosB, sinB);
    if (inner)
        w += n.innerPower * coneCosine(-cw, n.cosCone, n.sinCone, cosB, sinB);
    return w / d2;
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
    const float dist = hitDistance(p, wi, l.p0, l.p1 - l.p0, l.p2 - l.p0);
    if (!(dist > 0.0f))
        return 0.0f;
    const float cosine = std::fabs(dot(wi, l.n));
    return cosine > 1e-6f ? dist * dist / (cosine * l.area) : 0.0f;
}

bool PortalTree::matters(const Vec3& p) const
{
    if (m_nodes.empty() || !reaches(p))
        return false;
    float a, b;
    return m_nodes[0].leaf ? leafWeight(m_leaves[m_nodes[0].index], p) > 0.0f : split(0, p, a, b);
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
    uint32_t i = 0;
    float rest = std::clamp(uPick, 0.0f, 0.99999994f);
    Step steps[kMaxDepth];
    int stepCount = 0;
    if (m_nodes[0].leaf && !(leafWeight(m_leaves[m_nodes[0].index], p) > 0.0f))
        return false;
    while (!m_nodes[i].leaf) {
        float a, b;
        if (!split(i, p, a, b))
            return false;
        if (stepCount < kMaxDepth)
            steps[stepCount++] = {i, a, b};
        if (rest < a) {
            rest = std::min(rest / a, 0.99999994f);
            ++i;
        } else {
            rest = std::clamp((rest - a) / b, 0.0f, 0.99999994f);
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
    pdfOut = density(p, wi, steps, stepCount);
    return pdfOut > 0.0f;
}

float PortalTree::pdf(const Vec3& p, const Vec3& wi) const
{
    return density(p, wi, nullptr, 0);
}

float PortalTree::density(const Vec3& p, const Vec3& wi, const Step* steps, int stepCount) const
{
    if (m_nodes.empty() || !reaches(p))
        return 0.0f;
    if (m_nodes[0].leaf) {
        const Leaf& l = m_leaves[m_nodes[0].index];
        return leafWeight(l, p) > 0.0f ? leafDensity(l, p, wi) : 0.0f;
    }
    const Line line(p, wi);
    if (!line.hits(m_nodes[0]))
        return 0.0f;
    // The choices weighed at p along the last path followed down, starting with sample()'s
    // descent. Weighing is the costly part, so it is done only on the way to a triangle the line
    // crosses, not at every node whose box the line meets; triangles come in the order of the
    // walk, so one path shares most of its nodes with the one before.
    Step path[kMaxDepth];
    int pathLength = std::min(stepCount, kMaxDepth);
    std::copy(steps, steps + pathLength, path);
    // The probability of choosing a leaf: the product of the choices from the root down to it
    // (the nodes are in preorder, so a node's second child starts the leaf's side or not).
    auto probability = [&](uint32_t leafNode) {
        float prob = 1.0f;
        uint32_t i = 0;
        for (int level = 0; !m_nodes[i].leaf; ++level) {
            if (level >= kMaxDepth)
                return 0.0f;
            if (level >= pathLength || path[level].node != i) {
                Step& s = path[level];
                s.node = i;
                if (!split(i, p, s.first, s.second))
                    s.first = s.second = 0.0f;
                pathLength = level + 1;
            }
            const bool down = leafNode >= m_nodes[i].index;
            prob = prob * (down ? path[level].second : path[level].first);
            if (!(prob > 0.0f))
                return 0.0f;
            i = down ? m_nodes[i].index : i + 1;
        }
        return prob;
    };
    // Down the tree along the line, each triangle it crosses counting with the probability of
    // choosing it (summed in the same order as ever, so the density is the same to the bit).
    uint32_t nodes[kMaxDepth];
    int top = 0;
    nodes[top++] = 0;
    float sum = 0.0f;
    while (top > 0) {
        const uint32_t i = nodes[--top];
        const Node& n = m_nodes[i];
        if (n.leaf) {
            const float d = leafDensity(m_leaves[n.index], p, wi);
            if (d > 0.0f)
                sum += probability(i) * d;
            continue;
        }
        const bool first = line.hits(m_nodes[i + 1]), second = line.hits(m_nodes[n.index]);
        if (first && top < kMaxDepth)
            nodes[top++] = i + 1;
        if (second && top < kMaxDepth)
            nodes[top++] = n.index;
    }
    return sum;
}

}  // namespace kycore
