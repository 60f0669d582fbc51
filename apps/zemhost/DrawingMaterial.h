// One material of the drawing: the document-model material that renders (`ky`, shared by
// copies and replaced, never changed, once shared) and the appearance the host reads from it or
// imported it with, which colours the viewport. Plain value type owned by the Drawing.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class CKyMaterial;

struct DrawingMaterial {
    enum class Kind { Solid, Plastic, Glossy, Textured, Metal, Glass, Emissive };

    QString name;
    Kind kind = Kind::Solid;
    float diffuse[3] = {0.7f, 0.7f, 0.7f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float emission[3] = {0.0f, 0.0f, 0.0f};
    float opacity = 1.0f;
    float ior = 1.5f;
    float roughness = 0.6f;
    float metallic = 0.0f;
    // Diffuse texture: an absolute path, or embedded encoded bytes (PNG, JPEG) when the model
    // carried the image inside itself.
    QString texturePath;
    QByteArray textureBytes;
    // The material file it was last loaded from or saved to; empty when none.
    QString filePath;
    // The editor template (0 Advanced ... 8 Texture Set) that suits the kind.
    int editorTemplate() const;
    // The render material; null until the drawing makes one from the appearance.
    std::shared_ptr<const CKyMaterial> ky;
};
