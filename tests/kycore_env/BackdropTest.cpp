/*
 * Evaluates a Backdrop's radiance in chosen directions and compares it with colours worked out by
 * hand. The first test blends gradients by elevation; the second lays a two-texel picture over a
 * gradient and looks inside and outside its edges. Each test changes one Backdrop step by step, so
 * later checks depend on the settings made before them.
 */
#include "kycore/Backdrop.h"

#include <gtest/gtest.h>

using namespace kycore;

namespace {

float degrees(float d) { return d * kPi / 180.0f; }

// A unit vector with azimuth counted from +Y toward +X: at(0, 0) is (0, 1, 0) and at(90, 0) is (1,
// 0, 0).
Vec3 at(float azimuthDeg, float elevationDeg)
{
    const float a = degrees(azimuthDeg), e = degrees(elevationDeg);
    return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
}

// A 2 x 1 picture: left half red, right half blue.
std::shared_ptr<const EnvironmentMap> halves()
{
    return std::make_shared<const EnvironmentMap>(2, 1, std::vector<Rgb>{Rgb(1, 0, 0), Rgb(0, 0, 1)});
}

}  // namespace

TEST(Backdrop, GradientsBlendBetweenTheirColoursElevations) {
    Backdrop b;
    b.colours = {Rgb(0.0f), Rgb(0.5f), Rgb(1.0f)};
    b.angles = {degrees(-10.0f), degrees(10.0f), degrees(50.0f)};
    b.multiplier = 2.0f;
    // Two colours blend the first and last entries over the whole span: 20 degrees is halfway from
    // -10 to 50, giving 0.5. Three colours go through the middle entry: 30 degrees is halfway from
    // 10 to 50, giving 0.75. Beyond the outer angles the end colours hold.
    const struct { Backdrop::Gradient type; float elevation; float expected; } cases[] = {
        {Backdrop::Gradient::Solid, 40.0f, 0.0f},
        {Backdrop::Gradient::TwoColour, -30.0f, 0.0f},
        {Backdrop::Gradient::TwoColour, 20.0f, 0.5f},
        {Backdrop::Gradient::TwoColour, 70.0f, 1.0f},
        {Backdrop::Gradient::ThreeColour, 0.0f, 0.25f},
        {Backdrop::Gradient::ThreeColour, 10.0f, 0.5f},
        {Backdrop::Gradient::ThreeColour, 30.0f, 0.75f},
    };
    for (const auto& c : cases) {
        b.gradient = c.type;
        EXPECT_NEAR(b.radiance(at(0.0f, c.elevation)).g, 2.0f * c.expected, 1e-4f) << int(c.type) << " " << c.elevation;
    }
}

TEST(Backdrop, PicturesProjectCylindricallyAndOntoTheViewAndLeaveTheGradientOutside) {
    Backdrop b;
    // Green appears in neither half of the picture, so it marks the directions where the gradient
    // shows through.
    b.colours[0] = Rgb(0, 1, 0);
    b.picture.map = halves();
    b.picture.projection = Backdrop::Projection::Cylindrical;
    b.picture.width = degrees(90.0f);
    b.picture.bottom = 0.0f;
    b.picture.top = degrees(30.0f);
    b.picture.rotation = degrees(90.0f);  // centred on east
    // A width of 90 degrees centred on azimuth 90 spans 45 to 135, so 70 falls in the red half and
    // 110 in the blue.
    EXPECT_GT(b.radiance(at(70.0f, 15.0f)).r, 0.9f);
    EXPECT_GT(b.radiance(at(110.0f, 15.0f)).b, 0.9f);
    EXPECT_GT(b.radiance(at(0.0f, 15.0f)).g, 0.9f);   // outside the width
    EXPECT_GT(b.radiance(at(90.0f, 40.0f)).g, 0.9f);  // above the top

    b.picture.projection = Backdrop::Projection::Planar;
    b.view.tanHalfWidth = 1.0f;  // 90-degree view toward +Y
    // The picture's edge is at tangent 1, which is 45 degrees; tan(30) = 0.58 lies inside.
    EXPECT_GT(b.radiance(at(-30.0f, 0.0f)).r, 0.9f);
    EXPECT_GT(b.radiance(at(30.0f, 0.0f)).b, 0.9f);
    EXPECT_GT(b.radiance(at(180.0f, 0.0f)).g, 0.9f);  // behind the camera
    b.picture.xScale = 0.5f;                           // half as wide: 30 degrees lies outside
    // The edge is now at tangent 0.5, and tan(35) = 0.70 is beyond it.
    EXPECT_GT(b.radiance(at(-35.0f, 0.0f)).g, 0.9f);
    b.picture.xOffset = 0.25f;                         // and shifted
    EXPECT_FALSE(b.coversSphere());
    b.picture.projection = Backdrop::Projection::Spherical;
    // The planar scale and offset are still set here and must not count for a spherical picture.
    EXPECT_TRUE(b.coversSphere());
}
