// Luminance of a film's combined image (cd/m^2, Rec. 709 weights, channel multipliers applied)
// for the render window's histogram and its false-colour view. Reads the film with the same
// relaxed access as the display, so it may run on any thread while a render fills the film.
#pragma once

#include "kycore/Film.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kycore {

class DenoisedFilm;

struct LuminanceHistogram {
    // The bins split [low, high) into equal steps of log10(luminance); low > 0.
    float low = 0.0f;
    float high = 0.0f;
    std::vector<uint32_t> counts;
    uint32_t below = 0;    // pixels with samples darker than low (black ones included)
    uint32_t above = 0;    // pixels at high or brighter
    uint32_t pixels = 0;   // pixels with samples
    float minimum = 0.0f;  // over the pixels with samples
    float maximum = 0.0f;
    double mean = 0.0;
    // Lower edge of bin i (i = counts.size() gives high).
    float binLow(int i) const;
};

// The whole decades around the image's luminances: from the decade below the dimmest pixel that
// is not black (but at most six decades under the brightest) to the decade above the brightest.
// An image without light gives 0.01 .. 1.
// With a denoised image of the film (of its size) given, its luminances are taken instead, at
// the pixels with samples; so throughout.
void luminanceDecades(const Film& film, const ChannelMultipliers& multipliers, float& low, float& high,
                      const DenoisedFilm* denoised = nullptr);

// Counts the pixels into bins between low and high; with low <= 0 or high <= low the range is
// luminanceDecades. bins is at least 1.
LuminanceHistogram luminanceHistogram(const Film& film, const ChannelMultipliers& multipliers, int bins,
                                      float low = 0.0f, float high = 0.0f, const DenoisedFilm* denoised = nullptr);

// The false-colour scale: position 0 (dark) blue, through cyan, green and yellow, to red at 1.
Rgb falseColour(float position);
// Where a luminance lies on the scale between low and high (log10), clamped to 0 .. 1.
float falseColourPosition(float luminance, float low, float high);

// Paces work that follows the pass ends (the window's histogram and false colours) so that it
// takes at most a share of the time: it is due again once the time since its last start is its
// cost divided by the share. One thread.
class PassEndPacing {
public:
    explicit PassEndPacing(double share = 0.02) : m_share(share) {}
    bool due(double nowSeconds) const { return m_cost <= 0.0 || nowSeconds - m_lastStart >= m_cost / m_share; }
    void ran(double startSeconds, double endSeconds)
    {
        m_lastStart = startSeconds;
        m_cost = std::max(0.0, endSeconds - startSeconds);
    }

private:
    double m_share;
    double m_lastStart = 0.0;
    double m_cost = 0.0;
};

}  // namespace kycore
