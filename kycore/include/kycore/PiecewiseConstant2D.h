// A piecewise-constant 2-D probability distribution over the unit square, built from a grid of
// non-negative weights (row-major, width x height); samples a point in proportion to the weights
// and gives its density. Used to importance-sample environment maps by luminance times solid
// angle. Immutable after construction; const members are safe from any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace kycore {

class PiecewiseConstant2D {
public:
    PiecewiseConstant2D() = default;
    // Negative and non-finite weights count as 0. An all-zero grid yields an empty distribution.
    PiecewiseConstant2D(const std::vector<float>& weights, int width, int height);

    bool empty() const { return m_total <= 0.0; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Maps two uniform numbers in [0,1) to a point (u, v) in [0,1)^2; pdf is its density with
    // respect to area in the unit square (0 when empty).
    void sample(float u1, float u2, float& u, float& v, float& pdf) const;
    float pdf(float u, float v) const;

private:
    float pdfOfCell(int x, int y) const
    {
        return m_weights[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] * m_pdfScale;
    }
    // The cell of a cumulative table (count + 1 entries) whose interval holds x; guide[k] is the
    // cell holding k / count, so only the cells between two guide entries are searched.
    static int findInterval(const float* cdf, const int* guide, int count, float x);

    // Cumulative sums per row (width + 1 each) and over the rows (height + 1), normalised to
    // end at 1, in single precision to halve the memory the searches touch.
    std::vector<float> m_conditionalCdf;
    std::vector<float> m_marginalCdf;
    std::vector<float> m_weights;
    std::vector<int> m_conditionalGuide;  // count entries per row
    std::vector<int> m_marginalGuide;
    double m_total = 0.0;
    float m_pdfScale = 0.0f;  // cells over the total weight
    int m_width = 0;
    int m_height = 0;
};

}  // namespace kycore
