#include "geometry/Displacement.h"

#include "shading/MapShading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace kycore {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// The box projection of the renderer's colour maps on meshes without texture coordinates: the
// axis of the face normal's largest component (0 x, 1 y, 2 z) is dropped.
int boxAxis(const Vec3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

void boxProject(const Vec3& q, int axis, float& u, float& v)
{
    u = axis == 0 ? q.y : q.x;
    v = axis == 2 ? q.y : q.z;
}
constexpr int kMaxPasses = 48;

// An open-addressing map from an unordered pair of 32-bit ids to a 32-bit value.
class PairMap {
public:
    explicit PairMap(size_t expected)
    {
        size_t cap = 16;
        while (cap < 2 * expected)
            cap *= 2;
        m_keys.assign(cap, kEmpty);
        m_values.resize(cap);
    }

    static uint64_t key(uint32_t a, uint32_t b)
    {
        return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
    }

    // The value of the pair, or kNone.
    uint32_t find(uint64_t k) const
    {
        for (size_t i = slot(k);; i = (i + 1) & (m_keys.size() - 1)) {
            if (m_keys[i] == k)
                return m_values[i];
            if (m_keys[i] == kEmpty)
                return kNone;
        }
    }

    // The value of the pair; a new pair gets value and inserted is set.
    uint32_t& insert(uint64_t k, uint32_t value, bool& inserted)
    {
        if (2 * (m_size + 1) > m_keys.size())
            grow();
        for (size_t i = slot(k);; i = (i + 1) & (m_keys.size() - 1)) {
            if (m_keys[i] == k) {
                inserted = false;
                return m_values[i];
            }
            if (m_keys[i] == kEmpty) {
                m_keys[i] = k;
                m_values[i] = value;
                ++m_size;
                inserted = true;
                return m_values[i];
            }
        }
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    size_t slot(uint64_t k) const
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        k *= 0xc4ceb9fe1a85ec53ull;
        k ^= k >> 33;
        return size_t(k) & (m_keys.size() - 1);
    }

    void grow()
    {
        std::vector<uint64_t> keys(m_keys.size() * 2, kEmpty);
        std::vector<uint32_t> values(keys.size());
        keys.swap(m_keys);
        values.swap(m_values);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty)
                for (size_t j = slot(keys[i]);; j = (j + 1) & (m_keys.size() - 1))
                    if (m_keys[j] == kEmpty) {
                        m_keys[j] = keys[i];
                        m_values[j] = values[i];
                        break;
                    }
    }

    std::vector<uint64_t> m_keys;
    std::vector<uint32_t> m_values;
    size_t m_size = 0;
};

// The surface being diced: vertices with their welded point, faces with their material and
// the facet size they are diced to (object units; infinite for faces that are not displaced).
struct Work {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;  // empty when the mesh had none
    std::vector<float> uvs;
    std::vector<uint32_t> points;  // welded point of each vertex
    uint32_t pointCount = 0;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> materials;
    std::vector<float> facets;
};

uint32_t faceMaterialOf(const Mesh& mesh, size_t f, int materialOverride)
{
    return materialOverride >= 0 ? uint32_t(materialOverride) : mesh.faceMaterial(f);
}

// The mesh as the dicing's starting surface. Without texture coordinates each vertex is kept
// once per projection axis of its faces (its box-projected coordinates differ per axis); a
// mesh without normals is split the same way, so its creases between axes stay sharp.
Work startSurface(const Mesh& mesh, const std::vector<Material>& materials, int materialOverride, float scale)
{
    Work w;
    const bool boxProjected = mesh.uvs.empty();
    const bool splitByAxis = boxProjected || mesh.normals.empty();
    const bool keepNormals = !mesh.normals.empty();
    std::vector<uint32_t> remap(mesh.positions.size() * (splitByAxis ? 3 : 1), kNone);
    const size_t faces = mesh.triangleCount();
    w.indices.reserve(3 * faces);
    w.materials.reserve(faces);
    w.facets.reserve(faces);
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t* tri = &mesh.indices[3 * f];
        const int axis = boxAxis(
            cross(mesh.positions[tri[1]] - mesh.positions[tri[0]], mesh.positions[tri[2]] - mesh.positions[tri[0]]));
        for (int c = 0; c < 3; ++c) {
            const uint32_t src = tri[c];
            uint32_t& dst = remap[splitByAxis ? 3 * size_t(src) + size_t(axis) : size_t(src)];
            if (dst == kNone) {
                dst = uint32_t(w.positions.size());
                w.positions.push_back(mesh.positions[src]);
                if (keepNormals)
                    w.normals.push_back(mesh.normals[src]);
                float u, v;
                if (boxProjected) {
                    boxProject(mesh.positions[src] * scale, axis, u, v);
                } else {
                    u = mesh.uvs[2 * size_t(src)];
                    v = mesh.uvs[2 * size_t(src) + 1];
                }
                w.uvs.push_back(u);
                w.uvs.push_back(v);
            }
            w.indices.push_back(dst);
        }
        const uint32_t mi = faceMaterialOf(mesh, f, materialOverride);
        w.materials.push_back(mi);
        const Material& m = materials[mi];
        w.facets.push_back(m.displaces() ? std::max(1e-5f, m.displacement.facetSizeMeters) / scale
                                         : std::numeric_limits<float>::infinity());
    }

    // Weld: vertices at exactly the same position are one point.
    struct PositionHash {
        size_t operator()(const Vec3& p) const
        {
            uint32_t b[3];
            std::memcpy(b, &p.x, 4);
            std::memcpy(b + 1, &p.y, 4);
            std::memcpy(b + 2, &p.z, 4);
            return (size_t(b[0]) * 73856093u) ^ (size_t(b[1]) * 19349663u) ^ (size_t(b[2]) * 83492791u);
        }
    };
    struct PositionEqual {
        bool operator()(const Vec3& a, const Vec3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
    };
    std::unordered_map<Vec3, uint32_t, PositionHash, PositionEqual> welded;
    welded.reserve(w.positions.size());
    w.points.resize(w.positions.size());
    for (size_t v = 0; v < w.positions.size(); ++v) {
        const auto [it, inserted] = welded.try_emplace(w.positions[v], w.pointCount);
        if (inserted)
            ++w.pointCount;
        w.points[v] = it->second;
    }
    return w;
}

// One round of splitting every edge longer than its faces' facet size; within the limit the
// longest edges go first. Returns false when nothing was split.
bool splitPass(Work& w, uint64_t triangleLimit, bool& capped)
{
    const size_t faces = w.materials.size();
    // Edges to split, by welded point pair.
    PairMap marked(faces);
    std::vector<float> lengths;
    std::vector<uint32_t> users;
    for (size_t f = 0; f < faces; ++f) {
        const float facet = w.facets[f];
        if (!std::isfinite(facet))
            continue;
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = w.indices[3 * f + size_t(e)], b = w.indices[3 * f + size_t((e + 1) % 3)];
            const float len = length(w.positions[b] - w.positions[a]);
            if (!(len > facet))
                continue;
            bool inserted;
            marked.insert(PairMap::key(w.points[a], w.points[b]), uint32_t(lengths.size()), inserted);
            if (inserted) {
                lengths.push_back(len);
                users.push_back(0);
            }
        }
    }
    if (lengths.empty())
        return false;
    // Each split edge adds one triangle per face that has it.
    uint64_t added = 0;
    for (size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = w.indices[3 * f + size_t(e)], b = w.indices[3 * f + size_t((e + 1) % 3)];
            const uint32_t k = marked.find(PairMap::key(w.points[a], w.points[b]));
            if (k != kNone) {
                ++users[k];
                ++added;
            }
        }
    std::vector<uint8_t> selected(lengths.size(), 1);
    if (uint64_t(faces) + added > triangleLimit) {
        capped = true;
        std::vector<uint32_t> order(lengths.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return lengths[x] > lengths[y]; });
        uint64_t budget = triangleLimit > faces ? triangleLimit - faces : 0;
        std::fill(selected.begin(), selected.end(), 0);
        for (uint32_t k : order) {
            if (users[k] > budget)
                break;
            budget -= users[k];
            selected[k] = 1;
        }
        if (std::find(selected.begin(), selected.end(), 1) == selected.end())
            return false;
    }

    std::vector<uint32_t> midPoints(lengths.size(), kNone);
    PairMap midVertices(lengths.size());
    auto midpoint = [&](uint32_t a, uint32_t b, uint32_t edge) {
        bool inserted;
        uint32_t& v = midVertices.insert(PairMap::key(a, b), uint32_t(w.positions.size()), inserted);
        if (inserted) {
            // The sum is the same whichever end comes first: vertices of one point meet exactly.
            w.positions.push_back((w.positions[a] + w.positions[b]) * 0.5f);
            if (!w.normals.empty()) {
                const Vec3 n = w.normals[a] + w.normals[b];
                w.normals.push_back(length(n) > 0.0f ? normalize(n) : w.normals[a]);
            }
            w.uvs.push_back(0.5f * (w.uvs[2 * size_t(a)] + w.uvs[2 * size_t(b)]));
            w.uvs.push_back(0.5f * (w.uvs[2 * size_t(a) + 1] + w.uvs[2 * size_t(b) + 1]));
            if (midPoints[edge] == kNone)
                midPoints[edge] = w.pointCount++;
            w.points.push_back(midPoints[edge]);
        }
        return v;
    };

    std::vector<uint32_t> indices;
    std::vector<uint32_t> materials;
    std::vector<float> facets;
    indices.reserve(3 * (faces + added));
    materials.reserve(faces + added);
    facets.reserve(faces + added);
    auto emit = [&](uint32_t a, uint32_t b, uint32_t c, size_t parent) {
        indices.insert(indices.end(), {a, b, c});
        materials.push_back(w.materials[parent]);
        facets.push_back(w.facets[parent]);
    };
    for (size_t f = 0; f < faces; ++f) {
        uint32_t v[3] = {w.indices[3 * f], w.indices[3 * f + 1], w.indices[3 * f + 2]};
        uint32_t edge[3];
        int count = 0;
        for (int e = 0; e < 3; ++e) {
            const uint32_t k = marked.find(PairMap::key(w.points[v[e]], w.points[v[(e + 1) % 3]]));
            edge[e] = k != kNone && selected[k] ? k : kNone;
            count += edge[e] != kNone;
        }
        if (count == 0) {
            emit(v[0], v[1], v[2], f);
            continue;
        }
        if (count == 3) {
            const uint32_t ab = midpoint(v[0], v[1], edge[0]), bc = midpoint(v[1], v[2], edge[1]),
                           ca = midpoint(v[2], v[0], edge[2]);
            emit(v[0], ab, ca, f);
            emit(ab, v[1], bc, f);
            emit(ca, bc, v[2], f);
            emit(ab, bc, ca, f);
            continue;
        }
        // Turn the face (keeping its winding) so that the split edges come first.
        int turn = 0;
        if (count == 1)
            turn = edge[0] != kNone ? 0 : (edge[1] != kNone ? 1 : 2);
        else
            turn = edge[2] == kNone ? 0 : (edge[0] == kNone ? 1 : 2);
        const uint32_t a = v[turn], b = v[(turn + 1) % 3], c = v[(turn + 2) % 3];
        const uint32_t eab = edge[turn], ebc = edge[(turn + 1) % 3];
        if (count == 1) {
            const uint32_t m = midpoint(a, b, eab);
            emit(a, m, c, f);
            emit(m, b, c, f);
            continue;
        }
        const uint32_t mab = midpoint(a, b, eab), mbc = midpoint(b, c, ebc);
        emit(mab, b, mbc, f);
        // The rest is a quad a, mab, mbc, c: cut along its shorter diagonal.
        if (length(w.positions[mbc] - w.positions[a]) <= length(w.positions[c] - w.positions[mab])) {
            emit(a, mab, mbc, f);
            emit(a, mbc, c, f);
        } else {
            emit(a, mab, c, f);
            emit(mab, mbc, c, f);
        }
    }
    w.indices.swap(indices);
    w.materials.swap(materials);
    w.facets.swap(facets);
    return !capped;
}

// The corner angle at each vertex of the face, for weighting normals.
void cornerAngles(const Vec3& p0, const Vec3& p1, const Vec3& p2, float out[3])
{
    auto angle = [](const Vec3& u, const Vec3& v) {
        const float lu = length(u), lv = length(v);
        if (!(lu > 0.0f) || !(lv > 0.0f))
            return 0.0f;
        return std::acos(std::clamp(dot(u, v) / (lu * lv), -1.0f, 1.0f));
    };
    out[0] = angle(p1 - p0, p2 - p0);
    out[1] = angle(p2 - p1, p0 - p1);
    out[2] = angle(p0 - p2, p1 - p2);
}

// What the face gives the normal of each of its corners: its unit normal weighted by the
// corner's angle. False for a face without area.
bool cornerNormals(const Vec3& p0, const Vec3& p1, const Vec3& p2, Vec3 out[3])
{
    const Vec3 n = cross(p1 - p0, p2 - p0);
    const float len = length(n);
    if (!(len > 0.0f))
        return false;
    float angles[3];
    cornerAngles(p0, p1, p2, angles);
    for (int c = 0; c < 3; ++c)
        out[c] = n * (angles[c] / len);
    return true;
}

}  // namespace

bool Displacement::applies(const Mesh& mesh, const std::vector<Material>& materials, int materialOverride)
{
    if (mesh.triangleCount() == 0)
        return false;
    if (materialOverride >= 0)
        return size_t(materialOverride) < materials.size() && materials[size_t(materialOverride)].displaces();
    if (mesh.faceMaterials.empty())
        return mesh.material < materials.size() && materials[mesh.material].displaces();
    for (uint32_t mi : mesh.faceMaterials)
        if (mi < materials.size() && materials[mi].displaces())
            return true;
    return false;
}

Mesh Displacement::apply(const Mesh& mesh, const std::vector<Material>& materials, int materialOverride, float scale,
                         uint64_t triangleLimit, bool& capped)
{
    capped = false;
    scale = scale > 0.0f ? scale : 1.0f;
    Work w = startSurface(mesh, materials, materialOverride, scale);
    for (int pass = 0; pass < kMaxPasses; ++pass)
        if (!splitPass(w, triangleLimit, capped))
            break;

    const size_t faces = w.materials.size();
    // Per welded point: the smoothed normal (corner-angle weighted over every face there) and
    // the mean height of the displaced faces' vertices there.
    std::vector<Vec3> pointNormals(w.pointCount);
    std::vector<float> heightSums(w.pointCount, 0.0f);
    std::vector<uint32_t> heightCounts(w.pointCount, 0);
    std::vector<uint32_t> sampledFor(w.positions.size(), kNone);
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t* tri = &w.indices[3 * f];
        Vec3 corner[3];
        if (!cornerNormals(w.positions[tri[0]], w.positions[tri[1]], w.positions[tri[2]], corner))
            continue;
        for (int c = 0; c < 3; ++c)
            pointNormals[w.points[tri[c]]] += corner[c];
        const uint32_t mi = w.materials[f];
        const Material& m = materials[mi];
        if (!m.displaces())
            continue;
        const DisplacementMap& d = m.displacement;
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = tri[c];
            if (sampledFor[v] == mi)
                continue;
            sampledFor[v] = mi;
            const MapCoordinates at = MapShading::mapPoint(d.map, w.uvs[2 * size_t(v)], w.uvs[2 * size_t(v) + 1]);
            float value = std::clamp(d.map.image->lookup(at.x, at.y).luminance(), 0.0f, 1.0f);
            if (d.map.invertChannels)
                value = 1.0f - value;
            heightSums[w.points[v]] += d.heightMeters * (value + d.zOffset) / scale;
            heightCounts[w.points[v]] += 1;
        }
    }
    // Where the mesh has normals they tell its outside (a mesh may be wound against them).
    if (!w.normals.empty()) {
        std::vector<Vec3> given(w.pointCount);
        for (size_t v = 0; v < w.positions.size(); ++v)
            given[w.points[v]] += w.normals[v];
        for (uint32_t pt = 0; pt < w.pointCount; ++pt)
            if (dot(pointNormals[pt], given[pt]) < 0.0f)
                pointNormals[pt] = -pointNormals[pt];
    }
    std::vector<uint8_t> moved(w.positions.size(), 0);
    std::vector<Vec3> pointPositions(w.pointCount);
    std::vector<uint8_t> pointDone(w.pointCount, 0);
    for (size_t v = 0; v < w.positions.size(); ++v) {
        const uint32_t pt = w.points[v];
        if (heightCounts[pt] == 0 || !(length(pointNormals[pt]) > 0.0f))
            continue;
        if (!pointDone[pt]) {
            pointPositions[pt] = w.positions[v] + normalize(pointNormals[pt]) * (heightSums[pt] / float(heightCounts[pt]));
            pointDone[pt] = 1;
        }
        w.positions[v] = pointPositions[pt];
        moved[v] = 1;
    }

    // Normals of the displaced surface, per vertex over its faces; vertices that did not move
    // keep the normals they had.
    std::vector<Vec3> normals(w.positions.size());
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t* tri = &w.indices[3 * f];
        Vec3 corner[3];
        if (!cornerNormals(w.positions[tri[0]], w.positions[tri[1]], w.positions[tri[2]], corner))
            continue;
        for (int c = 0; c < 3; ++c)
            normals[tri[c]] += corner[c];
    }
    Mesh out;
    for (size_t v = 0; v < normals.size(); ++v) {
        if (!w.normals.empty() && !moved[v])
            normals[v] = w.normals[v];
        else if (length(normals[v]) > 0.0f)
            normals[v] = normalize(normals[v]) * (!w.normals.empty() && dot(normals[v], w.normals[v]) < 0.0f ? -1.0f : 1.0f);
        else
            normals[v] = w.normals.empty() ? Vec3(0, 0, 1) : w.normals[v];
    }
    out.positions = std::move(w.positions);
    out.normals = std::move(normals);
    out.uvs = std::move(w.uvs);
    out.indices = std::move(w.indices);
    out.faceMaterials = std::move(w.materials);
    out.material = mesh.material;
    out.spheres = mesh.spheres;
    return out;
}

}  // namespace kycore
