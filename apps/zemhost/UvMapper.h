// Texture-coordinate projections the host's mapping tools apply to objects. Any thread.
#pragma once

#include "DrawingMesh.h"

#include <memory>

namespace uv_mapper {

enum class Projection { Planar, Box, Cylindrical, Spherical };

// A copy of the mesh with texture coordinates projected from its own extent; one texture tile
// covers tileSize drawing units (planar and box), or the full turn (cylindrical, spherical).
std::shared_ptr<DrawingMesh> apply(const DrawingMesh& mesh, Projection projection, float tileSize);

}  // namespace uv_mapper
