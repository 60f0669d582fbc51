/*
 * Checks that a grid of weights is sampled in proportion to those weights, and that the density
 * returned with a sample equals the one pdf() gives for the same point. Grids without usable
 * weight must report themselves empty and return a density of zero.
 */
#include "kycore/PiecewiseConstant2D.h"

#include <gtest/gtest.h>

#include <random>

using namespace kycore;

TEST(PiecewiseConstant2D, SampleDensityMatchesPdfAndCellFrequencies) {
    const int w = 4, h = 3;
    const std::vector<float> weights = {1, 0, 2, 1, 0, 0, 0, 0, 4, 1, 0, 3};
    const PiecewiseConstant2D dist(weights, w, h);
    ASSERT_FALSE(dist.empty());
    std::vector<int> hits(weights.size(), 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const int n = 120000;
    for (int i = 0; i < n; ++i) {
        float u, v, pdf;
        dist.sample(uni(rng), uni(rng), u, v, pdf);
        // The upper bound is strict because the cell index below relies on it: u = 1 would land in
        // the next row.
        ASSERT_GE(u, 0.0f); ASSERT_LT(u, 1.0f);
        ASSERT_GE(v, 0.0f); ASSERT_LT(v, 1.0f);
        ASSERT_GT(pdf, 0.0f);
        ASSERT_FLOAT_EQ(pdf, dist.pdf(u, v));
        // Rows are stored one after another: u = 0.6, v = 0.4 gives column 2 of row 1, cell 6.
        ++hits[static_cast<size_t>(int(v * h) * w + int(u * w))];
    }
    const float total = 12.0f;
    for (size_t c = 0; c < weights.size(); ++c) {
        const float expected = weights[c] / total;
        EXPECT_NEAR(hits[c] / float(n), expected, 0.006f) << "cell " << c;
        // Density is probability divided by cell area: cell 8 has 4 / 12 of the weight, times 12
        // cells, giving 4.
        EXPECT_FLOAT_EQ(dist.pdf((c % w + 0.5f) / w, (c / w + 0.5f) / h), expected * w * h);
    }
}

TEST(PiecewiseConstant2D, DegenerateGridsAreEmpty) {
    const struct { std::vector<float> weights; int w, h; } cases[] = {
        {{}, 0, 0},
        {{0, 0, 0, 0}, 2, 2},
        {{-1, std::numeric_limits<float>::quiet_NaN()}, 2, 1},
        {{1, 1}, 2, 2},  // too few weights for the grid
    };
    for (const auto& c : cases) {
        const PiecewiseConstant2D dist(c.weights, c.w, c.h);
        EXPECT_TRUE(dist.empty());
        float u, v, pdf;
        dist.sample(0.5f, 0.5f, u, v, pdf);
        EXPECT_EQ(pdf, 0.0f);
        EXPECT_EQ(dist.pdf(0.5f, 0.5f), 0.0f);
    }
}

TEST(PiecewiseConstant2D, ExtremeRandomNumbersStayInNonEmptyCells) {
    const PiecewiseConstant2D dist({0, 5, 0, 0, 0, 0, 0, 7, 0}, 3, 3);
    // The largest value is just below 1. Empty cells lie at both ends of the grid, so neither
    // extreme may stop there.
    for (float u1 : {0.0f, 0.9999999f}) {
        for (float u2 : {0.0f, 0.9999999f}) {
            float u, v, pdf;
            dist.sample(u1, u2, u, v, pdf);
            EXPECT_GT(pdf, 0.0f) << u1 << " " << u2;
            EXPECT_GT(dist.pdf(u, v), 0.0f);
        }
    }
}
