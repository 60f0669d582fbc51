// An image used as a colour map: linear RGB floats, row 0 at the bottom. Immutable once shared.
#pragma once

#include "kycore/Math.h"

#include <vector>

namespace kycore {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row-major from the bottom row

    // Bilinear lookup with wrapping; u, v in texture units (1 = one tile).
    Rgb lookup(float u, float v) const;
};

}  // namespace kycore
