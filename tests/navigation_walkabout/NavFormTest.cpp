// The WalkAbout window against the recording navigation host: what it asks the host when it
// opens and closes, how keys, wheel and drags become movements, the frame, band and region it
// draws over the preview, the resolution panel, the background page and the interactive render.
#include "navigation/walkabout/NavDisplay.h"
#include "navigation/walkabout/NavForm.h"
#include "shell/NumberBox.h"
#include "support/FindChild.h"
#include "support/ModalDriver.h"
#include "support/RecordingHost.h"
#include "support/RecordingNav.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyView.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using zem::test::Call;
using zem::test::RecordingHost;
using zem::test::RecordingNav;

namespace {

using zem::test::child;

// Also notes the view's region switch at the moment the host is asked to render.
class TestNav : public RecordingNav {
public:
    // Stays -1 until a render is asked for, and also when no view is attached, so a test can tell
    // "never rendered" from "rendered with the region off" (0).
    int regionAtRender = -1;
    int Render(HWND owner, int passes, int a, int b, int c) override {
        // The switch has to be read here, inside the call: the window turns the region off again
        // once the render returns, so a look at the view afterwards would show 0 either way.
        regionAtRender = m_pNavView ? m_pNavView->UseRegion() : -1;
        return RecordingNav::Render(owner, passes, a, b, c);
    }
};

// Each test scripts the answers of the two recording hosts, opens a real NavForm on them with
// open(), drives its controls, and then reads the calls in nav.log and host.log. An answer that
// matters while the window opens must be set before open(); calls made during opening stay in the
// log until a test clears it.
class NavFormTest : public ::testing::Test {
protected:
    // The standing answers describe a host on which opening succeeds: the display attaches, a view
    // loads and the speed is 1. The view is 800 x 600 in pixel resolution, which the aspect and
    // output size checks further down rely on.
    void SetUp() override {
        view = std::make_unique<CKyView>(host.doc.get());
        view->SetResolutionType(CKyView::kResolutionPixels);
        view->SetPixelRes(800, 600);
        nav.m_pNavView = view.get();
        nav.log.setAnswer("AttachDisplay", 1);
        nav.log.setAnswer("LoadView", 1);
        nav.log.setAnswer("GetSpeed", 1.0);
        // The host keeps the field of view in radians; this is 45 degrees.
        nav.fov = 45.0f * 3.1415927f / 180.0f;
        // Deliberately not in alphabetical order, so that the sorting of the window's list can be
        // seen.
        nav.views = {u"Patio", u"Entrance"};
        zem::setDialogs(&dialogs);
    }
    // The window holds plain pointers to nav, host and openForms, so it has to go before the
    // fixture's members do, and while the scripted dialogs are still installed. If it already
    // deleted itself, the QPointer is null and the delete does nothing.
    void TearDown() override {
        // A closed window deletes itself once no holder refers to it.
        delete form.data();
        zem::setDialogs(nullptr);
    }
    // Opens the window as the bridge does.
    NavForm& open() {
        // Lets one test open the window several times, as the field of view test does for each of
        // its cases; on the first call the pointer is null and nothing is deleted.
        delete form.data();
        form = new NavForm();
        // The constructor takes no arguments, so the host pointers and the shared window list must
        // be in place before show(), which leads to the attaching and loading.
        form->m_pInfo = &nav;
        form->m_pHost = &host;
        form->m_pOpenNavForms = &openForms;
        openForms.append(form.data());
        form->resize(760, 700);
        form->show();
        // Lets the events queued by showing the window run, so the caller gets a window that has
        // finished opening, or one that has already closed itself if the display could not be
        // attached.
        QCoreApplication::processEvents();
        return *form;
    }
    // Calls made since the last clear.
    std::vector<std::string> since() {
        auto names = nav.log.names();
        nav.log.clear();
        return names;
    }
    // Picks the eight camera movements out of the log in call order. One key or drag also causes
    // redraw calls such as SetAspect, so a test that wants exactly one movement cannot count the
    // whole log.
    std::vector<Call> movements() {
        std::vector<Call> out;
        for (const Call& c : nav.log.calls())
            if (c.name == "WalkForward" || c.name == "WalkTurn" || c.name == "WalkTilt" || c.name == "MoveVertical" ||
                c.name == "FlyForward" || c.name == "FlyTurn" || c.name == "FlyTilt" || c.name == "MoveSideways")
                out.push_back(c);
        return out;
    }
    // Press, one move, release, all in display coordinates. The single move carries the whole
    // distance, so a drag of 10 pixels is expected to give one movement of 10 pixels' worth and
    // not several small ones.
    void drag(Qt::MouseButton button, QPoint from, QPoint to) {
        NavDisplay* d = form->m_pDisplay;
        QTest::mousePress(d, button, {}, from);
        // Built by hand to state the buttons exactly: a move changes no button, hence NoButton
        // first, while the dragging button is given as held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), d->mapToGlobal(QPointF(to)), Qt::NoButton, button, {});
        QApplication::sendEvent(d, &move);
        QTest::mouseRelease(d, button, {}, to);
    }

    // Declared before the view because the view is built on host.doc; members are destroyed in
    // reverse order, so the document outlives the view as well.
    RecordingHost host;
    TestNav nav;
    std::unique_ptr<CKyView> view;
    zem::test::ScriptedDialogs dialogs;
    QList<QPointer<QWidget>> openForms;
    // A QPointer, since the window may delete itself after closing; it then reads as null instead
    // of dangling.
    QPointer<NavForm> form;
};

}  // namespace

TEST_F(NavFormTest, OpensByAttachingTheDisplayAndLoadingTheWorkingView) {
    NavForm& f = open();
    const auto calls = nav.log.calls();
    ASSERT_FALSE(calls.empty());
    // Attaching must come before anything else is asked of the navigation host, since its answer
    // decides whether the window stays open at all.
    EXPECT_EQ(calls.front().name, "AttachDisplay");
    EXPECT_EQ(f.m_Initialized, 1);
    const auto load = nav.log.callsTo("LoadView");
    ASSERT_FALSE(load.empty());
    // "__LAST__" is the name the working view is kept under; closing the window saves under the
    // same name, so the next opening continues from there.
    EXPECT_EQ(load.front().args, (std::vector<std::string>{"__LAST__", "0"}));
    const auto reg = host.log.callsTo("RegisterForm");
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg.front().args[0], "2");
    EXPECT_EQ(reg.front().args[2], "null") << "a WalkAbout window registers without a view";
    for (const char* op : {"SetBackground", "SetBackgroundFrame", "SetDisplayMode", "SetAspect", "RedrawDisplay", "ListViews"})
        EXPECT_TRUE(nav.log.called(op)) << op;
    // The view list is sorted and nothing is selected.
    ASSERT_EQ(child<QComboBox>(f, "NamedViewList")->count(), 2);
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->itemText(0), "Entrance");
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->itemText(1), "Patio");
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->currentIndex(), -1);
    EXPECT_EQ(f.m_pDisplay->m_pInfo, &nav);
    zem::test::saveScreenshot(&f, QStringLiteral("navform-recording"));
}

TEST_F(NavFormTest, OpensWhollyInsideTheScreen) {
    // Placed low on the screen, as an owner window near the bottom would place it.
    delete form.data();
    // Repeats the steps of open() because the move has to happen between creating the window and
    // showing it.
    form = new NavForm();
    form->m_pInfo = &nav;
    form->m_pHost = &host;
    form->m_pOpenNavForms = &openForms;
    openForms.append(form.data());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    form->resize(760, 700);
    // Starting at the middle of the screen, a window 700 high fits only if the usable area is at
    // least 1400 high. On an area of 800 it would reach from 400 to 1100, so the window has to
    // correct its own place.
    form->move(area.left() + area.width() / 2, area.top() + area.height() / 2);
    form->show();
    QCoreApplication::processEvents();
    // The frame geometry includes the title bar and borders, which must be on the screen too, not
    // just the client area.
    const QRect frame = form->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " on " << area.width() << "x" << area.height();
    // The window may be made smaller to fit, but not below its minimum height.
    EXPECT_GE(form->height(), form->minimumHeight());
}

TEST_F(NavFormTest, ADisplayTheHostCannotShowClosesTheWindowWithoutFurtherCalls) {
    // Replaces the 1 from SetUp and must be set before open(), which asks for it.
    nav.log.setAnswer("AttachDisplay", 0);
    open();
    QCoreApplication::processEvents();
    // The window closes, and a closed window may already have deleted itself.
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    // Comparing the whole list shows that no view is loaded and, just as important, that none is
    // saved: a window that never showed a view must not overwrite the stored working view.
    EXPECT_EQ(nav.log.names(), (std::vector<std::string>{"AttachDisplay"}));
    EXPECT_FALSE(host.log.called("RegisterForm"));
    // Closing is reported to the host only for a window that was registered, so the two calls stay
    // paired.
    EXPECT_FALSE(host.log.called("FormClosed"));
}

TEST_F(NavFormTest, ClosingStoresTheWorkingViewAndLeavesTheList) {
    NavForm& f = open();
    nav.log.clear();
    f.close();
    const auto save = nav.log.callsTo("SaveView");
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save.front().args.front(), "__LAST__");
    EXPECT_TRUE(host.log.called("FormClosed"));
    // The window takes itself out of the list that open() put it into; the list belongs to the
    // opener.
    EXPECT_TRUE(openForms.isEmpty());
}

TEST_F(NavFormTest, KeysMoveByTheSpeedHalvedWithCtrlAndDoubledWithShift) {
    nav.log.setAnswer("GetSpeed", 0.5);
    open();
    // The speed is 0.5, so Ctrl gives 0.25 and Shift 1.0. With both held, Ctrl wins: the last row
    // expects -0.25, not the -0.5 that halving and doubling together would give. The signs for
    // turning and tilting are opposite between walking (motion 0) and flying (motion 1).
    const struct {
        int motion;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* op;
        float amount;
    } cases[] = {
        {0, Qt::Key_Up, {}, "WalkForward", 0.5f},
        {0, Qt::Key_Down, {}, "WalkForward", -0.5f},
        {0, Qt::Key_Right, {}, "WalkTurn", -0.5f},
        {0, Qt::Key_Left, {}, "WalkTurn", 0.5f},
        {0, Qt::Key_PageUp, {}, "WalkTilt", 0.5f},
        {0, Qt::Key_PageDown, {}, "WalkTilt", -0.5f},
        {1, Qt::Key_Up, {}, "FlyForward", 0.5f},
        {1, Qt::Key_Down, {}, "FlyForward", -0.5f},
        {1, Qt::Key_Right, {}, "FlyTurn", 0.5f},
        {1, Qt::Key_Left, {}, "FlyTurn", -0.5f},
        {1, Qt::Key_PageUp, {}, "FlyTilt", -0.5f},
        {1, Qt::Key_PageDown, {}, "FlyTilt", 0.5f},
        {0, Qt::Key_Up, Qt::ControlModifier, "WalkForward", 0.25f},
        {0, Qt::Key_Up, Qt::ShiftModifier, "WalkForward", 1.0f},
        {1, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "FlyTurn", -0.25f},
    };
    for (const auto& c : cases) {
        // The mode changes while the window stays open, so the window has to ask for it at the
        // time of the key press rather than remember it from opening.
        nav.log.setAnswer("GetMotion", c.motion);
        nav.log.clear();
        QTest::keyClick(form->m_pDisplay, c.key, c.mods);
        const auto moved = movements();
        ASSERT_EQ(moved.size(), 1u) << c.op;
        EXPECT_EQ(moved[0].name, c.op);
        // The log holds arguments as text, so the expected number goes through describe() to get
        // the same formatting.
        EXPECT_EQ(moved[0].args[0], zem::test::describe(c.amount)) << c.op;
        EXPECT_TRUE(nav.log.called("SetAspect")) << "every movement draws the overlays";
    }
}

TEST_F(NavFormTest, WheelNotchesMoveThreeSpeedsWalkingAndHalfThatFlying) {
    nav.log.setAnswer("GetSpeed", 2.0);
    open();
    // Fixes the lines scrolled per notch, a desktop setting that could otherwise differ from one
    // machine to the next.
    QApplication::setWheelScrollLines(3);
    for (int motion : {0, 1}) {
        nav.log.setAnswer("GetMotion", motion);
        nav.log.clear();
        const QPointF at(50, 50);
        // Qt gives wheel angles in eighths of a degree, so 120 is one 15 degree notch. At speed 2
        // that is 3 x 2 = 6 walking and 1.5 x 2 = 3 flying.
        QWheelEvent wheel(at, form->m_pDisplay->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->m_pDisplay, &wheel);
        const auto moved = movements();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].name, motion == 0 ? "WalkForward" : "FlyForward");
        EXPECT_EQ(moved[0].args[0], motion == 0 ? "6" : "3");
    }
}

TEST_F(NavFormTest, DragsPickTheirAxisByTheLargerMoveAndTiesGoHorizontal) {
    open();
    // The left button turns or tilts, the right one shifts the camera, and the middle one shifts
    // it vertically in the flying case shown. Ten pixels at speed 1 give 10 x 0.2 = 2. The last
    // two rows are ties, 5 pixels on both axes, and must use the horizontal movement with the sign
    // of the x distance.
    const struct {
        int motion;
        Qt::MouseButton button;
        QPoint delta;
        const char* op;
        float amount;  // with speed 1: 0.2 per pixel
    } cases[] = {
        {0, Qt::LeftButton, {0, 10}, "WalkTilt", -2.0f},
        {0, Qt::RightButton, {0, 10}, "MoveVertical", -2.0f},
        {0, Qt::LeftButton, {10, 0}, "WalkTurn", -2.0f},
        {0, Qt::RightButton, {10, 0}, "MoveSideways", 2.0f},
        {1, Qt::LeftButton, {0, 10}, "FlyTilt", 2.0f},
        {1, Qt::MiddleButton, {0, -5}, "MoveVertical", 1.0f},
        {1, Qt::LeftButton, {-10, 0}, "FlyTurn", -2.0f},
        {1, Qt::RightButton, {5, 0}, "MoveSideways", 1.0f},
        {0, Qt::LeftButton, {5, 5}, "WalkTurn", -1.0f},
        {1, Qt::RightButton, {-5, 5}, "MoveSideways", -1.0f},
    };
    for (const auto& c : cases) {
        nav.log.setAnswer("GetMotion", c.motion);
        nav.log.clear();
        drag(c.button, {100, 100}, QPoint(100, 100) + c.delta);
        const auto moved = movements();
        ASSERT_EQ(moved.size(), 1u) << c.op;
        EXPECT_EQ(moved[0].name, c.op);
        EXPECT_EQ(moved[0].args[0], zem::test::describe(c.amount)) << c.op;
    }
}

TEST_F(NavFormTest, MovingClearsTheViewSelectionAndChoosingAViewLoadsIt) {
    NavForm& f = open();
    nav.log.clear();
    // The list is sorted, so index 1 is "Patio" although the host names it first.
    child<QComboBox>(f, "NamedViewList")->setCurrentIndex(1);
    const auto load = nav.log.callsTo("LoadView");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].args, (std::vector<std::string>{"Patio", "0"}));
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->currentIndex(), 1);
    QTest::keyClick(f.m_pDisplay, Qt::Key_Left);
    // After a movement the camera no longer stands at the named view, so the list must not go on
    // showing its name.
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->currentIndex(), -1);
    // A view the host no longer has: nothing else happens.
    nav.log.queueAnswer("LoadView", 0);
    nav.log.clear();
    // The key press left the selection at -1, so choosing index 0 is a change and the combo box
    // signals it; setting the index it already has would signal nothing.
    child<QComboBox>(f, "NamedViewList")->setCurrentIndex(0);
    EXPECT_EQ(nav.log.names(), (std::vector<std::string>{"LoadView"}));
}

TEST_F(NavFormTest, FieldOfViewIsClampedToTheTrackBarsRange) {
    // The track bar holds whole degrees from 5 to 150, and values outside are pulled to its ends.
    // The number box beside it keeps the fraction: 60.4 degrees shows as 60 on the bar and 60.4 in
    // the box.
    const struct {
        float degrees;
        int track;
        double spin;
    } cases[] = {{170.0f, 150, 150.0}, {2.0f, 5, 5.0}, {60.4f, 60, 60.4}};
    for (const auto& c : cases) {
        nav.fov = c.degrees * 3.1415927f / 180.0f;
        // The controls take the host's field of view when the window opens, so each case needs a
        // new window.
        open();
        EXPECT_EQ(child<QSlider>(*form, "FOV")->value(), c.track) << c.degrees;
        EXPECT_NEAR(child<zem::NumberBox>(*form, "FOVSpin")->valueDouble(), c.spin, 0.006) << c.degrees;
    }
    nav.log.clear();
    child<QSlider>(*form, "FOV")->setValue(90);
    const auto set = nav.log.callsTo("SetFOV");
    // The bar and the number box follow each other, yet one change must reach the host once; an
    // echo from updating the box would make this 2.
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].args[0], zem::test::describe(90.0f * 3.1415927f / 180.0f));
    EXPECT_DOUBLE_EQ(child<zem::NumberBox>(*form, "FOVSpin")->valueDouble(), 90.0);
}

TEST_F(NavFormTest, PanoramaShowsOnlyTheWidthAndADisplayTwiceAsWideAsHigh) {
    NavForm& f = open();
    // The host's answers are scripted and do not follow SetProjection, so the reported projection
    // has to be set as well as chosen in the box.
    nav.log.setAnswer("GetProjection", 2);
    nav.log.clear();
    child<QComboBox>(f, "Projection")->setCurrentIndex(2);
    EXPECT_EQ(nav.log.callsTo("SetProjection").at(0).args[0], "2");
    const auto show = nav.log.callsTo("ShowBackground");
    ASSERT_EQ(show.size(), 1u);
    EXPECT_EQ(show[0].args[0], "0");
    // isHidden() is asked because it tells a control that was hidden itself from one that merely
    // lies on a page not in front.
    for (QWidget* w : std::initializer_list<QWidget*>{child<QSpinBox>(f, "pixelWidth"), child<QSpinBox>(f, "pixelHeight"), child<zem::NumberBox>(f, "pageWidth"), child<zem::NumberBox>(f, "pageHeight"), child<QSpinBox>(f, "pageDensity"),
                                                     child<QComboBox>(f, "pageUnits"), child<QRadioButton>(f, "radioViewport"), child<QRadioButton>(f, "radioPixels"), child<QRadioButton>(f, "radioPrint")})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(child<QLabel>(f, "totalPixelsLabel")->text(), "Width:");
    // In a panorama the total pixels box takes on another meaning, the picture width, with its own
    // label, range and value from the view.
    EXPECT_EQ(child<QSpinBox>(f, "totalPixels")->minimum(), 100);
    EXPECT_EQ(child<QSpinBox>(f, "totalPixels")->maximum(), 20000);
    EXPECT_EQ(child<QSpinBox>(f, "totalPixels")->value(), view->PanoramaWidth());
    EXPECT_EQ(f.m_pDisplay->width(), 2 * f.m_pDisplay->height());
    EXPECT_FALSE(child<QCheckBox>(f, "RenderRegion")->isEnabled());

    // Leaving the panorama brings the background picture back.
    nav.log.setAnswer("GetProjection", 0);
    nav.log.clear();
    child<QComboBox>(f, "Projection")->setCurrentIndex(0);
    const auto shown = nav.log.callsTo("ShowBackground");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args[0], "1");
}

TEST_F(NavFormTest, TwoPointBandAndRegionFollowTheSignOfTheShift) {
    NavForm& f = open();
    nav.log.setAnswer("GetProjection", 1);
    child<QCheckBox>(f, "RenderRegion")->setChecked(true);
    // At 45 degrees t is about 0.414, so a shift of 0.2 adds 0.2 / 0.414 = 0.483 to the height
    // ratio: 0.75 becomes about 1.233. A display 600 wide is then about 740 high, of which the
    // final frame takes 450.
    const float t = std::tan(nav.fov / 2.0f);
    for (float shift : {0.2f, -0.2f}) {
        nav.log.setAnswer("GetVerticalShift", shift);
        // Called directly because changing a scripted answer does not notify the window.
        f.SizeDisplay();
        const int dw = f.m_pDisplay->width(), dh = f.m_pDisplay->height();
        // The displayed frame is taller than the final 800 x 600 by |shift| / tan(fov / 2).
        EXPECT_NEAR(double(dh) / dw, 0.75 + 0.2 / t, 0.01) << shift;
        const QRect frame = f.FinalFrame();
        const int h = int(dw * 600.0 / 800.0 + 0.5);
        EXPECT_EQ(frame.height(), h);
        EXPECT_EQ(frame.top(), shift > 0 ? 0 : dh - h) << "the band lies under a positive shift, above a negative one";
        // No region was picked, so this is the window's initial one, 0.25 to 0.75 on both axes.
        const QRect region = f.RegionRectangle();
        const int o = shift > 0 ? 0 : dh - h;
        EXPECT_EQ(region.left(), int(0.25 * (dw - 1) + 0.5));
        EXPECT_EQ(region.width(), int(0.5 * dw + 0.5));
        // Region heights count from the bottom of the final frame, while widget rows count from
        // the top, so the lower edge at 0.25 lies at 0.75 of the way down and the top is found by
        // subtracting the height. For a frame 450 high: 337 - 225 = 112, plus the band above the
        // frame when the shift is negative.
        EXPECT_EQ(region.top(), int(0.75 * (h - 1) + 0.5) + o - int(0.5 * h + 0.5)) << shift;
        EXPECT_EQ(region.height(), int(0.5 * h + 0.5));
    }
}

TEST_F(NavFormTest, ARegionDraggedEitherWayGivesTheSameFractionsClampedToTheFrame) {
    NavForm& f = open();
    child<QCheckBox>(f, "RenderRegion")->setChecked(true);
    const int w = f.m_pDisplay->width(), h = f.m_pDisplay->height();
    const QPoint a(w / 4, h / 4), b(3 * w / 4, 3 * h / 4);
    // The third drag ends 50 pixels to the right of the display and 80 below it, to reach the
    // clamping.
    const struct {
        QPoint from, to;
    } drags[] = {{a, b}, {b, a}, {a, {w + 50, h + 80}}};
    std::vector<std::array<float, 4>> results;
    for (const auto& d : drags) {
        child<QPushButton>(f, "selectRegion")->click();
        // While a region is being picked, the toolbar and the panel are locked so that no other
        // command can start in the middle; ending the pick must unlock both.
        EXPECT_FALSE(child<QToolBar>(f, "toolStrip1")->isEnabled());
        EXPECT_FALSE(child<QTabWidget>(f, "panel1")->isEnabled());
        drag(Qt::LeftButton, d.from, d.to);
        EXPECT_EQ(f.m_bRegion, 0);
        EXPECT_TRUE(child<QToolBar>(f, "toolStrip1")->isEnabled());
        EXPECT_TRUE(child<QTabWidget>(f, "panel1")->isEnabled());
        // Stored as left, right, bottom, top. The window orders the two corners itself, so start
        // stays below stop whichever way the mouse went.
        results.push_back({f.rStartX, f.rStopX, f.rStartY, f.rStopY});
    }
    EXPECT_EQ(results[0], results[1]) << "from lower right to upper left gives the same fractions";
    EXPECT_NEAR(results[0][0], 0.25f, 0.01f);
    EXPECT_NEAR(results[0][1], 0.75f, 0.01f);
    EXPECT_NEAR(results[0][2], 0.25f, 0.01f);
    EXPECT_NEAR(results[0][3], 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(results[2][1], 1.0f) << "clamped to the right edge";
    // The y fractions count upwards, so leaving the display at its lower edge gives the start
    // value 0, not a stop value of 1.
    EXPECT_FLOAT_EQ(results[2][2], 0.0f) << "clamped to the bottom edge";
    // A button up while picking without a drag ends the pick and keeps the region.
    child<QPushButton>(f, "selectRegion")->click();
    QTest::mouseClick(f.m_pDisplay, Qt::RightButton, {}, a);
    EXPECT_EQ(f.m_bRegion, 0);
    EXPECT_EQ((std::array<float, 4>{f.rStartX, f.rStopX, f.rStartY, f.rStopY}), results[2]);
}

TEST_F(NavFormTest, TheInteractiveRenderUsesTheRegionExceptInPanorama) {
    NavForm& f = open();
    // An unusual pass count, so that finding 33 in the Render call shows it came from the
    // document.
    host.doc->SetMaxPass(33);
    child<QCheckBox>(f, "RenderRegion")->setChecked(true);
    // The region box stays ticked in both cases; it is the projection alone that must keep the
    // region out of the panorama render.
    const struct {
        int projection;
        bool region;
    } cases[] = {{0, true}, {2, false}};
    for (const auto& c : cases) {
        nav.log.setAnswer("GetProjection", c.projection);
        nav.log.clear();
        // Starts from off, so a 1 seen during the render can only have been set by the command
        // itself.
        view->SetUseRegion(0);
        child<QAction>(f, "Raytrace")->trigger();
        const auto render = nav.log.callsTo("Render");
        ASSERT_EQ(render.size(), 1u);
        EXPECT_EQ(render[0].args, (std::vector<std::string>{"ptr", "33", "0", "1", "1"}));
        EXPECT_EQ(view->UseRegion(), 0) << "the region is switched off again afterwards";
        EXPECT_EQ(nav.regionAtRender, c.region ? 1 : 0);
        if (c.region) {
            // The fractions reach the view in the order left, right, bottom, top, the same order
            // the window keeps them in.
            float x0, x1, y0, y1;
            view->Region(x0, x1, y0, y1);
            EXPECT_EQ((std::array<float, 4>{x0, x1, y0, y1}), (std::array<float, 4>{f.rStartX, f.rStopX, f.rStartY, f.rStopY}));
        }
        EXPECT_EQ(f.m_pInfo->m_DisplaySize[0], f.m_pDisplay->width());
    }
}

TEST_F(NavFormTest, TheResolutionPanelEditsTheViewAndEnablesItsGroup) {
    NavForm& f = open();
    child<QRadioButton>(f, "radioPrint")->setChecked(true);
    EXPECT_EQ(view->ResolutionType(), 3);
    EXPECT_TRUE(child<zem::NumberBox>(f, "pageWidth")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(f, "pixelWidth")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(f, "totalPixels")->isEnabled());
    // A page 10 wide is expected to resolve to 10 x 10000 = 100000 pixels, and the height by the
    // same factor, rounded to the nearest pixel.
    child<zem::NumberBox>(f, "pageWidth")->setValue(10.0);
    float pw = 0, ph = 0;
    view->PageSize(pw, ph);
    EXPECT_FLOAT_EQ(pw, 10.0f);
    int x = 0, y = 0;
    f.ResolveResolution(x, y);
    EXPECT_EQ(x, 100000);
    EXPECT_EQ(y, int(ph * 10000.0f + 0.5f));
    child<QRadioButton>(f, "radioViewport")->setChecked(true);
    EXPECT_TRUE(child<QSpinBox>(f, "totalPixels")->isEnabled());
    // For the viewport type the size comes from the host and not from any number stored in the
    // view.
    f.ResolveResolution(x, y);
    EXPECT_EQ(x, host.viewportWidth);
    EXPECT_EQ(y, host.viewportHeight);
    child<QRadioButton>(f, "radioPixels")->setChecked(true);
    child<QSpinBox>(f, "pixelWidth")->setValue(1000);
    int w = 0, h = 0;
    view->PixelRes(w, h);
    EXPECT_EQ(w, 1000);
}

TEST_F(NavFormTest, TheBackgroundPageWritesTheRecordAndClearsTheImage) {
    NavForm& f = open();
    child<QTabWidget>(f, "panel1")->setCurrentIndex(1);
    EXPECT_FALSE(child<QPushButton>(f, "imageButton")->isEnabled()) << "no image shown yet";
    const QString picture = QDir::temp().filePath(QStringLiteral("bg.png"));
    QImage(8, 4, QImage::Format_RGB32).save(picture);
    // Ticking the box asks for a file, so the answer has to be queued before the tick.
    dialogs.paths.push_back(picture);
    nav.log.clear();
    child<QCheckBox>(f, "checkImage")->setChecked(true);
    EXPECT_EQ(QString::fromUtf16(nav.m_BgImage), picture);
    // Bit 1 of the flags means the image is shown, bit 2 that its aspect is kept; the window edits
    // each without disturbing the other.
    EXPECT_EQ(nav.m_BgFlags & 1, 1);
    ASSERT_FALSE(nav.log.callsTo("SetBackground").empty());
    EXPECT_EQ(nav.log.callsTo("SetBackground").back().args[0], picture.toStdString());
    EXPECT_TRUE(child<zem::NumberBox>(f, "XOffset")->isEnabled());
    EXPECT_FALSE(child<zem::NumberBox>(f, "XScale")->isEnabled()) << "the aspect is kept: X follows Y";
    child<zem::NumberBox>(f, "XOffset")->setValue(0.5);
    EXPECT_FLOAT_EQ(nav.m_BgOffset[0], -0.5f) << "the record holds the negated offset";
    child<QCheckBox>(f, "FixAspect")->setChecked(false);
    // With the aspect no longer kept, the X scale stops following Y and becomes a value of its
    // own.
    EXPECT_EQ(nav.m_BgFlags & 2, 0);
    EXPECT_TRUE(child<zem::NumberBox>(f, "XScale")->isEnabled());
    child<zem::NumberBox>(f, "XScale")->setValue(2.0);
    EXPECT_FLOAT_EQ(nav.m_BgScale[0], 2.0f);
    nav.log.clear();
    child<QCheckBox>(f, "checkImage")->setChecked(false);
    EXPECT_EQ(nav.log.callsTo("SetBackground").at(0).args[0], "");
    EXPECT_EQ(nav.m_BgImage[0], 0);
    EXPECT_EQ(nav.m_BgFlags & 1, 0);
    EXPECT_FALSE(child<zem::NumberBox>(f, "XOffset")->isEnabled());
}

TEST_F(NavFormTest, SpecialEffectsShowDrawingUnitsAndWriteMetres) {
    // Must be set before the window opens, because the fields are filled then. At 100 units per
    // metre the stored 2.5 shows as 250, and 1000 typed in is stored as 10.
    host.unitsPerMeter = 100.0f;  // centimetres
    view->SetFocalDistance(2.5f);
    view->SetNearClippingPlane(-1.0f);
    NavForm& f = open();
    EXPECT_DOUBLE_EQ(child<zem::NumberBox>(f, "FocalDistance")->valueDouble(), 250.0);
    EXPECT_DOUBLE_EQ(child<zem::NumberBox>(f, "nearClip")->valueDouble(), 0.0) << "a clipping value below 0 shows as 0";
    child<zem::NumberBox>(f, "farClip")->setValue(1000.0);
    EXPECT_FLOAT_EQ(view->FarClippingPlane(), 10.0f);
    // Depth of field is not a length, so it is written as typed, without the unit conversion.
    child<zem::NumberBox>(f, "DepthOfField")->setValue(1.5);
    EXPECT_FLOAT_EQ(view->DepthOfField(), 1.5f);
}

TEST_F(NavFormTest, CloudRenderingIsOfferedOnlyForThePathTracingEngines) {
    NavForm& f = open();
    const struct {
        int engine;
        bool enabled;
    } cases[] = {{CKyDoc::kEngineStandard, false}, {CKyDoc::kEnginePathTracer, true}, {CKyDoc::kEngineHybrid, true}, {2, false}};
    for (const auto& c : cases) {
        host.doc->SetEngine(c.engine);
        // Called directly instead of waiting for the timer; the engine can be changed outside this
        // window, and the button catches up at the next tick.
        f.timer1_Tick();
        EXPECT_EQ(child<QAction>(f, "Cloud")->isEnabled(), c.enabled) << "engine " << c.engine;
    }
    EXPECT_TRUE(child<QTimer>(f, "timer1")->isActive());
    EXPECT_EQ(child<QTimer>(f, "timer1")->interval(), 100);
}

TEST_F(NavFormTest, CloudRenderingWritesTheWorkingViewWithThePreparedModel) {
    NavForm& f = open();
    host.doc->SetEngine(CKyDoc::kEnginePathTracer);
    // The button starts out matching the earlier engine, and triggering a disabled action does
    // nothing, so it has to be refreshed first.
    f.timer1_Tick();
    host.log.setAnswer("PrepareDocument", 1);
    host.log.setAnswer("IsModelChanged", 1);
    // Cancelled: nothing is stored or written.
    dialogs.paths.push_back(QString());
    nav.log.clear();
    child<QAction>(f, "Cloud")->trigger();
    EXPECT_FALSE(nav.log.called("SaveView"));
    EXPECT_TRUE(child<QAction>(f, "Cloud")->isEnabled()) << "enabled again afterwards";

    const QString path = QDir::temp().filePath(QStringLiteral("walk.ZemModel"));
    dialogs.paths.push_back(path);
    child<QAction>(f, "Cloud")->trigger();
    // The log is not cleared after the cancelled attempt, so a single SaveView in this list also
    // shows that cancelling stored nothing.
    std::vector<std::string> steps;
    for (const Call& c : nav.log.calls())
        if (c.name == "SaveView" || c.name == "SetOutputSize" || c.name == "LoadView" || c.name == "UpdateModel")
            steps.push_back(c.name + " " + (c.args.empty() ? std::string() : c.args[0]) +
                            (c.args.size() > 1 ? " " + c.args[1] : std::string()));
    // The order matters: the working view is saved first, the output size is set to the view's 800
    // x 600, and the saved view is then loaded back with 1 as its second argument, where opening
    // the window passes 0. The model is updated last.
    EXPECT_EQ(steps, (std::vector<std::string>{"SaveView __LAST__", "SetOutputSize 800 600", "LoadView __LAST__ 1",
                                               "UpdateModel "}));
    const auto prepare = host.log.callsTo("PrepareDocument");
    // The host log covers the cancelled attempt too, so one call means that the model is not
    // prepared until a path has been chosen.
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_EQ(prepare[0].args[2], "0");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(dialogs.count("message"), 0);

    // A model that cannot be prepared is not written, and the user is told.
    host.log.setAnswer("PrepareDocument", 0);
    const QString other = QDir::temp().filePath(QStringLiteral("never.ZemModel"));
    dialogs.paths.push_back(other);
    dialogs.buttons.push_back(QMessageBox::Ok);
    child<QAction>(f, "Cloud")->trigger();
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(dialogs.count("message"), 1);
}

TEST_F(NavFormTest, ProductionToolsRefuseWhileARenderWindowIsOpen) {
    NavForm& f = open();
    host.log.setAnswer("IsRenderWindowOpen", 1);
    const struct {
        QAction* button;
        const char* text;
    } cases[] = {{child<QAction>(f, "Slides"), "Close the Active Render Window Before Starting"},
                 {child<QAction>(f, "buttonSunStudy"), "Close the Active Render Window Before Starting"},
                 {child<QAction>(f, "Batch"), "Close the Active Render Window Before Starting"},
                 {child<QAction>(f, "Animation"), "Close the Active Render Window Before Starting"}};
    for (const auto& c : cases) {
        // Emptied for each tool, so the count below is for this button alone.
        dialogs.asked.clear();
        dialogs.buttons.push_back(QMessageBox::Ok);
        nav.log.clear();
        c.button->trigger();
        ASSERT_EQ(dialogs.count("message"), 1) << c.button->objectName().toStdString();
        EXPECT_EQ(dialogs.asked.back().title, "Render Window Active");
        EXPECT_EQ(dialogs.asked.back().text, c.text);
        EXPECT_EQ(dialogs.asked.back().icon, QMessageBox::Warning);
        // None of the four loading calls may appear, whichever button was pressed: the refusal has
        // to come before the tool fetches its data.
        EXPECT_FALSE(nav.log.called("LoadSlideShow"));
        EXPECT_FALSE(nav.log.called("LoadSunStudy"));
        EXPECT_FALSE(nav.log.called("LoadBatchJob"));
        EXPECT_FALSE(nav.log.called("LoadAnimation"));
    }
}

TEST_F(NavFormTest, SavingAViewAsksForANameUntilOneIsGivenAndSelectsItWithoutLoading) {
    NavForm& f = open();
    nav.log.setAnswer("SaveView", 1);
    QStringList offered;
    // First an empty name: the dialog comes again; then a new name.
    zem::test::acceptWhenModal([&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("comboBox1"));
        for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
        EXPECT_EQ(d->windowTitle(), "View Name");
        combo->setEditText(QString());
        zem::test::acceptWhenModal([](QDialog* again) {
            again->findChild<QComboBox*>(QStringLiteral("comboBox1"))->setEditText(QStringLiteral("Garden"));
        });
    });
    nav.log.clear();
    // The recording host does not add saved names to its list, so the new name is put there in
    // advance for the refreshed list to find. The dialog still offers just the two names the
    // window already had.
    nav.views = {u"Patio", u"Entrance", u"Garden"};
    child<QAction>(f, "NamedViews")->trigger();
    EXPECT_EQ(offered, (QStringList{"Entrance", "Patio"}));
    const auto save = nav.log.callsTo("SaveView");
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].args[0], "Garden");
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->currentText(), "Garden");
    EXPECT_EQ(child<QComboBox>(f, "NamedViewList")->count(), 3);
    // Selecting the new name in the list from code must not set off the loading that a user's
    // choice does.
    EXPECT_FALSE(nav.log.called("LoadView")) << "the camera does not jump";

    // Closing the dialog ends the command without saving.
    zem::test::whenModal([](QDialog* d) { d->reject(); });
    nav.log.clear();
    child<QAction>(f, "NamedViews")->trigger();
    EXPECT_FALSE(nav.log.called("SaveView"));
}

TEST_F(NavFormTest, TheSpeedTrackBarSetsTheSpeedAndHandsTheFocusBack) {
    NavForm& f = open();
    nav.log.clear();
    // The bar counts hundredths: 250 stands for a speed of 2.5.
    child<QSlider>(f, "Speed")->setValue(250);
    const auto set = nav.log.callsTo("SetSpeed");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].args[0], zem::test::describe(2.5f));
    EXPECT_EQ(child<QLabel>(f, "SpeedVal")->text(), "2.50");
    // The slider is given the focus first, so that finding it on the display afterwards shows it
    // was handed over; with the focus on the slider, arrow keys would change the speed instead of
    // moving the camera.
    child<QSlider>(f, "Speed")->setFocus();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(child<QSlider>(f, "Speed"), &enter);
    EXPECT_TRUE(f.m_pDisplay->hasFocus() || QApplication::focusWidget() == f.m_pDisplay);
}

TEST_F(NavFormTest, TheFarmButtonIsOfferedOnlyWithAFarmFolder) {
    NavForm& f = open();
    EXPECT_FALSE(child<QAction>(f, "Farm")->isEnabled());
    host.farmFolder = u"/srv/farm";
    // The button's state is worked out here, so a folder that turns up later shows after the next
    // call.
    f.SetControls();
    EXPECT_TRUE(child<QAction>(f, "Farm")->isEnabled());
    const auto asked = host.log.callsTo("GetFarmFolder");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().args[0], "null") << "asked without a buffer";
}
