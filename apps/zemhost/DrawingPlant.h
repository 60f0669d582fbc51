// A plant placed in the drawing: the plant file (or legacy library entry) it comes from, where it
// stands and how it is varied. Plain value type owned by the Drawing.
#pragma once

#include "Vec3.h"

#include <kyobjects/CKyPlant.h>

#include <QString>

struct DrawingPlant {
    int id = 0;
    // A "*.KyPlant" file, or for a legacy plant the library's folder and base name.
    QString path;
    // The key of a legacy library entry; empty for plant files.
    QString legacyKey;
    Vec3 position;
    float rotationDeg = 0.0f;
    float scale = 1.0f;
    int seed = 1;
    // Age, crown diameter (metres), season and pruning, edited by the plant dialogs.
    CKyPlant values;
};
