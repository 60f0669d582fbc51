// Engine 1 "Path Tracer": unidirectional path tracing with next-event estimation, multiple
// importance sampling (power heuristic) between light, daylight portal and BSDF sampling,
// Russian roulette and the document's bounce limits. Stateless; one call per pixel sample from any render thread.
#pragma once

#include "integrators/CameraModel.h"
#include "integrators/RenderContext.h"
#include "kycore/Film.h"
#include "kycore/Sampler.h"

namespace kycore {

struct PixelSample {
    ChannelRgb radiance;
    float alpha = 0.0f;
    FeatureSample features;          // integrators/Features.h fills it along the camera path
    bool featuresRecorded = false;
};

class Bsdf;

// The optional clamp of indirect light (RenderSettings::indirectClamp) for one path: mark()
// records the radiance gathered so far (what the camera sees and the direct light on the first
// scattering vertex); at the end of the path whatever came after is scaled down so that the
// largest component of its sum over the channels does not exceed the limit.
class IndirectClamp {
public:
    IndirectClamp(float limit, ChannelRgb& radiance) : m_limit(limit), m_radiance(radiance) {}
    IndirectClamp(const IndirectClamp&) = delete;
    IndirectClamp& operator=(const IndirectClamp&) = delete;
    ~IndirectClamp() { apply(); }
    // Whether the path still needs its mark once it has scattered.
    bool pending() const { return m_limit > 0.0f && !m_marked; }
    void mark() { mark(m_radiance); }
    // Marks with a copy taken earlier in the same segment.
    void mark(const ChannelRgb& before)
    {
        m_before = before;
        m_marked = true;
    }

private:
    void apply()
    {
        if (!m_marked)
            return;
        Rgb indirect;
        for (int i = 0; i < kChannelCount; ++i)
            indirect += m_radiance.channel[static_cast<size_t>(i)] - m_before.channel[static_cast<size_t>(i)];
        const float peak = indirect.maxComponent();
        if (!(peak > m_limit))
            return;
        const float scale = m_limit / peak;
        for (int i = 0; i < kChannelCount; ++i) {
            const Rgb& b = m_before.channel[static_cast<size_t>(i)];
            Rgb& c = m_radiance.channel[static_cast<size_t>(i)];
            c = b + (c - b) * scale;
        }
    }

    float m_limit;
    ChannelRgb& m_radiance;
    ChannelRgb m_before;
    bool m_marked = false;
};

class PathIntegrator {
public:
    static void trace(const RenderContext& ctx, const CameraRay& ray, Sampler& sampler, PixelSample& out, uint64_t& rays);
};

// Shared helpers of the engines.
inline float powerHeuristic(float a, float b)
{
    const float a2 = a * a, b2 = b * b;
    return a2 + b2 > 0.0f ? a2 / (a2 + b2) : 0.0f;
}
int reflectiveLimit(const RenderContext& ctx, const Material& m);

}  // namespace kycore
