// The slide-show and sun-study commands of the WalkAbout window, from the button to the frames
// on disk.
#include "ProductionFixture.h"

#include "navigation/production/ProductionRun.h"
#include "navigation/slides/SlidePreview.h"
#include "navigation/slides/SlideShowCommand.h"
#include "navigation/slides/SlideShowForm.h"
#include "navigation/sunstudy/SunStudy.h"
#include "navigation/sunstudy/SunStudyCommand.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

using zem::test::ProductionScene;

namespace {

// Sets up a two-slide show of six frames: at 2 frames per second, a delay of 1.0 gives 2 frames
// for each slide and a transition of 1.0 gives 2 more between them. The slides and the folder go
// straight into the scene's fields, while the other values are scripted answers to calls by name.
void scriptShow(ProductionScene& scene, const QString& folder) {
    auto& log = scene.nav.log;
    log.setAnswer("OpenSlideShow", 1);
    log.setAnswer("SaveSlideShow", 1);
    log.setAnswer("GetFramesPerSecond", 2);
    log.setAnswer("GetTransition", 1.0);
    log.setAnswer("GetDelay", 1.0);
    log.setAnswer("GetSlideCount", 2);
    log.setAnswer("GetPassesPerFrame", 1);
    log.setAnswer("Render", 2);
    scene.nav.slides = {u"Hall", u"Court"};
    scene.nav.slideFolder = folder.toStdU16String();
}

// Must be called before the command's Run(), because the modal dialog holds up the caller until
// something closes it. The argument has to be the object name of a QPushButton inside that dialog,
// not its caption. Only the pointer is captured, so the string must live until the dialog opens;
// the literals used here do.
void click(const char* button) {
    zem::test::whenModal([button](QDialog* dialog) { dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click(); });
}

}  // namespace

TEST(ProductionCommands, AnOpenRenderWindowStopsThemBeforeAnyDialog) {
    struct Case {
        const char* what;
        std::function<void(const zem::ProductionTarget&)> run;
        QString text, title;
    };
    const Case cases[] = {
        {"slides", [](const zem::ProductionTarget& t) { SlideShowCommand(t).Run(); },
         QStringLiteral("Close the Active Render Window Before Starting"), QStringLiteral("Render Window Active")},
        {"sun study", [](const zem::ProductionTarget& t) { SunStudyCommand(t).Run(); },
         QStringLiteral("Close the Active Render Window Before Starting"), QStringLiteral("Render Window Active")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder and scene for each case, so that asked[0] is this command's own message
        // and the empty call log is not affected by the case before.
        zem::test::ScriptedDialogs dialogs;
        ProductionScene scene;
        scene.host.log.setAnswer("IsRenderWindowOpen", 1);
        c.run(scene.target());
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].text, c.text);
        EXPECT_EQ(dialogs.asked[0].title, c.title);
        EXPECT_EQ(dialogs.asked[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(scene.nav.log.calls().empty()) << "no dialog was opened";
    }
}

// The range is one-based and includes both ends: 2 to 5 of the six frames gives four files. They
// are named by their position in the whole show, so the numbering starts at 00002 and not at
// 00001.
TEST(ProductionCommands, SlidesRenderWritesTheFramesOfTheChosenRange) {
    zem::test::ScriptedDialogs dialogs;
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("command-slides"));
    scriptShow(scene, folder);  // 2 + 2 + 2 frames
    scene.nav.m_SlideStartFrame = 2;
    scene.nav.m_SlideMaxFrame = 5;
    // Queued before Run() as the answer to the folder question; the test then expects the same
    // folder in SetSlideFolder and on disk.
    dialogs.paths.push_back(folder);
    SlideShowCommand command(scene.target(), &scene.window);
    click("Raytrace");
    command.Run();
    ASSERT_NE(command.pSlideForm, nullptr);
    EXPECT_EQ(scene.nav.log.callsTo("SetSlideFolder").at(0).args.at(0), folder.toStdString());
    EXPECT_EQ(zem::test::frameFiles(folder), (QStringList{QStringLiteral("00002.png"), QStringLiteral("00003.png"),
                                                          QStringLiteral("00004.png"), QStringLiteral("00005.png")}));

    // The dialog is kept for the next time.
    SlideShowForm* first = command.pSlideForm;
    click("OK");
    command.Run();
    EXPECT_EQ(command.pSlideForm, first);
}

// The farm callback gets a zero-based start and an exclusive bound, so the dialog's frames 3 to 40
// arrive as 2 and 40, which is 40 - 2 = 38 frames. Only the start is shifted.
TEST(ProductionCommands, SlidesFarmHandsTheRangeToTheFarmJob) {
    ProductionScene scene;
    scriptShow(scene, QString());
    scene.host.farmFolder = u"/farm";
    scene.nav.m_SlideStartFrame = 3;
    scene.nav.m_SlideMaxFrame = 40;
    SlideShowCommand command(scene.target(), &scene.window);
    // Neither value can come from a real range, so a callback that is not called before Run()
    // returns fails the checks below.
    int start = -1, bound = -1;
    command.farm = [&](int s, int b) {
        start = s;
        bound = b;
    };
    click("Farm");
    command.Run();
    EXPECT_EQ(start, 2);
    EXPECT_EQ(bound, 40);
    EXPECT_FALSE(scene.nav.log.called("Render"));
}

// Unlike a render, the preview is still running when Run() returns, and the main window stays
// disabled until it is over. The test drives the clock itself through Tick.
TEST(ProductionCommands, TheDialogOpensAgainWhenThePreviewEnds) {
    ProductionScene scene;
    scriptShow(scene, QString());
    SlideShowCommand command(scene.target(), &scene.window);
    click("Preview");
    command.Run();
    ASSERT_NE(command.pPreview, nullptr);
    ASSERT_TRUE(command.pPreview->IsRunning());
    EXPECT_FALSE(scene.window.isEnabled());
    bool reopened = false;
    // Armed before the Tick that ends the preview, so it is ready when the dialog comes back.
    // Comparing with pSlideForm shows that the kept form is reused, and reject() closes it so that
    // event processing can return.
    zem::test::whenModal([&](QDialog* dialog) {
        reopened = dialog == command.pSlideForm;
        dialog->reject();
    });
    // A value far beyond the six-frame show ends the preview in one step. The loop below gives the
    // queued reopening at most 200 rounds of up to 20 ms, about 4 seconds, and stops as soon as
    // the dialog is seen.
    command.pPreview->Tick(1000000);
    // The reopening is queued after the preview's end.
    for (int i = 0; i < 200 && !reopened; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(scene.window.isEnabled());
}

// Both ends of the time span are rendered: 60 minutes in steps of 30 gives frames at 0, 30 and 60,
// so three files and not two.
TEST(ProductionCommands, SunStudyRenderWritesItsFrames) {
    zem::test::ScriptedDialogs dialogs;
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("command-sun"));
    scene.nav.m_SunMinutes = 60;
    scene.nav.m_SunMinutesPerFrame = 30;
    scene.nav.log.setAnswer("Render", 2);
    dialogs.paths.push_back(folder);
    SunStudyCommand command(scene.target(), &scene.window);
    click("Raytrace");
    command.Run();
    EXPECT_EQ(zem::test::describe(scene.nav.m_SunFolder), folder.toStdString());
    EXPECT_EQ(zem::test::frameFiles(folder), (QStringList{QStringLiteral("00001.png"), QStringLiteral("00002.png"),
                                                          QStringLiteral("00003.png")}));
    click("OK");
    command.Run();
    // The log keeps counting across both runs, so 3 means one Render call for each frame of the
    // first run and none from the second.
    EXPECT_EQ(scene.nav.log.count("Render"), 3) << "OK renders nothing";
}

TEST(ProductionRun, TheClosingSummaryTellsWhatWasWrittenAndWhereTheRunStopped) {
    const QString folder = QStringLiteral("/tmp/frames");
    const QString shown = QDir::toNativeSeparators(folder);
    // An empty folder changes the wording from frames to images and leaves out the location. The
    // count comes from the written argument, not from the progress total: the fourth case's
    // neighbour above reports 4 images although progress was begun with 5.
    const struct Case {
        bool complete;
        QString folder;
        int written;
        QString text;
        QMessageBox::Icon icon;
    } cases[] = {
        {true, folder, 5, QStringLiteral("5 frames were written to %1.").arg(shown), QMessageBox::Information},
        {false, folder, 2, QStringLiteral("Stopped at frame 3 of 5; 2 frames were written to %1.").arg(shown),
         QMessageBox::Warning},
        {true, QString(), 4, QStringLiteral("4 images were written."), QMessageBox::Information},
        {false, QString(), 2, QStringLiteral("Stopped at image 3 of 5; 2 images were written."), QMessageBox::Warning},
    };
    for (const Case& c : cases) {
        zem::test::ScriptedDialogs dialogs;
        // An empty target is enough, since the summary is built from the progress state and the
        // arguments alone.
        zem::ProductionRun run(zem::ProductionTarget{});
        run.beginProgress(QStringLiteral("Animation"), 5);
        // The last frame shown is the one reported as the stopping point, so stopping at 3 goes
        // with 2 written. Complete runs make the same call, and their text ignores it.
        run.showFrame(3);
        run.summarize(c.complete, c.folder, c.written);
        ASSERT_EQ(dialogs.count("message"), 1);
        EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Animation"));
        EXPECT_EQ(dialogs.asked[0].text, c.text);
        EXPECT_EQ(dialogs.asked[0].icon, c.icon);
    }
}
