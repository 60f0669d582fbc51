#include "lights/LightTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kycore {

namespace {

constexpr float kOneBelow = 0.99999994f;

float angleBetween(const Vec3& a, const Vec3& b)
{
    return std::acos(std::clamp(dot(a, b), -1.0f, 1.0f));
}

// The bounds of a group of emitters, grown one emitter at a time.
struct Group {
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
        b.intensity += x.intensity;
        b.emission = std::max(b.emission, x.emission);
        // A two-sided part emits along both ends of its axis: the nearer end joins the cone.
        Vec3 axis = x.axis;
        if ((x.twoSided || b.twoSided) && dot(axis, b.axis) < 0.0f) {
            if (x.twoSided)
                axis = -axis;
            else
                b.axis = -b.axis;
        }
        b.twoSided = b.twoSided || x.twoSided;
        // The smallest cone around both cones.
        Vec3 wideAxis = b.axis, narrowAxis = axis;
        float wide = b.spread, narrow = x.spread;
        if (wide < narrow) {
            std::swap(wideAxis, narrowAxis);
            std::swap(wide, narrow);
        }
        const float between = angleBetween(wideAxis, narrowAxis);
        if (std::min(between + narrow, kPi) <= wide) {
            b.axis = wideAxis;
            b.spread = wide;
            return;
        }
        const float spread = 0.5f * (wide + between + narrow);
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
    m_leaf.assign(items.size(), -1);
    std::vector<int> order;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].intensity > 0.0f && std::isfinite(items[i].intensity))
            order.push_back(int(i));
    if (order.empty())
        return;
    m_nodes.reserve(2 * order.size());
    m_nodes.emplace_back();
    build(order, 0, int(order.size()), 0, 0, items);
}

void LightTree::setBounds(Node& node, const LightBounds& b) const
{
    node.lo = b.lo;
    node.hi = b.hi;
    node.axis = b.axis;
    node.intensity = b.intensity;
    node.cosSpread = b.spread >= kPi ? -1.0f : std::cos(b.spread);
    node.sinSpread = b.spread >= kPi ? 0.0f : std::sin(b.spread);
    node.cosEmission = std::cos(std::min(b.emission, kPi));
    const Vec3 d = b.hi - b.lo;
    node.radius2 = 0.25f * dot(d, d);
    node.twoSided = b.twoSided;
}

int LightTree::build(std::vector<int>& order, int begin, int end, int node, int depth,
                     const std::vector<LightBounds>& items)
{
    m_depth = std::max(m_depth, depth);
    Group all;
    Vec3 clo(1e30f, 1e30f, 1e30f), chi(-1e30f, -1e30f, -1e30f);
    for (int k = begin; k < end; ++k) {
        const LightBounds& b = items[size_t(order[size_t(k)])];
        all.add(b);
        clo = minVec(clo, centre(b));
        chi = maxVec(chi, centre(b));
    }
    setBounds(m_nodes[size_t(node)], all.b);
    if (end - begin == 1) {
        m_nodes[size_t(node)].item = order[size_t(begin)];
        m_leaf[size_t(order[size_t(begin)])] = node;
        return node;
    }

    // Binned split minimising intensity x orientation measure x surface area of the two sides,
    // against stretched boxes along the axis.
    constexpr int kBins = 12;
    const Vec3 extent = chi - clo;
    const float longest = std::max(extent.x, std::max(extent.y, extent.z));
    int bestAxis = -1, bestBin = -1;
    float bestCost = std::numeric_limits<float>::infinity();
    if (depth < 48 && longest > 0.0f) {
        for (int axis = 0; axis < 3; ++axis) {
            const float span = component(extent, axis);
            if (!(span > 0.0f))
                continue;
            std::array<Group, kBins> bins;
            for (int k = begin; k < end; ++k) {
                const LightBounds& b = items[size_t(order[size_t(k)])];
                const int bin = std::min(kBins - 1, int(float(kBins) * (component(centre(b), axis) - component(clo, axis)) / span));
                bins[size_t(bin)].add(b);
            }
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
    const int first = int(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.emplace_back();
    m_nodes[size_t(node)].first = first;
    m_nodes[size_t(first)].parent = node;
    m_nodes[size_t(first) + 1].parent = node;
    build(order, begin, mid, first, depth + 1, items);
    build(order, mid, end, first + 1, depth + 1, items);
    return node;
}

float LightTree::importance(const Node& n, const Vec3& p) const
{
    const Vec3 v = p - (n.lo + n.hi) * 0.5f;
    const float d2 = dot(v, v);
    float weight = 1.0f;
    if (n.cosSpread > -1.0f) {
        // The angle between the cone's axis and the direction to p, less the cone's spread and
        // less the angle the box's sphere covers from p: no part of the node faces p closer.
        float cosW = 1.0f;
        if (d2 > 0.0f) {
            cosW = dot(n.axis, v) * inverseSqrt(d2);
            if (n.twoSided)
                cosW = std::fabs(cosW);
        }
        cosW = std::clamp(cosW, -1.0f, 1.0f);
        const float sinW = std::sqrt(std::max(0.0f, 1.0f - cosW * cosW));
        float c = 1.0f, s = 0.0f;
        if (cosW < n.cosSpread) {
            c = cosW * n.cosSpread + sinW * n.sinSpread;
            s = sinW * n.cosSpread - cosW * n.sinSpread;
        }
        if (d2 > n.radius2 && c < 1.0f) {
            const float sinB2 = n.radius2 / d2;
            const float cosB = std::sqrt(1.0f - sinB2), sinB = std::sqrt(sinB2);
            if (c < cosB)
                c = c * cosB + s * sinB;
            else
                c = 1.0f;
        } else {
            c = 1.0f;
        }
        if (c <= n.cosEmission)
            return 0.0f;
        weight = std::max(c, 0.0f);
    }
    return n.intensity * weight / std::max(std::max(d2, n.radius2), 1e-8f);
}

bool LightTree::pick(const Vec3& p, float& u, int& item, float& prob) const
{
    if (m_nodes.empty())
        return false;
    int node = 0;
    prob = 1.0f;
    while (m_nodes[size_t(node)].first >= 0) {
        const int first = m_nodes[size_t(node)].first;
        const float a = importance(m_nodes[size_t(first)], p), b = importance(m_nodes[size_t(first) + 1], p);
        const float sum = a + b;
        if (!(sum > 0.0f) || !std::isfinite(sum))
            return false;
        const float left = a / sum;
        if (u < left) {
            u = std::min(u / left, kOneBelow);
            prob *= left;
            node = first;
        } else {
            u = std::clamp((u - left) / (1.0f - left), 0.0f, kOneBelow);
            prob *= b / sum;
            node = first + 1;
        }
    }
    item = m_nodes[size_t(node)].item;
    return prob > 0.0f;
}

float LightTree::probability(const Vec3& p, int item) const
{
    if (item < 0 || size_t(item) >= m_leaf.size() || m_leaf[size_t(item)] < 0)
        return 0.0f;
    float prob = 1.0f;
    for (int node = m_leaf[size_t(item)]; m_nodes[size_t(node)].parent >= 0;) {
        const int parent = m_nodes[size_t(node)].parent;
        const int first = m_nodes[size_t(parent)].first;
        const float a = importance(m_nodes[size_t(first)], p), b = importance(m_nodes[size_t(first) + 1], p);
        const float sum = a + b;
        if (!(sum > 0.0f) || !std::isfinite(sum))
            return 0.0f;
        prob *= (node == first ? a : b) / sum;
        node = parent;
    }
    return prob;
}

}  // namespace kycore
