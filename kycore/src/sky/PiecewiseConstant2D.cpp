/*
 * Draws points of the unit square with a density proportional to a grid of weights. The
 * constructor cleans the weights, then builds one cumulative table per row and a marginal table
 * over the row sums, each with a guide that shortens the search. Sampling picks a row with u2,
 * then a column in that row with u1, and spreads the point inside the cell; the density query goes
 * straight from a point to its cell.
 */
#include "kycore/PiecewiseConstant2D.h"

#include <algorithm>
#include <cmath>

namespace kycore {

namespace {

// The guide of a cumulative table: for each k the cell whose interval holds k / count.
void buildGuide(const float* cdf, int count, int* guide)
{
    // The index only moves forward, so the guide takes one pass over the table. For cdf {0, 0.5,
    // 0.5, 1} the multiples 0, 1/3 and 2/3 give the guide {0, 0, 2}, stepping over the empty
    // middle cell.
    int i = 0;
    for (int k = 0; k < count; ++k) {
        const float x = float(k) / float(count);
        while (i < count - 1 && cdf[i + 1] <= x)
            ++i;
        guide[k] = i;
    }
}

// Cumulative sums of values, normalised to end at exactly 1; returns the total.
double buildCdf(const float* values, int count, float* cdf)
{
    // Summed in double so that small weights are not lost against a large running total.
    double sum = 0.0;
    std::vector<double> running(static_cast<size_t>(count) + 1, 0.0);
    for (int i = 0; i < count; ++i) {
        sum += values[i];
        running[static_cast<size_t>(i) + 1] = sum;
    }
    for (int i = 0; i <= count; ++i)
        cdf[i] = sum > 0.0 ? static_cast<float>(running[static_cast<size_t>(i)] / sum) : 0.0f;
    // Set even when the sum is zero, so such a row reads 0, ..., 0, 1 and a search in it still
    // ends in a valid cell.
    cdf[count] = 1.0f;
    return sum;
}

}  // namespace

int PiecewiseConstant2D::findInterval(const float* cdf, const int* guide, int count, float x)
{
    // The cell holding x lies between the guides of the two multiples of 1 / count around it.
    const int k = std::clamp(static_cast<int>(x * float(count)), 0, count - 1);
    // With the cdf {0, 0.5, 0.5, 1} and x = 0.6, k is 1, so the search is limited to cells 0 to 2.
    int lo = guide[k], hi = k + 1 < count ? guide[k + 1] : count - 1;
    // x * count may round across a multiple; widen by the cells that rounding skipped.
    while (lo > 0 && cdf[lo] > x)
        --lo;
    while (hi < count - 1 && cdf[hi + 1] <= x)
        ++hi;
    // The range holds the upper edges of cells lo to hi, so the offset of the first edge above x
    // is the cell's offset from lo. In the example the edges are 0.5, 0.5 and 1, which gives cell
    // 2.
    const float* first = cdf + 1 + lo;
    const float* last = cdf + 1 + hi + 1;
    int i = lo + static_cast<int>(std::upper_bound(first, last, x) - first);
    // At x = 1 no edge is greater and the index comes out as count.
    i = std::clamp(i, 0, count - 1);
    // Skip empty cells.
    while (i > 0 && cdf[i + 1] == cdf[i])
        --i;
    // Needed when the walk to the left ended at cell 0 and that cell is empty too.
    while (i < count - 1 && cdf[i + 1] == cdf[i])
        ++i;
    return i;
}

PiecewiseConstant2D::PiecewiseConstant2D(const std::vector<float>& weights, int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (cells == 0 || weights.size() < cells) {
        m_width = m_height = 0;
        return;
    }
    m_weights.assign(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(cells));
    // The negated comparison also catches NaN, which would fail a plain w <= 0 test.
    for (float& w : m_weights)
        if (!(w > 0.0f) || !std::isfinite(w))
            w = 0.0f;
    // Table rows hold m_width + 1 edges, while weights and guides hold m_width entries, so the two
    // strides must not be mixed.
    m_conditionalCdf.assign(static_cast<size_t>(m_width + 1) * static_cast<size_t>(m_height), 0.0f);
    std::vector<float> rowSums(static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        float* cdf = &m_conditionalCdf[static_cast<size_t>(y) * static_cast<size_t>(m_width + 1)];
        const float* row = &m_weights[static_cast<size_t>(y) * static_cast<size_t>(m_width)];
        rowSums[static_cast<size_t>(y)] = static_cast<float>(buildCdf(row, m_width, cdf));
    }
    m_marginalCdf.assign(static_cast<size_t>(m_height + 1), 0.0f);
    m_total = buildCdf(rowSums.data(), m_height, m_marginalCdf.data());
    // Turns a weight into a density over the unit square. In a 2 x 2 grid with weights 1, 1, 1 and
    // 5 the scale is 4 / 8 = 0.5, so the densities are 0.5 and 2.5 and average 1.
    m_pdfScale = m_total > 0.0 ? static_cast<float>(double(m_width) * double(m_height) / m_total) : 0.0f;
    m_conditionalGuide.assign(cells, 0);
    for (int y = 0; y < m_height; ++y)
        buildGuide(&m_conditionalCdf[static_cast<size_t>(y) * static_cast<size_t>(m_width + 1)], m_width,
                   &m_conditionalGuide[static_cast<size_t>(y) * static_cast<size_t>(m_width)]);
    m_marginalGuide.assign(static_cast<size_t>(m_height), 0);
    buildGuide(m_marginalCdf.data(), m_height, m_marginalGuide.data());
}

void PiecewiseConstant2D::sample(float u1, float u2, float& u, float& v, float& pdf) const
{
    if (empty()) {
        u = v = 0.0f;
        pdf = 0.0f;
        return;
    }
    const float target = std::clamp(u2, 0.0f, 1.0f);
    const int y = findInterval(m_marginalCdf.data(), m_marginalGuide.data(), m_height, target);
    const float rowLow = m_marginalCdf[static_cast<size_t>(y)];
    const float rowWidth = m_marginalCdf[static_cast<size_t>(y) + 1] - rowLow;
    // The position of the target within the chosen interval is itself uniform, so it is reused as
    // the offset inside the cell.
    const float dy = rowWidth > 0.0f ? std::clamp((target - rowLow) / rowWidth, 0.0f, 1.0f) : 0.5f;

    const float* cdf = &m_conditionalCdf[static_cast<size_t>(y) * static_cast<size_t>(m_width + 1)];
    const float rowTarget = std::clamp(u1, 0.0f, 1.0f);
    const int x = findInterval(cdf, &m_conditionalGuide[static_cast<size_t>(y) * static_cast<size_t>(m_width)], m_width,
                               rowTarget);
    const float cellWidth = cdf[x + 1] - cdf[x];
    const float dx = cellWidth > 0.0f ? std::clamp((rowTarget - cdf[x]) / cellWidth, 0.0f, 1.0f) : 0.5f;

    // Keep the point strictly inside its cell so that pdf(u, v) finds the same cell.
    constexpr float kInside = 1.0f - 1e-4f;
    // The offsets 0 and 1 become 0.00005 and 0.99995.
    u = (float(x) + (0.5f + (dx - 0.5f) * kInside)) / float(m_width);
    v = (float(y) + (0.5f + (dy - 0.5f) * kInside)) / float(m_height);
    pdf = pdfOfCell(x, y);
}

float PiecewiseConstant2D::pdf(float u, float v) const
{
    if (empty())
        return 0.0f;
    // u = 1 would give column m_width; the clamp puts it in the last cell.
    const int x = std::clamp(static_cast<int>(u * static_cast<float>(m_width)), 0, m_width - 1);
    const int y = std::clamp(static_cast<int>(v * static_cast<float>(m_height)), 0, m_height - 1);
    return pdfOfCell(x, y);
}

}  // namespace kycore
