// The clear-sky radiance of the Hosek-Wilkie analytic daylight model (RGB version), evaluated
// from the published coefficient dataset for one sun elevation, turbidity and ground albedo.
// Immutable after construction; const members are safe from any thread.
#pragma once

#include "kycore/Math.h"

#include <array>

namespace kycore {

class HosekWilkieSky {
public:
    // turbidity is clamped to 1..10, groundAlbedo to 0..1 and the sun's elevation (radians above
    // the horizon) to 0..pi/2: the dataset covers no more.
    HosekWilkieSky(float turbidity, float groundAlbedo, float solarElevationRadians);

    // Radiance in cd/m^2 (linear sRGB) seen in a direction whose cosine to the zenith is cosTheta
    // (clamped to the upper hemisphere) and whose angle to the sun has the cosine cosGamma.
    Rgb radiance(float cosTheta, float cosGamma) const;

    float turbidity() const { return m_turbidity; }
    float solarElevation() const { return m_solarElevation; }

private:
    using Parameters = std::array<float, 9>;
    std::array<Parameters, 3> m_parameters{};
    std::array<float, 3> m_scale{};
    float m_turbidity = 1.0f;
    float m_solarElevation = 0.0f;
};

}  // namespace kycore
