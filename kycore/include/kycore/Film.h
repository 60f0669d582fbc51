// The accumulated image of a render: per pixel one linear RGB sum (cd/m^2) per lighting channel
// in use plus the background channel, a coverage (alpha) sum and a sample count, and the number
// of finished passes. One render thread writes each pixel at a time; any thread may read while
// a render runs (relaxed atomic access: a read may mix two passes of one pixel, never crash).
// Owned by the view that shows it (shared with the session rendering into it).
// Beside the lighting it keeps per pixel what a denoiser is guided by: the sums of the samples'
// features (albedo, normal, depth) and of the beauty of every other sample (the first
// "half-buffer"; the second is the rest), with their own sample count, since a film read from a
// native image starts without them.
#pragma once

#include "kycore/Math.h"

#include <array>
#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

namespace kycore {

using ChannelMultipliers = std::array<float, kChannelCount>;

// What a camera path found where it first met a rough surface (through mirrors and clear glass):
// the surface's reflectance tinted by the delta bounces before it, its shading normal (towards
// the viewer) and the path's length to it. A path that leaves the scene or ends in an emitter
// has its tint as albedo, a zero normal and its length so far.
struct FeatureSample {
    Rgb albedo;
    Vec3 normal;
    float depth = 0.0f;
};

// The mean features of a pixel and the means of its two half-buffers of the beauty (all
// channels, multipliers 1): even-numbered samples in halfA, odd ones in halfB.
struct PixelFeatureMeans {
    Rgb albedo;
    Vec3 normal;
    float depth = 0.0f;
    Rgb halfA, halfB;
    uint32_t samplesA = 0, samplesB = 0;  // 0 where the film holds no features for the pixel
};

class Film {
public:
    // lightingChannels 1..8 (clamped); the background channel is always kept.
    Film(int width, int height, int lightingChannels);
    // What a film of this size holds in memory, in bytes.
    static uint64_t bytesFor(int width, int height, int lightingChannels);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int lightingChannels() const { return m_lightingChannels; }
    // Floats per pixel: 3 per kept channel (lighting channels, then background) and alpha.
    int floatsPerPixel() const { return m_stride; }
    // Where channel c (0..8) is kept; lighting channels beyond the count go to the last one.
    int slotOf(int channel) const;

    void addSample(int x, int y, const ChannelRgb& radiance, float alpha, const FeatureSample& features);
    // A sample without features: counted in the lighting only.
    void addSample(int x, int y, const ChannelRgb& radiance, float alpha);
    // Asks the processor to fetch the accumulators of the n pixels from (x, y) to the right, so
    // that adding their samples after the paths are traced does not wait for memory.
    void prefetch(int x, int y, int n) const
    {
        const float* first = &m_data[index(x, y) * size_t(m_stride)];
        const float* last = first + size_t(n) * size_t(m_stride) - 1;
        for (const float* p = first; p <= last; p += 16)
            __builtin_prefetch(p, 1, 3);
        __builtin_prefetch(last, 1, 3);
        __builtin_prefetch(&m_counts[index(x, y)], 1, 3);
    }
    void clear();

    uint32_t sampleCount(int x, int y) const { return load(m_counts[index(x, y)]); }
    Rgb channelValue(int x, int y, int channel) const;
    // Sum over the channels of their mean times the multiplier.
    Rgb combined(int x, int y, const ChannelMultipliers& multipliers) const
    {
        const size_t i = index(x, y);
        const uint32_t n = load(m_counts[i]);
        if (n == 0)
            return {};
        const float* px = &m_data[i * size_t(m_stride)];
        Rgb s;
        for (int c = 0; c <= m_lightingChannels; ++c) {
            const float m = multipliers[size_t(c == m_lightingChannels ? kBackgroundChannel : c)];
            s += Rgb(load(px[3 * c]), load(px[3 * c + 1]), load(px[3 * c + 2])) * m;
        }
        return s / float(n);
    }
    float alpha(int x, int y) const
    {
        const size_t i = index(x, y);
        const uint32_t n = load(m_counts[i]);
        return n ? load(m_data[i * size_t(m_stride) + size_t(m_stride - 1)]) / float(n) : 0.0f;
    }
    // The pixel's features; where its feature samples are not all of its samples (a render
    // resumed from a native image) the half-buffers stay empty and only the means are given.
    PixelFeatureMeans features(int x, int y) const;
    // Floats of features per pixel, their storage (not while a render writes).
    static constexpr int kFeatureFloats = 11;
    std::vector<float>& featureData() { return m_features; }
    const std::vector<float>& featureData() const { return m_features; }

    // Log-average luminance of the combined image (for exposure), over pixels with samples.
    float logAverageLuminance(const ChannelMultipliers& multipliers) const;

    int passes() const { return m_passes.load(std::memory_order_relaxed); }
    void setPasses(int passes) { m_passes.store(passes, std::memory_order_relaxed); }
    uint64_t elapsedMs() const { return m_elapsedMs.load(std::memory_order_relaxed); }
    void setElapsedMs(uint64_t ms) { m_elapsedMs.store(ms, std::memory_order_relaxed); }
    // What an engine learnt while rendering into this film (the path tracer's guide), kept so
    // that a resumed render goes on as one run would have. Only in memory: not in image files,
    // dropped by clear().
    const std::shared_ptr<void>& engineState() const { return m_engineState; }
    void setEngineState(std::shared_ptr<void> state) { m_engineState = std::move(state); }

    // Raw storage for image files (not while a render writes).
    std::vector<float>& data() { return m_data; }
    const std::vector<float>& data() const { return m_data; }
    std::vector<uint32_t>& counts() { return m_counts; }
    const std::vector<uint32_t>& counts() const { return m_counts; }
    size_t memoryBytes() const
    {
        return (m_data.size() + m_features.size()) * sizeof(float) + m_counts.size() * sizeof(uint32_t);
    }

private:
    size_t index(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }
    template <typename T>
    static T load(const T& v) { return std::atomic_ref<T>(const_cast<T&>(v)).load(std::memory_order_relaxed); }
    template <typename T>
    static void store(T& v, T value) { std::atomic_ref<T>(v).store(value, std::memory_order_relaxed); }

    int m_width;
    int m_height;
    int m_lightingChannels;
    int m_stride;
    std::vector<float> m_data;
    std::vector<uint32_t> m_counts;
    // Per pixel: albedo sum (3), normal sum (3), depth sum, beauty sum of the even samples (3),
    // feature sample count.
    std::vector<float> m_features;
    std::atomic<int> m_passes{0};
    std::atomic<uint64_t> m_elapsedMs{0};
    std::shared_ptr<void> m_engineState;
};

}  // namespace kycore
