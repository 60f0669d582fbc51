// The real-time slide preview: its timing, the camera it moves, and how it ends.
#include "ProductionFixture.h"

#include "navigation/slides/SlidePreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

using zem::test::ProductionScene;

namespace {

// Must run before Start, which reads the timing. The times are in seconds, and a later setAnswer
// for the same name replaces the one given here.
void scriptShow(ProductionScene& scene, float transition, float delay, int slides, int fps = 10) {
    auto& log = scene.nav.log;
    log.setAnswer("OpenSlideShow", 1);
    log.setAnswer("GetFramesPerSecond", fps);
    log.setAnswer("GetTransition", transition);
    log.setAnswer("GetDelay", delay);
    log.setAnswer("GetSlideCount", slides);
}

}  // namespace

TEST(SlidePreview, StartsWithTheShowsTimingAndDisablesTheWindow) {
    ProductionScene scene;
    scriptShow(scene, 3.0f, 1.0f, 3, 25);
    SlidePreview preview(scene.target());
    ASSERT_TRUE(preview.Start());
    EXPECT_TRUE(preview.IsRunning());
    EXPECT_FALSE(scene.window.isEnabled());
    // One slide lasts its transition plus its delay: 3 s + 1 s = 4000 ms. The delay is kept as a
    // share of that, 1 / 4 = 0.25, and 25 frames per second give a timer interval of 1000 / 25 =
    // 40 ms.
    EXPECT_EQ(preview.m_mSecSlide, 4000u);
    EXPECT_FLOAT_EQ(preview.m_Delay, 0.25f);
    EXPECT_EQ(preview.m_SlideMax, 9000u);  // two whole slides and the last one's rest
    EXPECT_EQ(preview.slideTimer->interval(), 40);
    EXPECT_EQ(scene.nav.log.callsTo("SaveView").front().args.at(0), "__LAST__");
    EXPECT_EQ(scene.refreshes, 1);

    // 6000 / 4000 = 1.5, so the preview is halfway through slide 1. The first quarter of that is
    // rest, which leaves (0.5 - 0.25) / 0.75 = 1/3 of the move and position 1.3333.
    preview.Tick(6000);
    ASSERT_EQ(scene.nav.log.count("SetSlidePosition"), 1);
    const auto moved = scene.nav.log.callsTo("SetSlidePosition").back().args;
    EXPECT_NEAR(std::stof(moved.at(0)), 1.3333333f, 1e-5f);  // a third of the way to slide 2
    EXPECT_EQ(moved.at(1), "0");
    EXPECT_EQ(scene.repaints, 1);

    int finished = 0;
    QObject::connect(&preview, &SlidePreview::finished, [&] { ++finished; });
    // One millisecond past the end of 9000: this tick ends the preview without another camera
    // move.
    preview.Tick(9001);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(preview.IsRunning());
    EXPECT_TRUE(scene.window.isEnabled());
    EXPECT_EQ(scene.nav.log.count("SetSlidePosition"), 1) << "the camera stays where the preview ended";
    // The view saved at the start is not loaded back by the preview itself.
    EXPECT_FALSE(scene.nav.log.called("LoadView"));
}

TEST(SlidePreview, EscapeEndsThePreviewAtTheNextTick) {
    ProductionScene scene;
    scriptShow(scene, 2.0f, 1.0f, 3);
    SlidePreview preview(scene.target());
    ASSERT_TRUE(preview.Start());
    int finished = 0;
    QObject::connect(&preview, &SlidePreview::finished, [&] { ++finished; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, so the zero count right after it shows that Escape is
    // only remembered and takes effect at the next tick.
    QApplication::sendEvent(scene.display, &escape);
    EXPECT_EQ(finished, 0);
    // At 100 ms the tour of 2 x 3000 + 1000 = 7000 ms has barely begun, so only the key can have
    // ended it, and it does so before the camera is moved.
    preview.Tick(100);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(scene.nav.log.called("SetSlidePosition"));
    EXPECT_TRUE(scene.window.isEnabled());
}

// A show that cannot be opened makes Start fail and never disables the window. A show without any
// duration does start and disables it, but its first tick, even at 0 ms, ends it and enables the
// window again.
TEST(SlidePreview, ShowsThatCannotPlayEndAtOnce) {
    struct Case {
        const char* what;
        int open;
        float transition, delay;
        bool started;
    };
    const Case cases[] = {
        {"the show cannot be opened", 0, 2.0f, 1.0f, false},
        {"no delay and no transition", 1, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductionScene scene;
        scriptShow(scene, c.transition, c.delay, 3);
        // Replaces the answer 1 that scriptShow has just given.
        scene.nav.log.setAnswer("OpenSlideShow", c.open);
        SlidePreview preview(scene.target());
        EXPECT_EQ(preview.Start(), c.started);
        EXPECT_TRUE(scene.window.isEnabled() != c.started);
        int finished = 0;
        QObject::connect(&preview, &SlidePreview::finished, [&] { ++finished; });
        if (c.started) preview.Tick(0);
        EXPECT_EQ(finished, c.started ? 1 : 0);
        EXPECT_TRUE(scene.window.isEnabled());
        EXPECT_FALSE(scene.nav.log.called("SetSlidePosition"));
    }
}

// Here no test code calls Tick: the preview's own timer, every 10 ms at 100 frames per second, has
// to do it while events are processed. The tour is one whole slide of 100 ms plus the last rest of
// 50 ms.
TEST(SlidePreview, TheTimerDrivesTheTourUntilItEnds) {
    ProductionScene scene;
    scriptShow(scene, 0.05f, 0.05f, 2, 100);  // a tour of 0.15 s
    SlidePreview preview(scene.target());
    ASSERT_TRUE(preview.Start());
    bool finished = false;
    QObject::connect(&preview, &SlidePreview::finished, [&] { finished = true; });
    QTimer guard;
    guard.start(10000);
    while (!finished && guard.isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(scene.window.isEnabled());
}
