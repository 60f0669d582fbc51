#include "kycore/HosekWilkieSky.h"

#include "HosekWilkieData.h"

namespace kycore {

namespace {

// The dataset gives radiance in W/(m^2 sr) per channel of the CIE-weighted fit; multiplied by the
// luminous efficacy of the photopic observer it becomes cd/m^2.
constexpr float kLuminousEfficacy = 683.0f;

constexpr int kParameterCount = 9;
constexpr int kControlPoints = 6;
constexpr int kTurbidities = 10;

// Quintic Bezier over the six control points at stride `stride`, at x in 0..1.
double bezier(const float* points, int stride, double x)
{
    static constexpr double kBinomial[kControlPoints] = {1, 5, 10, 10, 5, 1};
    double sum = 0.0;
    for (int i = 0; i < kControlPoints; ++i)
        sum += kBinomial[i] * std::pow(1.0 - x, kControlPoints - 1 - i) * std::pow(x, i) * points[i * stride];
    return sum;
}

// Interpolates one value over albedo (linear between 0 and 1), turbidity (linear between whole
// turbidities) and elevation (Bezier), for a table with `blockSize` values per control point.
template <typename Fetch>
double interpolate(double albedo, double turbidity, Fetch fetch)
{
    const int low = std::clamp(static_cast<int>(turbidity), 1, kTurbidities);
    const int high = std::min(low + 1, kTurbidities);
    const double t = std::clamp(turbidity - low, 0.0, 1.0);
    double result = 0.0;
    for (int a = 0; a < 2; ++a) {
        const double wa = a == 0 ? 1.0 - albedo : albedo;
        if (wa == 0.0)
            continue;
        result += wa * ((1.0 - t) * fetch(a, low - 1) + t * fetch(a, high - 1));
    }
    return result;
}

}  // namespace

HosekWilkieSky::HosekWilkieSky(float turbidity, float groundAlbedo, float solarElevationRadians)
    : m_turbidity(std::clamp(turbidity, 1.0f, 10.0f)),
      m_solarElevation(std::clamp(solarElevationRadians, 0.0f, 0.5f * kPi))
{
    const double albedo = std::clamp(groundAlbedo, 0.0f, 1.0f);
    // The dataset's curves run over the cube root of the normalised elevation.
    const double x = std::cbrt(m_solarElevation / (0.5 * kPi));
    for (int channel = 0; channel < 3; ++channel) {
        const float* dist = hosek::distributionTable(channel);
        for (int p = 0; p < kParameterCount; ++p) {
            m_parameters[channel][p] = static_cast<float>(interpolate(albedo, m_turbidity, [&](int a, int t) {
                const float* block = dist + (a * kTurbidities + t) * kControlPoints * kParameterCount;
                return bezier(block + p, kParameterCount, x);
            }));
        }
        const float* rad = hosek::radianceTable(channel);
        m_scale[channel] = kLuminousEfficacy * static_cast<float>(interpolate(albedo, m_turbidity, [&](int a, int t) {
            return bezier(rad + (a * kTurbidities + t) * kControlPoints, 1, x);
        }));
    }
}

Rgb HosekWilkieSky::radiance(float cosTheta, float cosGamma) const
{
    cosTheta = std::clamp(cosTheta, 0.0f, 1.0f);
    cosGamma = std::clamp(cosGamma, -1.0f, 1.0f);
    const float gamma = std::acos(cosGamma);
    const float sqrtCosTheta = std::sqrt(cosTheta);
    float out[3];
    for (int c = 0; c < 3; ++c) {
        // Parameters in the dataset's order A B C D E F G I H.
        const Parameters& k = m_parameters[c];
        const float h = k[8];
        const float mie = (1.0f + cosGamma * cosGamma) / std::pow(1.0f + h * h - 2.0f * h * cosGamma, 1.5f);
        const float f = (1.0f + k[0] * std::exp(k[1] / (cosTheta + 0.01f)))
            * (k[2] + k[3] * std::exp(k[4] * gamma) + k[5] * cosGamma * cosGamma + k[6] * mie + k[7] * sqrtCosTheta);
        out[c] = std::max(0.0f, f * m_scale[c]);
    }
    return {out[0], out[1], out[2]};
}

}  // namespace kycore
