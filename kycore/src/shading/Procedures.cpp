#include "shading/Procedures.h"

#include "shading/MapShading.h"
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

// Which tile or joint a point lies in: the plane facing the normal's dominant axis (axes a, b of
// the object), the tile's column and row, and the weight of the joint there.
struct TileCell {
    float weight = 0.0f;
    int32_t column = 0, row = 0;
    int a = 0, b = 1;
};

TileCell tileAt(const ProcedureNode& node, const Vec3& p, const Vec3& n)
{
    // Tiles in the plane facing the normal's dominant axis; the joint lies at the start of
    // each tile in both directions.
    TileCell cell;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az >= ax && az >= ay) {
        cell.a = 0;
        cell.b = 1;
    } else if (ax >= ay) {
        cell.a = 1;
        cell.b = 2;
    } else {
        cell.a = 0;
        cell.b = 2;
    }
    const float tv = p[cell.b] / std::max(1e-6f, std::fabs(node.scale.y));
    const float row = std::floor(tv);
    float tu = p[cell.a] / std::max(1e-6f, std::fabs(node.scale.x));
    if (std::fmod(std::fabs(row), 2.0f) >= 1.0f)
        tu += node.tileOffset;
    const float column = std::floor(tu);
    const float jointU = 1.0f - std::clamp(node.proportion, 0.0f, 1.0f);
    const float jointV = 1.0f - std::clamp(node.proportionY, 0.0f, 1.0f);
    cell.weight = (tu - column < jointU || tv - row < jointV) ? 1.0f : 0.0f;
    cell.column = int32_t(std::clamp(column, -2.0e9f, 2.0e9f));
    cell.row = int32_t(std::clamp(row, -2.0e9f, 2.0e9f));
    return cell;
}

// A veneer: the point on the face's own plane, as box-projected texture coordinates (s, t),
// laid out as (s, 0, t) so that veins run across s and wood shows its long grain along t.
Vec3 veneerPoint(const Vec3& p, const Vec3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return {p.y, 0.0f, p.z};
    if (ay >= az)
        return {p.x, 0.0f, p.z};
    return {p.x, 0.0f, p.y};
}

float imageWeight(const ProcedureNode& node, float u, float v, const SurfaceFootprint& f = {})
{
    float sx, sy;
    const float x = MapShading::tiled(u, node.imageTileWidthMeters, node.imageMirrorTiles, sx);
    const float y = MapShading::tiled(v, node.imageTileHeightMeters, node.imageMirrorTiles, sy);
    sx /= std::max(1e-6f, node.imageTileWidthMeters);
    sy /= std::max(1e-6f, node.imageTileHeightMeters);
    const TextureFootprint area{f.du1 * sx, f.dv1 * sy, f.du2 * sx, f.dv2 * sy};
    return std::clamp(node.image->lookup(x, y, area).luminance(), 0.0f, 1.0f);
}

float weightAt(const ProcedureNode& node, const PatternPoint& at, TileCell* tile)
{
    Vec3 p = at.p;
    if (node.veneer) [[unlikely]]
        p = veneerPoint(p, at.n);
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
        const TileCell cell = tileAt(node, at.p, at.n);
        if (tile)
            *tile = cell;
        return cell.weight;
    }
    case ProcedureType::Blend:
        if (node.image) [[unlikely]]
            return imageWeight(node, at.u, at.v, at.area);
        return std::clamp(node.proportion, 0.0f, 1.0f);
    case ProcedureType::AngularBlend: {
        const float theta = std::acos(std::clamp(at.n.z, -1.0f, 1.0f));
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

// The node's bump: the second child lies `depth` metres per unit weight below the first; its
// slopes by central differences `step` metres either side along the two tangents.
void addNodeBump(const ProcedureNode& node, const PatternPoint& at, PatternChoice& out)
{
    float depth = 0.0f, step = 0.0f;
    switch (node.type) {
    case ProcedureType::Tile: {
        // The joint is a groove: its depth half the joint's width times the bump, bevelled over
        // a quarter of the width at each edge.
        const float jointU = (1.0f - std::clamp(node.proportion, 0.0f, 1.0f)) * std::fabs(node.scale.x);
        const float jointV = (1.0f - std::clamp(node.proportionY, 0.0f, 1.0f)) * std::fabs(node.scale.y);
        float joint = jointU > 0.0f ? jointU : jointV;
        if (jointV > 0.0f)
            joint = std::min(joint, jointV);
        if (!(joint > 0.0f))
            return;
        depth = 0.5f * joint;
        step = 0.25f * joint;
        break;
    }
    case ProcedureType::Blend: {
        if (!node.image || node.image->width() <= 0)
            return;
        // As a bump map: white a hundredth of the picture's tile width away from black; half a
        // pixel either side.
        depth = 0.01f * node.imageTileWidthMeters;
        step = 0.5f * node.imageTileWidthMeters / float(node.image->width());
        break;
    }
    case ProcedureType::Marble:
    case ProcedureType::Granite:
    case ProcedureType::Wood:
    case ProcedureType::Fractal: {
        const Vec3& s = node.scale;
        const float cell = std::max(1e-6f, (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0f);
        // As the procedural bumps: heights a quarter cell per unit, a tenth of a cell either side.
        depth = 0.25f * cell;
        step = 0.1f * cell;
        break;
    }
    default:
        return;  // no pattern over the surface: nothing to bump
    }
    if (!(step > 0.0f))
        return;
    auto shifted = [&](const Vec3& dirObject, float du, float dv, float sign) {
        PatternPoint q = at;
        q.p += dirObject * (sign * step);
        q.u += du * sign * step;
        q.v += dv * sign * step;
        return weightAt(node, q, nullptr);
    };
    const float k = -std::clamp(node.bump, -5.0f, 5.0f) * depth / (2.0f * step);
    out.slopeT += k * (shifted(at.tObject, at.duT, at.dvT, 1.0f) - shifted(at.tObject, at.duT, at.dvT, -1.0f));
    out.slopeB += k * (shifted(at.bObject, at.duB, at.dvB, 1.0f) - shifted(at.bObject, at.duB, at.dvB, -1.0f));
}

// A tile's own random numbers in -1..1, four per tile.
float tileRandom(const TileCell& cell, int32_t node, int32_t which)
{
    return 2.0f * Noise::unit(Noise::hash(cell.column, cell.row, node * 8 + which)) - 1.0f;
}

void varyTile(const ProcedureNode& node, const TileCell& cell, int32_t index, PatternPoint& at, PatternChoice& out)
{
    const Rgb& cv = node.colorVariation;
    if (cv.r != 0.0f || cv.g != 0.0f || cv.b != 0.0f) {
        const float r = tileRandom(cell, index, 0);
        out.colorScale *= Rgb(std::max(0.0f, 1.0f + r * cv.r), std::max(0.0f, 1.0f + r * cv.g),
                              std::max(0.0f, 1.0f + r * cv.b));
    }
    const Vec3& pv = node.positionVariation;
    if (pv.x != 0.0f || pv.y != 0.0f || pv.z != 0.0f) {
        const Vec3 shift(pv.x * tileRandom(cell, index, 1), pv.y * tileRandom(cell, index, 2),
                         pv.z * tileRandom(cell, index, 3));
        at.p += shift;
        out.offset += shift;
        // The texture coordinates of the tile's plane move with it.
        at.u += shift[cell.a];
        at.v += shift[cell.b];
        out.du += shift[cell.a];
        out.dv += shift[cell.b];
    }
}

}  // namespace

float Procedures::secondWeight(const ProcedureNode& node, const Vec3& p, const Vec3& n)
{
    PatternPoint at;
    at.p = p;
    at.n = n;
    return weightAt(node, at, nullptr);
}

float Procedures::secondWeight(const ProcedureNode& node, const PatternPoint& at)
{
    return weightAt(node, at, nullptr);
}

PatternChoice Procedures::choose(const MaterialGraph& graph, const PatternPoint& point, float u, bool bumps)
{
    PatternChoice out;
    PatternPoint at = point;
    int32_t ref = graph.procedures.empty() ? leafRef(0) : 0;
    // A well-formed graph is a tree; the bound only guards against a malformed one.
    for (size_t steps = 0; ref >= 0 && size_t(ref) < graph.procedures.size() && steps <= graph.procedures.size();
         ++steps) {
        const ProcedureNode& node = graph.procedures[size_t(ref)];
        TileCell cell;
        const float w = weightAt(node, at, &cell);
        if (bumps && node.bump != 0.0f) [[unlikely]]
            addNodeBump(node, at, out);
        if (u < w) {
            u = u / w;
            ref = node.child[1];
        } else {
            u = (u - w) / std::max(1e-12f, 1.0f - w);
            if (node.type == ProcedureType::Tile) [[unlikely]]
                varyTile(node, cell, ref, at, out);
            ref = node.child[0];
        }
        u = std::min(u, 0.99999994f);
    }
    const uint32_t leaf = ref >= 0 ? 0u : leafIndexOf(ref);
    out.leaf = &graph.leaves[std::min<size_t>(leaf, graph.leaves.size() - 1)];
    return out;
}

const Material& Procedures::pickLeaf(const MaterialGraph& graph, const Vec3& p, const Vec3& n, float u)
{
    PatternPoint at;
    at.p = p;
    at.n = n;
    return *choose(graph, at, u, false).leaf;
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
