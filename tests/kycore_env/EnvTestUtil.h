// Small numeric helpers shared by the environment tests.
#pragma once

#include "kycore/Math.h"

#include <functional>

namespace envtest {

// Integrates f(direction) * cos(theta) over the upper hemisphere (+Z) on a midpoint grid.
inline kycore::Rgb horizontalIrradiance(const std::function<kycore::Rgb(const kycore::Vec3&)>& f,
                                        int thetaSteps = 96, int phiSteps = 192)
{
    using namespace kycore;
    Rgb sum;
    const float dTheta = 0.5f * kPi / thetaSteps, dPhi = 2.0f * kPi / phiSteps;
    for (int i = 0; i < thetaSteps; ++i) {
        const float theta = (i + 0.5f) * dTheta;
        const float weight = std::cos(theta) * std::sin(theta) * dTheta * dPhi;
        for (int j = 0; j < phiSteps; ++j) {
            const float phi = (j + 0.5f) * dPhi;
            const Vec3 d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            sum += f(d) * weight;
        }
    }
    return sum;
}

inline kycore::Vec3 fromElevation(float elevationRadians, float azimuthRadians = 0.0f)
{
    // Azimuth from +Y (north) toward +X (east).
    return {std::cos(elevationRadians) * std::sin(azimuthRadians), std::cos(elevationRadians) * std::cos(azimuthRadians),
            std::sin(elevationRadians)};
}

}  // namespace envtest
