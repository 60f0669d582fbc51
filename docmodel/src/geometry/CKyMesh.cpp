/*
 * Builds a triangle mesh in flat arrays: three floats per vertex for positions and normals, three
 * indices and one material per face. Begin empties the arrays and opens the mesh, vertices must
 * exist before the faces that index them, and End closes it and fills in the normals that were not
 * supplied. A sphere goes through the same vertex and face calls, so it can share a mesh with
 * other geometry. Adding a vertex or faces fails with -1 while the mesh is closed. Texture
 * coordinates stay empty until the first one is set, then keep two floats per vertex.
 */
#include "kyobjects/CKyMesh.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// A sphere at tessellation 1: segments round the equator, and half as many rings.
constexpr int kSphereSegments = 48;

// The segments of a sphere at the object's tessellation factor (its magnitude; 1 when unset).
int sphereSegments(float tessellation)
{
    // Zero and non-finite factors count as 1, and a negative one works by its size.
    const float t = std::isfinite(tessellation) && tessellation != 0.0f ? std::fabs(tessellation) : 1.0f;
    // Held to 8..480 and rounded down to even, because the ring count is half of it. A factor of
    // 0.27 gives 12.96, rounded to 13, then 12 segments and 6 rings.
    return std::clamp(int(std::lround(float(kSphereSegments) * t)), 8, 480) / 2 * 2;
}

}  // namespace

// Returns 0 for a kind other than kTriangles and leaves the present mesh as it was. The hints only
// reserve memory and are capped, so a huge hint cannot force a huge allocation; the arrays still
// grow past them.
int CKyMesh::Begin(int kind, int vertexHint, int faceHint, int flags, int layer)
{
    if (kind != kTriangles)
        return 0;
    m_Positions.clear();
    m_Normals.clear();
    m_HasNormal.clear();
    m_TexCoords.clear();
    m_Indices.clear();
    m_FaceMaterials.clear();
    m_BeginFlags = flags;
    m_Layer = layer < 0 ? 0 : layer;
    m_Material = 0;
    if (vertexHint > 0)
        m_Positions.reserve(static_cast<std::size_t>(std::min(vertexHint, 1 << 20)) * 3);
    if (faceHint > 0)
        m_Indices.reserve(static_cast<std::size_t>(std::min(faceHint, 1 << 20)) * 3);
    m_bOpen = true;
    return 1;
}

// The material applies to faces added from now on; with kAllFaces the faces already present change
// too. Negative numbers become 0.
void CKyMesh::SetMaterial(int material, int mode)
{
    m_Material = material < 0 ? 0 : material;
    if (mode == kAllFaces)
        std::fill(m_FaceMaterials.begin(), m_FaceMaterials.end(), m_Material);
}

// Returns the new vertex's index, or -1 with nothing stored when the mesh is closed, full or given
// a non-finite position.
int CKyMesh::AddVertex(float x, float y, float z, float nx, float ny, float nz, int flags)
{
    if (!m_bOpen || NumVertices() >= kMaxVertices || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return -1;
    // A zero or non-finite normal counts as missing, which avoids a division by zero below and
    // leaves End to compute one.
    const bool hasNormal = (flags & kVertexNormal) != 0 && std::isfinite(nx) && std::isfinite(ny) && std::isfinite(nz) &&
                           (nx != 0.0f || ny != 0.0f || nz != 0.0f);
    m_Positions.insert(m_Positions.end(), {x, y, z});
    if (hasNormal) {
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        m_Normals.insert(m_Normals.end(), {nx / len, ny / len, nz / len});
    } else {
        m_Normals.insert(m_Normals.end(), {0.0f, 0.0f, 0.0f});
    }
    m_HasNormal.push_back(hasNormal ? 1 : 0);
    // Once texture coordinates exist, a new vertex needs its own pair, or the array would fall out
    // of step with the positions.
    if (!m_TexCoords.empty())
        m_TexCoords.insert(m_TexCoords.end(), {0.0f, 0.0f});
    return NumVertices() - 1;
}

bool CKyMesh::SetTexCoord(int vertex, float u, float v)
{
    if (vertex < 0 || vertex >= NumVertices() || !std::isfinite(u) || !std::isfinite(v))
        return false;
    // The first call gives the existing vertices (0, 0), so those never set still have a valid
    // pair.
    if (m_TexCoords.empty())
        m_TexCoords.assign(static_cast<std::size_t>(NumVertices()) * 2, 0.0f);
    m_TexCoords[static_cast<std::size_t>(vertex) * 2] = u;
    m_TexCoords[static_cast<std::size_t>(vertex) * 2 + 1] = v;
    return true;
}

// Returns the index of the first face added. Every index is checked before anything is stored, so
// a refused call leaves the mesh unchanged.
int CKyMesh::AddFaces(int count, const int* indices)
{
    if (!m_bOpen || count <= 0 || !indices || count > kMaxFaces - NumFaces())
        return -1;
    const int nv = NumVertices();
    for (long long i = 0; i < 3ll * count; ++i)
        if (indices[i] < 0 || indices[i] >= nv)
            return -1;
    const int first = NumFaces();
    m_Indices.insert(m_Indices.end(), indices, indices + 3ll * count);
    m_FaceMaterials.insert(m_FaceMaterials.end(), static_cast<std::size_t>(count), m_Material);
    return first;
}

int CKyMesh::AddSphere(const float centre[3], float radius)
{
    return AddSphere(centre[0], centre[1], centre[2], radius);
}

int CKyMesh::AddSphere(float cx, float cy, float cz, float radius)
{
    if (!m_bOpen || !(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(cx) || !std::isfinite(cy) ||
        !std::isfinite(cz))
        return -1;
    // With the default 48 segments there are 24 rings, hence 49 * 25 = 1225 vertices and 48 * 46 =
    // 2208 triangles. Each row has one vertex more than it has segments: the seam is doubled so
    // that u can be 0 on one side and 1 on the other.
    const int segments = sphereSegments(m_Props.m_Tesselation), rings = segments / 2;
    const int base = NumVertices();
    const int needed = (segments + 1) * (rings + 1);
    if (base + needed > kMaxVertices)
        return -1;
    for (int r = 0; r <= rings; ++r) {
        const float v = float(r) / rings;
        const float theta = v * kPi;  // 0 at the north pole (+Z)
        for (int s = 0; s <= segments; ++s) {
            const float u = float(s) / segments;
            const float phi = u * 2.0f * kPi;
            const float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const int idx = AddVertex(cx + radius * n[0], cy + radius * n[1], cz + radius * n[2], n[0], n[1], n[2],
                                      kVertexNormal);
            SetTexCoord(idx, u, 1.0f - v);
        }
    }
    std::vector<int> tris;
    tris.reserve(static_cast<std::size_t>(segments * rings * 6));
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // a and b lie on the upper row, c and d below them. In the first row a and b meet at
            // the pole, in the last c and d do, so each of those quads keeps one triangle.
            const int a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
            // Counter-clockwise seen from outside; the pole triangles of zero area are left out.
            if (r != 0)
                tris.insert(tris.end(), {a, c, b});
            if (r != rings - 1)
                tris.insert(tris.end(), {b, c, d});
        }
    }
    return AddFaces(static_cast<int>(tris.size() / 3), tris.data());
}

// Returns 1 when the mesh has faces. A repeated call only reports this again, since the normals
// are already settled.
int CKyMesh::End()
{
    if (!m_bOpen)
        return NumFaces() > 0 ? 1 : 0;
    m_bOpen = false;
    // Missing normals: area-weighted average of the adjacent faces (or the face's own normal
    // for faceted meshes, which the renderer computes per face).
    std::vector<double> acc(m_Normals.size(), 0.0);
    for (std::size_t f = 0; f + 2 < m_Indices.size(); f += 3) {
        const float* p0 = &m_Positions[static_cast<std::size_t>(m_Indices[f]) * 3];
        const float* p1 = &m_Positions[static_cast<std::size_t>(m_Indices[f + 1]) * 3];
        const float* p2 = &m_Positions[static_cast<std::size_t>(m_Indices[f + 2]) * 3];
        const double e1[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
        const double e2[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
        // The cross product is left at its full length, twice the triangle's area, which is what
        // weights the average by area.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (int k = 0; k < 3; ++k) {
            const auto v = static_cast<std::size_t>(m_Indices[f + static_cast<std::size_t>(k)]);
            for (int c = 0; c < 3; ++c)
                acc[v * 3 + static_cast<std::size_t>(c)] += n[c];
        }
    }
    for (std::size_t v = 0; v < m_HasNormal.size(); ++v) {
        if (m_HasNormal[v])
            continue;
        // A vertex that no face uses, or whose face normals cancel out, has length 0 and gets +Z.
        const double len = std::sqrt(acc[v * 3] * acc[v * 3] + acc[v * 3 + 1] * acc[v * 3 + 1] + acc[v * 3 + 2] * acc[v * 3 + 2]);
        for (int c = 0; c < 3; ++c)
            m_Normals[v * 3 + static_cast<std::size_t>(c)] =
                len > 0.0 ? static_cast<float>(acc[v * 3 + static_cast<std::size_t>(c)] / len) : (c == 2 ? 1.0f : 0.0f);
    }
    return NumFaces() > 0 ? 1 : 0;
}

// Covers all vertices, including those no face uses. With no vertices it returns false and leaves
// min and max untouched.
bool CKyMesh::Bounds(float min[3], float max[3]) const
{
    if (m_Positions.empty())
        return false;
    for (int k = 0; k < 3; ++k)
        min[k] = max[k] = m_Positions[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < m_Positions.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], m_Positions[i + static_cast<std::size_t>(k)]);
            max[k] = std::max(max[k], m_Positions[i + static_cast<std::size_t>(k)]);
        }
    return true;
}
