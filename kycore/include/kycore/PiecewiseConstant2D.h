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
    float pdfOfCell(int x, int y) const;

    // Cumulative sums per row (width + 1 each) and over the rows (height + 1), normalised to
    // end at 1, in single precision to halve the memory the searches touch.
    std::vector<float> m_conditionalCdf;
    std::vector<float> m_marginalCdf;
    std::vector<float> m_weights;
    double m_total = 0.0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace kycore
