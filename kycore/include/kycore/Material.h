// The physically based surface model: the values one material gives the renderer. See
// docs/shading.md for how each value enters the scattering. Plain data; read-only in a render.
#pragma once

#include "kycore/Math.h"
#include "kycore/Texture.h"

#include <array>
#include <memory>

namespace kycore {

struct MaterialGraph;

enum class HighlightType : uint8_t { White = 0, Metallic = 1, Custom = 2 };

// How the reflection lobe treats light sources (the "Shader" of a material).
enum class ReflectionShader : uint8_t {
    Balanced = 0,              // highlights of small lights widened to stay visible on sharp finishes
    Glossy = 1,                // one lobe for highlights and reflections
    NoLightSourceReflections = 2,  // emitters are not seen in reflections; highlights stay
    NoLightSourceReflectionOrHighlight = 3,
    NoHighlight = 4,           // lights give no highlight; emitters are seen in reflections
    MonteCarlo = 5,            // the Standard engine shades glossy reflections with indirect light
};

// What a map's picture is: a standard picture driving the channels below (and optionally a
// bump), or a tangent-space normal map.
enum class MapKind : uint8_t { Standard = 0, Normal = 1 };

// A colour map: an image tiled over the surface at real-world size. A surface point (s, t)
// in metres is turned by -rotation, divided by the tile size and shifted by the offset (a
// fraction of the tile); every odd tile is mirrored when mirrorTiles is set.
// Channels other than the colour, bumps and normal maps: see docs/shading.md.
struct ColorMap {
    std::shared_ptr<const Texture> image;
    float tileWidthMeters = 1.0f;
    float tileHeightMeters = 1.0f;
    bool mirrorTiles = false;
    float rotationRadians = 0.0f;
    float offsetU = 0.0f;  // fraction of a tile
    float offsetV = 0.0f;
    float strength = 1.0f;  // 0..1 blend over the base colour
    bool colorChannel = true;      // the picture colours the surface (where it covers)
    // Where the picture's mask leaves the surface uncovered, the surface is a hole: rays and
    // shadows pass (coverage of the texture = probability that the surface is there).
    bool transparentMask = false;
    MapKind kind = MapKind::Standard;
    // Further channels of a standard map, each taking strength x coverage of its value from the
    // picture: reflection intensity and transparency from its stored values' luminance, the
    // highlight tint and the filter of transmitted light from its colour.
    bool specularChannel = false;
    bool specularColorChannel = false;
    bool transparencyChannel = false;
    bool transparentColorChannel = false;
    bool invertChannels = false;   // every channel, the bump and a normal map's relief use 1 - value
    float bump = 0.0f;             // standard maps: -5..5, the luminance as a height field
    float normalStrength = 1.0f;   // normal maps: scale of the tilt, negative inverts
    // The picture's values as stored (not linearised), for the intensity channels and bumps;
    // null: the image stands for them. A normal map keeps its stored normals in `image`.
    std::shared_ptr<const Texture> values;
};

// A displacement map: the surface is diced into facets about facetSizeMeters long when the
// scene is built, and each point moves along the smoothed surface normal by
// heightMeters x (map value + zOffset); the value (0 black .. 1 white) is the picture's
// brightness (1 - brightness with invertChannels), placed on the surface as a colour map is.
// Spheres are not displaced.
struct DisplacementMap {
    ColorMap map;                   // picture, placement and invertChannels (the rest unused)
    float heightMeters = 0.0f;      // of white above black
    float facetSizeMeters = 0.005f;
    float zOffset = 0.0f;           // -1 (the surface at white) .. 0 (at black)
};

// A procedural bump: a height field of noise (or pyramids) perturbing the shading normal.
enum class BumpPattern : uint8_t { Sandpaper = 0, Rubble = 1, Wrinkled = 2, Marbled = 3, Pyramid = 4 };
struct BumpLayer {
    BumpPattern pattern = BumpPattern::Sandpaper;
    float strength = 1.0f;         // -5..5; 1 tilts the normal by about 45 degrees at the steepest
    Vec3 scale{0.01f, 0.01f, 0.01f};  // metres of one pattern cell
};

struct Material {
    Rgb baseColor{0.8f, 0.8f, 0.8f};        // diffuse albedo 0..1
    float reflectionIntensity = 0.0f;        // 0..1
    float reflectionSharpness = 1.0f;        // 0..1, 1 = mirror
    HighlightType highlightType = HighlightType::White;
    Rgb highlightColor{1.0f, 1.0f, 1.0f};
    float highlightSaturation = 1.0f;        // 0..1, custom colour strength
    float fresnel = 0.0f;                    // 0..1 weighting of reflection by the Fresnel term
    ReflectionShader reflectionShader = ReflectionShader::Balanced;
    int reflectiveBounces = 0;               // 0 = the document's limit
    float transparency = 0.0f;               // 0..1
    float ior = 1.0f;                        // 1..3
    bool roughTransparency = false;          // "Allow Surface Roughness"
    float transparencyFresnel = 1.0f;        // 0..2 weighting of the dielectric Fresnel term
    float glow = 0.0f;                       // emission glow^4 * 200000 cd/m^2, tinted by the base colour
    int glowChannel = 0;                     // lighting channel of the emission
    bool reflectiveCaustics = false;         // Hybrid: its mirror reflections cast caustics
    std::array<ColorMap, 4> colorMaps{};
    // Patterns: when set, this material is a procedure tree and each hit is shaded as one of
    // the graph's leaves (the other fields then only stand for it where no hit is known).
    std::shared_ptr<const MaterialGraph> graph;
    std::array<BumpLayer, 5> bumps{};
    int bumpCount = 0;                       // bumps[0 .. bumpCount) apply
    bool cutouts = false;                    // some colour map has transparentMask set
    // Per-hit values that maps give a surface point (never set on a scene's material): the
    // highlight tint and the colour filtering transmitted light, instead of those the highlight
    // type and the base colour give.
    bool ownHighlightTint = false;
    Rgb highlightTint{1.0f, 1.0f, 1.0f};
    bool ownTransmitColor = false;
    Rgb transmitColor{1.0f, 1.0f, 1.0f};
    DisplacementMap displacement;            // none without a picture or height

    bool displaces() const { return displacement.map.image && displacement.heightMeters > 0.0f; }

    // Emitted luminance scale in cd/m^2 (before the colour).
    float glowLuminance() const { return glow * glow * glow * glow * 200000.0f; }
    bool emits() const { return glow > 0.0f; }
};

}  // namespace kycore
