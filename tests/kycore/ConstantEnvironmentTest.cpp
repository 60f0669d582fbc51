/*
 * Checks an environment of one radiance in all directions: which channel it writes for each kind
 * of ray, how it is sampled, and that a black one offers nothing to sample.
 */
#include "kycore/ConstantEnvironment.h"

#include <gtest/gtest.h>

using namespace kycore;

TEST(ConstantEnvironment, CameraSeesBackgroundChannelOthersTheLightingChannel) {
    const ConstantEnvironment env(Rgb(2.0f, 3.0f, 4.0f), 5);
    const struct { RayKind kind; int channel; } cases[] = {
        {RayKind::Camera, kBackgroundChannel},
        {RayKind::Reflected, 5},
        {RayKind::Refracted, 5},
        {RayKind::Lighting, 5},
    };
    for (const auto& c : cases) {
        ChannelRgb out;
        env.radiance({0, 0, 1}, c.kind, out);
        EXPECT_FLOAT_EQ(out.channel[static_cast<size_t>(c.channel)].g, 3.0f);
        // The sum equals the one channel's value, so the light is not counted in a second channel
        // as well.
        EXPECT_FLOAT_EQ(out.sum().g, 3.0f);
    }
}

TEST(ConstantEnvironment, SamplesAreUnitDirectionsWithTheStatedDensity) {
    const ConstantEnvironment env(Rgb(1.0f), 0);
    Vec3 mean;
    const int n = 64;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            EnvironmentSample s;
            // Midpoints of a 64 x 64 grid cover the unit square evenly, without random noise.
            ASSERT_TRUE(env.sample((i + 0.5f) / n, (j + 0.5f) / n, s));
            EXPECT_NEAR(length(s.direction), 1.0f, 1e-5f);
            EXPECT_FLOAT_EQ(s.pdf, env.pdf(s.direction));
            mean += s.direction;
        }
    }
    mean = mean / float(n * n);
    // Directions spread evenly over the sphere cancel out; over one hemisphere alone their mean
    // would have length 0.5.
    EXPECT_NEAR(length(mean), 0.0f, 1e-3f);
}

TEST(ConstantEnvironment, BlackEnvironmentOffersNoSample) {
    const ConstantEnvironment env(Rgb(0.0f), 0);
    EnvironmentSample s;
    EXPECT_FALSE(env.sample(0.3f, 0.4f, s));
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(env.estimatedPower(10.0f), 0.0f);
}
