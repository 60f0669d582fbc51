// Tables of every stored value of materials and image maps with a distinctive test value, so
// tests can set them all and check them all (copies, files).
#pragma once

#include "kyobjects/CKyImageMap.h"
#include "kyobjects/CKyMaterial.h"

#include <vector>

namespace kytest {

// One row ties a getter and a setter to the value a test writes and expects back. Both are member
// pointers, so a row works on any object, as in (m.*v.get)(). Getters must be const and setters
// must take T by value and return nothing, or the row won't compile.
template <class Object, class T>
struct Value {
    // Used in failure messages, since the tests loop over the rows and would not show otherwise
    // which one failed.
    const char* name;
    T (Object::*get)() const;
    void (Object::*set)(T);
    T value;
};

using LeafFloat = Value<CKyMaterial, float>;
using LeafInt = Value<CKyMaterial, int>;
using MapFloat = Value<CKyImageMap, float>;
using MapInt = Value<CKyImageMap, int>;

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. A new row is picked up by setEveryLeafValue and by each test that loops over the table.
// Choose a value that differs from the default, because a value equal to it would hide a setter
// that does nothing or a leak into another node. The floats here differ from each other as well,
// so two mixed-up fields show.
inline const std::vector<LeafFloat>& leafFloats()
{
    static const std::vector<LeafFloat> t = {
        {"ReflectionIntensity", &CKyMaterial::ReflectionIntensity, &CKyMaterial::SetReflectionIntensity, 0.25f},
        {"ReflectionSharpness", &CKyMaterial::ReflectionSharpness, &CKyMaterial::SetReflectionSharpness, 0.37f},
        {"HighlightSaturation", &CKyMaterial::HighlightSaturation, &CKyMaterial::SetHighlightSaturation, 0.45f},
        {"Fresnel", &CKyMaterial::Fresnel, &CKyMaterial::SetFresnel, 0.55f},
        {"Transparency", &CKyMaterial::Transparency, &CKyMaterial::SetTransparency, 0.65f},
        {"IOR", &CKyMaterial::IOR, &CKyMaterial::SetIOR, 3.5f},
        {"Translucency", &CKyMaterial::Translucency, &CKyMaterial::SetTranslucency, 0.2f},
        {"TransparencyFresnel", &CKyMaterial::TransparencyFresnel, &CKyMaterial::SetTransparencyFresnel, 1.7f},
        {"Dispersion", &CKyMaterial::Dispersion, &CKyMaterial::SetDispersion, 0.123456789f},
        {"Saturation", &CKyMaterial::Saturation, &CKyMaterial::SetSaturation, 0.33f},
        {"Glow", &CKyMaterial::Glow, &CKyMaterial::SetGlow, 0.5f},
        {"Scattering", &CKyMaterial::Scattering, &CKyMaterial::SetScattering, 0.71f},
        {"Absorption", &CKyMaterial::Absorption, &CKyMaterial::SetAbsorption, 0.81f},
        {"ScatteringDirection", &CKyMaterial::ScatteringDirection, &CKyMaterial::SetScatteringDirection, -0.4f},
    };
    return t;
}

// Kept apart from the floats because the member pointer types differ. Many rows are 1, so only the
// name tells which of them failed.
inline const std::vector<LeafInt>& leafInts()
{
    static const std::vector<LeafInt> t = {
        {"HighlightType", &CKyMaterial::HighlightType, &CKyMaterial::SetHighlightType, 2},
        {"ReflectionShader", &CKyMaterial::ReflectionShader, &CKyMaterial::SetReflectionShader, 5},
        {"ReflectiveBounces", &CKyMaterial::ReflectiveBounces, &CKyMaterial::SetReflectiveBounces, 3},
        {"ReflectiveCaustics", &CKyMaterial::ReflectiveCaustics, &CKyMaterial::SetReflectiveCaustics, 1},
        {"Glossy", &CKyMaterial::Glossy, &CKyMaterial::SetGlossy, 1},
        {"ScatteringUnits", &CKyMaterial::ScatteringUnits, &CKyMaterial::SetScatteringUnits, 2},
        {"AbsorptionUnits", &CKyMaterial::AbsorptionUnits, &CKyMaterial::SetAbsorptionUnits, 0},
        {"BlurryTransparency", &CKyMaterial::BlurryTransparency, &CKyMaterial::SetBlurryTransparency, 1},
        {"NoDaylightPortal", &CKyMaterial::NoDaylightPortal, &CKyMaterial::SetNoDaylightPortal, 1},
        {"Sandpaper", &CKyMaterial::Sandpaper, &CKyMaterial::SetSandpaper, 1},
        {"Wrinkled", &CKyMaterial::Wrinkled, &CKyMaterial::SetWrinkled, 1},
        {"Pyramid", &CKyMaterial::Pyramid, &CKyMaterial::SetPyramid, 1},
    };
    return t;
}

// The row type is the one used for leaves, since both kinds of value are reached through
// CKyMaterial. The setters are meant for a procedure node: SetProportion, for one, is ignored on a
// leaf. The values 1.5, 7.25 and -0.75 also check that nothing is clamped to the range 0 to 1.
inline const std::vector<LeafFloat>& procedureFloats()
{
    static const std::vector<LeafFloat> t = {
        {"Proportion", &CKyMaterial::Proportion, &CKyMaterial::SetProportion, 0.9f},
        {"ProportionY", &CKyMaterial::ProportionY, &CKyMaterial::SetProportionY, 0.85f},
        {"Blend", &CKyMaterial::Blend, &CKyMaterial::SetBlend, 0.15f},
        {"Turbulence", &CKyMaterial::Turbulence, &CKyMaterial::SetTurbulence, 1.5f},
        {"NodeBump", &CKyMaterial::NodeBump, &CKyMaterial::SetNodeBump, -0.75f},
        {"Exponent", &CKyMaterial::Exponent, &CKyMaterial::SetExponent, 7.25f},
        {"TileOffset", &CKyMaterial::TileOffset, &CKyMaterial::SetTileOffset, 0.5f},
        {"BlendTileWidth", &CKyMaterial::BlendTileWidth, &CKyMaterial::SetBlendTileWidth, 0.61f},
        {"BlendTileHeight", &CKyMaterial::BlendTileHeight, &CKyMaterial::SetBlendTileHeight, 0.42f},
    };
    return t;
}

// These belong to a procedure node too, so the cursor must be on one before the rows are set or
// checked.
inline const std::vector<LeafInt>& procedureInts()
{
    static const std::vector<LeafInt> t = {
        {"Octaves", &CKyMaterial::Octaves, &CKyMaterial::SetOctaves, 17},
        {"Veneer", &CKyMaterial::Veneer, &CKyMaterial::SetVeneer, 1},
        {"AbsoluteValue", &CKyMaterial::AbsoluteValue, &CKyMaterial::SetAbsoluteValue, 1},
        {"UseImage", &CKyMaterial::UseImage, &CKyMaterial::SetUseImage, 1},
        {"BlendMirrorTiles", &CKyMaterial::BlendMirrorTiles, &CKyMaterial::SetBlendMirrorTiles, 1},
        {"BlendUseAlpha", &CKyMaterial::BlendUseAlpha, &CKyMaterial::SetBlendUseAlpha, 1},
        {"BlendReverse", &CKyMaterial::BlendReverse, &CKyMaterial::SetBlendReverse, 1},
    };
    return t;
}

// The same scheme for image maps, which are separate objects without a tree or cursor. The tile
// height is half the width, and the two offsets differ, so swapped axes show. Bump, ZOffset and
// Rotation are negative to check that the sign is kept.
inline const std::vector<MapFloat>& mapFloats()
{
    static const std::vector<MapFloat> t = {
        {"Strength", &CKyImageMap::Strength, &CKyImageMap::SetStrength, 0.4f},
        {"Bump", &CKyImageMap::Bump, &CKyImageMap::SetBump, -2.5f},
        {"NormalBump", &CKyImageMap::NormalBump, &CKyImageMap::SetNormalBump, 2.25f},
        {"DisplacementHeight", &CKyImageMap::DisplacementHeight, &CKyImageMap::SetDisplacementHeight, 0.005f},
        {"FacetSize", &CKyImageMap::FacetSize, &CKyImageMap::SetFacetSize, 0.0021f},
        {"ZOffset", &CKyImageMap::ZOffset, &CKyImageMap::SetZOffset, -0.3f},
        {"TileWidth", &CKyImageMap::TileWidth, &CKyImageMap::SetTileWidth, 0.3048f},
        {"TileHeight", &CKyImageMap::TileHeight, &CKyImageMap::SetTileHeight, 0.1524f},
        {"Rotation", &CKyImageMap::Rotation, &CKyImageMap::SetRotation, -1.2345f},
        {"OffsetX", &CKyImageMap::OffsetX, &CKyImageMap::SetOffsetX, 0.125f},
        {"OffsetY", &CKyImageMap::OffsetY, &CKyImageMap::SetOffsetY, 0.875f},
        {"MaskBlur", &CKyImageMap::MaskBlur, &CKyImageMap::SetMaskBlur, 0.2f},
        {"MaskSensitivity", &CKyImageMap::MaskSensitivity, &CKyImageMap::SetMaskSensitivity, 0.3f},
    };
    return t;
}

// Apart from MapType, which is 2, and ColorChannel, which is 0, the rows are 1.
inline const std::vector<MapInt>& mapInts()
{
    static const std::vector<MapInt> t = {
        {"MapType", &CKyImageMap::MapType, &CKyImageMap::SetMapType, 2},
        {"MirrorTiles", &CKyImageMap::MirrorTiles, &CKyImageMap::SetMirrorTiles, 1},
        {"ColorChannel", &CKyImageMap::ColorChannel, &CKyImageMap::SetColorChannel, 0},
        {"SpecularChannel", &CKyImageMap::SpecularChannel, &CKyImageMap::SetSpecularChannel, 1},
        {"SpecularColorChannel", &CKyImageMap::SpecularColorChannel, &CKyImageMap::SetSpecularColorChannel, 1},
        {"TransparencyChannel", &CKyImageMap::TransparencyChannel, &CKyImageMap::SetTransparencyChannel, 1},
        {"TransparentColorChannel", &CKyImageMap::TransparentColorChannel, &CKyImageMap::SetTransparentColorChannel, 1},
        {"InvertChannels", &CKyImageMap::InvertChannels, &CKyImageMap::SetInvertChannels, 1},
        {"MaskType", &CKyImageMap::MaskType, &CKyImageMap::SetMaskType, 1},
        {"ReverseMask", &CKyImageMap::ReverseMask, &CKyImageMap::SetReverseMask, 1},
        {"TransparentMask", &CKyImageMap::TransparentMask, &CKyImageMap::SetTransparentMask, 1},
    };
    return t;
}

// Fills a map so that a copy or a file can be compared against the same tables afterwards.
inline void setEveryMapValue(CKyImageMap& map)
{
    for (const auto& v : mapFloats())
        (map.*v.set)(v.value);
    for (const auto& v : mapInts())
        (map.*v.set)(v.value);
    // The mask colour has three components and doesn't fit a row with a single value, so a loop
    // over the tables doesn't check it; a test has to compare it by itself.
    map.SetMaskColor(0.1f, 0.2f, 0.3f);
}

// Writes to the node under the cursor, which must be a leaf, and doesn't move the cursor. Colours
// and bump patterns take several arguments and are set outside the tables, so tests must check
// them separately.
inline void setEveryLeafValue(CKyMaterial& m)
{
    for (const auto& v : leafFloats())
        (m.*v.set)(v.value);
    for (const auto& v : leafInts())
        (m.*v.set)(v.value);
    // Six different components, so swapped channels, or a highlight colour mixed up with the base
    // colour, show in a comparison.
    m.SetColor(0.11f, 0.22f, 0.33f);
    m.SetHighlightColor(0.44f, 0.55f, 0.66f);
    // Strength and scale depend on the index, so patterns stored in each other's place are
    // noticed. For i = 1 the strength is -2 and the scale is 0.02, 0.04, 0.06; for i = 4 they are
    // -5 and 0.05, 0.1, 0.15.
    for (int i = 0; i < CKyMaterial::kBumpPatterns; ++i) {
        m.SetBumpStrength(i, -1.0f - float(i));
        const float scale[3] = {0.01f * float(i + 1), 0.02f * float(i + 1), 0.03f * float(i + 1)};
        m.SetBumpScale(i, scale);
    }
}

// Needs the cursor on a procedure, so call CreateNode first; the cursor stays on the new
// procedure. As with leaves, the values set after the two loops are in no table.
inline void setEveryProcedureValue(CKyMaterial& m)
{
    for (const auto& v : procedureFloats())
        (m.*v.set)(v.value);
    for (const auto& v : procedureInts())
        (m.*v.set)(v.value);
    const float scale[3] = {0.2f, 0.3f, 0.4f};
    m.SetNodeScale(scale);
    // The value comes first and the index second, the other way round from SetBumpScale. The two
    // limits differ, so reading the wrong one shows.
    m.SetAngleLimit(0.25f, 0);
    m.SetAngleLimit(1.25f, 1);
    const float colours[3] = {0.1f, 0.2f, 0.3f};
    m.SetColorVariation(colours);
    // A negative, a zero and a large component check that the shift is kept with its sign and
    // isn't limited to 0 to 1.
    const float shift[3] = {-0.5f, 0.0f, 12.5f};
    m.SetPositionVariation(shift);
}

} // namespace kytest
