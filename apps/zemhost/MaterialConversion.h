// Moves materials between the host's appearance records and the document model's CKyMaterial.
// Plain functions, any thread.
#pragma once

#include "DrawingMaterial.h"

#include <kyobjects/CKyMaterial.h>

namespace material_conversion {

// A render material that looks like the appearance: template, colour, reflection, glossiness,
// transparency and refraction, glow, and the texture as image map 0 (tiles of tileMeters).
std::shared_ptr<CKyMaterial> toKyMaterial(const DrawingMaterial& material, float tileMeters = 1.0f);
// The appearance read back from a render material (after an edit or a file load); the render
// material itself becomes `ky`.
DrawingMaterial fromKyMaterial(const CKyMaterial& material);
// The colour a viewport shows for a render material, 0..1 per channel as colours are shown there:
// each leaf's base colour replaced, by their strength, with the mean of its colour pictures
// (encoded as the pictures store them; displacement, normal and value pictures do not colour),
// the two sides of every procedure in equal parts.
void displayColor(const CKyMaterial& material, float rgb[3]);

}  // namespace material_conversion
