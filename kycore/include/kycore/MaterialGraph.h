// A material made of patterns: procedure nodes that mix two children, each child another
// procedure or a plain leaf Material. A Material whose `graph` is set is decided per hit by
// walking the graph from its root (procedures[0]); see docs/shading.md for every pattern.
// Plain data; read-only in a render.
#pragma once

#include "kycore/Material.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kycore {

enum class ProcedureType : uint8_t {
    Marble = 0,
    Granite = 1,
    Wood = 2,
    Tile = 3,
    Blend = 5,
    AngularBlend = 7,
    Fractal = 11,
    FirstChild = 255,  // any other procedure: shows its first child
};

// A child of a procedure: >= 0 another procedure's index, < 0 the leaf leafRef(i) = -1 - i.
constexpr int32_t leafRef(uint32_t leafIndex) { return -1 - int32_t(leafIndex); }
constexpr uint32_t leafIndexOf(int32_t ref) { return uint32_t(-1 - ref); }

struct ProcedureNode {
    ProcedureType type = ProcedureType::Blend;
    int32_t child[2] = {leafRef(0), leafRef(0)};
    Vec3 scale{0.3f, 0.3f, 0.3f};  // metres of one pattern cell (tile: x, y of a tile)
    float proportion = 0.5f;       // share of the first child (blend: share of the second)
    float proportionY = 0.5f;      // tile: 1 - joint y / tile y
    float blend = 0.5f;            // 0..1 softness of the pattern's edges
    float turbulence = 0.5f;       // 0..1 distortion of veins and rings
    int octaves = 2;               // fractal
    bool absoluteValue = false;    // fractal: |noise| per octave
    float angleStart = 0.0f;       // angular blend: radians between normal and up
    float angleStop = 1.5707964f;
    float exponent = 1.0f;
    float tileOffset = 0.0f;       // tile: 0..1 shift of every other row
    // The first child stands proud of the second by this (-1..2): the pattern's weight tilts the
    // shading normal wherever it changes.
    float bump = 0.0f;
    // Marble, granite, wood, fractal: the pattern is a sheet laid on each face (evaluated at the
    // face's box-projected coordinates) instead of a solid the object is cut from.
    bool veneer = false;
    // Tile: per tile, the tile's colour is scaled by 1 + r * colorVariation and its children
    // are shifted by r' * positionVariation metres (r, r' random in -1..1 per tile).
    Rgb colorVariation{0.0f, 0.0f, 0.0f};
    Vec3 positionVariation{0.0f, 0.0f, 0.0f};
    // Blend: when set, this picture's luminance at the texture coordinates (tiled like a colour
    // map) is the second child's share instead of `proportion`.
    std::shared_ptr<const Texture> image;
    float imageTileWidthMeters = 0.3048f;
    float imageTileHeightMeters = 0.3048f;
    bool imageMirrorTiles = false;
};

struct MaterialGraph {
    std::vector<Material> leaves;
    std::vector<ProcedureNode> procedures;  // procedures[0] is the root
};

}  // namespace kycore
