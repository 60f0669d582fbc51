// Triangle geometry of one drawing object, in drawing units and drawing (Z-up) coordinates.
// Immutable once shared between objects and the viewport; edits make a copy. Any thread may read.
#pragma once

#include "Bounds.h"
#include "Vec3.h"

#include <cstdint>
#include <mutex>
#include <vector>

class DrawingMesh {
public:
    std::vector<Vec3> positions;
    // Per-vertex normals, or empty (the renderer then uses face normals).
    std::vector<Vec3> normals;
    // Two floats per vertex, or empty.
    std::vector<float> uvs;
    // Three indices per triangle.
    std::vector<std::uint32_t> indices;

    std::size_t triangleCount() const { return indices.size() / 3; }
    // Computed once, on first use: geometry is not changed after the mesh is shared.
    const Bounds& bounds() const;

    // Pairs of vertex indices of the edges worth drawing: boundary edges and edges whose two
    // faces meet at more than about 25 degrees. Computed once, on first use.
    const std::vector<std::uint32_t>& featureEdges() const;

private:
    mutable std::once_flag m_boundsOnce;
    mutable Bounds m_bounds;
    mutable std::once_flag m_edgesOnce;
    mutable std::vector<std::uint32_t> m_featureEdges;
};
