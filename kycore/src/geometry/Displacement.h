// Geometric displacement at scene build time: the faces of a mesh whose material has a
// displacement map are diced until their edges are about the map's facet size long, every
// vertex of them moves along the smoothed surface normal by the map's height, and the normals
// are recomputed. Called by Scene::commit on the thread that builds the scene.
//
// Dicing splits every edge longer than the facet size at its midpoint, decided per edge of
// the welded surface (vertices at the same position are one point), so neighbouring faces
// always share the new points and the surface stays closed. Points that several vertices
// share (the corners of a box-projected cube, a seam of texture coordinates) move by the
// mean of their heights along one direction. The result carries texture coordinates in
// metres: the mesh's own, or its box projection at the placement's scale, so colour maps
// stay where they were on the undisplaced surface.
#pragma once

#include "kycore/Material.h"
#include "kycore/Mesh.h"

#include <cstdint>
#include <vector>

namespace kycore {

class Displacement {
public:
    // Triangles of one displaced mesh at most: past it the longest edges are split first and
    // the rest stay longer than the facet size.
    static constexpr uint64_t kDefaultTriangleLimit = 2'000'000;

    // Some face of the mesh, under the material override (>= 0) or its own materials, is displaced.
    static bool applies(const Mesh& mesh, const std::vector<Material>& materials, int materialOverride);

    // The displaced copy of the mesh as placed at the uniform scale `scale` (heights and facet
    // sizes are metres of the world). capped tells whether the limit stopped the dicing.
    static Mesh apply(const Mesh& mesh, const std::vector<Material>& materials, int materialOverride, float scale,
                      uint64_t triangleLimit, bool& capped);
};

}  // namespace kycore
