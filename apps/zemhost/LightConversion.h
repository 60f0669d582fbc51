// Moves lights between the drawing (drawing units, an aim point) and the document model
// (metres, a direction). Plain functions, any thread.
#pragma once

#include "DrawingLight.h"

namespace light_conversion {

// The light's information with the object's name and placement, in metres.
CKyLight toKyLight(const DrawingLight& light, double metersPerUnit);
// Takes edited information back into the drawing light: the information, its name (when one is
// given) and its placement (position, direction kept at the current aim distance, size).
void fromKyLight(DrawingLight& light, const CKyLight& info, double metersPerUnit);

}  // namespace light_conversion
