// The preview rasterizers draw on several threads into images the display may still hold.
#include "Fixtures.h"
#include "PanoramaRasterizer.h"
#include "SoftwareRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The panorama is drawn as six views from one eye. A wall that spans two of them, and both
// triangles of it, shade alike: one flat colour along the horizon from one corner to the next.
TEST(Rasterizer, APanoramaShadesAWallAlikeAcrossItsCubeFaces) {
    Drawing drawing;
    DrawingObject room;
    room.name = QStringLiteral("Room");
    room.layer = QStringLiteral("0");
    room.mesh = boxMesh({-5.0f, -5.0f, -2.0f}, {5.0f, 5.0f, 3.0f});
    drawing.addObject(room);
    SoftwareRasterizer::Options options;
    options.grid = false;
    options.edges = false;
    PanoramaRasterizer panorama;
    const float turn = 30.0f * 3.1415927f / 180.0f;
    const int w = 720, h = 360;
    panorama.render(drawing, {0.0f, 0.0f, 0.0f}, {std::sin(turn), std::cos(turn), 0.0f}, 0.01f, w, h, options);
    const QImage& image = panorama.image();
    ASSERT_EQ(image.width(), w);
    // The wall at y = +5 runs from 75 degrees left of the view to 15 degrees right of it; the
    // cube faces meet at 45 degrees left.
    auto column = [&](float degrees) { return int((degrees / 180.0f + 1.0f) * 0.5f * float(w)); };
    const QRgb first = image.pixel(column(-70.0f), h / 2);
    for (int x = column(-70.0f); x <= column(10.0f); ++x)
        for (int y : {h / 2 - 20, h / 2, h / 2 + 20})
            ASSERT_EQ(image.pixel(x, y), first) << "column " << x << ", row " << y;
    EXPECT_NE(image.pixel(column(40.0f), h / 2), first) << "the next wall faces another way";
}
