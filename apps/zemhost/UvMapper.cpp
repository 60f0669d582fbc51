/*
 * Computes texture coordinates for a mesh by projecting its vertices onto a plane, box, cylinder
 * or sphere placed from the mesh's own bounds. The result is a new mesh with two uv floats per
 * vertex; the input stays unchanged.
 */
#include "UvMapper.h"

#include <cmath>

namespace uv_mapper {

std::shared_ptr<DrawingMesh> apply(const DrawingMesh& mesh, Projection projection, float tileSize) {
    auto out = std::make_shared<DrawingMesh>();
    out->positions = mesh.positions;
    out->normals = mesh.normals;
    out->indices = mesh.indices;
    out->uvs.assign(2 * mesh.positions.size(), 0.0f);
    const float tile = tileSize > 0.0f ? tileSize : 1.0f;
    const Bounds& b = mesh.bounds();
    const Vec3 c = b.isEmpty() ? Vec3{} : b.center();
    const float pi = 3.1415927f;

    // Box mapping projects each vertex along the dominant axis of the faces that use it.
    std::vector<Vec3> vertexNormal;
    if (projection == Projection::Box) {
        vertexNormal.assign(mesh.positions.size(), Vec3{});
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Vec3& p0 = mesh.positions[mesh.indices[t]];
            // The cross product is left unnormalized: its length is twice the triangle's area, so
            // large faces weigh more in a shared vertex's normal.
            const Vec3 n = cross(mesh.positions[mesh.indices[t + 1]] - p0, mesh.positions[mesh.indices[t + 2]] - p0);
            for (int k = 0; k < 3; ++k) vertexNormal[mesh.indices[t + k]] += n;
        }
    }
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        // Planar and box coordinates start at 0 at the lowest corner, while the angles of the
        // round projections need the centre as origin.
        const Vec3 p = mesh.positions[i] - (projection == Projection::Planar || projection == Projection::Box ? b.lo : c);
        float u = 0.0f, v = 0.0f;
        switch (projection) {
        case Projection::Planar: u = p.x / tile; v = p.y / tile; break;
        case Projection::Box: {
            const Vec3 n = vertexNormal[i];
            const float ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
            // A normal of (0.2, 0.1, 0.9) projects along z and takes u, v from x, y. Ties prefer
            // z, so a vertex without triangles, whose normal is zero, does too.
            if (az >= ax && az >= ay) { u = p.x / tile; v = p.y / tile; }
            else if (ax >= ay) { u = p.y / tile; v = p.z / tile; }
            else { u = p.x / tile; v = p.z / tile; }
            break;
        }
        case Projection::Cylindrical:
            // Shifts the angle from -pi..pi to 0..1: a point straight along +y has pi/2 and gets u
            // = 0.75.
            u = (std::atan2(p.y, p.x) + pi) / (2.0f * pi);
            v = (mesh.positions[i].z - b.lo.z) / tile;
            break;
        case Projection::Spherical: {
            const float r = length(p);
            u = (std::atan2(p.y, p.x) + pi) / (2.0f * pi);
            // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. A
            // vertex at the centre has no direction and gets 0.
            v = r > 0.0f ? std::acos(std::clamp(p.z / r, -1.0f, 1.0f)) / pi : 0.0f;
            break;
        }
        }
        out->uvs[2 * i] = u;
        out->uvs[2 * i + 1] = v;
    }
    return out;
}

}  // namespace uv_mapper
