/*
 * Reduces a film, or its denoised version, to one luminance per sampled pixel, and sorts those
 * into bins evenly spaced in log10. luminanceDecades and luminanceHistogram share that reading
 * step and the rule that picks a range of whole decades, so both find the same range for the same
 * input. falseColourPosition places a luminance on such a log range as 0 to 1, which falseColour
 * can turn into a colour.
 */
#include "kycore/Luminance.h"

#include "kycore/Denoiser.h"

#include <algorithm>
#include <cmath>

namespace kycore {

// Lower edge of bin i; i equal to the bin count gives high. With low 0.01, high 1 and 4 bins, bin
// 1 starts at 10^-1.5, about 0.032.
float LuminanceHistogram::binLow(int i) const
{
    if (counts.empty() || low <= 0.0f || high <= low)
        return low;
    const double a = std::log10(double(low)), b = std::log10(double(high));
    return float(std::pow(10.0, a + (b - a) * double(i) / double(counts.size())));
}

namespace {

// The luminance of every pixel with samples (black and invalid values as 0), read once.
std::vector<float> luminances(const Film& film, const ChannelMultipliers& multipliers, const DenoisedFilm* denoised)
{
    // A denoised film of another size can't be indexed with this film's pixels, so the film itself
    // is read.
    if (denoised && (denoised->empty() || denoised->width() != film.width() || denoised->height() != film.height()))
        denoised = nullptr;
    std::vector<float> out;
    out.reserve(size_t(film.width()) * size_t(film.height()));
    for (int y = 0; y < film.height(); ++y)
        for (int x = 0; x < film.width(); ++x) {
            // Skipped pixels leave no gap, so an index into the result is not a pixel position.
            if (film.sampleCount(x, y) == 0)
                continue;
            const float l = (denoised ? denoised->combined(x, y, multipliers) : film.combined(x, y, multipliers)).luminance();
            out.push_back(std::isfinite(l) && l > 0.0f ? l : 0.0f);
        }
    return out;
}

// Spans one to six whole decades: values from 0.03 to 5 give 0.01 to 10. Zeros are ignored, and
// with nothing above zero the range is 0.01 to 1.
void decadesOf(const std::vector<float>& values, float& low, float& high)
{
    float dimmest = 0.0f, brightest = 0.0f;
    for (float l : values) {
        if (l <= 0.0f)
            continue;
        if (dimmest == 0.0f || l < dimmest)
            dimmest = l;
        brightest = std::max(brightest, l);
    }
    if (brightest <= 0.0f) {
        low = 0.01f;
        high = 1.0f;
        return;
    }
    // The small offset lifts an exact power of ten to the next decade: a brightest value of 10
    // gives high = 100, as a value equal to high would count as above.
    const double top = std::ceil(std::log10(double(brightest)) + 1e-6);
    const double bottom = std::max(std::floor(std::log10(double(dimmest))), top - 6.0);
    high = float(std::pow(10.0, top));
    low = float(std::pow(10.0, std::min(bottom, top - 1.0)));
}

}  // namespace

void luminanceDecades(const Film& film, const ChannelMultipliers& multipliers, float& low, float& high,
                      const DenoisedFilm* denoised)
{
    decadesOf(luminances(film, multipliers, denoised), low, high);
}

LuminanceHistogram luminanceHistogram(const Film& film, const ChannelMultipliers& multipliers, int bins, float low,
                                      float high, const DenoisedFilm* denoised)
{
    LuminanceHistogram h;
    const std::vector<float> values = luminances(film, multipliers, denoised);
    // Written as negations so that NaN limits also select the automatic range.
    if (!(low > 0.0f) || !(high > low))
        decadesOf(values, low, high);
    h.low = low;
    h.high = high;
    h.counts.assign(size_t(std::max(1, bins)), 0u);
    const float a = std::log10(low);
    const float scale = float(h.counts.size()) / (std::log10(high) - a);
    // Rounding can put a value just under high at index counts.size(), hence the cap at the last
    // bin.
    const size_t last = h.counts.size() - 1;
    double sum = 0.0;
    h.pixels = uint32_t(values.size());
    if (!values.empty())
        h.minimum = h.maximum = values.front();
    // Each value lands in exactly one of below, above or a bin; black pixels go to below and pull
    // down the mean.
    for (float l : values) {
        sum += double(l);
        h.minimum = std::min(h.minimum, l);
        h.maximum = std::max(h.maximum, l);
        if (l < low)
            ++h.below;
        else if (l >= high)
            ++h.above;
        else
            ++h.counts[std::min(last, size_t((std::log10(l) - a) * scale))];
    }
    h.mean = h.pixels ? sum / double(h.pixels) : 0.0;
    return h;
}

Rgb falseColour(float position)
{
    const float t = std::clamp(std::isfinite(position) ? position : 0.0f, 0.0f, 1.0f);
    // Blue, cyan, green, yellow, red at the quarters.
    static constexpr float stops[5][3] = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const float s = t * 4.0f;
    // At t = 1, s is 4; the cap keeps i + 1 inside the table and f = 1 gives pure red.
    const int i = std::min(3, int(s));
    const float f = s - float(i);
    return {stops[i][0] + (stops[i + 1][0] - stops[i][0]) * f, stops[i][1] + (stops[i + 1][1] - stops[i][1]) * f,
            stops[i][2] + (stops[i + 1][2] - stops[i][2]) * f};
}

float falseColourPosition(float luminance, float low, float high)
{
    if (!(low > 0.0f) || !(high > low) || !(luminance > low))
        return 0.0f;
    // With low 0.01 and high 100, a luminance of 1 gives 2 / 4 = 0.5.
    const float t = float((std::log10(double(luminance)) - std::log10(double(low)))
                          / (std::log10(double(high)) - std::log10(double(low))));
    return std::clamp(t, 0.0f, 1.0f);
}

}  // namespace kycore
