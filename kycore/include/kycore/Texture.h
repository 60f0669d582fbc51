// A picture used as a map. Its texels are held in a MIP pyramid (each level half the size of the
// one above, box-filtered in the values' own space) at the precision its source has, and looked
// up over a ray's footprint: bilinearly in the full-size level where the footprint lies within a
// texel of it, by probes between two levels along footprints up to 16 times longer than wide,
// and through OpenImageIO's texture system, which serves the pyramid as a tiled MIP-mapped
// picture, for longer ones. The pyramid is made here from texels the caller has already read and
// checked; the texture system never opens a file.
// Row 0 is at the bottom; u, v run in tiles and repeat. Immutable once made; any thread looks up.
#pragma once

#include "kycore/Math.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kycore {

// The part of the picture a lookup stands for: the two axes of the ellipse it covers, each as the
// change of u and v (in tiles) from one side of the ellipse to the other. All zero: a point.
struct TextureFootprint {
    float dudx = 0.0f;
    float dvdx = 0.0f;
    float dudy = 0.0f;
    float dvdy = 0.0f;
    // Seen by a ray after a rough bounce: one probe at the level of the ellipse's long axis
    // stands for it (the light it brings is already spread over far more than the ellipse).
    bool coarse = false;

    bool isPoint() const { return dudx == 0.0f && dvdx == 0.0f && dudy == 0.0f && dvdy == 0.0f; }
};

// How a texture holds its values; each level of the pyramid is stored so.
enum class TexelPrecision : uint8_t {
    Byte,      // multiples of 1/255 in 0..1 (a picture's stored 8-bit values): 1 byte a channel
    Linear16,  // 0..1 to 1/65535 (colours decoded from 8-bit sRGB): 2 bytes a channel
    Float,     // any value: 4 bytes a channel
};

// Texels for Texture::make: row-major from the bottom row; coverage empty where the whole
// picture covers.
struct TextureTexels {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    std::vector<float> coverage;
};

class Texture {
public:
    // Writes texel (x, y)'s red, green and blue (grey textures: out[0] only) and, for textures
    // with coverage, its coverage into out[3]. Called once per texel of the full-size level.
    using TexelFill = std::function<void(int x, int y, float out[4])>;

    // A texture of width x height texels (1 .. 32768 a side); null for other sizes or when the
    // texture system refuses it. grey: one colour channel, read back as grey.
    static std::shared_ptr<const Texture> make(int width, int height, bool grey, bool withCoverage,
                                               TexelPrecision precision, const TexelFill& fill);
    // From whole texels; null when the sizes do not match.
    static std::shared_ptr<const Texture> make(const TextureTexels& texels,
                                               TexelPrecision precision = TexelPrecision::Float);

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    int width() const;
    int height() const;
    bool hasCoverage() const;
    int levels() const;
    // Bytes the pyramid's levels hold together.
    std::size_t heldBytes() const;
    // Bytes the texture system's cache holds beyond the pyramids (its own copies of tiles, which
    // it makes only where it had to drop one and read it again), for every texture together.
    static std::size_t cacheBytes();

    // The stored value of texel (x, y) of the full-size level (clamped into the picture).
    Rgb texel(int x, int y) const;
    float coverageTexel(int x, int y) const;

    // The colour around (u, v) over the footprint; wraps. White where the lookup fails.
    Rgb lookup(float u, float v, const TextureFootprint& footprint = {}) const;
    // How much of the surface the picture covers around (u, v); 1 without coverage values.
    float coverageAt(float u, float v, const TextureFootprint& footprint = {}) const;

    struct Pyramid;

private:
    explicit Texture(std::shared_ptr<const Pyramid> pyramid);
    bool filtered(float u, float v, const TextureFootprint& footprint, int firstChannel, int channels,
                  float* out) const;

    std::shared_ptr<const Pyramid> m_pyramid;
    void* m_handle = nullptr;  // the texture system's handle of the pyramid
};

}  // namespace kycore
