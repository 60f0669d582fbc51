// The render geometry of a placed plant: a tapered trunk and a crown whose size follows the
// plant's diameter, age and pruning and whose colour follows the season (a bare crown of twigs
// in winter). Built straight into a render document in metres. Any thread that owns the document.
#pragma once

#include "DrawingPlant.h"

class CKyDoc;

namespace plant_geometry {

struct Shape {
    float heightMeters = 0.0f;      // ground to the top of the crown
    float trunkHeightMeters = 0.0f; // ground to the crown's base
    float trunkRadiusMeters = 0.0f;
    float crownRadiusMeters = 0.0f; // horizontal
    float crownHalfHeightMeters = 0.0f;
    float foliage[3] = {0.0f, 0.0f, 0.0f};
};

// The shape of a plant; metresPerUnit converts its position, its own values are in metres.
Shape shapeOf(const DrawingPlant& plant);

// Adds the plant's trunk and crown (two meshes) with their materials to the document.
void addPlant(CKyDoc& doc, const DrawingPlant& plant, float metresPerUnit);

}  // namespace plant_geometry
