// The sample pattern: each of the first pairs of dimensions (the camera's and the first hit's) is
// a (0,2)-sequence over the passes, so the first 4^k passes of a pixel put exactly one sample in
// each cell of a 2^k x 2^k grid; deeper pairs are hashed numbers; pixels and dimensions are
// decorrelated; the numbers are the same however often they are drawn.
#include "kycore/Sampler.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using kycore::Sampler;

namespace {

std::vector<std::pair<float, float>> pairs(uint32_t pixel, int dimension, int passes, uint32_t seed = 0)
{
    std::vector<std::pair<float, float>> out;
    for (int p = 0; p < passes; ++p) {
        Sampler s(pixel, uint32_t(p), seed);
        float a = 0, b = 0;
        for (int d = 0; d <= dimension; ++d)
            s.next2D(a, b);
        out.push_back({a, b});
    }
    return out;
}

TEST(Sampler, EachPairIsStratifiedOverThePasses) {
    for (uint32_t pixel : {0u, 7u, 12345u}) {
        for (int dim : {0, 1, 2, int(Sampler::kStratifiedPairs) - 1}) {
            for (const int k : {2, 3}) {  // 16 passes in a 4x4 grid, 64 in 8x8
                const int n = 1 << k, passes = n * n;
                std::set<int> cells;
                for (const auto& [a, b] : pairs(pixel, dim, passes)) {
                    ASSERT_GE(a, 0.0f);
                    ASSERT_LT(a, 1.0f);
                    ASSERT_GE(b, 0.0f);
                    ASSERT_LT(b, 1.0f);
                    cells.insert(int(a * n) * n + int(b * n));
                }
                EXPECT_EQ(int(cells.size()), passes) << "pixel " << pixel << " dimension " << dim << " grid " << n;
            }
        }
    }
}

TEST(Sampler, PixelsDimensionsAndSeedsDiffer) {
    for (int dim : {0, int(Sampler::kStratifiedPairs) + 3}) {
        const auto a = pairs(1, dim, 8), b = pairs(2, dim, 8), c = pairs(1, dim + 1, 8), d = pairs(1, dim, 8, 99);
        EXPECT_NE(a, b) << dim;
        EXPECT_NE(a, c) << dim;
        EXPECT_NE(a, d) << dim;
        EXPECT_EQ(a, pairs(1, dim, 8)) << dim;
    }
}

TEST(Sampler, MeanOfManyPassesIsAHalf) {
    // Stratified pairs are exact to about 1/n; hashed ones are within a few standard errors
    // (0.29 / sqrt(n)) and must not correlate their two numbers.
    for (const auto& [dim, tolerance] : {std::pair{3, 0.005}, std::pair{int(Sampler::kStratifiedPairs) + 2, 0.04}}) {
        double sa = 0, sb = 0, sab = 0;
        const int n = 1024;
        for (const auto& [a, b] : pairs(42, dim, n)) {
            ASSERT_GE(a, 0.0f);
            ASSERT_LT(a, 1.0f);
            ASSERT_GE(b, 0.0f);
            ASSERT_LT(b, 1.0f);
            sa += a;
            sb += b;
            sab += double(a) * double(b);
        }
        EXPECT_NEAR(sa / n, 0.5, tolerance) << dim;
        EXPECT_NEAR(sb / n, 0.5, tolerance) << dim;
        EXPECT_NEAR(sab / n - (sa / n) * (sb / n), 0.0, 0.01) << dim;
    }
}

TEST(Sampler, RussianRouletteNumbersAreUniformAndRepeatable) {
    double sum = 0;
    const int n = 4096;
    for (int p = 0; p < n; ++p) {
        Sampler s(9, uint32_t(p), 0), again(9, uint32_t(p), 0);
        const float u = s.uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        EXPECT_EQ(u, again.uniform());
        EXPECT_NE(u, s.uniform());
        sum += u;
    }
    EXPECT_NEAR(sum / n, 0.5, 0.02);
}

}  // namespace
