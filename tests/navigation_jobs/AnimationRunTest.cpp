/*
 * Runs an animation against a recorded scene and checks which frames are rendered, at which path
 * position, under which exposure lock and into which files. The settings go into the navigation
 * record first; AnimationRun then reads them, and the nav log shows the calls it made in order.
 * Both rendering and previewing save the view before the first frame and load it back at the end,
 * except when the calibration frame is stopped. First and last frame are entered counting from
 * one, but are used as a zero-based, half-open range.
 */
#include "navigation_jobs/JobsFixture.h"

#include "navigation/animation/Animation.h"
#include "navigation/animation/AnimationRun.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using zem::AnimationRun;
using zem::test::JobsScene;

namespace {

// Fills the range fields and sets the passes to one. Start and max count from one, as a user
// enters them; folder, size and brightness are left to the tests that render.
void setAnimation(CNavInfo& nav, int frames, int flags, int start, int max)
{
    nav.m_AnimFrames = frames;
    nav.m_AnimFlags = flags;
    nav.m_AnimStartFrame = start;
    nav.m_AnimMaxFrame = max;
    nav.m_AnimPasses = 1;
}

}  // namespace

TEST(AnimationRun, TheFrameRangeFollowsAllFramesOrFromAndTo)
{
    // From 10 to 20 gives first = 10 - 1 = 9 and bound 20, which is exclusive: frames 9 to 19,
    // eleven in all. The bound is the smaller of the max frame and the frame count, so 500 becomes
    // 100, and without frames the range is empty.
    struct Case {
        int frames, flags, start, max;
        int first, bound;
    } cases[] = {
        {100, Animation::kAllFrames, 10, 20, 0, 100},  // all frames ignores from and to
        {100, 0, 10, 20, 9, 20},
        {100, 0, 1, 500, 0, 100},  // a max frame above F is bounded by F
        {0, Animation::kAllFrames, 1, 99999, 0, 0},
        {0, 0, 1, 99999, 0, 0},
    };
    for (const Case& c : cases) {
        JobsScene scene;
        setAnimation(scene.nav, c.frames, c.flags, c.start, c.max);
        const AnimationRun::Range r = AnimationRun::frameRange(scene.nav);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.bound, c.bound);
    }
}

TEST(AnimationRun, RendersEachFrameAtItsPathParameterAndWritesItsNumberedFile)
{
    // The path parameter is the zero-based frame divided by the total count, so frame 2 of 10
    // gives 0.2, while its file carries the number 3. With fixed exposure the first render is
    // unlocked and the later ones reuse its tone. If the range starts later, frame 0 is rendered
    // just for that and writes no file: four renders, three files.
    struct Case {
        const char* what;
        int frames, flags, start, max;
        std::vector<std::string> parameters;   // every SetPathPosition, the calibration first
        std::vector<int> frameNumbers;         // the document's frame number at each render
        std::vector<int> locked;               // exposure lock at each render
        QStringList files;
    } cases[] = {
        {"all frames, fixed exposure", 4, Animation::kAllFrames, 1, 99999, {"0", "0.25", "0.5", "0.75"}, {0, 1, 2, 3},
         {0, 1, 1, 1}, {"00001.png", "00002.png", "00003.png", "00004.png"}},
        {"from 3 to 5, fixed exposure: frame 0 calibrates", 10, 0, 3, 5, {"0", "0.2", "0.3", "0.4"}, {0, 2, 3, 4},
         {0, 1, 1, 1}, {"00003.png", "00004.png", "00005.png"}},
        {"from 3 to 5, auto-exposure", 10, Animation::kAutoExposure, 3, 5, {"0.2", "0.3", "0.4"}, {2, 3, 4}, {0, 0, 0},
         {"00003.png", "00004.png", "00005.png"}},
        {"no frames", 0, Animation::kAllFrames, 1, 99999, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobsScene scene;
        setAnimation(scene.nav, c.frames, c.flags, c.start, c.max);
        scene.nav.m_AnimSize[0] = 16;
        scene.nav.m_AnimSize[1] = 12;
        scene.nav.m_AnimBrightness = 0.5f;
        const QString folder = zem::test::freshFolder(QStringLiteral("anim"));
        // The copy below leaves out the terminating zero, so the buffer is cleared first.
        std::fill(std::begin(scene.nav.m_AnimFolder), std::end(scene.nav.m_AnimFolder), ZChar(0));
        std::copy_n(reinterpret_cast<const ZChar*>(folder.utf16()), folder.size(), scene.nav.m_AnimFolder);
        // An answer of 2 lets the run go on to the next frame; 0 would end it.
        scene.nav.log.setAnswer("Render", 2);

        AnimationRun run(scene.target());
        EXPECT_TRUE(run.render());

        EXPECT_EQ(zem::test::pathParameters(scene.nav.log), c.parameters);
        EXPECT_EQ(scene.nav.frameNumbers, c.frameNumbers);
        std::vector<int> locked;
        for (const auto& f : scene.nav.frames)
            locked.push_back(f.toneLocked);
        EXPECT_EQ(locked, c.locked);
        EXPECT_EQ(zem::test::frameFiles(folder), c.files);
        // The view was prepared at the animation's size and exposure, and restored afterwards.
        int w = 0, h = 0;
        // Checked for the case without frames too: the view is prepared even when nothing is
        // rendered.
        scene.navView->PixelRes(w, h);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(scene.navView->Brightness(), 0.5f);
        EXPECT_EQ(scene.navView->ToneLocked(), 0);
        EXPECT_EQ(scene.host.doc->m_FrameNumber, 0);
        const auto names = scene.nav.log.names();
        EXPECT_EQ(names.front(), "SaveView");
        ASSERT_FALSE(scene.nav.log.callsTo("LoadView").empty());
        // The last load brings back the view saved under __LAST__ at the start.
        EXPECT_EQ(scene.nav.log.callsTo("LoadView").back().args, (std::vector<std::string>{"__LAST__", "0"}));
        for (const auto& render : scene.nav.log.callsTo("Render"))
            EXPECT_EQ(render.args, (std::vector<std::string>{"ptr", "1", "1", "0", "0"}));
    }
}

TEST(AnimationRun, AFrameThatDoesNotFinishEndsTheRun)
{
    // Starting at frame 1, the first render is both calibration and output, so one file exists
    // when the second stops. Starting at frame 3, the stopped render is the calibration itself: no
    // file is written, and the run ends before the view is loaded back or the lock released.
    struct Case {
        const char* what;
        int start;
        std::vector<double> answers;
        QStringList files;
        bool restored;  // __LAST__ loaded back and the lock released
    } cases[] = {
        {"second frame stopped", 1, {2, 0}, {"00001.png"}, true},
        {"calibration frame stopped", 3, {0}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobsScene scene;
        setAnimation(scene.nav, 10, 0, c.start, 99999);
        scene.nav.m_AnimSize[0] = 16;
        scene.nav.m_AnimSize[1] = 12;
        const QString folder = zem::test::freshFolder(QStringLiteral("stopped"));
        // The extra element copies the terminating zero that utf16() guarantees.
        std::copy_n(reinterpret_cast<const ZChar*>(folder.utf16()), folder.size() + 1, scene.nav.m_AnimFolder);
        for (double a : c.answers)
            scene.nav.log.queueAnswer("Render", a);
        // Locked beforehand, so that the value afterwards tells whether the run released the lock.
        scene.navView->LockToneOp(1);
        AnimationRun run(scene.target());
        EXPECT_FALSE(run.render());
        EXPECT_EQ(zem::test::frameFiles(folder), c.files);
        // No further render is started after the one that stopped.
        EXPECT_EQ(scene.nav.log.count("Render"), static_cast<int>(c.answers.size()));
        EXPECT_EQ(scene.nav.log.callsTo("LoadView").size(), c.restored ? 1u : 0u);
        EXPECT_EQ(scene.navView->ToneLocked(), c.restored ? 0 : 1);
    }
}

TEST(AnimationRun, PreviewMovesAlongTheBoundAndRestoresTheView)
{
    JobsScene scene;
    setAnimation(scene.nav, 10, 0, 2, 4);
    AnimationRun run(scene.target());
    // Shortens the time per frame so that the test does not wait at playback speed.
    run.m_FrameMs = 1;
    // From 2 to 4 is the range 1 to 3 with bound 4, so three frames are shown.
    EXPECT_EQ(run.preview(), 3);
    // The preview divides by the bound e = 4, not by F.
    EXPECT_EQ(zem::test::pathParameters(scene.nav.log), (std::vector<std::string>{"0.25", "0.5", "0.75"}));
    EXPECT_EQ(scene.nav.log.names().front(), "SaveView");
    EXPECT_EQ(scene.nav.log.names().back(), "LoadView");
    // One repaint more than the three frames shown.
    EXPECT_EQ(scene.repaints, 4);
    EXPECT_EQ(scene.nav.log.count("Render"), 0);
}

TEST(AnimationRun, EscEndsThePreview)
{
    JobsScene scene;
    setAnimation(scene.nav, 50, Animation::kAllFrames, 1, 99999);
    AnimationRun run(scene.target());
    run.m_FrameMs = 1;
    // Posted instead of sent, so the key waits in the queue until the preview itself processes
    // events. It does so before the first move, hence zero frames and no path position.
    QCoreApplication::postEvent(&scene.window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(run.preview(), 0);
    EXPECT_EQ(scene.nav.log.count("SetPathPosition"), 0);
    // The view is loaded back even though nothing moved.
    EXPECT_EQ(scene.nav.log.callsTo("LoadView").size(), 1u);
}
