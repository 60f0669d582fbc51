// A feature-guided denoiser for rendered images. The light is divided by the albedo (so texture
// detail is kept), each pixel is replaced by a weighted mean of its neighbours' light, and the
// result is multiplied by the albedo again. A neighbour's weight falls with its difference in
// albedo, normal and depth, and with the difference of a pre-smoothed guide image measured
// against the noise the pixel variance predicts. Two filters run at once, a narrow dense one (a
// plane fitted to the weighted light, so smooth gradients keep their slope) and a wide sparse
// one (a weighted mean); each pixel takes their blend of least estimated error (the wide one's bias
// is estimated from its departure from the narrow one beyond the noise). A pixel no neighbour
// resembles keeps its own value; pixels with non-finite input are never read by others.
// Works on any thread; no state between calls.
#pragma once

#include "kycore/Film.h"
#include "kycore/Result.h"

#include <vector>

namespace kycore {

// The images a denoise reads, each width x height, rows from the top, interleaved per pixel.
struct DenoiseInput {
    int width = 0;
    int height = 0;
    std::vector<float> color;     // 3: the beauty the weights are measured on (linear)
    std::vector<float> variance;  // 3: variance of each pixel's mean; negative where unknown
    std::vector<float> albedo;    // 3
    std::vector<float> normal;    // 3: unit, or zero where no surface was seen
    std::vector<float> depth;     // 1
};

struct DenoiseOptions {
    int threads = 0;  // 0: every core
};

// Denoises the input's colour into out (3 floats per pixel).
Result denoise(const DenoiseInput& in, std::vector<float>& out, const DenoiseOptions& options = {});

// Filters each layer (3 floats per pixel) with the weights measured on the input's colour, so
// that layers summing to the colour sum to its denoised image; out[i] receives layers[i].
Result denoiseLayers(const DenoiseInput& in, const std::vector<const float*>& layers, const std::vector<float*>& out,
                     const DenoiseOptions& options = {});

// The variance of a pixel's mean from its two half-buffers (per colour); -1 where unknown.
Rgb pixelVariance(const PixelFeatureMeans& f);

// The denoiser's input from a film: the sum of every channel (multipliers 1), its variance from
// the two half-buffers, and the features.
DenoiseInput denoiseInputOf(const Film& film);

// The denoised channels of a film (each lighting channel and the background), which any
// multipliers then combine as Film::combined does, so channels re-weighted after the render stay
// denoised without filtering again.
class DenoisedFilm {
public:
    int width() const { return m_width; }
    int height() const { return m_height; }
    int passes() const { return m_passes; }
    bool empty() const { return m_layers.empty(); }
    Rgb combined(int x, int y, const ChannelMultipliers& multipliers) const;

private:
    friend Result denoiseFilm(const Film& film, DenoisedFilm& out, const DenoiseOptions& options);
    int m_width = 0;
    int m_height = 0;
    int m_passes = 0;
    int m_lightingChannels = 0;
    std::vector<std::vector<float>> m_layers;  // lighting channels, then background
};

// Denoises every channel of the film (call while no render writes it, e.g. at a pass end).
Result denoiseFilm(const Film& film, DenoisedFilm& out, const DenoiseOptions& options = {});

}  // namespace kycore
