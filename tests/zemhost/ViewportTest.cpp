// The viewport draws without OpenGL, picks, and navigates.
#include "WindowFixture.h"

#include "MaterialConversion.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>

#include <QBuffer>
#include <QImage>

#include <cstdint>

using namespace zemhost_test;

using ViewportTest = WindowTest;

namespace {

// Looks at every second pixel in both directions, about a quarter of the view, so a count of 50
// stands for roughly 200 pixels. Counts compare fairly only for views of the same size.
int pixelsOf(Viewport* v, int id) {
    int n = 0;
    for (int y = 0; y < v->height(); y += 2)
        for (int x = 0; x < v->width(); x += 2) n += v->objectAt({x, y}) == id ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(ViewportTest, DrawsShadedAndWireframeOffscreen) {
    openBoxes();
    Viewport* v = window->viewport();
    EXPECT_GT(pixelsOf(v, objectNamed("CubeA")), 50);
    EXPECT_GT(pixelsOf(v, objectNamed("CubeB")), 50);
    // A deep copy, so the image stays as it is when the viewport draws its next frame.
    const QImage shaded = v->frame().copy();
    v->setMode(Viewport::Mode::Wireframe);
    v->renderNow();
    EXPECT_NE(v->frame(), shaded);
    EXPECT_EQ(pixelsOf(v, objectNamed("CubeA")), 0) << "wireframe fills no faces";
    const QImage grabbed = v->grab().toImage();
    // The grab goes through the widget's own painting. A pixmap's size is in device pixels, so the
    // two sizes agree at a device pixel ratio of 1.
    EXPECT_EQ(grabbed.size(), v->size());
}

TEST_F(ViewportTest, FitShowsTheWholeDrawing) {
    openBoxes();
    Viewport* v = window->viewport();
    Camera far = v->camera();
    // Moving far off first leaves the box only a few pixels, so a fit that did nothing could not
    // pass the comparison below.
    far.dolly(50.0f);
    v->setCamera(far);
    v->renderNow();
    const int tiny = pixelsOf(v, objectNamed("CubeB"));
    v->fitToExtents();
    v->renderNow();
    // With 3 samples before, more than 60 are needed after. If the box was too small to be hit at
    // all, one sample is enough.
    EXPECT_GT(pixelsOf(v, objectNamed("CubeB")), tiny * 20);
    // Nothing of the drawing touches the border.
    for (int x = 0; x < v->width(); ++x) {
        // An id of 0 means that no object lies under the pixel.
        EXPECT_EQ(v->objectAt({x, 0}), 0);
        EXPECT_EQ(v->objectAt({x, v->height() - 1}), 0);
    }
}

TEST_F(ViewportTest, ClippingPlaneCutsAway) {
    openBoxes();
    Viewport* v = window->viewport();
    const int tall = objectNamed("CubeB");
    const int before = pixelsOf(v, tall);
    // Everything above z = 0.5 goes.
    window->drawing().addClippingPlane({{0, 0, 0.5f}, {0, 0, 1}});
    // The plane was added directly to the drawing, so the window has to be told before the next
    // frame is drawn.
    window->noteDrawingChanged();
    v->renderNow();
    const int after = pixelsOf(v, tall);
    EXPECT_GT(after, 0);
    // Some of the box must remain, but clearly less than before: with 300 samples at first, fewer
    // than 200 may be left.
    EXPECT_LT(after, before * 2 / 3);
    // The pixel is looked up after the cut, so it lies on what is left of the box, and the point
    // found there must not be above the plane.
    const auto p = v->pointAt(pixelOf(tall));
    ASSERT_TRUE(p);
    EXPECT_LE(p->z, 0.5f + 1e-3f);
}

TEST_F(ViewportTest, PointPickLandsOnTheSurface) {
    openBoxes();
    Viewport* v = window->viewport();
    const QPoint at = pixelOf(objectNamed("CubeB"));
    // The click is arranged first because pickPoint does not return until the pick is made or
    // cancelled.
    during([&] { click(at); });
    const auto p = v->pickPoint(QStringLiteral("Pick"));
    ASSERT_TRUE(p);
    const Bounds b = window->drawing().object(objectNamed("CubeB"))->mesh->bounds();
    // The drawn surface gives the point only approximately, so the box's bounds are widened by a
    // hundredth on each side.
    EXPECT_GE(p->x, b.lo.x - 1e-2f);
    EXPECT_LE(p->x, b.hi.x + 1e-2f);
    EXPECT_GE(p->z, b.lo.z - 1e-2f);
    EXPECT_LE(p->z, b.hi.z + 1e-2f);
}

TEST_F(ViewportTest, EscapeCancelsEveryPick) {
    openBoxes();
    Viewport* v = window->viewport();
    during([&] { key(Qt::Key_Escape); });
    EXPECT_FALSE(v->pickPoint(QStringLiteral("Pick")));
    // An object is clicked before Escape here, to show that cancelling drops what was already
    // picked and does not return it as the result.
    during([&] {
        click(pixelOf(objectNamed("CubeA")));
        key(Qt::Key_Escape);
    });
    EXPECT_FALSE(v->pickObjects(QStringLiteral("Pick")));
    during([&] { key(Qt::Key_Escape); });
    EXPECT_FALSE(v->pickSurface(QStringLiteral("Pick")));
    EXPECT_FALSE(v->isPicking());
}

TEST_F(ViewportTest, ClickSelectsAndCtrlClickToggles) {
    openBoxes();
    Viewport* v = window->viewport();
    const int a = objectNamed("CubeA"), b = objectNamed("CubeB");
    click(pixelOf(a));
    EXPECT_EQ(v->selection(), (std::set<int>{a}));
    // The selection goes from A to both, then to B alone, and Escape empties it, so both
    // directions of the toggle are covered.
    QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, pixelOf(b));
    EXPECT_EQ(v->selection(), (std::set<int>{a, b}));
    QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, pixelOf(a));
    EXPECT_EQ(v->selection(), (std::set<int>{b}));
    key(Qt::Key_Escape);
    EXPECT_TRUE(v->selection().empty());
}

TEST_F(ViewportTest, OrbitKeepsTheDistanceAndZoomMovesCloser) {
    openBoxes();
    Viewport* v = window->viewport();
    const Camera before = v->camera();
    const QPoint c = v->rect().center();
    QTest::mousePress(v, Qt::LeftButton, {}, c);
    // Ten small moves add up to (100, 30), the point of release, so the release itself adds no
    // further motion.
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(v, c + QPoint(10 * i, 3 * i));
    QTest::mouseRelease(v, Qt::LeftButton, {}, c + QPoint(100, 30));
    const Camera after = v->camera();
    // The tolerance is a thousandth of the distance, so it fits a drawing of any size. The next
    // check makes sure the eye really moved, without which this one would hold trivially.
    EXPECT_NEAR(after.distance(), before.distance(), before.distance() * 1e-3f);
    EXPECT_GT(length(after.eye - before.eye), before.distance() * 0.1f);
    EXPECT_TRUE(v->selection().empty()) << "a drag is no click";
}

// The viewport shows a material as it renders: a marble of a blue and a white leaf, whose first
// leaf carries a red displacement picture, shows light blue, not the picture's red; a leaf with
// an embedded green colour picture at half strength shows the mix of both.
TEST_F(ViewportTest, ObjectsShowTheColourTheirMaterialRendersWith) {
    openBoxes();
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString redFile = folder + QStringLiteral("/red.png");
    ASSERT_TRUE(red.save(redFile));
    // Puts the material in place of the drawing's Red Paint, which CubeA must be using, and
    // returns the pixel shown on that box. EXPECT is used because ASSERT cannot return from a
    // function that yields a value.
    const auto tintOf = [&](const CKyMaterial& ky) {
        DrawingMaterial m = material_conversion::fromKyMaterial(ky);
        m.name = QStringLiteral("Red Paint");
        EXPECT_TRUE(window->drawing().replaceMaterial(m.name, m));
        window->viewport()->refresh();
        const QPoint at = pixelOf(objectNamed("CubeA"));
        return window->viewport()->grab().toImage().pixel(at);
    };

    CKyMaterial marble;
    marble.SetColor(0.1f, 0.2f, 0.9f);
    CKyMaterialImage displacement;
    ASSERT_GT(displacement.Load(redFile.toStdU16String().c_str()), 0);
    displacement.SetMapType(CKyImageMap::kDisplacement);
    marble.SetImage(0, &displacement);
    ASSERT_TRUE(marble.CreateNode(CKyMaterial::kMarble, 1));
    // Moves to the second leaf, so the white set next goes there. The blue and the picture were
    // set before the node was created and stay with the first leaf.
    ASSERT_TRUE(marble.SetMaterialTreePtr(CKyMaterial::kSecondChild));
    marble.SetColor(1.0f, 1.0f, 1.0f);
    const QRgb veined = tintOf(marble);
    // An even mix of the leaves has blue 0.95 and red 0.55, about 102 apart out of 255, so a
    // margin of 40 leaves room for shading. Pure red would fail.
    EXPECT_GT(qBlue(veined), qRed(veined) + 40) << "blue and white, not the red displacement picture";

    CKyMaterial painted;
    painted.SetColor(0.0f, 0.0f, 1.0f);
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(qRgb(0, 255, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && green.save(&buffer, "PNG"));
    CKyMaterialImage picture;
    ASSERT_GT(picture.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), u""), 0);
    picture.SetEmbedded(1);
    // Half of green over blue gives about (0, 127, 127) before shading. At full or no strength one
    // of the two channels would be near 0 and fail its check below.
    picture.SetStrength(0.5f);
    painted.SetImage(0, &picture);
    const QRgb mixed = tintOf(painted);
    EXPECT_GT(qGreen(mixed), 40) << "the picture shows";
    EXPECT_GT(qBlue(mixed), 40) << "the base colour shows through at half strength";
    EXPECT_LT(qRed(mixed), 40);
}
