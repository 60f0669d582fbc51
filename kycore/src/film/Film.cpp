/*
 * Accumulates light samples per pixel as running sums and divides by the sample count only on
 * reading. A pixel's run in m_data holds three floats per lighting channel, three for the
 * background and one for alpha; m_counts and m_features run beside it under the same pixel index.
 * The addSample overload with features fills its own sums, then calls the plain one, so both
 * counts rise together. features() relies on that to split the samples into two halves, and
 * clear() resets all three arrays at once.
 */
#include "kycore/Film.h"

#include <cmath>

namespace kycore {

// The initialisers of m_stride and the arrays read the clamped members, so width, height, channel
// count and stride must be declared before the arrays in the class. Two lighting channels give a
// stride of 3 * 3 + 1 = 10.
Film::Film(int width, int height, int lightingChannels)
    : m_width(std::max(1, width)),
      m_height(std::max(1, height)),
      m_lightingChannels(std::clamp(lightingChannels, 1, kLightingChannelCount)),
      m_stride(3 * (m_lightingChannels + 1) + 1),
      m_data(size_t(m_width) * size_t(m_height) * size_t(m_stride), 0.0f),
      m_counts(size_t(m_width) * size_t(m_height), 0u),
      m_features(size_t(m_width) * size_t(m_height) * size_t(kFeatureFloats), 0.0f)
{
}

// Repeats the constructor's clamps and stride formula without allocating; a change to the
// per-pixel layout must be made in both. The 64-bit products keep large sizes from overflowing
// int.
uint64_t Film::bytesFor(int width, int height, int lightingChannels)
{
    const uint64_t stride = uint64_t(3 * (std::clamp(lightingChannels, 1, kLightingChannelCount) + 1) + 1);
    const uint64_t pixels = uint64_t(std::max(1, width)) * uint64_t(std::max(1, height));
    return pixels * ((stride + uint64_t(kFeatureFloats)) * sizeof(float) + sizeof(uint32_t));
}

int Film::slotOf(int channel) const
{
    if (channel == kBackgroundChannel)
        return m_lightingChannels;
    return std::clamp(channel, 0, m_lightingChannels - 1);
}

void Film::addSample(int x, int y, const ChannelRgb& radiance, float alpha)
{
    // Each sum is a separate load and store, so two threads adding to one pixel at once could lose
    // a sample.
    const size_t i = index(x, y);
    float* px = &m_data[i * size_t(m_stride)];
    auto accumulate = [](float* slot, const Rgb& v) {
        store(slot[0], load(slot[0]) + v.r);
        store(slot[1], load(slot[1]) + v.g);
        store(slot[2], load(slot[2]) + v.b);
    };
    // Lighting channels beyond the film's count fold into its last one; the rest map one to one.
    const int kept = m_lightingChannels;
    for (int c = 0; c < kept - 1; ++c)
        accumulate(px + 3 * c, radiance.channel[size_t(c)]);
    // With two film channels, channel 0 keeps its slot and all later lighting channels add up in
    // slot 1. With one, the loop above does nothing and all lighting lands in slot 0.
    Rgb last = radiance.channel[size_t(kept - 1)];
    for (int c = kept; c < kLightingChannelCount; ++c)
        last += radiance.channel[size_t(c)];
    accumulate(px + 3 * (kept - 1), last);
    accumulate(px + 3 * kept, radiance.channel[size_t(kBackgroundChannel)]);
    store(px[m_stride - 1], load(px[m_stride - 1]) + alpha);
    store(m_counts[i], load(m_counts[i]) + 1u);
}

void Film::addSample(int x, int y, const ChannelRgb& radiance, float alpha, const FeatureSample& features)
{
    const size_t i = index(x, y);
    float* f = &m_features[i * size_t(kFeatureFloats)];
    const float n = load(f[10]);
    store(f[0], load(f[0]) + features.albedo.r);
    store(f[1], load(f[1]) + features.albedo.g);
    store(f[2], load(f[2]) + features.albedo.b);
    store(f[3], load(f[3]) + features.normal.x);
    store(f[4], load(f[4]) + features.normal.y);
    store(f[5], load(f[5]) + features.normal.z);
    store(f[6], load(f[6]) + features.depth);
    // Samples 0, 2, 4 and so on enter half A. Half B is not stored, as it is the total less A.
    if ((uint32_t(n) & 1u) == 0u) {
        const Rgb beauty = radiance.sum();
        store(f[7], load(f[7]) + beauty.r);
        store(f[8], load(f[8]) + beauty.g);
        store(f[9], load(f[9]) + beauty.b);
    }
    store(f[10], n + 1.0f);
    addSample(x, y, radiance, alpha);
}

PixelFeatureMeans Film::features(int x, int y) const
{
    PixelFeatureMeans out;
    const size_t i = index(x, y);
    const float* f = &m_features[i * size_t(kFeatureFloats)];
    const uint32_t n = uint32_t(load(f[10]));
    if (n == 0)
        return out;
    const float inv = 1.0f / float(n);
    out.albedo = Rgb(load(f[0]), load(f[1]), load(f[2])) * inv;
    out.normal = Vec3(load(f[3]), load(f[4]), load(f[5])) * inv;
    out.depth = load(f[6]) * inv;
    // Samples added without features are in the total but in neither half, so the halves are given
    // only when both counts agree.
    if (load(m_counts[i]) != n)
        return out;
    // Five samples give A three and B two. A single sample leaves B empty, hence the test before
    // dividing by nB.
    const uint32_t nA = (n + 1) / 2, nB = n / 2;
    const Rgb sumA(load(f[7]), load(f[8]), load(f[9]));
    Rgb total;
    const float* px = &m_data[i * size_t(m_stride)];
    for (int c = 0; c <= m_lightingChannels; ++c)
        total += Rgb(load(px[3 * c]), load(px[3 * c + 1]), load(px[3 * c + 2]));
    out.samplesA = nA;
    out.samplesB = nB;
    out.halfA = sumA / float(nA);
    if (nB > 0)
        out.halfB = (total - sumA) / float(nB);
    return out;
}

void Film::clear()
{
    std::fill(m_features.begin(), m_features.end(), 0.0f);
    std::fill(m_data.begin(), m_data.end(), 0.0f);
    std::fill(m_counts.begin(), m_counts.end(), 0u);
    setPasses(0);
    setElapsedMs(0);
    m_engineState.reset();
}

Rgb Film::channelValue(int x, int y, int channel) const
{
    const size_t i = index(x, y);
    const uint32_t n = load(m_counts[i]);
    if (n == 0)
        return {};
    const int s = slotOf(channel);
    // slotOf would clamp such a channel to the last slot and count the folded light twice in a sum
    // over channels.
    if (channel != kBackgroundChannel && channel >= m_lightingChannels)
        return {};
    const float* px = &m_data[i * size_t(m_stride)];
    return Rgb(load(px[3 * s]), load(px[3 * s + 1]), load(px[3 * s + 2])) / float(n);
}

float Film::logAverageLuminance(const ChannelMultipliers& multipliers) const
{
    // Fixed summation order: the same film gives the same exposure on every machine.
    double sum = 0.0;
    size_t n = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (sampleCount(x, y) == 0)
                continue;
            const float lum = std::max(0.0f, combined(x, y, multipliers).luminance());
            // The small offset keeps the logarithm of black finite. The result is a geometric
            // mean: luminances 1 and 100 give about 10.
            sum += std::log(1e-4 + double(lum));
            ++n;
        }
    return n ? float(std::exp(sum / double(n))) : 0.0f;
}

}  // namespace kycore
