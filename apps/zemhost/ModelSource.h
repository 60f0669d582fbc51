// A model file referenced by the drawing, and how its coordinates become drawing coordinates.
#pragma once

#include <QString>

struct ModelSource {
    // Absolute path of the model file.
    QString path;
    // True when the file's up axis is Y (it is turned so that Z points up in the drawing).
    bool yUp = false;
    // Drawing units per model unit.
    double scale = 1.0;
    // Imported as a textured mesh object (AddTexturedMesh) rather than as the drawing's model.
    bool textured = false;
};
