#include "kycore/PiecewiseConstant2D.h"

#include <algorithm>
#include <cmath>

namespace kycore {

namespace {

// Finds the cell whose cumulative interval [cdf[i], cdf[i+1]) holds x, skipping empty cells.
int findInterval(const double* cdf, int count, double x)
{
    const double* first = cdf + 1;
    const double* last = cdf + count + 1;
    int i = static_cast<int>(std::upper_bound(first, last, x) - first);
    i = std::clamp(i, 0, count - 1);
    while (i > 0 && cdf[i + 1] == cdf[i])
        --i;
    while (i < count - 1 && cdf[i + 1] == cdf[i])
        ++i;
    return i;
}

}  // namespace

PiecewiseConstant2D::PiecewiseConstant2D(const std::vector<float>& weights, int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (cells == 0 || weights.size() < cells) {
        m_width = m_height = 0;
        return;
    }
    m_weights.assign(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(cells));
    for (float& w : m_weights)
        if (!(w > 0.0f) || !std::isfinite(w))
            w = 0.0f;
    m_conditionalCdf.assign(static_cast<size_t>(m_width + 1) * static_cast<size_t>(m_height), 0.0);
    m_rowSums.assign(static_cast<size_t>(m_height), 0.0);
    m_marginalCdf.assign(static_cast<size_t>(m_height + 1), 0.0);
    for (int y = 0; y < m_height; ++y) {
        double* cdf = &m_conditionalCdf[static_cast<size_t>(y) * static_cast<size_t>(m_width + 1)];
        const float* row = &m_weights[static_cast<size_t>(y) * static_cast<size_t>(m_width)];
        for (int x = 0; x < m_width; ++x)
            cdf[x + 1] = cdf[x] + row[x];
        m_rowSums[static_cast<size_t>(y)] = cdf[m_width];
        m_marginalCdf[static_cast<size_t>(y + 1)] = m_marginalCdf[static_cast<size_t>(y)] + cdf[m_width];
    }
    m_total = m_marginalCdf[static_cast<size_t>(m_height)];
}

void PiecewiseConstant2D::sample(float u1, float u2, float& u, float& v, float& pdf) const
{
    if (empty()) {
        u = v = 0.0f;
        pdf = 0.0f;
        return;
    }
    const double target = std::clamp(static_cast<double>(u2), 0.0, 1.0) * m_total;
    const int y = findInterval(m_marginalCdf.data(), m_height, target);
    const double rowSum = m_rowSums[static_cast<size_t>(y)];
    const double dy = std::clamp((target - m_marginalCdf[static_cast<size_t>(y)]) / rowSum, 0.0, 1.0);

    const double* cdf = &m_conditionalCdf[static_cast<size_t>(y) * static_cast<size_t>(m_width + 1)];
    const double rowTarget = std::clamp(static_cast<double>(u1), 0.0, 1.0) * rowSum;
    const int x = findInterval(cdf, m_width, rowTarget);
    const double cell = cdf[x + 1] - cdf[x];
    const double dx = std::clamp((rowTarget - cdf[x]) / cell, 0.0, 1.0);

    // Keep the point strictly inside its cell so that pdf(u, v) finds the same cell.
    constexpr double kInside = 1.0 - 1e-6;
    u = static_cast<float>((x + dx * kInside) / m_width);
    v = static_cast<float>((y + dy * kInside) / m_height);
    pdf = static_cast<float>(cell / m_total * m_width * m_height);
}

float PiecewiseConstant2D::pdf(float u, float v) const
{
    if (empty())
        return 0.0f;
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(m_width)), 0, m_width - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(m_height)), 0, m_height - 1);
    const float w = m_weights[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
    return static_cast<float>(w / m_total * m_width * m_height);
}

}  // namespace kycore
