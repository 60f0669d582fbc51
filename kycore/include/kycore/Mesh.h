// Object-space geometry: a triangle mesh with optional normals and texture coordinates, a
// material per face, and analytic spheres. Filled by the document model before a render;
// read-only once added to a Scene.
#pragma once

#include "kycore/Math.h"

#include <cstdint>
#include <vector>

namespace kycore {

struct Sphere {
    Vec3 center;
    float radiusMeters = 1.0f;
    uint32_t material = 0;
};

struct Mesh {
    std::vector<Vec3> positions;        // metres
    std::vector<Vec3> normals;          // per vertex, or empty (faceted)
    std::vector<float> uvs;             // two per vertex (u, v), or empty (box projection)
    std::vector<uint32_t> indices;      // three per triangle
    std::vector<uint32_t> faceMaterials;  // one per triangle, or empty: material for every face
    uint32_t material = 0;              // material index of faces without their own
    std::vector<Sphere> spheres;

    size_t triangleCount() const { return indices.size() / 3; }
    uint32_t faceMaterial(size_t face) const
    {
        return face < faceMaterials.size() ? faceMaterials[face] : material;
    }
};

}  // namespace kycore
