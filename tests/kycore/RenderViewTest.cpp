// The view-side renderer: exposure, locking, pixels, display composition, native round trip
// and resume after reopening.
#include "RenderFixtures.h"

#include "kycore/RenderView.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kytest;

namespace {

std::shared_ptr<Scene> litSphere(float envRadiance)
{
    auto scene = sphereScene(0.5f, std::make_shared<ConstantEnvironment>(Rgb(envRadiance), 0));
    EXPECT_TRUE(scene->commit().ok);
    return scene;
}

ImageSize size(int w, int h)
{
    ImageSize s;
    s.width = w;
    s.height = h;
    return s;
}

const Camera kCam = lookAt({0, -4, 0}, {0, 0, 0}, 0.6f);

RenderSettings twoThreads()
{
    RenderSettings s;
    s.maxThreads = 2;
    return s;
}

TEST(RenderView, ExposureFollowsTheImageUnlessLocked) {
    RenderView view;
    ASSERT_TRUE(view.start(litSphere(100.0f), kCam, size(16, 16), twoThreads(), 1, nullptr, false, 2));
    view.wait();
    const float bright = view.adaptationLuminance();
    EXPECT_GT(bright, 10.0f);
    float rgba[4];
    view.pixelColor(8, 8, rgba, true);
    const float before = rgba[1];
    EXPECT_FLOAT_EQ(rgba[3], 0.0f);  // covered: opaque
    view.pixelColor(0, 0, rgba, true);
    EXPECT_FLOAT_EQ(rgba[3], 1.0f);  // background only: transparent

    // The same scene ten times darker adapts to look the same ...
    ASSERT_TRUE(view.start(litSphere(10.0f), kCam, size(16, 16), twoThreads(), 1, nullptr, false, 2));
    view.wait();
    view.pixelColor(8, 8, rgba, false);
    EXPECT_NEAR(rgba[1], before, 0.02f);
    // ... unless the exposure is locked.
    view.lockExposure(true);
    ASSERT_TRUE(view.start(litSphere(1.0f), kCam, size(16, 16), twoThreads(), 1, nullptr, false, 2));
    view.wait();
    view.pixelColor(8, 8, rgba, false);
    EXPECT_LT(rgba[1], 0.5f * before);
    EXPECT_FLOAT_EQ(view.adaptationLuminance(), view.adaptationLuminance());
}

// The windows change the tone while the render's controller rebuilds it at every pass end: the
// two meet under one lock (a thread-sanitizer build checks it), and the pixels end up shown with
// the last settings given and the exposure of the last pass.
TEST(RenderView, ToneEditedWhileRenderingShowsTheLastSettings) {
    RenderView view;
    ASSERT_TRUE(view.start(litSphere(100.0f), kCam, size(16, 16), twoThreads(), 1, nullptr, false, 40));
    ToneSettings tone;
    for (int i = 0; view.isRunning(); ++i) {
        tone.brightness = i % 2 ? 0.5f : -0.5f;
        tone.saturation = i % 3 ? 1.0f : 0.5f;
        view.setTone(tone);
    }
    view.wait();
    EXPECT_EQ(view.tone().brightness, tone.brightness);
    EXPECT_EQ(view.tone().saturation, tone.saturation);
    float colour[4], value[3];
    view.pixel(8, 8, colour, value);
    const Rgb expected = ToneMapper(tone, view.adaptationLuminance()).display(Rgb(value[0], value[1], value[2]));
    EXPECT_FLOAT_EQ(colour[0], expected.r);
    EXPECT_FLOAT_EQ(colour[1], expected.g);
    EXPECT_FLOAT_EQ(colour[2], expected.b);
}

TEST(RenderView, PixelGivesTheLinearValueAndMultipliersApplyAtOnce) {
    RenderView view;
    view.setWorldAverageLuminance(50.0f);
    ASSERT_TRUE(view.start(litSphere(8.0f), kCam, size(16, 16), twoThreads(), 1, nullptr, false, 16));
    view.wait();
    float colour[4], value[3];
    view.pixel(8, 8, colour, value);
    EXPECT_NEAR(value[1], 4.0f, 0.25f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    view.setChannelMultiplier(0, 0.0f);
    view.pixel(8, 8, colour, value);
    EXPECT_FLOAT_EQ(value[1], 0.0f);
    view.pixel(0, 0, colour, value);
    EXPECT_NEAR(value[1], 8.0f, 1e-3f);  // the background channel is untouched
}

TEST(RenderView, DisplayIsComposedTopRowFirstAtTheMagnification) {
    RenderView view;
    std::vector<uint32_t> px;
    EXPECT_FALSE(view.composeDisplay(8, 8, 1.0f, 0, 0, 0, px));  // no image yet
    ImageSize img = size(16, 16);
    img.regionX0 = 0;
    img.regionX1 = 16;
    img.regionY0 = 8;  // only the upper half
    img.regionY1 = 16;
    ASSERT_TRUE(view.start(litSphere(5.0f), kCam, img, twoThreads(), 1, nullptr, false, 1));
    view.wait();
    ASSERT_TRUE(view.composeDisplay(32, 32, 2.0f, 0, 0, 0, px));
    EXPECT_NE(px[0] & 0xFFFFFFu, 0u);                   // top row: rendered
    EXPECT_EQ(px[size_t(31 * 32)] & 0xFFFFFFu, 0u);     // bottom row: not rendered, black
    ASSERT_TRUE(view.composeDisplay(16, 16, 1.0f, 0, 0, 1, px));
    EXPECT_EQ(px[0], 0xFF000000u);                      // alpha mode: corner uncovered
}

TEST(RenderView, NativeImageReopensShowsTheSamePixelsAndResumes) {
    const char* t = std::getenv("TMPDIR");
    const std::filesystem::path p = std::filesystem::path(t ? t : "/tmp") / "view.ZemImage";
    auto scene = litSphere(5.0f);
    RenderView view;
    view.setChannelMultiplier(8, 0.5f);
    ASSERT_TRUE(view.start(scene, kCam, size(16, 16), twoThreads(), 1, nullptr, false, 2));
    view.wait();
    ASSERT_TRUE(view.writeNative(p, nullptr).ok);

    RenderView reopened;
    ASSERT_TRUE(reopened.readNative(p).ok);
    EXPECT_EQ(reopened.passes(), 2);
    EXPECT_FLOAT_EQ(reopened.channelMultiplier(8), 0.5f);
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 5) {
            float a[4], b[4];
            view.pixelColor(x, y, a, true);
            reopened.pixelColor(x, y, b, true);
            EXPECT_FLOAT_EQ(a[1], b[1]);
            EXPECT_FLOAT_EQ(a[3], b[3]);
        }
    // Resuming the reopened image to four passes equals rendering four passes at once.
    ASSERT_TRUE(reopened.start(scene, kCam, size(16, 16), twoThreads(), 1, nullptr, true, 4));
    reopened.wait();
    RenderView straight;
    ASSERT_TRUE(straight.start(scene, kCam, size(16, 16), twoThreads(), 1, nullptr, false, 4));
    straight.wait();
    EXPECT_EQ(reopened.film()->data(), straight.film()->data());
}

}  // namespace

TEST(RenderView, AnImageLargerThanTheMachineCanHoldIsRefusedBeforeAllocating) {
    // 65536 x 65536 pixels would take over 300 GB for the film and its features alone.
    RenderView view;
    EXPECT_FALSE(view.start(litSphere(1.0f), kCam, size(65536, 65536), twoThreads(), 1, nullptr, false, 1));
    EXPECT_NE(view.lastError().find("65536 x 65536 pixels needs about 336 GB"), std::string::npos) << view.lastError();
    EXPECT_EQ(view.film(), nullptr);
    EXPECT_FALSE(RenderView::checkImageFits(size(65536, 65536), 8).ok);
    // A size the machine holds still starts, and the refusal is forgotten.
    ASSERT_TRUE(view.start(litSphere(1.0f), kCam, size(16, 16), twoThreads(), 1, nullptr, false, 1));
    view.wait();
    EXPECT_TRUE(view.lastError().empty());
    EXPECT_EQ(view.width(), 16);
}
