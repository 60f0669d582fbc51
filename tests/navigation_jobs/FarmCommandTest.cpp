/*
 * Checks the render farm jobs that the command writes, by reading the resulting files back from a
 * temporary farm folder. Each test prepares the recorded scene, arms an answer for the job dialog
 * and then runs a single image, an animation, a slide show or a batch. A job is a folder of
 * numbered task scripts with the models and views they read, a list of the tasks, and a start file
 * when it is to run at once. Failure tests check that nothing is left in the folder. The log of
 * navigator calls shows whether the user's view and lighting were put back afterwards.
 */
#include "navigation/batch/BatchForm.h"
#include "navigation/farm/FarmBatchForm.h"
#include "navigation/farm/FarmCommand.h"
#include "navigation/farm/FarmJob.h"
#include "navigation_jobs/JobsFixture.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using zem::test::JobsScene;

namespace {

// A missing file reads as empty text, which is how the tests check that a task or list was not
// written. An existing but empty file can't be told apart from that.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A scene whose host has a fresh farm folder.
struct Farm {
    Farm()
    {
        folder = zem::test::freshFolder(QStringLiteral("farm"));
        // Job names are fixed, such as Image or Batch, so a folder left by an earlier test would
        // be mistaken for this one's output. Hidden folders are removed too, because several tests
        // list hidden entries when they expect nothing.
        for (const QString& d : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            QDir(folder + u'/' + d).removeRecursively();
        scene.host.farmFolder = reinterpret_cast<const char16_t*>(folder.utf16());
        command = std::make_unique<FarmCommand>(scene.target());
    }
    QString job(const QString& name) const { return folder + QStringLiteral("/ZemJob-") + name; }
    // Returns the script of task n, or empty text if there is none. Numbers are padded to six
    // digits, so task 3 is read from 000003.ZemTask.
    QString task(const QString& name, int n) const
    {
        return readText(job(name) + QStringLiteral("/%1.ZemTask").arg(n, 6, 10, QLatin1Char('0')));
    }
    // Answers the next farm job dialog with OK, after `check`.
    void acceptJob(std::function<void(FarmJob&)> check = {})
    {
        // The handler runs after this method has returned, so it keeps its own copy of the check.
        // A reference to the parameter would be dangling by then.
        zem::test::whenModal([this, check](QDialog* d) {
            auto* dialog = qobject_cast<FarmJob*>(d);
            ASSERT_NE(dialog, nullptr);
            if (check)
                check(*dialog);
            // KO is the accepting button: the run goes on and writes the job after this click.
            dialog->KO->click();
        }, QStringLiteral("FarmJob"));
    }
    JobsScene scene;
    QString folder;
    std::unique_ptr<FarmCommand> command;
};

}  // namespace

// Engine 1 shares out passes: 20 passes give two tasks of 10. With 21, one pass is left after two
// tasks, which is fewer than 2, so no third task is written. Engine 0 shares out rows instead, and
// each task renders all 5 passes for its own strip of the image.
TEST(FarmCommand, ASingleImageIsSplitByPassesOrByStrips)
{
    struct Case {
        const char* what;
        int engine, passes, tasks;
        QStringList taskTexts;
        QString slices;  // empty: no slice count
    } cases[] = {
        {"20 passes in 10 tasks", 1, 20, 10,
         {"ZemTask 1\nread 0.ZemModel\nrender 10\nsavenative 00000.ZemImage\nimage Image.jpg 1\n",
          "ZemTask 1\nread 0.ZemModel\nrender 10\nsavenative 00001.ZemImage\nimage Image.jpg 1\n"},
         {}},
        {"21 passes: rendering stops once fewer than 2 remain", 1, 21, 10,
         {"ZemTask 1\nread 0.ZemModel\nrender 10\nsavenative 00000.ZemImage\nimage Image.jpg 1\n",
          "ZemTask 1\nread 0.ZemModel\nrender 10\nsavenative 00001.ZemImage\nimage Image.jpg 1\n"},
         {}},
        {"strips of 32 rows of an image 100 rows high", 0, 5, 10,
         {"ZemTask 1\nslices 000000.ZemSlice\nread 0.ZemModel\nrender 5\nsavenative 00000.ZemImage\nimage Image.jpg 1\n",
          "ZemTask 1\nslices 000001.ZemSlice\nread 0.ZemModel\nrender 5\nsavenative 00001.ZemImage\nimage Image.jpg 1\n",
          "ZemTask 1\nslices 000002.ZemSlice\nread 0.ZemModel\nrender 5\nsavenative 00002.ZemImage\nimage Image.jpg 1\n",
          "ZemTask 1\nslices 000003.ZemSlice\nread 0.ZemModel\nrender 5\nsavenative 00003.ZemImage\nimage Image.jpg 1\n"},
         "ZemSlices 1\ncount 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Farm f;
        f.scene.host.doc->SetEngine(c.engine);
        f.scene.navView->SetResolution(64, 100);
        // Replaces the question for the final size with a fixed answer. The 100 rows matter for
        // the strips: 32, 32, 32 and a rest of 4 make four tasks.
        f.command->finalSize = [](int& w, int& h) { w = 64; h = 100; };
        f.acceptJob([&](FarmJob& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Render Farm Job-- Single Image"));
            EXPECT_EQ(d.textBox1->text(), QStringLiteral("Image"));
            EXPECT_TRUE(d.Passes->isEnabled());
            // With engine 0 the image height decides the number of tasks, so the user has nothing
            // to enter here.
            EXPECT_EQ(d.Tasks->isEnabled(), c.engine >= 1);
            d.Passes->setValue(c.passes);
            d.Tasks->setValue(c.tasks);
        });
        EXPECT_TRUE(f.command->SingleImage());
        // The dialog object is kept after the run. Passes is enabled for a single image and must
        // be disabled again afterwards, since an animation takes its passes from its own settings.
        EXPECT_FALSE(f.command->pFarmJob->Passes->isEnabled());
        for (int t = 0; t < c.taskTexts.size(); ++t)
            EXPECT_EQ(f.task("Image", t), c.taskTexts[t]) << t;
        // The number just past the last expected task must not exist, which catches a surplus task
        // that the loop above would miss.
        EXPECT_EQ(f.task("Image", static_cast<int>(c.taskTexts.size())), QString());
        EXPECT_TRUE(readText(f.job("Image") + "/tasks.txt").startsWith(QStringLiteral("ZemTasks 1\ncount %1\n").arg(c.taskTexts.size())));
        EXPECT_EQ(readText(f.job("Image") + "/slices.txt"), c.slices);
        if (c.engine == 0) {
            // The last strip starts at row 96, after three strips of 32, and holds the remaining
            // 100 - 96 = 4 rows.
            EXPECT_EQ(readText(f.job("Image") + "/000003.ZemSlice"), QStringLiteral("ZemSlice 1\nrows 96 4\n"));
        }
        // The start file is written because the dialog was accepted without choosing to start
        // later.
        EXPECT_EQ(readText(f.job("Image") + "/start.txt"), QStringLiteral("ZemStart 1\nnow\n"));
        EXPECT_TRUE(QFile::exists(f.job("Image") + "/0.ZemModel"));
        const auto sizes = f.scene.nav.log.callsTo("SetOutputSize");
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].args, (std::vector<std::string>{"64", "100"}));
        EXPECT_EQ(f.scene.nav.log.callsTo("LoadView").at(0).args, (std::vector<std::string>{"__LAST__", "1"}));
        EXPECT_EQ(f.scene.host.log.callsTo("PrepareDocument").at(0).args.at(2), "0");
    }
}

// The width is rounded down to a multiple of four and the height is half of it: 1003 becomes 1000
// by 500.
TEST(FarmCommand, APanoramaIsWrittenAtAWidthOfWholeFours)
{
    Farm f;
    f.scene.nav.log.setAnswer("GetProjection", 2);
    f.scene.navView->SetPanoramaWidth(1003);
    f.acceptJob();
    EXPECT_TRUE(f.command->SingleImage());
    int w = 0, h = 0;
    f.scene.navView->Resolution(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 500);
}

// The view is saved only after the dialog was accepted, so a cancelled run has nothing to put back
// and leaves no folder.
TEST(FarmCommand, CancellingTheJobDialogWritesNothing)
{
    Farm f;
    zem::test::whenModal([](QDialog* d) { d->reject(); }, QStringLiteral("FarmJob"));
    EXPECT_FALSE(f.command->SingleImage());
    EXPECT_TRUE(QDir(f.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(f.scene.nav.log.count("SaveView"), 0);
}

TEST(FarmCommand, AFarmFolderThatCannotTakeTheJobIsReported)
{
    Farm f;
    zem::test::ScriptedDialogs dialogs;
    // A plain file where the folder should be makes writing fail on each platform, without
    // depending on access rights.
    QFile plain(f.folder + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    f.scene.host.farmFolder = reinterpret_cast<const char16_t*>(plain.fileName().utf16());
    // There must be frames to render, otherwise the run would be refused for that reason and not
    // for the folder.
    f.scene.nav.m_AnimFrames = 3;
    f.acceptJob();
    EXPECT_FALSE(f.command->Animation());
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.at(0).title, QStringLiteral("Render Farm Job Not Written"));
    EXPECT_TRUE(dialogs.asked.at(0).text.contains(QStringLiteral("does not exist"))) << dialogs.asked.at(0).text.toStdString();
    // The view is put back all the same.
    EXPECT_EQ(f.scene.nav.log.callsTo("LoadView").back().args, (std::vector<std::string>{"__LAST__", "0"}));
    // Only the plain file itself remains, so the failed attempt left no partial job beside it.
    EXPECT_EQ(QDir(f.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"not-a-folder"});
}

TEST(FarmCommand, AnAnimationWithNoFrameToRenderIsRefused)
{
    Farm f;
    zem::test::ScriptedDialogs dialogs;
    // Not all frames, and the first one lies past the last.
    f.scene.nav.m_AnimFlags = 0;
    // Starting at frame 11 of 10 leaves 10 - (11 - 1) = 0 frames. The job is refused before
    // anything is written, as a folder without tasks would be of no use to the farm.
    f.scene.nav.m_AnimFrames = 10;
    f.scene.nav.m_AnimStartFrame = 11;
    f.acceptJob();
    EXPECT_FALSE(f.command->Animation());
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_TRUE(dialogs.asked.at(0).text.contains(QStringLiteral("nothing to render"))) << dialogs.asked.at(0).text.toStdString();
    EXPECT_TRUE(QDir(f.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Frames are shared out in twenties, with the rest in the last task: 45 gives 20, 20 and 5. Tasks
// may run on different machines, so with a fixed exposure they need a common reference, which is
// the first frame of the whole animation. With automatic exposure no task locks the tone.
TEST(FarmCommand, AnAnimationIsWrittenInTasksOfTwentyFramesWithOneExposure)
{
    struct Case {
        const char* what;
        int frames, flags, start;
        std::vector<int> taskNumbers;
        std::vector<int> framesPerTask;
        // Tells which tasks render the first frame beforehand just to lock its exposure. The task
        // that contains that frame needs no extra step. Starting at frame 6, no task contains it,
        // so both have to calibrate.
        std::vector<bool> calibrates;
        bool locks;
    } cases[] = {
        {"45 frames, fixed exposure", 45, 4, 1, {0, 1, 2}, {20, 20, 5}, {false, true, true}, true},
        {"45 frames, auto-exposure", 45, 4 | 2, 1, {0, 1, 2}, {20, 20, 5}, {false, false, false}, false},
        {"from 6 of 30, fixed exposure", 30, 0, 6, {0, 1}, {20, 5}, {true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Farm f;
        f.scene.nav.m_AnimFrames = c.frames;
        f.scene.nav.m_AnimFlags = c.flags;
        f.scene.nav.m_AnimStartFrame = c.start;
        // Far above the frame counts used here, so that it does not shorten any of the cases.
        f.scene.nav.m_AnimMaxFrame = 99999;
        f.scene.nav.m_AnimPasses = 3;
        f.acceptJob([](FarmJob& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Render Farm Job-- Animation"));
            EXPECT_EQ(d.textBox1->text(), QStringLiteral("Animation"));
            EXPECT_FALSE(d.Passes->isEnabled());
            // Choosing a later start keeps the job complete but without its start file.
            d.Later->click();
        });
        EXPECT_TRUE(f.command->Animation());
        const QString job = f.job(QStringLiteral("Animation"));
        EXPECT_FALSE(QFile::exists(job + "/start.txt"));  // Later (Manually)
        // Users count frames from 1 and files from 0, so a start at frame 6 begins with
        // 000005.ZemView. The counter then moves on by the size of each task, to 25 for the second
        // one.
        int frame = c.start - 1;
        for (std::size_t t = 0; t < c.taskNumbers.size(); ++t) {
            const QString text = f.task(QStringLiteral("Animation"), c.taskNumbers[t]);
            ASSERT_FALSE(text.isEmpty()) << t;
            EXPECT_EQ(text.count(QStringLiteral("savepng ")), c.framesPerTask[t]);
            // A calibrating task reads the view of frame 0, renders it and locks the tone without
            // saving an image, so the count of saved images above stays at the task's own frames.
            EXPECT_EQ(text.startsWith(QStringLiteral("ZemTask 1\nread 0.ZemModel\nread 000000.ZemView\nrender 3\nlocktone 1\n")),
                      c.calibrates[t]);
            EXPECT_EQ(text.contains(QStringLiteral("locktone")), c.locks);
            EXPECT_TRUE(text.contains(QStringLiteral("read %1.ZemView\nrender 3\nsavepng %1.png 0\n").arg(frame, 6, 10, QLatin1Char('0'))));
            frame += c.framesPerTask[t];
        }
        EXPECT_TRUE(readText(job + "/tasks.txt").startsWith(QStringLiteral("ZemTasks 1\ncount %1\n").arg(c.taskNumbers.size())));
        const QStringList views = QDir(job).entryList({QStringLiteral("*.ZemView")}, QDir::Files);
        // When frame 0 is not part of the job but the exposure is fixed, its view must still be
        // written for the calibration: 30 frames from the sixth on give 25 views and one more, 26.
        const bool calibrationView = c.start > 1 && (c.flags & 2) == 0;
        EXPECT_EQ(views.size(), c.frames - (c.start - 1) + (calibrationView ? 1 : 0));
        // Path parameters of every view divide by the frame count.
        const auto params = zem::test::pathParameters(f.scene.nav.log);
        ASSERT_FALSE(params.empty());
        // The last frame of 45 lies at 44 / 45 = 0.977778, so the path's end at 1 is not reached.
        // The division is done in float, as a double could differ in the printed digits.
        EXPECT_EQ(params.back(), QString::number(static_cast<double>(float(c.frames - 1) / float(c.frames)), 'g', 6).toStdString());
        EXPECT_EQ(f.scene.nav.log.callsTo("LoadView").back().args, (std::vector<std::string>{"__LAST__", "0"}));
        int w = 0, h = 0;
        f.scene.navView->Resolution(w, h);
        // The view keeps the animation's frame size, which the written views need to have.
        EXPECT_EQ(w, f.scene.nav.m_AnimSize[0]);
    }
}

// Three slides give two tasks, one for each transition, and each rest belongs to the transition
// that follows it. In mode 2 all tasks share one exposure. The first task locks the tone right
// after its own first render, while the second needs an additional render for that.
TEST(FarmCommand, ASlideShowIsWrittenOneTaskPerSlideAndTransition)
{
    struct Case {
        int mode;
        QString task0Start;
    } cases[] = {
        {0, "ZemTask 1\nread 0.ZemModel\nread 000000.ZemView\nrender 4\nsavepng 000000.png 0\n"},
        {2, "ZemTask 1\nread 0.ZemModel\nread 000000.ZemView\nrender 4\nlocktone 1\nsavepng 000000.png 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Farm f;
        auto& log = f.scene.nav.log;
        log.setAnswer("OpenSlideShow", 1);
        log.setAnswer("GetSlideCount", 3);
        // At 10 frames a second, the transition of 2 seconds becomes 20 frames and the delay of 1
        // second becomes 10.
        log.setAnswer("GetFramesPerSecond", 10);
        log.setAnswer("GetTransition", 2.0);
        log.setAnswer("GetDelay", 1.0);
        log.setAnswer("GetPassesPerFrame", 4);
        f.scene.nav.m_SlideExposure = c.mode;
        f.acceptJob([](FarmJob& d) { EXPECT_EQ(d.textBox1->text(), QStringLiteral("3DSlides")); });
        // The end of the range lies far beyond the three slides, so it is limited to the last one.
        EXPECT_TRUE(f.command->Slides(0, 99999));
        const QString t0 = f.task(QStringLiteral("3DSlides"), 0);
        const QString t1 = f.task(QStringLiteral("3DSlides"), 1);
        EXPECT_TRUE(t0.startsWith(c.task0Start)) << t0.left(200).toStdString();
        // Slide 0 rests 10 frames and moves 20; the last transition's task also rests at slide 2.
        EXPECT_EQ(t0.count(QStringLiteral("savepng")), 30);
        EXPECT_EQ(t1.count(QStringLiteral("savepng")), 40);
        // Image numbers run on across tasks: 30 images in the first and 40 in the second make
        // 000069 the last.
        EXPECT_TRUE(t1.contains(QStringLiteral("savepng 000069.png 0\n")));
        // A slide at rest is rendered once and saved repeatedly. The second task renders slide 1
        // once, 20 frames of movement and slide 2 once, 22 in all, and once more in mode 2 to lock
        // the exposure.
        EXPECT_EQ(t1.count(QStringLiteral("render 4")), c.mode == 2 ? 23 : 22);
        EXPECT_EQ(f.task(QStringLiteral("3DSlides"), 2), QString());
        EXPECT_TRUE(readText(f.job(QStringLiteral("3DSlides")) + "/tasks.txt").startsWith(QStringLiteral("ZemTasks 1\ncount 2\n")));
        for (const auto& call : log.callsTo("SetSlidePosition"))
            EXPECT_EQ(call.args.at(1), "1");
    }
}

// The dialog may be accepted, but a show that does not open must end the run before a job folder
// is created.
TEST(FarmCommand, ASlideShowThatCannotBeOpenedWritesNoJob)
{
    Farm f;
    f.scene.nav.log.setAnswer("OpenSlideShow", 0);
    f.acceptJob();
    EXPECT_FALSE(f.command->Slides(0, 99999));
    EXPECT_TRUE(QDir(f.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Writing a model is costly, so tasks share one while the lighting stays the same. The lighting
// changes for the second task and changes back for the third, which gives three models. The fourth
// matches the third, so it reads model 000002 and gets just a view file of its own.
TEST(FarmCommand, ABatchJobWritesAModelWheneverTheLightingOrModelChanges)
{
    Farm f;
    const QString scheme = f.folder + QStringLiteral("/../dusk.ZemLighting");
    BatchForm batch;
    const char16_t* views[4] = {u"Hall", u"Yard", u"Roof", u"Cellar"};
    const char16_t* outputs[4] = {u"/out/hall.png", u"/out/yard.tif", u"/out/roof.v2.exr", u"/out/cellar.jpg"};
    for (int i = 0; i < 4; ++i) {
        CTaskInfo& t = batch.m_pTask[i];
        std::u16string_view v(views[i]), o(outputs[i]);
        std::copy(v.begin(), v.end(), t.m_View);
        std::copy(o.begin(), o.end(), t.m_Output);
        t.m_Passes = 7 + i;
    }
    // Copied without a terminator, so the end of the path relies on the array being zero
    // beforehand.
    std::copy_n(reinterpret_cast<const ZChar*>(scheme.utf16()), scheme.size(), batch.m_pTask[1].m_Lighting);
    batch.m_pTask[3].m_bOverride = 1;
    batch.m_pTask[3].m_Width = 40;
    batch.m_pTask[3].m_Height = 30;
    // The tasks are written straight into the array, so the count has to be set by hand. The form
    // is not shown and serves purely as a container here.
    batch.m_CurrentTask = 4;
    f.acceptJob([](FarmJob& d) { EXPECT_EQ(d.windowTitle(), QStringLiteral("Render Farm Job-- Batch")); });
    EXPECT_TRUE(f.command->Batch(batch));
    const QString job = f.job(QStringLiteral("Batch"));
    // The output's folder is dropped and the number at the end follows the extension, as no type
    // was set on the tasks: png gives 4, tif 2, exr 7 and jpg 1.
    EXPECT_EQ(f.task(QStringLiteral("Batch"), 0), QStringLiteral("ZemTask 1\nread 000000.ZemModel\nrender 7\nsavenative hall.ZemImage\nimage hall.png 4\n"));
    EXPECT_EQ(f.task(QStringLiteral("Batch"), 1), QStringLiteral("ZemTask 1\nread 000001.ZemModel\nrender 8\nsavenative yard.ZemImage\nimage yard.tif 2\n"));
    // Only the last extension is taken off for the native image, so roof.v2.exr keeps the dot in
    // roof.v2.
    EXPECT_EQ(f.task(QStringLiteral("Batch"), 2), QStringLiteral("ZemTask 1\nread 000002.ZemModel\nrender 9\nsavenative roof.v2.ZemImage\nimage roof.v2.exr 7\n"));
    EXPECT_EQ(f.task(QStringLiteral("Batch"), 3),
              QStringLiteral("ZemTask 1\nread 000002.ZemModel\nread 000003.ZemView\nrender 10\nsavenative cellar.ZemImage\nimage cellar.jpg 1\n"));
    EXPECT_EQ(QDir(job).entryList({QStringLiteral("*.ZemModel")}, QDir::Files),
              (QStringList{"000000.ZemModel", "000001.ZemModel", "000002.ZemModel"}));
    // The second task's lighting applied while its model was written; the document's came back.
    const auto saved = f.scene.nav.log.callsTo("SaveLightingFile");
    // The document's lighting is saved once to a temporary file before the first change. The two
    // loads are the task's scheme and then that file, which is deleted once the batch is done.
    ASSERT_EQ(saved.size(), 1u);
    const auto loaded = f.scene.nav.log.callsTo("LoadLightingFile");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].args.at(0), scheme.toStdString());
    EXPECT_EQ(loaded[1].args.at(0), saved[0].args.at(0));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(saved[0].args.at(0))));
    int w = 0, h = 0;
    f.scene.navView->Resolution(w, h);
    // The override of the last task, 40 by 30, reached the view that was written for it.
    EXPECT_EQ(w, 40);
    // The document is prepared once for each model and not for each task, so four tasks lead to
    // three calls.
    EXPECT_EQ(f.scene.host.log.callsTo("PrepareDocument").size(), 3u);
    EXPECT_EQ(f.scene.host.log.callsTo("PrepareDocument").at(0).args.at(2), "1");
    EXPECT_EQ(f.scene.nav.log.callsTo("LoadView").back().args, (std::vector<std::string>{"__LAST__", "0"}));
    EXPECT_EQ(readText(job + "/start.txt"), QStringLiteral("ZemStart 1\nnow\n"));
}

// The window reports progress while a batch is written, so it has a fixed size and no minimize or
// maximize button. The range and value set here serve the screenshot.
TEST(FarmBatchForm, IsASmallFixedProgressWindowThatWritesNothingWithoutAJob)
{
    FarmBatchForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Farming Batch Job"));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    form.progressBar1->setRange(0, 4);
    form.progressBar1->setValue(3);
    form.show();
    zem::test::saveScreenshot(&form, QStringLiteral("FarmBatchForm"));
    // Showing the form without a job must not start the timer, and a direct call to write has to
    // fail instead of using a missing job.
    EXPECT_FALSE(form.timer1->isActive());
    EXPECT_FALSE(form.WriteJob());
}
