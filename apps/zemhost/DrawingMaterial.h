// One material of the drawing: the document-model material that renders (`ky`, shared by
// copies and replaced, never changed, once shared) and the appearance the host reads from it or
// imported it with, which colours the viewport. Plain value type owned by the Drawing.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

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
    // The base colour picture's alpha cuts the surface out (0 = gone) instead of being ignored.
    bool textureAlphaCutout = false;

    // Pictures beside the base colour, each a file or the bytes of an embedded picture.
    struct Map {
        enum class Use {
            Normal,    // tangent-space normals; strength scales their tilt
            Bump,      // heights from brightness; strength is the bump
            Specular,  // brightness drives the reflection intensity
            Opacity,   // brightness is the opacity (white opaque)
            Emission,  // the colour of the glow
        };
        Use use = Use::Normal;
        QString path;
        QByteArray bytes;
        float strength = 1.0f;
    };
    std::vector<Map> maps;
    const Map* map(Map::Use use) const {
        for (const Map& m : maps)
            if (m.use == use) return &m;
        return nullptr;
    }

    // The material file it was last loaded from or saved to; empty when none.
    QString filePath;
    // The editor template (0 Advanced ... 8 Texture Set) that suits the kind.
    int editorTemplate() const;
    // The render material; null until the drawing makes one from the appearance.
    std::shared_ptr<const CKyMaterial> ky;
};
