// The sample pattern: every pair of dimensions is a (0,2)-sequence over the passes, so the first
// 4^k passes of a pixel put exactly one sample in each cell of a 2^k x 2^k grid; pixels and
// dimensions are decorrelated; the numbers are the same however often they are drawn.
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
        for (int dim : {0, 1, 5, 17}) {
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
    const auto a = pairs(1, 0, 8), b = pairs(2, 0, 8), c = pairs(1, 1, 8), d = pairs(1, 0, 8, 99);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(a, pairs(1, 0, 8));
}

TEST(Sampler, MeanOfManyPassesIsAHalf) {
    double sa = 0, sb = 0;
    const auto v = pairs(42, 3, 1024);
    for (const auto& [a, b] : v) {
        sa += a;
        sb += b;
    }
    EXPECT_NEAR(sa / 1024, 0.5, 0.005);
    EXPECT_NEAR(sb / 1024, 0.5, 0.005);
}

}  // namespace
