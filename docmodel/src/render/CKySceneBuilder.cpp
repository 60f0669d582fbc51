/*
 * Converts a document and one of its views into a render job: a committed scene, a camera, an
 * image size and region, and settings. Build drives the rest: materials come first, so that meshes
 * can refer to them by index, then meshes, portals with their instances, lights, camera,
 * environment and fog, and last the commit. Material trees are read through a cursor inside the
 * material, so the helpers that walk them move it and are given a copy. Document values are mostly
 * clamped or replaced on the way, and meshes are translated in parallel into slots reserved
 * beforehand.
 */
#include "render/CKySceneBuilder.h"

#include "kyobjects/CKyGoniometry.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialImage.h"
#include "kyobjects/CKyToolkit.h"
#include "image/KyImageCodec.h"
#include "kycore/MaterialGraph.h"
#include "kyobjects/CKyImagePixels.h"
#include "render/CKyEnvironmentBuilder.h"
#include "render/VertexWeld.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kycore;

namespace {

Vec3 vec(const float v[3])
{
    return {v[0], v[1], v[2]};
}

// Reads the picture without a null test, so callers check Pixels() first.
bool floatPicture(const CKyImageMap& map)
{
    return map.Pixels()->SampleFormat() == CKyImagePixels::Format::Float32;
}

// A picture as the kernel's linear colour texture (v = 0 the bottom row), with the mask's
// coverage per texel where the map has a mask. Maps without one share the picture's own.
std::shared_ptr<const Texture> textureOf(const CKyImageMap& map)
{
    // A null result tells the caller that there is no usable picture; translateLeaf then skips the
    // map.
    if (!map.Pixels() || map.Width() <= 0 || map.Height() <= 0)
        return nullptr;
    if (map.MaskType() == CKyImageMap::kMaskNone)
        return map.Pixels()->LinearTexture();
    // The map has a mask from here on, so a texture of its own is built: two maps may show one
    // picture through different masks.
    const CKyImagePixels& pixels = *map.Pixels();
    const bool isFloat = floatPicture(map);
    return Texture::make(map.Width(), map.Height(), false, true,
                         isFloat ? TexelPrecision::Float : TexelPrecision::Linear16, [&](int x, int y, float out[4]) {
                             float rgba[4];
                             pixels.Sample(x, y, rgba);
                             // Values of 8-bit pictures are sRGB-coded and are linearised, so a
                             // stored 0.5 becomes about 0.21; float values are taken as linear
                             // already.
                             for (int c = 0; c < 3; ++c)
                                 out[c] = isFloat ? rgba[c] : kyimg::srgbToLinear(rgba[c]);
                             out[3] = std::clamp(map.PixelOpacity(x, y), 0.0f, 1.0f);
                         });
}

// A picture's values as the file holds them (8-bit values / 255, not linearised; a float
// picture's own values), for maps whose pictures are data: intensities, heights and normals.
// With coverage, the mask's coverage per texel as well.
std::shared_ptr<const Texture> storedTexture(const CKyImageMap& map, bool withCoverage)
{
    if (!map.Pixels() || map.Width() <= 0 || map.Height() <= 0)
        return nullptr;
    const CKyImagePixels& pixels = *map.Pixels();
    // Coverage needs both the caller's request and a mask on the map. It also decides the
    // precision below, as a float picture stays float either way.
    const bool coverage = withCoverage && map.MaskType() != CKyImageMap::kMaskNone;
    // 16-bit levels hold every 8-bit value exactly and the coverage finely.
    const TexelPrecision precision = floatPicture(map) ? TexelPrecision::Float
                                     : coverage          ? TexelPrecision::Linear16
                                                         : TexelPrecision::Byte;
    return Texture::make(map.Width(), map.Height(), false, coverage, precision, [&](int x, int y, float out[4]) {
        float rgba[4];
        pixels.Sample(x, y, rgba);
        out[0] = rgba[0];
        out[1] = rgba[1];
        out[2] = rgba[2];
        // The fourth value is written only when the texture was made to hold coverage.
        if (coverage)
            out[3] = std::clamp(map.PixelOpacity(x, y), 0.0f, 1.0f);
    });
}

// A blend picture as the second child's share per texel (grey): the stored values' luminance or
// the alpha channel, reversed on request.
std::shared_ptr<const Texture> blendWeights(const CKyImageMap& map, bool alpha, bool reverse)
{
    if (!map.Pixels() || map.Width() <= 0 || map.Height() <= 0)
        return nullptr;
    const CKyImagePixels& pixels = *map.Pixels();
    return Texture::make(map.Width(), map.Height(), true, false,
                         floatPicture(map) ? TexelPrecision::Float : TexelPrecision::Linear16,
                         [&](int x, int y, float out[4]) {
                             float rgba[4];
                             pixels.Sample(x, y, rgba);
                             // The clamp comes before the reversal, so a float picture's value of
                             // 1.5 counts as 1 and reverses to 0, not to -0.5.
                             const float weight = std::clamp(alpha ? rgba[3] : Rgb(rgba[0], rgba[1], rgba[2]).luminance(), 0.0f, 1.0f);
                             out[0] = reverse ? 1.0f - weight : weight;
                         });
}

// Replaces NaN and infinities. std::clamp hands a NaN through unchanged, so callers apply this
// first and clamp the result.
float finiteOr(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Where a map's picture lies on the surface: tiling, mirroring, rotation and offset.
void placeMap(const CKyImageMap& image, ColorMap& cm)
{
    // A zero, negative or NaN size becomes one metre, which also keeps the divisions by the tile
    // size below from dividing by zero.
    cm.tileWidthMeters = image.TileWidth() > 0.0f ? image.TileWidth() : 1.0f;
    cm.tileHeightMeters = image.TileHeight() > 0.0f ? image.TileHeight() : 1.0f;
    cm.mirrorTiles = image.MirrorTiles() != 0;
    cm.rotationRadians = image.Rotation();
    // The document moves the picture along the surface by its offset (a fraction of the tile)
    // before turning it (CKyImageMap::MapCoordinates); the kernel adds its offset in the
    // picture's own turned axes: the same shift, turned and with the opposite sign.
    const float shiftS = image.OffsetX() * cm.tileWidthMeters, shiftT = image.OffsetY() * cm.tileHeightMeters;
    const float cs = std::cos(cm.rotationRadians), sn = std::sin(cm.rotationRadians);
    // Example: a 2 m by 1 m tile with offset X 0.25 and Y 0 is shifted by 0.5 m. Unrotated that
    // gives offsetU = -0.25 and offsetV = 0. Turned by 90 degrees (cs = 0, sn = 1) it gives
    // offsetU = 0 and offsetV = 0.5, because the shift now runs along the picture's other axis and
    // is divided by that axis's tile size.
    cm.offsetU = -(cs * shiftS + sn * shiftT) / cm.tileWidthMeters;
    cm.offsetV = -(-sn * shiftS + cs * shiftT) / cm.tileHeightMeters;
}

// The values of the material's current node, a leaf.
Material translateLeaf(const CKyMaterial& m, int glowChannel)
{
    // Reads whatever node the material's cursor stands on, so the caller must place the cursor on
    // a leaf first. The array c is scratch space, refilled before each use.
    Material out;
    float c[3];
    m.Color(c);
    out.baseColor = Rgb(c[0], c[1], c[2]);
    out.reflectionIntensity = m.ReflectionIntensity();
    out.reflectionSharpness = m.ReflectionSharpness();
    // The clamp before the cast keeps a document number outside the known range from becoming an
    // enum value that does not exist; the reflection shader is treated the same way.
    out.highlightType = HighlightType(std::clamp(m.HighlightType(), 0, 2));
    m.HighlightColor(c);
    out.highlightColor = Rgb(c[0], c[1], c[2]);
    out.highlightSaturation = m.HighlightSaturation();
    out.fresnel = m.Fresnel();
    out.reflectionShader = ReflectionShader(std::clamp(m.ReflectionShader(), 0, 5));
    out.reflectiveBounces = std::clamp(m.ReflectiveBounces(), 0, 5);
    out.transparency = m.Transparency();
    out.ior = m.IOR();
    out.roughTransparency = m.BlurryTransparency() != 0;
    out.transparencyFresnel = m.TransparencyFresnel();
    out.glow = std::max(0.0f, m.Glow());
    out.glowChannel = glowChannel;
    out.reflectiveCaustics = m.ReflectiveCaustics() != 0;
    // A map keeps its position number as its slot in colorMaps, so a skipped position leaves that
    // slot at its defaults and does not move the others.
    for (int pos = 0; pos < 4; ++pos) {
        const CKyMaterialImage* image = m.HasImage(pos) ? m.Image(pos) : nullptr;
        // Displacement maps change the geometry, not the shading: the first one, heights from
        // the grey levels as the file holds them (not linearised), so mid-grey is half the height.
        if (image && image->MapType() == CKyImageMap::kDisplacement && !out.displacement.map.image) {
            // The map counts as taken once map.image is set. If its picture gives no texture, the
            // slot stays free and a displacement map at a later position can still fill it.
            DisplacementMap& d = out.displacement;
            d.map.image = storedTexture(*image, false);
            if (!d.map.image)
                continue;
            placeMap(*image, d.map);
            d.map.invertChannels = image->InvertChannels() != 0;
            // Bad numbers get workable values: a height that is not finite becomes 0, a facet size
            // that is not finite becomes 5 mm, and smaller facets are raised to 0.01 mm so the
            // size stays above zero.
            d.heightMeters = std::max(0.0f, finiteOr(image->DisplacementHeight(), 0.0f));
            d.facetSizeMeters = std::max(1e-5f, finiteOr(image->FacetSize(), 0.005f));
            d.zOffset = std::clamp(finiteOr(image->ZOffset(), 0.0f), -1.0f, 0.0f);
            continue;
        }
        // A second displacement map also ends here, since its type is neither standard nor normal.
        if (!image || (image->MapType() != CKyImageMap::kStandard && image->MapType() != CKyImageMap::kNormal))
            continue;
        ColorMap& cm = out.colorMaps[size_t(pos)];
        const bool normal = image->MapType() == CKyImageMap::kNormal;
        // A normal map's picture holds directions, not colours: it is read as stored.
        cm.image = normal ? storedTexture(*image, true) : textureOf(*image);
        if (!cm.image)
            continue;
        placeMap(*image, cm);
        cm.strength = image->Strength();
        cm.invertChannels = image->InvertChannels() != 0;
        // A normal map takes no part in the channels below: its colour channel is switched off,
        // and the other channel flags keep their defaults. Its signed strength may run from -5 to
        // 5.
        if (normal) {
            cm.kind = MapKind::Normal;
            cm.colorChannel = false;
            cm.normalStrength = std::clamp(image->NormalBump(), -5.0f, 5.0f);
            continue;
        }
        cm.colorChannel = image->ColorChannel() != 0;
        cm.specularChannel = image->SpecularChannel() != 0;
        cm.specularColorChannel = image->SpecularColorChannel() != 0;
        cm.transparencyChannel = image->TransparencyChannel() != 0;
        cm.transparentColorChannel = image->TransparentColorChannel() != 0;
        cm.bump = std::clamp(image->Bump(), -5.0f, 5.0f);
        // These channels read plain numbers, so they get a second texture with the stored values
        // beside the linear colour one. It is built only when one of them is on, and without
        // coverage, which cm.image already holds.
        if (cm.specularChannel || cm.transparencyChannel || cm.bump != 0.0f)
            cm.values = storedTexture(*image, false);
        // The document's flag alone is not enough: the texture must really carry coverage. One
        // such map is enough to set cutouts for the whole leaf.
        cm.transparentMask = image->TransparentMask() != 0 && cm.image->hasCoverage();
        out.cutouts = out.cutouts || cm.transparentMask;
    }
    for (int pattern = 0; pattern < CKyMaterial::kBumpPatterns; ++pattern) {
        if (!m.BumpEnabled(pattern))
            continue;
        // Enabled patterns are packed from the front, and layer.pattern records which one each
        // layer is. With only patterns 1 and 3 enabled, they land in slots 0 and 1 and bumpCount
        // ends at 2.
        BumpLayer& layer = out.bumps[size_t(out.bumpCount++)];
        layer.pattern = BumpPattern(pattern);
        layer.strength = std::clamp(m.BumpStrength(pattern), -5.0f, 5.0f);
        m.BumpScale(pattern, c);
        // The sign is dropped, so the test below catches just an exact zero: a scale of (0.2,
        // -0.4, 0) becomes (0.2, 0.4, 0.3).
        layer.scale = Vec3(std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2]));
        // A pyramid's height does not depend on z; any other zero axis takes the mean of the rest.
        if (layer.scale.z <= 0.0f)
            layer.scale.z = 0.5f * (layer.scale.x + layer.scale.y);
    }
    return out;
}

// A node type not listed becomes FirstChild; translateNode still translates both of its children,
// so the graph keeps the shape of the tree.
ProcedureType procedureType(int nodeType)
{
    switch (nodeType) {
    case CKyMaterial::kMarble: return ProcedureType::Marble;
    case CKyMaterial::kGranite: return ProcedureType::Granite;
    case CKyMaterial::kWood: return ProcedureType::Wood;
    case CKyMaterial::kTile: return ProcedureType::Tile;
    case CKyMaterial::kBlend: return ProcedureType::Blend;
    case CKyMaterial::kAngularBlend: return ProcedureType::AngularBlend;
    case CKyMaterial::kFractal: return ProcedureType::Fractal;
    default: return ProcedureType::FirstChild;
    }
}

// Adds the subtree at (depth, path) of m to the graph; returns its reference. Moves m's cursor.
int32_t translateNode(CKyMaterial& m, int depth, int path, int glowChannel, MaterialGraph& graph)
{
    // The cursor must stand on this node before anything is read, and all of the node's values
    // must be read before the recursion below, which moves the cursor on to the children.
    m.SetMaterialTreePtr(depth, path);
    if (m.IsLeaf()) {
        // Leaves and procedures live in separate lists. A leaf's index is wrapped by leafRef so
        // that a child reference tells which list it points into; a procedure is referred to by
        // its bare index.
        graph.leaves.push_back(translateLeaf(m, glowChannel));
        return leafRef(uint32_t(graph.leaves.size() - 1));
    }
    ProcedureNode node;
    node.type = procedureType(m.NodeType());
    float v[3];
    m.NodeScale(v);
    node.scale = Vec3(std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]));
    node.proportion = std::clamp(m.Proportion(), 0.0f, 1.0f);
    node.proportionY = std::clamp(m.ProportionY(), 0.0f, 1.0f);
    node.blend = std::clamp(m.Blend(), 0.0f, 1.0f);
    node.turbulence = std::max(0.0f, m.Turbulence());
    node.octaves = std::clamp(m.Octaves(), 1, 100);
    node.absoluteValue = m.AbsoluteValue() != 0;
    node.angleStart = m.AngleLimit(0);
    node.angleStop = m.AngleLimit(1);
    node.exponent = std::clamp(m.Exponent(), 0.0f, 10.0f);
    node.tileOffset = std::clamp(m.TileOffset(), 0.0f, 1.0f);
    node.bump = std::clamp(finiteOr(m.NodeBump(), 0.0f), -5.0f, 5.0f);
    node.veneer = m.Veneer() != 0;
    m.ColorVariation(v);
    node.colorVariation = Rgb(std::clamp(finiteOr(v[0], 0.0f), 0.0f, 1.0f), std::clamp(finiteOr(v[1], 0.0f), 0.0f, 1.0f),
                              std::clamp(finiteOr(v[2], 0.0f), 0.0f, 1.0f));
    m.PositionVariation(v);
    node.positionVariation = Vec3(finiteOr(v[0], 0.0f), finiteOr(v[1], 0.0f), finiteOr(v[2], 0.0f));
    if (node.type == ProcedureType::Blend && m.UseImage()) {
        if (const CKyMaterialImage* picture = m.BlendImagePtr()) {
            node.image = blendWeights(*picture, m.BlendUseAlpha() != 0, m.BlendReverse() != 0);
            // A missing tile size falls back to 0.3048 m here, unlike the 1 m that placeMap uses
            // for the maps of a leaf.
            node.imageTileWidthMeters = m.BlendTileWidth() > 0.0f ? m.BlendTileWidth() : 0.3048f;
            node.imageTileHeightMeters = m.BlendTileHeight() > 0.0f ? m.BlendTileHeight() : 0.3048f;
            node.imageMirrorTiles = m.BlendMirrorTiles() != 0;
        }
    }
    // The node goes in before its children, which makes the root procedure 0. It is found again by
    // index because the recursion appends to the same vector and may move its storage, which would
    // leave a reference dangling.
    const size_t index = graph.procedures.size();
    graph.procedures.push_back(node);
    const int32_t first = translateNode(m, depth + 1, path, glowChannel, graph);
    // Bit d of path is set where the walk took the second child at depth d. Going second, first,
    // second from the root gives path 1, then 1, then 5 at depth 3.
    const int32_t second = translateNode(m, depth + 1, path | (1 << depth), glowChannel, graph);
    graph.procedures[index].child[0] = first;
    graph.procedures[index].child[1] = second;
    return int32_t(index);
}

// Some leaf of the subtree at (depth, path) lets light through and may be a daylight portal.
bool portalLeaf(CKyMaterial& m, int depth, int path)
{
    // Moves the cursor and leaves it on the last node visited, so the caller passes a copy.
    m.SetMaterialTreePtr(depth, path);
    if (m.IsLeaf())
        return m.Transparency() > 0.0f && m.NoDaylightPortal() == 0;
    // Bounds the recursion and keeps the shift below within an int: the largest one is 1 << 29.
    if (depth >= 30)
        return false;
    return portalLeaf(m, depth + 1, path) || portalLeaf(m, depth + 1, path | (1 << depth));
}


// The render's copy of a document mesh. Vertices that agree in every value the render reads
// (position, normal where the mesh is smooth, texture coordinates) become one (see VertexWeld).
Mesh TranslateMesh(const CKyMesh& src, uint32_t materialCount, uint32_t defaultMaterial)
{
    Mesh m;
    const auto& pos = src.Positions();
    const auto& normals = src.Normals();
    const auto& uvs = src.TexCoords();
    const auto& idx = src.Indices();
    // Normals and texture coordinates count only when there is exactly one set per vertex. A list
    // of any other length is ignored, and the mesh is then treated as faceted or unmapped.
    const size_t vertices = pos.size() / 3;
    const bool smooth = !src.IsFaceted() && normals.size() == pos.size();
    const bool mapped = uvs.size() == 2 * vertices;
    const bool reverse = src.ObjectProps().m_ReverseNormals != 0;

    // The values of vertex v that the render reads, as bits.
    const int words = 3 + (smooth ? 3 : 0) + (mapped ? 2 : 0);
    // Packs position, normal and coordinates without gaps, so the coordinates start at word 6 on a
    // smooth mesh and at word 3 otherwise. A smooth, mapped vertex fills all 8 words. Being raw
    // bits, 0.0 and -0.0 give different words.
    auto valuesOf = [&](size_t v, uint32_t* out) {
        std::memcpy(out, &pos[3 * v], 12);
        if (smooth)
            std::memcpy(out + 3, &normals[3 * v], 12);
        if (mapped)
            std::memcpy(out + (smooth ? 6 : 3), &uvs[2 * v], 8);
    };
    // Only a mesh with more vertices than faces has many to share (a closed surface whose faces
    // share their corners has about half as many vertices as faces).
    const ky::VertexWeld weld = vertices > idx.size() / 3 ? ky::weldVertices(vertices, words, valuesOf) : ky::VertexWeld{};
    // kept leads from a new vertex to the source vertex it came from, and remap from a source
    // vertex to its new number. Both stay empty when welding is not tried: a box of 12 triangles
    // with 24 vertices is tried, one with 8 shared vertices is copied as it stands.
    const std::vector<uint32_t>& kept = weld.kept;
    const std::vector<uint32_t>& remap = weld.remap;
    const bool welded = !kept.empty();
    const size_t count = welded ? kept.size() : vertices;
    auto source = [&](size_t v) { return welded ? size_t(kept[v]) : v; };

    // Room for one vertex more: the render hands the vertices to Embree as they are, and
    // Embree reads past the last one.
    m.positions.reserve(count + 1);
    // Resizing within the reserved room leaves the spare place at the end. Moving the mesh later
    // keeps this buffer, whereas a copied vector need not have the extra capacity.
    m.positions.resize(count);
    if (smooth)
        m.normals.resize(count);
    if (mapped)
        m.uvs.resize(2 * count);
    m.indices.resize(idx.size());
    constexpr size_t kGrain = 65536;
    // All arrays have their final size before the loops start, so each task writes just its own
    // elements and needs no lock.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, kGrain), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t v = r.begin(); v != r.end(); ++v) {
            const size_t from = source(v);
            m.positions[v] = Vec3(pos[3 * from], pos[3 * from + 1], pos[3 * from + 2]);
            if (smooth) {
                const float* n = &normals[3 * from];
                // Only the normals are turned; the order of the corners in the indices stays the
                // same. On a mesh without usable normals the reverse flag therefore changes
                // nothing here.
                m.normals[v] = reverse ? Vec3(-n[0], -n[1], -n[2]) : Vec3(n[0], n[1], n[2]);
            }
            if (mapped) {
                m.uvs[2 * v] = uvs[2 * from];
                m.uvs[2 * v + 1] = uvs[2 * from + 1];
            }
        }
    });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, idx.size(), kGrain), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t k = r.begin(); k != r.end(); ++k)
            m.indices[k] = welded ? remap[size_t(idx[k])] : uint32_t(idx[k]);
    });

    // One material for every face needs no list.
    const auto& fm = src.FaceMaterials();
    const size_t faces = m.triangleCount();
    // A face without an entry, with a negative index or with one at or beyond materialCount gets
    // the default. The sign is tested before the cast, as -1 would turn into a huge unsigned
    // number.
    auto faceMaterial = [&](size_t f) {
        return f < fm.size() && fm[f] >= 0 && uint32_t(fm[f]) < materialCount ? uint32_t(fm[f]) : defaultMaterial;
    };
    bool uniform = true;
    // Compares the resolved materials, so faces with different invalid indices still count as
    // equal. It stops at the first difference, and a mesh of no faces or one face is uniform.
    for (size_t f = 1; f < faces && uniform; ++f)
        uniform = faceMaterial(f) == faceMaterial(0);
    if (uniform) {
        m.material = faces > 0 ? faceMaterial(0) : defaultMaterial;
    } else {
        m.faceMaterials.resize(faces);
        for (size_t f = 0; f < faces; ++f)
            m.faceMaterials[f] = faceMaterial(f);
    }
    return m;
}

}  // namespace

// Walks a copy, as portalLeaf moves the cursor. One fitting leaf anywhere in the tree is enough,
// even if the other leaves are opaque.
bool CKySceneBuilder::IsAutomaticPortalMaterial(const CKyMaterial& material)
{
    CKyMaterial m(material);
    return portalLeaf(m, 0, 0);
}

Material CKySceneBuilder::TranslateMaterial(const CKyMaterial& material, int glowChannel)
{
    // A copy walks the tree, so the caller's cursor stays where its editor left it.
    CKyMaterial m(material);
    // A material whose root is a leaf needs no graph and may keep its displacement.
    m.SetMaterialTreePtr(CKyMaterial::kRoot);
    if (m.IsLeaf())
        return translateLeaf(m, glowChannel);
    auto graph = std::make_shared<MaterialGraph>();
    // The returned reference can be dropped: the root is not a leaf here, so it is procedure 0.
    // Each branch ends in a leaf, so the list of leaves is not empty afterwards.
    translateNode(m, 0, 0, glowChannel, *graph);
    // The first leaf stands for the material where no hit is known. Surfaces are displaced
    // only by plain materials: a tree's leaves share one surface.
    Material out = graph->leaves.front();
    // The first leaf has been copied out before the graph is moved into the material.
    out.graph = std::move(graph);
    out.displacement = DisplacementMap{};
    return out;
}



// Returns false for a light that is off or gives no light, and the caller then leaves it out. When
// the light is off, out is not touched; otherwise it is reset first, so no earlier values remain
// in it.
bool CKySceneBuilder::TranslateLight(const CKyLight& l, Light& out)
{
    if (!l.IsOn())
        return false;
    float p[3], d[3], u[3], c[3], size[2];
    l.Position(p);
    l.Direction(d);
    l.Up(u);
    l.Color(c);
    l.Size(size);
    out = Light{};
    out.position = vec(p);
    out.direction = normalize(vec(d));
    out.up = normalize(vec(u));
    out.color = Rgb(c[0], c[1], c[2]);
    out.channel = std::clamp(l.Channel(), 0, kLightingChannelCount - 1);
    out.visible = (l.m_Flags & CKyLight::kVisible) != 0;
    out.fluxLumens = l.Flux();
    // The strength factor applies just to lights flagged as luminaires, and a negative one counts
    // as zero. Such a light is then dropped by the test at the end unless it is photometric.
    if (l.m_Flags & CKyLight::kLuminaire)
        out.fluxLumens *= std::max(0.0f, l.m_Strength);
    switch (l.Distribution()) {
    case CKyLight::kSpot:
        out.kind = LightKind::Spot;
        out.beamAngleRadians = l.Beam();
        out.diffuser = l.Diffuser();
        break;
    case CKyLight::kPhotometric: {
        const CKyGoniometry* g = l.Goniometry();
        // Without usable angles and candela the light falls back to a point light with the
        // document's flux, and so must pass the flux test at the end.
        if (!g || !g->IsValid()) {
            out.kind = LightKind::Point;
            break;
        }
        out.kind = LightKind::Photometric;
        out.goniometry.verticalDegrees = g->VerticalAngles();
        out.goniometry.horizontalDegrees = g->HorizontalAngles();
        out.goniometry.candela = g->Candela();
        if (l.m_Flags & CKyLight::kBrightnessFromFile)
            out.fluxLumens = -1.0f;  // the file's own candela values
        break;
    }
    case CKyLight::kDiffuse:
        // A rectangle needs both sides above zero. One without them falls through to the tests
        // below and ends as a point light.
        if (l.Geometry() == CKyLight::kRectangle && size[0] > 0.0f && size[1] > 0.0f) {
            // Centred on the position, facing the direction, its height along the up vector.
            out.kind = LightKind::Area;
            // Takes out the part of up that runs along the direction, so that the rectangle's
            // edges are at right angles to it even when the document's vectors are not.
            Vec3 up = out.up - out.direction * dot(out.up, out.direction);
            // Up and direction are parallel, so nothing is left to normalise; any vector at right
            // angles to the direction will do.
            if (length(up) < 1e-6f) {
                Vec3 t, b;
                orthonormalBasis(out.direction, t, b);
                up = t;
            }
            const Vec3 ev = normalize(up);
            // This order makes cross(edgeU, edgeV) point along the direction. A 2 m by 1 m light
            // at (0, 0, 3) facing (0, 0, -1) with up (0, 1, 0) gets edgeU (-2, 0, 0), edgeV (0, 1,
            // 0) and its corner at (1, -0.5, 3).
            const Vec3 eu = cross(ev, out.direction);
            out.edgeU = eu * size[0];
            out.edgeV = ev * size[1];
            out.position = out.position - out.edgeU * 0.5f - out.edgeV * 0.5f;
            break;
        }
        // The tube runs along the up vector, not the direction, and its position moves from the
        // middle to one end: 1.2 m long, upright and centred at z = 3, it starts at z = 2.4.
        if (l.Geometry() == CKyLight::kLinear && l.Length() > 0.0f) {
            out.kind = LightKind::Linear;
            out.edgeU = out.up * l.Length();
            out.position = out.position - out.edgeU * 0.5f;
            break;
        }
        out.kind = LightKind::Point;
        break;
    case CKyLight::kOmni:
    default:
        out.kind = LightKind::Point;
        break;
    }
    // A flux of -1 is the mark for candela values taken from the file, so photometric lights pass
    // whatever their flux; the others need some.
    return out.kind == LightKind::Photometric || out.fluxLumens > 0.0f;
}

// The kernel's camera looks at a target point, while the view stores a direction, so the target is
// set along that direction.
Camera CKySceneBuilder::TranslateCamera(const CKyView& view)
{
    Camera cam;
    float eye[3], dir[3], up[3];
    view.EyePoint(eye);
    view.ViewDirection(dir);
    view.UpVector(up);
    cam.position = vec(eye);
    const Vec3 d = normalize(vec(dir));
    // The focal distance stands in for a missing eye distance and is raised to at least 1 mm, so
    // the target stays apart from the eye; Build takes the viewing direction from their
    // difference.
    const float dist = view.EyeDistance() > 0.0f ? view.EyeDistance() : std::max(1e-3f, view.FocalDistance());
    cam.target = cam.position + d * dist;
    cam.up = vec(up);
    switch (view.Projection()) {
    case CKyView::kParallel: cam.projection = Projection::Parallel; break;
    case CKyView::kPanorama: cam.projection = Projection::Panorama; break;
    default: cam.projection = Projection::Perspective; break;
    }
    cam.fieldOfViewRadians = view.FieldOfView();
    // Other projections keep the camera's default shift, as does a value that is not finite.
    if (cam.projection == Projection::Perspective && std::isfinite(view.VerticalShift()))
        cam.lensShiftY = std::clamp(view.VerticalShift(), -100.0f, 100.0f);
    cam.parallelWidthMeters = view.ParallelWidth();
    cam.depthOfField = view.DepthOfField();
    cam.focalDistanceMeters = view.FocalDistance();
    cam.nearClipMeters = std::max(0.0f, view.NearClippingPlane());
    cam.farClipMeters = std::max(0.0f, view.FarClippingPlane());
    return cam;
}

// Document numbers become enums through switches whose default catches unknown values. Limits are
// applied here so that the settings leave within known ranges.
RenderSettings CKySceneBuilder::TranslateSettings(const CKyDoc& doc)
{
    RenderSettings s;
    switch (doc.Engine()) {
    case CKyDoc::kEngineStandard: s.engine = Engine::Standard; break;
    case CKyDoc::kEngineHybrid: s.engine = Engine::Hybrid; break;
    default: s.engine = Engine::PathTracer; break;
    }
    const CKyHybridControl h = doc.HybridControl();
    s.hybrid.flags = h.m_Flags;
    // Direct samples have a minimum of 1, while the photon counts below may be 0.
    s.hybrid.skyDirectSamples = std::clamp(h.m_nSkyDirect, 1, 32);
    s.hybrid.sunDirectSamples = std::clamp(h.m_nSunDirect, 1, 32);
    s.hybrid.lightsDirectSamples = std::clamp(h.m_nLightsDirect, 1, 32);
    s.hybrid.skyPhotons = std::clamp(h.m_nSkyCaustics, 0, 32);
    s.hybrid.sunPhotons = std::clamp(h.m_nSunCaustics, 0, 32);
    s.hybrid.lightsPhotons = std::clamp(h.m_nLightsCaustics, 0, 16);
    s.hybrid.r0Pixels = std::clamp(h.m_PhotonsR0, 0.1f, 64.0f);
    s.hybrid.alpha = std::clamp(h.m_PhotonsAlpha, 0.0f, 1.0f);
    s.hybrid.floorFactor = std::clamp(h.m_PhotonsA, 0.0f, 1.0f);
    s.hybrid.floorExponent = std::clamp(h.m_PhotonsE, 0, 64);
    s.causticsDisabled = doc.GetCausticsDisabled() != 0;
    // Tested for finiteness first, since the clamp would let a NaN through; such a value means
    // full colour bleed.
    s.colorBleed = std::isfinite(doc.GetColorBleed()) ? std::clamp(doc.GetColorBleed(), 0.0f, 1.0f) : 1.0f;
    s.monteCarloReflections = doc.GetMonteCarloReflectionsOn() != 0;
    s.transparentAlpha = doc.NoTransparentAlpha() == 0;
    // The document's indirect bounce count feeds two settings with different limits: 3 gives
    // maxBounces 8 and indirectBounces 3, while 20 gives 20 and 16.
    s.maxBounces = std::max(8, doc.GetNumIndirectBounces());
    s.reflectiveBounces = std::clamp(doc.GetReflectiveBounces(), 0, 100);
    s.refractiveBounces = std::clamp(doc.GetRefractiveBounces(), 0, 100);
    // Values of 1 and below become 0, so the setting is either 0 or at least 2.
    s.lightsPerPass = doc.GetLightsPerPass() > 1 ? doc.GetLightsPerPass() : 0;
    // The document counts downward from the best level: 1 is high and 3 is low.
    switch (doc.GetAmbientType()) {
    case 1: s.ambient = AmbientLevel::High; break;
    case 2: s.ambient = AmbientLevel::Medium; break;
    case 3: s.ambient = AmbientLevel::Low; break;
    default: s.ambient = AmbientLevel::Off; break;
    }
    s.ambientMultiplier = std::max(0.0f, doc.GetAmbientMultiplier());
    switch (doc.GetIndirectLightingOn()) {
    case 1: s.indirect = IndirectMode::Interior; break;
    case 2: s.indirect = IndirectMode::Exterior; break;
    default: s.indirect = IndirectMode::Off; break;
    }
    s.indirectBounces = std::clamp(doc.GetNumIndirectBounces(), 0, 16);
    s.maxThreads = std::max(0, doc.MaxThreads());
    s.indirectClamp = doc.IndirectClamp();
    return s;
}

Fog CKySceneBuilder::TranslateFog(const CKyDoc& doc)
{
    Fog fog;
    fog.enabled = doc.IsFogEnabled() != 0;
    fog.scatteringPerMeter = doc.FogDensity();
    fog.absorptionPerMeter = doc.FogAbsorption();
    fog.direction = doc.FogScatterDirection();
    float rgb[3];
    doc.FogColor(rgb);
    fog.color = Rgb(rgb[0], rgb[1], rgb[2]);
    return fog;
}

// On failure the job carries an error and no scene, though its camera, image size and settings are
// filled in.
KyRenderJob CKySceneBuilder::Build(const CKyDoc& doc, const CKyView& view)
{
    KyRenderJob job;
    auto scene = std::make_shared<Scene>();
    const int glowChannel = std::clamp(doc.GlowChannel(), 0, kLightingChannelCount - 1);
    // An empty slot still adds a default material, so that the kernel's numbering follows the
    // document's and face indices can be used unchanged.
    for (int i = 0; i < doc.NumMaterials(); ++i)
        scene->addMaterial(doc.Material(i) ? TranslateMaterial(*doc.Material(i), glowChannel) : Material{});
    // Faces without a valid material (index -1 or out of range) get a neutral default.
    const uint32_t materialCount = uint32_t(doc.NumMaterials());
    // Added after the document's materials so that it does not shift their indices.
    const uint32_t defaultMaterial = scene->addMaterial(Material{});

    // Each mesh once, then placed where it stands (unless a prototype) and at its instances.
    // The meshes are translated side by side, then added in the document's order.
    std::vector<int> meshIndex(size_t(doc.NumMeshes()), -1);
    // One slot per document mesh, sized up front, lets the parallel tasks write without a lock.
    // The scene itself is filled only by the serial loop that follows.
    std::vector<Mesh> translated(size_t(doc.NumMeshes()));
    tbb::parallel_for(0, doc.NumMeshes(), [&](int i) {
        const CKyMesh* src = doc.Mesh(i);
        if (src && src->NumFaces() > 0)
            translated[size_t(i)] = TranslateMesh(*src, materialCount, defaultMaterial);
    });
    for (int i = 0; i < doc.NumMeshes(); ++i) {
        const CKyMesh* src = doc.Mesh(i);
        // Must skip the same meshes as the parallel loop. A skipped mesh keeps -1 in meshIndex,
        // which later marks it as having nothing to place.
        if (!src || src->NumFaces() == 0)
            continue;
        meshIndex[size_t(i)] = int(scene->addMesh(std::move(translated[size_t(i)])));
    }
    // Daylight portals: objects marked as such, and with automatic portals every face whose
    // material lets light through (unless the material is marked as no portal).
    std::vector<char> portalMaterial(size_t(materialCount), 0);
    // With automatic portals off the flags stay 0, so only marked objects can become portals.
    if (doc.GetAutoDaylightPortalsOn() == 1)
        for (int i = 0; i < doc.NumMaterials(); ++i)
            portalMaterial[size_t(i)] = doc.Material(i) && IsAutomaticPortalMaterial(*doc.Material(i));
    // The instance number is the one the next addInstance will give, so this must be called
    // directly before it. A marked object is added with an empty face list; an automatic portal
    // lists its faces, and is not added at all when none qualifies.
    auto addPortal = [&](const CKyMesh& mesh, uint32_t instance) {
        DaylightPortal portal;
        portal.instance = instance;
        if (mesh.ObjectProps().m_DaylightPortal == 0) {
            portal.automatic = true;
            const auto& fm = mesh.FaceMaterials();
            for (size_t f = 0; f < fm.size() && f < size_t(mesh.NumFaces()); ++f)
                if (fm[f] >= 0 && uint32_t(fm[f]) < materialCount && portalMaterial[size_t(fm[f])])
                    portal.faces.push_back(uint32_t(f));
            if (portal.faces.empty())
                return;
        }
        scene->addDaylightPortal(std::move(portal));
    };
    // Some flags must be exactly 1, others just not zero, and several are stored in the negative.
    // A value of -1 therefore sets writesAlpha but not thin, and m_NoTransparentAlpha = 0 gives
    // transparentAlpha = true.
    auto properties = [](const CKyMesh& mesh) {
        const CKyObjectProps& o = mesh.ObjectProps();
        ObjectProperties p;
        p.castsShadows = o.m_LuminaireNoShadows == 0;
        p.castsCaustics = o.m_Caustics != 0;
        p.thin = o.m_Thin == 1;
        p.writesAlpha = o.m_Alpha != 0;
        p.transparentAlpha = o.m_NoTransparentAlpha != 1;
        p.glows = o.m_LuminaireGlow != 0;
        p.receivesLight = o.m_LuminaireNoLighting != 1;
        p.gathers = o.m_Gather != 0;
        p.monteCarlo = o.m_MonteCarlo == 1;
        return p;
    };
    for (int i = 0; i < doc.NumMeshes(); ++i) {
        const CKyMesh* src = doc.Mesh(i);
        // A prototype's geometry is in the scene but is not placed here; it appears only through
        // the document's instances. An index of 0 or more also means that src is not null.
        if (meshIndex[size_t(i)] >= 0 && !src->IsPrototype()) {
            addPortal(*src, uint32_t(scene->instances().size()));
            scene->addInstance(uint32_t(meshIndex[size_t(i)]), Transform(), properties(*src));
        }
    }
    for (const KyMeshInstance& inst : doc.Instances()) {
        int found = -1;
        for (int i = 0; i < doc.NumMeshes(); ++i)
            if (doc.Mesh(i) == inst.m_pMesh)
                found = meshIndex[size_t(i)];
        // The instance's mesh is not in the document or has no faces. This check also comes before
        // m_pMesh is dereferenced below.
        if (found < 0)
            continue;
        Transform t;
        // Column c starts at element 4 * c, so the translation comes from elements 12, 13 and 14.
        // The bottom row (3, 7, 11 and 15) is not read.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                t.m[r][c] = inst.m_Transform[c * 4 + r];  // column-major 4 x 4
        addPortal(*inst.m_pMesh, uint32_t(scene->instances().size()));
        scene->addInstance(uint32_t(found), t, properties(*inst.m_pMesh));
    }

    if (doc.GetLuminairesOn() != 0)
        for (int i = 0; i < doc.NumLights(); ++i) {
            Light l;
            if (doc.Light(i) && TranslateLight(*doc.Light(i), l))
                scene->addLight(l);
        }

    job.camera = TranslateCamera(view);
    int w = 0, h = 0;
    view.Resolution(w, h);
    // At least one pixel each way, which also keeps the aspect ratio below from dividing by zero.
    job.image.width = std::max(1, w);
    job.image.height = std::max(1, h);
    if (view.UseRegion()) {
        float x0, x1, y0, y1;
        view.Region(x0, x1, y0, y1);
        // The region is given as fractions of the image. Rounding the start down and the end up
        // keeps partly covered pixels: at a width of 1000, 0.2505 to 0.5005 becomes 250 to 501.
        job.image.regionX0 = std::clamp(int(std::floor(x0 * float(w))), 0, w);
        job.image.regionX1 = std::clamp(int(std::ceil(x1 * float(w))), 0, w);
        job.image.regionY0 = std::clamp(int(std::floor(y0 * float(h))), 0, h);
        job.image.regionY1 = std::clamp(int(std::ceil(y1 * float(h))), 0, h);
    }

    // The environment: planar pictures fill the camera's frame.
    Backdrop::View frame;
    const Vec3 f = normalize(job.camera.target - job.camera.position);
    // The length is tested before normalising, because looking straight along the up vector, such
    // as straight down with up +Z, leaves a cross product of nearly zero.
    Vec3 r = cross(f, normalize(job.camera.up));
    if (length(r) < 1e-6f) {
        Vec3 b;
        orthonormalBasis(f, r, b);
    }
    frame.forward = f;
    frame.right = normalize(r);
    // Recomputed from the other two axes, so the frame is square even if the camera's up vector
    // leans; two perpendicular unit vectors need no normalising.
    frame.up = cross(frame.right, f);
    // The field of view spans the width. The upper limit of 3.1 stays below pi, where the tangent
    // of the half angle grows without bound. At 90 degrees and 1600 x 900 pixels, the half width
    // is 1 and the half height 0.5625.
    frame.tanHalfWidth = std::tan(0.5f * std::clamp(job.camera.fieldOfViewRadians, 1e-3f, 3.1f));
    frame.tanHalfHeight = frame.tanHalfWidth * float(job.image.height) / float(job.image.width);
    const CKyToolkit toolkit;
    scene->setEnvironment(CKyEnvironmentBuilder::Build(doc, toolkit, frame));
    scene->setFog(TranslateFog(doc));

    job.settings = TranslateSettings(doc);
    job.lightingChannels = std::clamp(doc.NumLightingChannels(), 1, kLightingChannelCount);
    // Comes last, when the geometry, lights, environment and fog are all in the scene.
    const Result committed = scene->commit();
    if (!committed.ok) {
        job.error = committed.error;
        return job;
    }
    job.scene = std::move(scene);
    return job;
}
