// The preview rasterizers draw on several threads into images the display may still hold.
#include "Fixtures.h"
#include "PanoramaRasterizer.h"
#include "SoftwareRasterizer.h"

#include <gtest/gtest.h>

using namespace zemhost_test;

namespace {

Drawing twoBoxes() {
    Drawing d;
    DrawingObject a;
    a.name = QStringLiteral("A");
    a.layer = QStringLiteral("0");
    a.mesh = boxMesh({-1.0f, 3.0f, -1.0f}, {1.0f, 5.0f, 1.0f});
    d.addObject(a);
    DrawingObject b = a;
    b.name = QStringLiteral("B");
    b.mesh = boxMesh({3.0f, -1.0f, -1.0f}, {5.0f, 1.0f, 2.0f});
    d.addObject(b);
    return d;
}

}  // namespace

// A frame handed to the display shares the rasterizer's image until one side writes. Redrawing
// must leave the held frame as it was shown and give the rasterizer a frame of its own, however
// many threads write the new one.
TEST(Rasterizer, AFrameStillShownKeepsItsPixelsWhileTheNextIsDrawn) {
    const Drawing drawing = twoBoxes();
    const Vec3 eye{0.0f, 0.0f, 0.0f};
    const Vec3 ahead{0.0f, 1.0f, 0.0f}, aside{1.0f, 0.0f, 0.0f};
    SoftwareRasterizer::Options options;
    options.grid = false;

    PanoramaRasterizer panorama;
    SoftwareRasterizer view;
    view.resize(320, 200);
    Camera camera;
    camera.eye = eye;
    camera.fovDeg = 60.0f;
    for (int round = 0; round < 40; ++round) {
        const Vec3 forward = round % 2 ? aside : ahead;
        panorama.render(drawing, eye, forward, 0.01f, 512, 256, options);
        camera.target = eye + forward;
        view.render(drawing, camera, options);
        const QImage shownPanorama = panorama.image(), shownView = view.image();  // shared, not copied
        const QImage panoramaPixels = shownPanorama.copy(), viewPixels = shownView.copy();

        const Vec3 next = round % 2 ? ahead : aside;
        panorama.render(drawing, eye, next, 0.01f, 512, 256, options);
        camera.target = eye + next;
        view.render(drawing, camera, options);
        ASSERT_EQ(shownPanorama, panoramaPixels) << "round " << round;
        ASSERT_EQ(shownView, viewPixels) << "round " << round;
        ASSERT_NE(panorama.image(), shownPanorama) << "the panorama turned";
        ASSERT_NE(view.image(), shownView) << "the view turned";
    }
}
