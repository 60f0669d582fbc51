// An image used as a colour map: linear RGB floats, row 0 at the bottom. Immutable once shared.
#pragma once

#include "kycore/Math.h"

#include <vector>

namespace kycore {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row-major from the bottom row
    // How much of the map covers the surface per pixel after masking, 0..1, same order; empty:
    // the whole picture covers.
    std::vector<float> coverage;

    // Bilinear lookup of the coverage with wrapping; 1 without coverage values.
    float coverageAt(float u, float v) const;

    // Bilinear lookup with wrapping; u, v in texture units (1 = one tile).
    Rgb lookup(float u, float v) const;
};

}  // namespace kycore
