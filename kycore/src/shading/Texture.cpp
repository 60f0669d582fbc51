/*
 * Bilinear reads of a tiled picture: lookup returns its colour and coverageAt its coverage, with
 * the same arithmetic on separate arrays. Coordinates count whole pictures, so 1.25 reads the same
 * place as 0.25. A missing or too short array reads as 1, which gives white or full coverage.
 */
#include "kycore/Texture.h"

namespace kycore {

Rgb Texture::lookup(float u, float v) const
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
        return Rgb(1.0f);
    // Pixel centres lie at half-integers. With width 4 and u = 0, x is -0.5, so columns 3 and 0
    // are mixed half and half across the seam.
    const float x = u * float(width) - 0.5f;
    const float y = v * float(height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    // The % operator keeps the sign of i, so a negative remainder needs n added.
    auto wrap = [](long i, int n) { long r = i % n; return int(r < 0 ? r + n : r); };
    const int x0 = wrap(long(fx), width), x1 = wrap(long(fx) + 1, width);
    const int y0 = wrap(long(fy), height), y1 = wrap(long(fy) + 1, height);
    auto at = [&](int px, int py) { return pixels[size_t(py) * size_t(width) + size_t(px)]; };
    return (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
}

float Texture::coverageAt(float u, float v) const
{
    if (width <= 0 || height <= 0 || coverage.size() < size_t(width) * size_t(height))
        return 1.0f;
    const float x = u * float(width) - 0.5f;
    const float y = v * float(height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto wrap = [](long i, int n) { long r = i % n; return int(r < 0 ? r + n : r); };
    const int x0 = wrap(long(fx), width), x1 = wrap(long(fx) + 1, width);
    const int y0 = wrap(long(fy), height), y1 = wrap(long(fy) + 1, height);
    auto at = [&](int px, int py) { return coverage[size_t(py) * size_t(width) + size_t(px)]; };
    return (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
}

}  // namespace kycore
