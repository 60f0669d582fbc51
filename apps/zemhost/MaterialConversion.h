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

}  // namespace material_conversion
