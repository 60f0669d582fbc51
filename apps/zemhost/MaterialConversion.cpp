#include "MaterialConversion.h"

#include <kyobjects/CKyMaterialImage.h>

#include <algorithm>
#include <cmath>

namespace material_conversion {

namespace {

// Decodes a picture file or an embedded picture's bytes into a map kept inside the material.
bool loadPicture(CKyMaterialImage& image, const QString& path, const QByteArray& bytes) {
    if (path.isEmpty() && bytes.isEmpty()) return false;
    const std::u16string file = path.toStdU16String();
    const bool loaded = !bytes.isEmpty()
        ? image.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                               u"texture.png") > 0
        : image.Load(file.c_str()) > 0;
    // Embedded, so that the material renders wherever the drawing goes.
    if (loaded) image.SetEmbedded(1);
    return loaded;
}

float encodeSrgb(float linear) {
    linear = std::clamp(linear, 0.0f, 1.0f);
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// The colour of the subtree at the cursor (which it moves).
void nodeColor(CKyMaterial& m, int depth, int path, float rgb[3]) {
    m.SetMaterialTreePtr(depth, path);
    if (!m.IsLeaf()) {
        float first[3], second[3];
        nodeColor(m, depth + 1, path, first);
        nodeColor(m, depth + 1, path | (1 << depth), second);
        for (int i = 0; i < 3; ++i) rgb[i] = 0.5f * (first[i] + second[i]);
        return;
    }
    m.Color(rgb);
    for (int pos = 0; pos < CKyMaterial::kMaxMaps; ++pos) {
        const CKyMaterialImage* image = m.HasImage(pos) ? m.Image(pos) : nullptr;
        if (!image || image->MapType() != CKyImageMap::kStandard || !image->ColorChannel() || image->Width() <= 0) continue;
        constexpr int kGrid = 8;
        float mean[3] = {0.0f, 0.0f, 0.0f};
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                float rgba[4];
                image->SampleLinear((x + 0.5f) / kGrid, (y + 0.5f) / kGrid, rgba);
                for (int i = 0; i < 3; ++i) mean[i] += rgba[i] / (kGrid * kGrid);
            }
        const float s = std::clamp(image->Strength(), 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i) {
            const float picture = image->InvertChannels() ? 1.0f - encodeSrgb(mean[i]) : encodeSrgb(mean[i]);
            rgb[i] = rgb[i] * (1.0f - s) + picture * s;
        }
    }
}

}  // namespace

void displayColor(const CKyMaterial& material, float rgb[3]) {
    CKyMaterial walker = material;
    nodeColor(walker, 0, 0, rgb);
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i], 0.0f, 1.0f);
}

std::shared_ptr<CKyMaterial> toKyMaterial(const DrawingMaterial& m, float tileMeters) {
    auto out = std::make_shared<CKyMaterial>();
    const std::u16string name = m.name.toStdU16String();
    out->SetName(name.c_str(), 1);
    out->m_EditorTemplate = m.editorTemplate();
    out->SetColor(m.diffuse[0], m.diffuse[1], m.diffuse[2]);
    const float specular = std::max({m.specular[0], m.specular[1], m.specular[2]});
    using K = DrawingMaterial::Kind;
    switch (m.kind) {
    case K::Metal:
        out->SetHighlightType(CKyMaterial::kMetallic);
        out->SetReflectionIntensity(std::clamp(0.5f + 0.5f * m.metallic, 0.0f, 1.0f));
        break;
    case K::Glass:
        out->SetReflectionIntensity(0.08f);
        out->SetFresnel(1.0f);
        break;
    case K::Glossy:
        out->SetGlossy(1);
        out->SetReflectionIntensity(std::clamp(std::max(specular, 0.1f), 0.0f, 1.0f));
        break;
    default: out->SetReflectionIntensity(std::clamp(specular * 0.5f, 0.0f, 1.0f)); break;
    }
    out->SetReflectionSharpness(std::clamp(1.0f - m.roughness, 0.0f, 1.0f));
    out->SetTransparency(std::clamp(1.0f - m.opacity, 0.0f, 1.0f));
    out->SetIOR(m.ior);
    // Glow: luminance = glow^4 x 200000 cd/m2 times the base colour; an emission of 1 is taken as
    // 1000 cd/m2. A glowing material takes its base colour from the emission, so that its light has
    // the emission's colour whatever the diffuse colour (often black) of the file was.
    const float peak = std::max({m.emission[0], m.emission[1], m.emission[2]});
    const bool glowing = m.kind == DrawingMaterial::Kind::Emissive && peak > 0.0f;
    if (glowing) {
        out->SetColor(m.emission[0] / peak, m.emission[1] / peak, m.emission[2] / peak);
        out->SetGlow(std::clamp(std::pow(peak * 1000.0f / 200000.0f, 0.25f), 0.0f, 1.0f));
    } else if (const float emission = 0.2126f * m.emission[0] + 0.7152f * m.emission[1] + 0.0722f * m.emission[2];
               emission > 0.0f) {
        out->SetGlow(std::clamp(std::pow(emission * 1000.0f / 200000.0f, 0.25f), 0.0f, 1.0f));
    }

    using Use = DrawingMaterial::Map::Use;
    // Position 0: the base colour picture, or the emission's when the material glows.
    const DrawingMaterial::Map* emissionMap = glowing ? m.map(Use::Emission) : nullptr;
    int position = 0;
    {
        CKyMaterialImage image;
        const bool loaded = emissionMap ? loadPicture(image, emissionMap->path, emissionMap->bytes)
                                        : loadPicture(image, m.texturePath, m.textureBytes);
        if (loaded) {
            // A picture the model carried inside itself travels inside the drawing; a picture
            // the model names stays a link to that file, as the model has it.
            image.SetEmbedded((emissionMap ? emissionMap->bytes : m.textureBytes).isEmpty() ? 0 : 1);
            image.SetTileWidth(tileMeters);
            image.SetTileHeight(tileMeters);
            if (m.textureAlphaCutout && !emissionMap) {
                image.SetMaskType(CKyImageMap::kMaskAlpha);
                image.SetTransparentMask(1);
            }
            out->SetImage(position++, &image);
        }
    }
    // Then the pictures that shape and cover the surface, as far as four positions go.
    for (const Use use : {Use::Normal, Use::Bump, Use::Specular, Use::Opacity}) {
        const DrawingMaterial::Map* map = m.map(use);
        CKyMaterialImage image;
        if (!map || position >= CKyMaterial::kMaxMaps || !loadPicture(image, map->path, map->bytes)) continue;
        image.SetEmbedded(map->bytes.isEmpty() ? 0 : 1);
        image.SetTileWidth(tileMeters);
        image.SetTileHeight(tileMeters);
        switch (use) {
        case Use::Normal:
            image.SetMapType(CKyImageMap::kNormal);
            image.SetNormalBump(std::clamp(map->strength, -5.0f, 5.0f));
            break;
        case Use::Bump:
            image.SetColorChannel(0);
            image.SetBump(std::clamp(map->strength, -5.0f, 5.0f));
            break;
        case Use::Specular:
            image.SetColorChannel(0);
            image.SetSpecularChannel(1);
            break;
        default:  // opacity: white opaque, so the transparency is the inverted brightness
            image.SetColorChannel(0);
            image.SetTransparencyChannel(1);
            image.SetInvertChannels(1);
            break;
        }
        out->SetImage(position++, &image);
    }
    return out;
}

DrawingMaterial fromKyMaterial(const CKyMaterial& ky) {
    DrawingMaterial m;
    m.name = QString::fromUtf16(ky.Name(1));
    CKyMaterial root = ky;
    root.SetMaterialTreePtr(CKyMaterial::kRoot);
    // A procedure's look comes from its first leaf.
    while (!root.IsLeaf() && root.SetMaterialTreePtr(CKyMaterial::kFirstChild)) {}
    root.Color(m.diffuse);
    const float reflection = root.ReflectionIntensity();
    m.specular[0] = m.specular[1] = m.specular[2] = reflection;
    m.roughness = std::clamp(1.0f - root.ReflectionSharpness(), 0.0f, 1.0f);
    m.opacity = std::clamp(1.0f - root.Transparency(), 0.0f, 1.0f);
    m.ior = root.IOR();
    // The glow's light has the base colour: emission 1 = 1000 cd/m2.
    const float glow = root.Glow();
    const float emission = glow > 0.0f ? std::pow(glow, 4.0f) * 200.0f : 0.0f;
    for (int i = 0; i < 3; ++i) m.emission[i] = emission * m.diffuse[i];
    // The texture is the picture that colours the surface; displacement, normal and value maps
    // do not.
    if (const CKyMaterialImage* image = root.HasImage(0) ? root.Image(0) : nullptr) {
        if (image->HasFile() && image->MapType() == CKyImageMap::kStandard && image->ColorChannel())
            m.texturePath = QString::fromUtf16(image->FileName());
    }
    switch (ky.m_EditorTemplate) {
    case CKyMaterial::kMetal: m.kind = DrawingMaterial::Kind::Metal; m.metallic = 1.0f; break;
    case CKyMaterial::kGlass: m.kind = DrawingMaterial::Kind::Glass; break;
    case CKyMaterial::kTextured:
    case CKyMaterial::kTextureSet: m.kind = DrawingMaterial::Kind::Textured; break;
    case CKyMaterial::kPlastic: m.kind = DrawingMaterial::Kind::Plastic; break;
    case CKyMaterial::kGlossy: m.kind = DrawingMaterial::Kind::Glossy; break;
    case CKyMaterial::kSolidColor: m.kind = DrawingMaterial::Kind::Solid; break;
    default:
        m.kind = m.opacity < 0.6f ? DrawingMaterial::Kind::Glass
               : emission > 0.05f ? DrawingMaterial::Kind::Emissive
               : root.HighlightType() == CKyMaterial::kMetallic ? DrawingMaterial::Kind::Metal
               : !m.texturePath.isEmpty() ? DrawingMaterial::Kind::Textured
                                          : DrawingMaterial::Kind::Solid;
        break;
    }
    m.ky = std::make_shared<CKyMaterial>(ky);
    return m;
}

}  // namespace material_conversion
