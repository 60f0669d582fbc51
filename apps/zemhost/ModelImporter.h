// Reads model files through assimp into drawing objects, layers, materials and lights.
// Any thread (one call at a time per importer; each call uses its own assimp importer).
//
// Coordinates: the drawing is Z-up. assimp presents OBJ, glTF/GLB, FBX, COLLADA, 3DS and DXF
// Y-up (turning Z-up 3DS and DXF files itself); they are turned so that up becomes Z. STL and PLY
// are taken as stored, Z-up.
// Layers: the name of the top-level node an object hangs below; an object directly below the root
// named "Layer:Object" is put on "Layer"; otherwise on layer "0". DXF files keep their layers.
#pragma once

#include "DrawingLight.h"
#include "DrawingMaterial.h"
#include "DrawingObject.h"
#include "DrawingUnits.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ImportedModel {
    std::vector<DrawingObject> objects;
    std::vector<DrawingMaterial> materials;
    std::vector<DrawingLight> lights;
    // The length unit the file states, when it states one.
    std::optional<DrawingUnit> fileUnit;
    // Whether the file was turned from Y-up.
    bool yUp = false;
};

class ModelImporter {
public:
    struct Options {
        // Overrides the up axis taken from the file's kind.
        std::optional<bool> yUp;
        // Drawing units per model unit.
        double scale = 1.0;
    };

    // Lower-case extensions without the dot.
    static QStringList supportedExtensions();
    // A file-dialog filter for every supported model file.
    static QString fileFilter();
    static bool isSupported(const QString& path);

    // Reads the file. On failure returns nothing and sets *error to a message naming the file.
    static std::optional<ImportedModel> read(const QString& path, const Options& options, QString* error);
};
