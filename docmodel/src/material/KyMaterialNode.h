// One node of a CKyMaterial tree: a leaf's values or a procedure's values and its two
// children. Internal to KyObjects; copying a node copies its subtree (pictures are shared).
#pragma once

#include "kyobjects/CKyMaterial.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace kymat {

// Settings of one bump pattern. The pattern has no field of its own: it is the index in
// LeafValues::bumps, and the file stores that index.
struct BumpValues {
    int enabled = 0;
    float strength = 1.0f;
    float scale[3] = {0.01f, 0.01f, 0.01f};
};

// The initialisers serve twice: as the values of a new leaf, and as what remains when an attribute
// is missing from a loaded file.
struct LeafValues {
    float color[3] = {0.8f, 0.8f, 0.8f};
    float reflectionIntensity = 0.0f;
    float reflectionSharpness = 0.9f;
    int highlightType = CKyMaterial::kWhite;
    float highlightColor[3] = {1.0f, 1.0f, 1.0f};
    float highlightSaturation = 1.0f;
    float fresnel = 0.0f;
    int reflectionShader = 0;
    int reflectiveBounces = 0;
    int reflectiveCaustics = 0;
    int glossy = 0;

    float transparency = 0.0f;
    float ior = 1.5f;
    float translucency = 0.0f;
    float transparencyFresnel = 1.0f;
    float dispersion = 0.0f;
    float saturation = 1.0f;
    float glow = 0.0f;
    float scattering = 0.0f;
    float absorption = 0.0f;
    float scatteringDirection = 0.0f;
    int scatteringUnits = 1;
    int absorptionUnits = 1;
    int blurryTransparency = 0;
    int noDaylightPortal = 0;

    // Indexed by slot; an empty optional means the slot has no map, which differs from a map
    // without a picture.
    std::array<std::optional<CKyMaterialImage>, CKyMaterial::kMaxMaps> maps;
    std::array<BumpValues, CKyMaterial::kBumpPatterns> bumps;
};

struct ProcedureValues {
    float proportion = 0.5f;
    float proportionY = 0.5f;
    float blend = 0.5f;
    float turbulence = 0.5f;
    float nodeBump = 0.0f;
    int octaves = 2;
    int veneer = 0;
    int absoluteValue = 0;
    float nodeScale[3] = {0.3f, 0.3f, 0.3f};
    float angleLimit[2] = {0.0f, 1.5707964f};
    float exponent = 1.0f;
    float tileOffset = 0.0f;
    float colorVariation[3] = {0.0f, 0.0f, 0.0f};
    float positionVariation[3] = {0.0f, 0.0f, 0.0f};
    int useImage = 0;
    // Separate from useImage: either can be set without the other, and both are saved
    // independently.
    std::optional<CKyMaterialImage> blendImage;
    int blendMirrorTiles = 0;
    int blendUseAlpha = 0;
    int blendReverse = 0;
    float blendTileWidth = 0.3048f;
    float blendTileHeight = 0.3048f;
};

// The defaults a new procedure of this type starts with.
ProcedureValues procedureDefaults(int type);

} // namespace kymat

// Both value sets are present in each node, but leaf decides which one is saved and loaded. The
// children are owned here, so destroying a node destroys its subtree.
struct CKyMaterial::Node {
    bool leaf = true;
    int type = 0; // procedure type when !leaf
    std::u16string name;
    kymat::LeafValues leafValues;
    kymat::ProcedureValues procedure;
    std::unique_ptr<Node> child[2];

    Node() = default;
    // Recurses through the children, and null children stay null. Declaring this also suppresses
    // the implicit move, so even std::move on a Node copies the subtree; pass the unique_ptr
    // instead.
    Node(const Node& other)
        : leaf(other.leaf), type(other.type), name(other.name), leafValues(other.leafValues), procedure(other.procedure)
    {
        for (int i = 0; i < 2; ++i)
            if (other.child[i])
                child[i] = std::make_unique<Node>(*other.child[i]);
    }
    Node& operator=(const Node&) = delete;

    // Levels below this node: 0 for a leaf, 1 + max(0, 0) = 1 for a procedure over two leaves.
    int height() const
    {
        if (leaf)
            return 0;
        return 1 + std::max(child[0] ? child[0]->height() : 0, child[1] ? child[1]->height() : 0);
    }
    // Counts the node itself, so a procedure with two leaves gives 3.
    int count() const
    {
        return 1 + (child[0] ? child[0]->count() : 0) + (child[1] ? child[1]->count() : 0);
    }
};
