#include "lights/PhotometricEmitter.h"

namespace kycore {

namespace {

// Interpolates a table over ascending angles (degrees), clamped at both ends.
float interpolate(const std::vector<float>& angles, float value, size_t& i0, size_t& i1)
{
    if (angles.size() < 2 || value <= angles.front()) {
        i0 = i1 = 0;
        return 0.0f;
    }
    if (value >= angles.back()) {
        i0 = i1 = angles.size() - 1;
        return 0.0f;
    }
    const auto it = std::upper_bound(angles.begin(), angles.end(), value);
    i1 = size_t(it - angles.begin());
    i0 = i1 - 1;
    const float span = angles[i1] - angles[i0];
    return span > 0.0f ? (value - angles[i0]) / span : 0.0f;
}

}  // namespace

PhotometricEmitter::PhotometricEmitter(const Light& l)
    : BulbEmitter(l), m_axis(normalize(l.direction)), m_table(&l.goniometry), m_color(emission::normalizedColor(l.color))
{
    Vec3 x = l.up - m_axis * dot(l.up, m_axis);
    if (length(x) < 1e-6f)
        orthonormalBasis(m_axis, x, m_axisY);
    m_axisX = normalize(x);
    m_axisY = cross(m_axis, m_axisX);
    // Flux of the table by integration over the sphere.
    double tableFlux = 0.0;
    const int nt = 90, np = 72;
    for (int i = 0; i < nt; ++i) {
        const float th = (i + 0.5f) * kPi / nt;
        for (int j = 0; j < np; ++j) {
            const float ph = (j + 0.5f) * 2.0f * kPi / np;
            const Vec3 d = m_axis * std::cos(th) + (m_axisX * std::cos(ph) + m_axisY * std::sin(ph)) * std::sin(th);
            tableFlux += double(candela(d)) * std::sin(th) * (kPi / nt) * (2.0 * kPi / np);
        }
    }
    const float flux = std::max(0.0f, l.fluxLumens);
    if (flux > 0.0f && tableFlux > 0.0)
        m_scale = float(flux / tableFlux);
    m_power = std::max(0.0f, float(tableFlux) * m_scale);
}

float PhotometricEmitter::candela(const Vec3& d) const
{
    const Goniometry& g = *m_table;
    if (g.verticalDegrees.empty() || g.candela.empty())
        return 0.0f;
    // Polar angle from the light's axis (which points down by default).
    const float cosPolar = std::clamp(dot(d, m_axis), -1.0f, 1.0f);
    const float polar = std::acos(cosPolar) * (180.0f / kPi);
    float azimuth = std::atan2(dot(d, m_axisY), dot(d, m_axisX)) * (180.0f / kPi);
    if (azimuth < 0.0f)
        azimuth += 360.0f;
    const size_t nv = g.verticalDegrees.size();
    const size_t nh = std::max<size_t>(1, g.horizontalDegrees.size());
    if (g.candela.size() < nv * nh)
        return 0.0f;
    // Tables given over a quarter or half of the circle repeat by symmetry.
    if (nh > 1) {
        const float last = g.horizontalDegrees.back();
        if (last <= 90.0f) {
            azimuth = std::fmod(azimuth, 180.0f);
            if (azimuth > 90.0f)
                azimuth = 180.0f - azimuth;
        } else if (last <= 180.0f) {
            if (azimuth > 180.0f)
                azimuth = 360.0f - azimuth;
        }
    }
    size_t v0, v1, h0 = 0, h1 = 0;
    const float tv = interpolate(g.verticalDegrees, polar, v0, v1);
    float th = 0.0f;
    if (nh > 1)
        th = interpolate(g.horizontalDegrees, azimuth, h0, h1);
    if (polar > g.verticalDegrees.back() + 1e-3f)
        return 0.0f;
    auto c = [&](size_t h, size_t v) { return g.candela[h * nv + v]; };
    const float a = c(h0, v0) * (1 - tv) + c(h0, v1) * tv;
    const float b = c(h1, v0) * (1 - tv) + c(h1, v1) * tv;
    return (a * (1 - th) + b * th) * m_scale;
}

LightBounds PhotometricEmitter::bounds() const
{
    LightBounds b = pointBounds(0.0f);
    float most = 0.0f;
    for (float c : m_table->candela)
        most = std::max(most, c);
    b.intensity = most * m_scale * m_color.luminance();
    // A table that ends at or before the horizontal emits only within that cone about its axis
    // (and a hair beyond, where its last angle is still interpolated).
    if (!m_table->verticalDegrees.empty() && m_table->verticalDegrees.back() <= 90.0f) {
        b.everyDirection = false;
        b.axis = m_axis;
        b.spread = 0.0f;
        b.emission = (m_table->verticalDegrees.back() + 1e-2f) * (kPi / 180.0f);
    }
    return b;
}

}  // namespace kycore
