// Helpers of the daylight-portal tests: a portal set prepared as a render prepares it, and
// estimates of an image's mean with their standard errors from renders of their own sample
// patterns.
#pragma once

#include "RenderFixtures.h"

#include "integrators/RenderContext.h"
#include "lights/PortalSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace kytest {

// The lights, the context and the portal set a render of the scene would use.
struct PortalRig {
    std::unique_ptr<LightSet> lights;
    std::unique_ptr<RenderContext> ctx;
    std::unique_ptr<PortalSet> portals;
};

inline PortalRig portalRig(const Scene& scene, PortalChoice choice = PortalChoice::Nearby)
{
    PortalRig rig;
    const float radius = std::max(0.5f * length(scene.boundsMax() - scene.boundsMin()), 1e-3f);
    rig.lights = std::make_unique<LightSet>(scene, radius);
    rig.ctx = std::unique_ptr<RenderContext>(
        new RenderContext{scene, scene.accel(), *rig.lights, RenderSettings{}, radius, {}, nullptr});
    rig.portals = std::make_unique<PortalSet>(*rig.ctx, choice);
    return rig;
}

// What the portal images are rendered with: no ambient term, and for the Standard engine eight
// diffuse bounces to gather a room's interreflections.
inline RenderSettings daylightSettings(Engine engine, int threads, uint32_t seed)
{
    RenderSettings settings;
    settings.engine = engine;
    settings.ambient = AmbientLevel::Off;
    settings.maxThreads = threads;
    settings.seed = seed;
    settings.indirect = IndirectMode::Interior;
    settings.indirectBounces = 8;
    return settings;
}

inline double rmse(const std::vector<double>& a, const std::vector<double>& b)
{
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s / double(a.size()));
}

// Renders of their own sample patterns (seeds seed, seed + 1, ...): their average image, the
// mean of that image, the standard error of the mean from the spread of the renders' means,
// and each pixel's standard error from the spread of its values.
struct Estimate {
    std::vector<std::vector<double>> images;
    std::vector<double> image, pixelError;
    double mean = 0.0, standardError = 0.0;
};

inline Estimate estimateOf(const std::function<std::vector<double>(uint32_t seed)>& renderOne, int renders, uint32_t seed)
{
    Estimate e;
    std::vector<double> means;
    for (int r = 0; r < renders; ++r) {
        e.images.push_back(renderOne(seed + uint32_t(r)));
        means.push_back(mean(e.images.back()));
    }
    const size_t n = e.images.front().size();
    e.image.assign(n, 0.0);
    e.pixelError.assign(n, 0.0);
    for (const auto& img : e.images)
        for (size_t i = 0; i < n; ++i)
            e.image[i] += img[i] / double(renders);
    for (const auto& img : e.images)
        for (size_t i = 0; i < n; ++i)
            e.pixelError[i] += (img[i] - e.image[i]) * (img[i] - e.image[i]);
    for (double& v : e.pixelError)
        v = std::sqrt(v / double(renders - 1) / double(renders));
    e.mean = mean(means);
    double var = 0.0;
    for (double m : means)
        var += (m - e.mean) * (m - e.mean);
    e.standardError = std::sqrt(var / double(renders - 1) / double(renders));
    return e;
}

// The two estimates agree within four standard errors (and a small share of the mean).
inline void expectSameMean(const Estimate& a, const Estimate& b, const char* what)
{
    const double tolerance = 4.0 * std::hypot(a.standardError, b.standardError) + 0.005 * b.mean;
    EXPECT_NEAR(a.mean, b.mean, tolerance) << what << ": standard errors " << a.standardError << ", " << b.standardError;
}

}  // namespace kytest
