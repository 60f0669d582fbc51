#include "shading/Procedures.h"

#include "shading/Noise.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kycore {

namespace {

Vec3 cellSpace(const Vec3& p, const Vec3& scale)
{
    auto div = [](float a, float s) { return a / std::max(1e-6f, std::fabs(s)); };
    return {div(p.x, scale.x), div(p.y, scale.y), div(p.z, scale.z)};
}

// Second child where the pattern value s exceeds the first child's share, softened over a band
// of width `blend` around that threshold.
float threshold(float s, float proportion, float blend)
{
    const float half = 0.5f * std::clamp(blend, 0.0f, 1.0f);
    if (half < 1e-4f)
        return s > proportion ? 1.0f : 0.0f;
    const float t = std::clamp((s - (proportion - half)) / (2.0f * half), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float fract(float x) { return x - std::floor(x); }

}  // namespace

float Procedures::secondWeight(const ProcedureNode& node, const Vec3& p, const Vec3& n)
{
    switch (node.type) {
    case ProcedureType::Marble: {
        const Vec3 q = cellSpace(p, node.scale);
        const float phase = q.x + 2.0f * node.turbulence * Noise::turbulence(q, 4);
        const float s = 0.5f + 0.5f * std::sin(2.0f * kPi * phase);
        return threshold(s, node.proportion, node.blend);
    }
    case ProcedureType::Granite: {
        const Vec3 q = cellSpace(p, node.scale) * 4.0f;
        const float s = std::clamp(0.5f + 1.2f * Noise::fbm(q, 3), 0.0f, 1.0f);
        return threshold(s, node.proportion, node.blend);
    }
    case ProcedureType::Wood: {
        // Rings about the object's vertical axis, one per cell width, wobbled by noise.
        const Vec3 q = cellSpace(p, node.scale);
        const float r = std::sqrt(q.x * q.x + q.y * q.y) + node.turbulence * 0.5f * Noise::fbm(q * 0.5f, 3);
        return threshold(fract(r), node.proportion, node.blend);
    }
    case ProcedureType::Fractal: {
        const Vec3 q = cellSpace(p, node.scale);
        const float s = node.absoluteValue ? 1.6f * Noise::fbm(q, node.octaves, true)
                                           : 0.5f + 1.2f * Noise::fbm(q, node.octaves);
        return std::clamp(s, 0.0f, 1.0f);
    }
    case ProcedureType::Tile: {
        // Tiles in the plane facing the normal's dominant axis; the joint lies at the start of
        // each tile in both directions.
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        float a, b;
        if (az >= ax && az >= ay) {
            a = p.x;
            b = p.y;
        } else if (ax >= ay) {
            a = p.y;
            b = p.z;
        } else {
            a = p.x;
            b = p.z;
        }
        const float tv = b / std::max(1e-6f, std::fabs(node.scale.y));
        const float row = std::floor(tv);
        float tu = a / std::max(1e-6f, std::fabs(node.scale.x));
        if (std::fmod(std::fabs(row), 2.0f) >= 1.0f)
            tu += node.tileOffset;
        const float jointU = 1.0f - std::clamp(node.proportion, 0.0f, 1.0f);
        const float jointV = 1.0f - std::clamp(node.proportionY, 0.0f, 1.0f);
        return (fract(tu) < jointU || tv - row < jointV) ? 1.0f : 0.0f;
    }
    case ProcedureType::Blend:
        return std::clamp(node.proportion, 0.0f, 1.0f);
    case ProcedureType::AngularBlend: {
        const float theta = std::acos(std::clamp(n.z, -1.0f, 1.0f));
        if (node.angleStop <= node.angleStart)
            return theta >= node.angleStart ? 1.0f : 0.0f;
        const float t = std::clamp((theta - node.angleStart) / (node.angleStop - node.angleStart), 0.0f, 1.0f);
        return node.exponent == 1.0f ? t : std::pow(t, std::max(0.0f, node.exponent));
    }
    case ProcedureType::FirstChild:
    default:
        return 0.0f;
    }
}

const Material& Procedures::pickLeaf(const MaterialGraph& graph, const Vec3& p, const Vec3& n, float u)
{
    int32_t ref = graph.procedures.empty() ? leafRef(0) : 0;
    // A well-formed graph is a tree; the bound only guards against a malformed one.
    for (size_t steps = 0; ref >= 0 && steps <= graph.procedures.size(); ++steps) {
        const ProcedureNode& node = graph.procedures[size_t(ref)];
        const float w = secondWeight(node, p, n);
        if (u < w) {
            ref = node.child[1];
            u = u / w;
        } else {
            ref = node.child[0];
            u = (u - w) / std::max(1e-12f, 1.0f - w);
        }
        u = std::min(u, 0.99999994f);
    }
    const uint32_t leaf = ref >= 0 ? 0u : leafIndexOf(ref);
    return graph.leaves[std::min<size_t>(leaf, graph.leaves.size() - 1)];
}

float Procedures::rayUniform(const Vec3& org, const Vec3& dir, float t, uint32_t salt)
{
    uint64_t h = 0x9e3779b97f4a7c15ull ^ (uint64_t(salt) * 0xd6e8feb86659fd93ull);
    for (float f : {dir.x, dir.y, dir.z, t, org.x, org.y, org.z}) {
        h ^= std::bit_cast<uint32_t>(f);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return float(h >> 40) * (1.0f / 16777216.0f);
}

}  // namespace kycore
