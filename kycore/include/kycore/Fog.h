// Fog: a homogeneous participating medium filling the scene's bounding box. Scattering and
// absorption are coefficients per metre; the colour tints what scattering sends on (its albedo
// per component), the rest of the scattered light is absorbed, so the fog's extinction
// (scattering + absorption) is the same for every colour. The direction is the Henyey-Greenstein
// asymmetry: -1 back, 0 even, 1 forward scattering.
#pragma once

#include "kycore/Math.h"

namespace kycore {

struct Fog {
    bool enabled = false;
    float scatteringPerMeter = 0.0f;  // >= 0
    float absorptionPerMeter = 0.0f;  // >= 0
    float direction = 0.0f;           // -1 ... 1
    Rgb color{1.0f};                  // 0 ... 1 per component
};

}  // namespace kycore
