#include "MaterialConversion.h"

#include <kyobjects/CKyMaterialImage.h>

#include <algorithm>
#include <cmath>

namespace material_conversion {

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
    const float emission = 0.2126f * m.emission[0] + 0.7152f * m.emission[1] + 0.0722f * m.emission[2];
    if (emission > 0.0f) {
        // Luminance = glow^4 x 200000 cd/m2; an emission of 1 is taken as 1000 cd/m2.
        out->SetGlow(std::clamp(std::pow(emission * 1000.0f / 200000.0f, 0.25f), 0.0f, 1.0f));
    }
    if (!m.texturePath.isEmpty() || !m.textureBytes.isEmpty()) {
        CKyMaterialImage image;
        const std::u16string path = m.texturePath.toStdU16String();
        const bool loaded = !m.textureBytes.isEmpty()
            ? image.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(m.textureBytes.constData()),
                                   std::size_t(m.textureBytes.size()), u"texture.png") > 0
            : image.Load(path.c_str()) > 0;
        if (loaded) {
            // A picture the model carried inside itself travels inside the drawing; a picture
            // the model names stays a link to that file, as the model has it.
            image.SetEmbedded(m.textureBytes.isEmpty() ? 0 : 1);
            image.SetTileWidth(tileMeters);
            image.SetTileHeight(tileMeters);
            out->SetImage(0, &image);
        }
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
    const float glow = root.Glow();
    const float emission = glow > 0.0f ? std::pow(glow, 4.0f) * 200.0f : 0.0f;
    for (float& e : m.emission) e = emission;
    if (const CKyMaterialImage* image = root.Image(0)) {
        if (image->HasFile()) m.texturePath = QString::fromUtf16(image->FileName());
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
