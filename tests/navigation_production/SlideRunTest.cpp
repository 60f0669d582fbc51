// Local rendering of a slide show: which frames are rendered where, which are written, the
// exposure lock across frames, and how a run ends early.
#include "ProductionFixture.h"

#include "navigation/slides/SlideRun.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using zem::test::ProductionScene;

namespace {

// Ten frames per second, a 2 s transition and a 1 s delay over three slides: 70 frames.
void scriptShow(ProductionScene& scene, const QString& folder, float transition = 2.0f, float delay = 1.0f,
                int slides = 3) {
    auto& log = scene.nav.log;
    log.setAnswer("OpenSlideShow", 1);
    log.setAnswer("GetFramesPerSecond", 10);
    log.setAnswer("GetTransition", transition);
    log.setAnswer("GetDelay", delay);
    log.setAnswer("GetSlideCount", slides);
    log.setAnswer("GetPassesPerFrame", 1);
    // With the answer 2 each Render call really raytraces, so there is a picture to write.
    log.setAnswer("Render", 2);
    scene.nav.slideFolder = folder.toStdU16String();
}

// The camera is placed once for each rendered frame, so this list gives the rendered frames in
// order. A whole number is a slide, and 1.25 is a quarter of the way from slide 1 to slide 2.
std::vector<float> positions(const ProductionScene& scene) {
    std::vector<float> out;
    for (const auto& call : scene.nav.log.callsTo("SetSlidePosition")) out.push_back(std::stof(call.args.at(0)));
    return out;
}

// Holds the lock of the WalkAbout view as it was when each Render call began, frames rendered only
// for calibration included.
std::vector<int> locks(const ProductionScene& scene) {
    std::vector<int> out;
    for (const auto& frame : scene.nav.frames) out.push_back(frame.toneLocked);
    return out;
}

// A missing file also gives an empty array, so a caller has to check that the content is not empty
// before comparing two files.
QByteArray bytes(const QString& folder, const QString& name) {
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the one-based number used in file names: frame index 0 is number 1 and gives 00001.png.
QString frameName(int number) { return QStringLiteral("%1.png").arg(number, 5, 10, QLatin1Char('0')); }

}  // namespace

TEST(SlideRun, RendersEachMovingFrameAndTheFirstOfEachRestWritingEveryFrame) {
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("slides"));
    scriptShow(scene, folder);
    zem::SlideRun run(scene.target());
    // The bound is exclusive and may lie past the end; the run then stops after the show's last
    // frame. Two slides of 30 frames and a last rest of 10 make 70.
    ASSERT_TRUE(run.render(0, 99999));

    const auto names = scene.nav.log.names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "SaveView");
    // The saved view and the slide show use different names, one with double and one with single
    // underscores, so they must not be unified.
    EXPECT_EQ(scene.nav.log.callsTo("SaveView").front().args.at(0), "__LAST__");
    EXPECT_EQ(scene.nav.log.callsTo("OpenSlideShow").front().args.at(0), "_LAST_");
    EXPECT_EQ(scene.refreshes, 1);

    // Frame 0, the 20 moving frames 10-29, frame 30, 40-59 and frame 60.
    const std::vector<float> at = positions(scene);
    // 1 + 20 + 1 + 20 + 1 = 43 renders. Frame 20 is entry 1 + 10 = 11 and lies at (20 - 10) / 20 =
    // 0.5; frame 45 is entry 22 + 5 = 27 and lies at 1 + (45 - 40) / 20 = 1.25.
    ASSERT_EQ(at.size(), 43u);
    EXPECT_FLOAT_EQ(at[0], 0.0f);
    EXPECT_FLOAT_EQ(at[1], 0.0f);    // frame 10 sets off from slide 0
    EXPECT_FLOAT_EQ(at[11], 0.5f);   // frame 20
    EXPECT_FLOAT_EQ(at[21], 1.0f);   // frame 30
    EXPECT_FLOAT_EQ(at[27], 1.25f);  // frame 45
    EXPECT_FLOAT_EQ(at[42], 2.0f);   // frame 60
    for (const auto& call : scene.nav.log.callsTo("Render"))
        EXPECT_EQ(call.args, (std::vector<std::string>{"ptr", "1", "1", "0", "0"}));
    EXPECT_EQ(scene.nav.log.count("SetAspect"), 43);
    EXPECT_EQ(scene.nav.m_DisplaySize[0], 320);
    EXPECT_EQ(scene.nav.m_DisplaySize[1], 240);
    // Two calls for each of the 43 renders, one to switch frame rendering on and one to switch it
    // off. The last argument must be 0, or the host would be left in that state after the run.
    EXPECT_EQ(scene.host.log.count("SetFrameRendering"), 86);
    EXPECT_EQ(scene.host.log.callsTo("SetFrameRendering").front().args.at(0), "40000");
    EXPECT_EQ(scene.host.log.callsTo("SetFrameRendering").back().args.at(0), "0");

    const QStringList files = zem::test::frameFiles(folder);
    ASSERT_EQ(files.size(), 70);
    EXPECT_EQ(files.front(), frameName(1));
    EXPECT_EQ(files.back(), frameName(70));
    // The resting frames 31-39 repeat frame 30's image.
    const QByteArray rest = bytes(folder, frameName(31));
    EXPECT_FALSE(rest.isEmpty());
    // File numbers are one higher than frame indexes, so files 31 to 40 are frames 30 to 39, the
    // whole rest on slide 1.
    for (int number = 32; number <= 40; ++number) EXPECT_EQ(bytes(folder, frameName(number)), rest) << number;
    EXPECT_EQ(scene.navView->m_bSaved, 1);
    EXPECT_EQ(scene.imageView->m_bSaved, 1);
    EXPECT_EQ(scene.navView->ToneLocked(), 0);
}

// Mode 0 never locks the exposure, mode 1 lets the first frame of each rest adapt and locks the
// others, and mode 2 lets only frame 0 adapt. A range that starts later first needs the frame its
// exposure comes from, so that frame is rendered but not written.
TEST(SlideRun, CalibratesAndLocksTheExposureByItsMode) {
    struct Case {
        const char* what;
        int mode;
        int start;
        int bound;
        std::vector<float> firstPositions;
        std::vector<int> locks;
        int firstFile;
        int files;
    };
    // 23 renders: frame 30 for calibration, then 35 and 40 to 59, which are 21 locked ones, then
    // 60. Frame 35 lies inside a rest but is rendered all the same, because it is the first frame
    // of the range.
    std::vector<int> keyframes{0};  // frame 30 unlocked (not written), 35 and 40-59 locked, 60 unlocked
    keyframes.insert(keyframes.end(), 21, 1);
    keyframes.push_back(0);
    std::vector<int> firstOnly{0};  // frame 0 adapts, every later frame keeps its exposure
    firstOnly.insert(firstOnly.end(), 42, 1);
    std::vector<int> firstOnlyLate{0, 1};  // frame 0 rendered unwritten, then 65 locked
    // The bound is exclusive: 30 to 32 writes files 31 and 32 from a single render. In the last
    // case mode 0 starts inside a rest at 35 and needs no calibration, so its one render is frame
    // 35 itself.
    const Case cases[] = {
        {"keyframes from 35", 1, 35, 99999, {1.0f, 1.0f, 1.0f}, keyframes, 36, 35},
        {"first frame from 0", 2, 0, 99999, {0.0f, 0.0f}, firstOnly, 1, 70},
        {"first frame from 65", 2, 65, 99999, {0.0f, 2.0f}, firstOnlyLate, 66, 5},
        {"keyframe start needs no calibration", 1, 30, 32, {1.0f}, {0}, 31, 2},
        {"every frame", 0, 35, 37, {1.0f}, {0}, 36, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductionScene scene;
        // Each case gets its own folder, so the files of one case cannot add to the count of
        // another.
        const QString folder = zem::test::freshFolder(QString::fromLatin1(c.what).replace(u' ', u'_'));
        scriptShow(scene, folder);
        scene.nav.m_SlideExposure = c.mode;
        zem::SlideRun run(scene.target());
        ASSERT_TRUE(run.render(c.start, c.bound));
        const std::vector<float> at = positions(scene);
        ASSERT_GE(at.size(), c.firstPositions.size());
        for (size_t i = 0; i < c.firstPositions.size(); ++i) EXPECT_FLOAT_EQ(at[i], c.firstPositions[i]) << i;
        // Comparing the whole list also fixes the number of renders, so one calibration render too
        // many or too few fails here.
        EXPECT_EQ(locks(scene), c.locks);
        const QStringList files = zem::test::frameFiles(folder);
        ASSERT_EQ(files.size(), c.files);
        EXPECT_EQ(files.front(), frameName(c.firstFile));
        EXPECT_EQ(scene.navView->ToneLocked(), 0) << "every run ends unlocked";
    }
}

TEST(SlideRun, AFrameThatDoesNotFinishEndsTheRunKeepingTheFramesWritten) {
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("stopped"));
    scriptShow(scene, folder);
    // In this mode the exposure is already locked when the third render stops the run, so the
    // unlock check at the end covers the early way out.
    scene.nav.m_SlideExposure = 2;
    // Queued answers are used up in order: frames 0 and 10 finish, and frame 11 gets 0, which
    // counts as not finished. RenderingNav does not raytrace for that answer.
    scene.nav.log.queueAnswer("Render", 2);
    scene.nav.log.queueAnswer("Render", 2);
    scene.nav.log.queueAnswer("Render", 0);
    zem::SlideRun run(scene.target());
    EXPECT_FALSE(run.render(0, 99999));
    // Frame 0 and its resting frames 1-9, frame 10; frame 11 was stopped.
    EXPECT_EQ(scene.nav.log.count("Render"), 3);
    // Frame 0 is written ten times for its rest, and frame 10 once. The stopped frame leaves no
    // file, and the earlier ones are not removed.
    EXPECT_EQ(zem::test::frameFiles(folder).size(), 11);
    EXPECT_EQ(scene.navView->ToneLocked(), 0);
}

// A show that opens but has no frames counts as a success with nothing written; only one that
// cannot be opened gives false. A single slide has no transition after it, so it is just its rest:
// 1 s at 10 frames per second, one render and ten files.
TEST(SlideRun, RunsThatHaveNothingToRender) {
    struct Case {
        const char* what;
        int open;
        float transition, delay;
        int slides;
        bool result;
        int renders;
        int files;
    };
    const Case cases[] = {
        {"the show cannot be opened", 0, 2.0f, 1.0f, 3, false, 0, 0},
        {"no delay and no transition", 1, 0.0f, 0.0f, 3, true, 0, 0},
        {"no slides", 1, 2.0f, 1.0f, 0, true, 0, 0},
        {"one slide: its delay frames", 1, 2.0f, 1.0f, 1, true, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductionScene scene;
        // The colon is dropped because Windows does not allow it in folder names.
        const QString folder = zem::test::freshFolder(QString::fromLatin1(c.what).replace(u' ', u'_').remove(u':'));
        scriptShow(scene, folder, c.transition, c.delay, c.slides);
        scene.nav.log.setAnswer("OpenSlideShow", c.open);
        zem::SlideRun run(scene.target());
        EXPECT_EQ(run.render(0, 99999), c.result);
        EXPECT_EQ(scene.nav.log.count("Render"), c.renders);
        EXPECT_EQ(zem::test::frameFiles(folder).size(), c.files);
        if (!c.open) {
            // A show that did not open must not be asked for its slides.
            EXPECT_FALSE(scene.nav.log.called("GetSlideCount"));
        }
    }
}

TEST(SlideRun, RefreshesAChangedModelBeforeEachFrame) {
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("changed"));
    // 0.1 s at 10 frames per second is one frame, and without a transition the second slide
    // follows directly.
    scriptShow(scene, folder, 0.0f, 0.1f, 2);  // one frame per slide, both rendered
    scene.host.log.setAnswer("IsModelChanged", 1);
    zem::SlideRun run(scene.target());
    ASSERT_TRUE(run.render(0, 99999));
    // Five calls for each of the two frames. The refresh has to come before frame rendering is
    // switched on, so that the frame shows the changed model. The scripted answer stays 1, so the
    // second frame refreshes again.
    EXPECT_EQ(scene.host.log.names(), (std::vector<std::string>{
                                          "IsModelChanged", "GetDoc", "RefreshDocument", "SetFrameRendering",
                                          "SetFrameRendering", "IsModelChanged", "GetDoc", "RefreshDocument",
                                          "SetFrameRendering", "SetFrameRendering"}));
}

TEST(SlideRun, AFrameThatCannotBeWrittenIsReportedAndEndsTheRun) {
    ProductionScene scene;
    // Has to exist before the run starts, so that the message is recorded here instead of waiting
    // for a user.
    zem::test::ScriptedDialogs dialogs;
    // The folder itself is never created, so the first write fails.
    const QString folder = QDir(zem::test::freshFolder(QStringLiteral("unwritable"))).filePath(QStringLiteral("missing"));
    scriptShow(scene, folder);
    zem::SlideRun run(scene.target());
    EXPECT_FALSE(run.render(0, 99999));
    // The run stops at the first failed write: one render and one message, not one for each of the
    // 70 frames. The missing folder is not created on the way.
    EXPECT_EQ(scene.nav.log.count("Render"), 1);
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.front().title, QStringLiteral("Frame Not Written"));
    EXPECT_TRUE(dialogs.asked.front().text.contains(QStringLiteral("00001.png")));
    EXPECT_FALSE(QDir(folder).exists());
}
