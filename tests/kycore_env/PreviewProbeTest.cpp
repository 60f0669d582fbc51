// The preview probe generated at build time into the data folder beside the binaries.
#include "kycore/EnvironmentMap.h"
#include "kycore/EnvironmentSampler.h"

#include <gtest/gtest.h>

using namespace kycore;

namespace {

Vec3 direction(float azimuthDeg, float elevationDeg)
{
    const float a = azimuthDeg * kPi / 180.0f, e = elevationDeg * kPi / 180.0f;
    return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
}

}  // namespace

TEST(PreviewProbe, IsAStudioWithKeyFillRimAndAFloorGradient) {
    EnvironmentMap probe;
    std::string error;
    ASSERT_TRUE(probe.load(std::filesystem::path(ZEM_TEST_BIN_DIR) / "data" / "rnl_probe.hdr", error)) << error;
    EXPECT_EQ(probe.width(), 2 * probe.height());
    const float key = probe.lookup(direction(-135.0f, 35.0f)).luminance();
    const float fill = probe.lookup(direction(125.0f, 15.0f)).luminance();
    const float rim = probe.lookup(direction(25.0f, 30.0f)).luminance();
    const float dome = probe.lookup(direction(60.0f, 40.0f)).luminance();
    const float floorNearHorizon = probe.lookup(direction(0.0f, -5.0f)).luminance();
    const float floorBelow = probe.lookup(direction(0.0f, -85.0f)).luminance();
    EXPECT_GT(key, 4.0f * fill);
    EXPECT_GT(fill, 10.0f * dome);
    EXPECT_GT(rim, 10.0f * dome);
    EXPECT_GT(dome, 0.0f);
    EXPECT_GT(floorNearHorizon, 2.0f * floorBelow);
    EXPECT_GT(floorBelow, 0.0f);
    // Everything receives some light from every side: dark metal would otherwise turn black.
    EXPECT_GT(EnvironmentSampler::fromMap(probe, 0.0f).averageLuminance(), 0.5f);
}
