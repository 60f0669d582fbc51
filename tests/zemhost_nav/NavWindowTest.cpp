// The WalkAbout window inside the host: opening it from the panel's road, moving the camera with
// the keyboard and the mouse, closing it and opening the next one on the working view.
#include "WindowFixture.h"

#include "NavHost.h"

#include "navigation/walkabout/NavDisplay.h"
#include "navigation/walkabout/NavForm.h"
#include "shell/ControlPanelForm.h"
#include "support/FindChild.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyView.h>

#include <QComboBox>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

#include <cmath>

using namespace zemhost_test;

namespace {

using zem::test::child;

// Drives the WalkAbout form inside a host window and checks what keys, drags and picks do to the
// camera, the preview and the drawing. Each test loads a drawing first and then calls open().
// Input mostly goes to the form's m_pDisplay, and results are read back through m_pInfo, the
// navigation object that the host also lists in navHosts(). Stored views and paths are read from
// window->drawing(), which the forms share while their cameras stay separate. Qt events have to be
// run between an action and a check wherever the effect arrives through the event loop.
class NavWindowTest : public WindowTest {
protected:
    // Finds the new form by comparing the window's NavForm children before and after the call,
    // because forms opened earlier can still be children. The fixed size and the event round give
    // tests a laid-out form. On failure it records the error and returns null, so callers assert
    // the result before using it.
    NavForm* open() {
        const auto before = window->findChildren<NavForm*>();
        host().StartWalkAbout();
        for (NavForm* f : window->findChildren<NavForm*>())
            if (!before.contains(f)) {
                f->resize(760, 700);
                QCoreApplication::processEvents();
                return f;
            }
        ADD_FAILURE() << "no WalkAbout window opened";
        return nullptr;
    }
    // The cast is unchecked and relies on the host having created m_pInfo as a NavHost; the first
    // test compares this pointer with the host's own entry.
    NavHost* navOf(NavForm* form) { return static_cast<NavHost*>(form->m_pInfo); }
    Vec3 eyeOf(NavForm* form) {
        float e[3];
        form->m_pInfo->m_pNavView->EyePoint(e);
        return {e[0], e[1], e[2]};
    }
};

}  // namespace

TEST_F(NavWindowTest, OpensOnTheHostsNavigationObjectAndDrawsThePreview) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->m_Initialized, 1);
    ASSERT_EQ(host().navHosts().size(), 1u);
    NavHost* nav = navOf(form);
    EXPECT_EQ(nav, host().navHosts().front().get());
    EXPECT_EQ(nav->display(), form->m_pDisplay);
    // The preview shows the boxes: some pixel differs from the corner's background.
    const QImage frame = nav->previewFrame();
    ASSERT_FALSE(frame.isNull());
    const QRgb corner = frame.pixel(0, 0);
    int differing = 0;
    // Sampling every fourth pixel in both directions reads about one sixteenth of the frame, so
    // the threshold of 20 counts samples, not pixels.
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4) differing += frame.pixel(x, y) != corner ? 1 : 0;
    EXPECT_GT(differing, 20);
    zem::test::saveScreenshot(form, QStringLiteral("walkabout-boxes"));
}

TEST_F(NavWindowTest, ArrowKeysInTheDisplayWalkTheCamera) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    const Vec3 before = eyeOf(form);
    const QImage frameBefore = navOf(form)->previewFrame();
    QTest::keyClick(form->m_pDisplay, Qt::Key_Up);
    const Vec3 after = eyeOf(form);
    // The step is kept in drawing units while the view's eye point is in metres, hence the factor.
    // The tolerance is a thousandth of the step, so it scales with the drawing.
    const float step = navOf(form)->stepUnits() * float(window->drawing().metersPerUnit());
    EXPECT_NEAR(length(after - before), step, step * 1e-3f);
    EXPECT_FLOAT_EQ(after.z, before.z) << "walking keeps the height";
    EXPECT_NE(navOf(form)->previewFrame(), frameBefore) << "the preview follows the camera";
}

TEST_F(NavWindowTest, ClosingStoresTheWorkingViewAndTheNextWindowOpensOnIt) {
    openBoxes();
    NavForm* first = open();
    ASSERT_TRUE(first);
    QTest::keyClick(first->m_pDisplay, Qt::Key_Left);
    QTest::keyClick(first->m_pDisplay, Qt::Key_Up);
    // The eye must be read before close(), as the second window is compared with this position.
    const Vec3 eye = eyeOf(first);
    first->close();
    ASSERT_TRUE(window->drawing().navigation().views.count(QStringLiteral("__LAST__")));
    NavForm* second = open();
    ASSERT_TRUE(second);
    const Vec3 reopened = eyeOf(second);
    EXPECT_FLOAT_EQ(reopened.x, eye.x);
    EXPECT_FLOAT_EQ(reopened.y, eye.y);
    EXPECT_FLOAT_EQ(reopened.z, eye.z);
    EXPECT_EQ(child<QComboBox>(*second, "NamedViewList")->findText(QStringLiteral("__LAST__")) >= 0, true);
}

TEST_F(NavWindowTest, TwoWindowsHaveTheirOwnNavigationObjects) {
    openBoxes();
    NavForm* a = open();
    NavForm* b = open();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->m_pInfo, b->m_pInfo);
    const Vec3 eyeB = eyeOf(b);
    QTest::keyClick(a->m_pDisplay, Qt::Key_Up);
    const Vec3 after = eyeOf(b);
    EXPECT_EQ(after, eyeB) << "moving one camera leaves the other";
    a->close();
    // The closed form's object is not expected to be gone when close() returns. A second round
    // also handles events that the first one posts.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(host().navHosts().size(), 1u) << "the closed window's object goes";
    EXPECT_EQ(host().navHosts().front().get(), b->m_pInfo);
}

TEST_F(NavWindowTest, OpeningAnotherDrawingClosesTheWindowsAndStoresNothingInIt) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    const QString path = writeBoxObj(folder, QStringLiteral("other"));
    // Marking the drawing as changed makes openPath ask about it, and the Discard answer has to be
    // queued before that call.
    window->drawing().touch();
    dialogs.buttons.push_back(QMessageBox::Discard);
    ASSERT_TRUE(window->openPath(path));
    QCoreApplication::processEvents();
    // By now drawing() is the newly opened one, so a working view stored too late, after the
    // switch, would show up here.
    EXPECT_TRUE(window->drawing().navigation().views.empty());
    for (NavForm* f : window->findChildren<NavForm*>()) EXPECT_FALSE(f->isVisible());
}

TEST_F(NavWindowTest, TheSampleCourtyardWalksAndTurnsInItsPreview) {
    ASSERT_TRUE(window->openPath(QStringLiteral(ZEM_TEST_DATA_DIR "/samples/Courtyard.zemdrawing")));
    NavForm* form = open();
    ASSERT_TRUE(form);
    form->resize(900, 760);
    QCoreApplication::processEvents();
    const QImage start = navOf(form)->previewFrame();
    for (int i = 0; i < 3; ++i) QTest::keyClick(form->m_pDisplay, Qt::Key_Up);
    QTest::keyClick(form->m_pDisplay, Qt::Key_Left, Qt::ShiftModifier);
    // The preview is drawn coarsely while moving and refines in full once the camera rests.
    EXPECT_NE(navOf(form)->previewFrame().size(), form->m_pDisplay->size());
    // A frame as large as the display is the sign that refinement is done. The wait runs the event
    // loop, returns as soon as the sizes match and gives up after 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return navOf(form)->previewFrame().size() == form->m_pDisplay->size(); }, 10000));
    const QImage moved = navOf(form)->previewFrame();
    EXPECT_NE(moved, start);
    zem::test::saveScreenshot(window.get(), QStringLiteral("zemhost-with-walkabout"));
    zem::test::saveScreenshot(form, QStringLiteral("walkabout-courtyard"));
    child<QComboBox>(*form, "Projection")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    zem::test::saveScreenshot(form, QStringLiteral("walkabout-courtyard-panorama"));
}

TEST_F(NavWindowTest, TwoPointPerspectiveGrowsTheDisplayByTheShiftAndMarksTheBand) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    child<QComboBox>(*form, "Projection")->setCurrentIndex(1);
    EXPECT_GT(double(form->m_pDisplay->height()) / form->m_pDisplay->width(), 0.76) << "the looking-down camera became a shift";
    // Dragging up with the left button tilts up: in two-point perspective the picture shifts.
    NavDisplay* d = form->m_pDisplay;
    QTest::mousePress(d, Qt::LeftButton, {}, {200, 200});
    // The move is built by hand to state the drag exactly: no button caused the event, but the
    // left one is held, 100 pixels above the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), d->mapToGlobal(QPointF(200, 100)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(d, &move);
    QTest::mouseRelease(d, Qt::LeftButton, {}, {200, 100});
    NavHost* nav = navOf(form);
    ASSERT_GT(nav->GetVerticalShift(), 0.0f);
    const double after = double(d->height()) / d->width();
    // The unshifted display is 4:3, a ratio of 0.75, and the shift adds to its height relative to
    // its width. With a field of view of 90 degrees the tangent is 1, so a shift of 0.1 gives
    // 0.85: 800 pixels wide means 680 high instead of 600.
    EXPECT_NEAR(after, 0.75 + nav->GetVerticalShift() / std::tan(nav->GetFOV() / 2.0), 0.02);
    EXPECT_EQ(form->FinalFrame().top(), 0) << "a positive shift puts the band under the frame";
    // Page Down tilts back by keyboard: the display follows at once, without a drag.
    for (int i = 0; i < 100 && nav->GetVerticalShift() >= 0.0f; ++i) QTest::keyClick(d, Qt::Key_PageDown);
    const double keyed = double(d->height()) / d->width();
    EXPECT_LT(nav->GetVerticalShift(), 0.0f);
    EXPECT_NEAR(keyed, 0.75 + std::abs(nav->GetVerticalShift()) / std::tan(nav->GetFOV() / 2.0), 0.02);
    // QRect::bottom() is the last row inside the rectangle, hence the minus one.
    EXPECT_EQ(form->FinalFrame().bottom(), d->height() - 1) << "a negative shift puts the band above the frame";
    child<QCheckBox>(*form, "RenderRegion")->setChecked(true);
    child<QTabWidget>(*form, "panel1")->setCurrentIndex(0);
    zem::test::saveScreenshot(form, QStringLiteral("walkabout-two-point"));
    child<QTabWidget>(*form, "panel1")->setCurrentIndex(1);
    zem::test::saveScreenshot(form, QStringLiteral("walkabout-background-page"));
    child<QTabWidget>(*form, "panel1")->setCurrentIndex(2);
    zem::test::saveScreenshot(form, QStringLiteral("walkabout-fx-page"));
}

TEST_F(NavWindowTest, APathIsPickedInTheViewportWhileTheWalkAboutWaits) {
    openBoxes();
    NavForm* form = open();
    ASSERT_TRUE(form);
    const QPoint p1 = pixelOf(objectNamed("CubeA")), p2 = pixelOf(objectNamed("CubeB"));
    bool disabledWhilePicking = false;
    // The input is arranged before PickPath because that call returns only when picking has ended.
    // Each later step is a zero timer started by the previous one, so the clicks and the closing
    // Escape arrive in separate event loop passes.
    during([&] {
        disabledWhilePicking = !form->isEnabled();
        click(p1);
        QTimer::singleShot(0, [&] {
            click(p2);
            QTimer::singleShot(0, [&] { key(Qt::Key_Escape); });
        });
    });
    ZChar id[256] = {};
    ASSERT_EQ(form->m_pInfo->PickPath(id), 1);
    EXPECT_TRUE(disabledWhilePicking);
    EXPECT_TRUE(form->isEnabled());
    const QString name = QString::fromUtf16(id);
    EXPECT_EQ(name, "Path 1");
    const auto& paths = window->drawing().navigation().paths;
    ASSERT_TRUE(paths.count(name));
    EXPECT_EQ(paths.at(name).points.size(), 2u);
    // Escape at once: no path.
    during([&] { key(Qt::Key_Escape); });
    ZChar none[256] = {};
    EXPECT_EQ(form->m_pInfo->PickPath(none), 0);
    // A cancelled pick returns 0 and leaves the name empty, and the path count below stays at the
    // one stored earlier.
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(window->drawing().navigation().paths.size(), 1u);

    // The same points picked as the camera path: the eye travels at the height the WalkAbout eye
    // has above the surface under it (1.6 above CubeA's top at z = 1), not on the floor.
    const float m = float(window->drawing().metersPerUnit());
    const float eye[3] = {0.5f * m, 0.5f * m, 2.6f * m}, target[3] = {0.5f * m, 3.0f * m, 2.6f * m}, up[3] = {0, 0, 1};
    CKyView* view = form->m_pInfo->m_pNavView;
    // The camera is placed before the second pick because its height sets the lift: 2.6 - 1 = 1.6
    // drawing units. Eye and target share the same z, so the view is level, and the field of view
    // is kept.
    view->SetPerspectiveCamera(eye, target, up, view->FieldOfView(), CKyView::kCameraTarget);
    during([&] {
        click(p1);
        QTimer::singleShot(0, [&] {
            click(p2);
            QTimer::singleShot(0, [&] { key(Qt::Key_Escape); });
        });
    });
    // Passing the object's own m_CameraPath as the buffer is what sets this call apart from the
    // first pick.
    ASSERT_EQ(form->m_pInfo->PickPath(form->m_pInfo->m_CameraPath), 1);
    const auto& camera = window->drawing().navigation().paths.at(QString::fromUtf16(form->m_pInfo->m_CameraPath));
    const auto& picked = window->drawing().navigation().paths.at(name);
    ASSERT_EQ(camera.points.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(camera.points[i].x, picked.points[i].x);
        EXPECT_FLOAT_EQ(camera.points[i].y, picked.points[i].y);
        // Both points get the same lift over their picked surface, so a point picked at z = 1 is
        // stored at 2.6. Path points are in drawing units, so no metre factor is needed.
        EXPECT_NEAR(camera.points[i].z - picked.points[i].z, 1.6f, 1e-3f) << i;
    }
}
