/*
 * Runs batch jobs without their dialog and checks the images on disk together with the order of
 * calls to the navigation. A run saves the current view, then loads, renders and writes task by
 * task, and finally puts the view and any replaced lighting back. The three cases cover a complete
 * run, a render that is stopped and an image that cannot be written; the last two must still
 * restore the document.
 */
#include "navigation/batch/BatchRun.h"
#include "navigation_jobs/JobsFixture.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using zem::test::JobsScene;

namespace {

// The arrays must start zeroed and be longer than the names, since only the characters are copied.
// An empty lighting name leaves the document's own lighting in force for the task.
CTaskInfo task(const QString& view, const QString& output, int type, const QString& lighting = {})
{
    CTaskInfo t;
    std::copy_n(reinterpret_cast<const ZChar*>(view.utf16()), view.size(), t.m_View);
    std::copy_n(reinterpret_cast<const ZChar*>(output.utf16()), output.size(), t.m_Output);
    std::copy_n(reinterpret_cast<const ZChar*>(lighting.utf16()), lighting.size(), t.m_Lighting);
    t.m_OutputType = type;
    t.m_Passes = 1;
    return t;
}

// Gives the first argument of each call of that name, in call order. at(0) throws for a call
// logged without arguments.
std::vector<std::string> argsOf(const zem::test::CallLog& log, const std::string& name)
{
    std::vector<std::string> out;
    for (const auto& c : log.callsTo(name))
        out.push_back(c.args.at(0));
    return out;
}

}  // namespace

TEST(BatchRun, EachTaskRendersItsViewWithItsLightingAndWritesItsType)
{
    JobsScene scene;
    const QString out = zem::test::freshFolder(QStringLiteral("batch"));
    const QString scheme = out + QStringLiteral("/dusk.ZemLighting");
    std::vector<CTaskInfo> tasks = {task("Hall", out + "/hall.png", 5), task("Yard", out + "/yard.tif", 2, scheme),
                                    task("Roof", out + "/roof.ZemImage", 10)};
    tasks[1].m_bOverride = 1;
    tasks[1].m_Width = 20;
    tasks[1].m_Height = 10;
    // An answer of 2 lets the run go on to writing the image, while 0 stands for a stopped render.
    scene.nav.log.setAnswer("Render", 2);
    zem::BatchRun run(scene.target());
    EXPECT_TRUE(run.run(tasks.data(), 3));
    EXPECT_EQ(run.imagesWritten(), 3);

    EXPECT_EQ(argsOf(scene.nav.log, "LoadView"), (std::vector<std::string>{"Hall", "Yard", "Roof", "__LAST__"}));
    EXPECT_EQ(scene.nav.log.names().front(), "SaveView");
    // Only the second task's lighting applies, and the document's own comes back after it.
    const auto saved = argsOf(scene.nav.log, "SaveLightingFile");
    // The document's lighting is saved once, to a temporary file, when a task brings its own. It
    // is loaded back from that file, which is then deleted.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(argsOf(scene.nav.log, "LoadLightingFile"), (std::vector<std::string>{scheme.toStdString(), saved[0]}));
    EXPECT_NE(saved[0].find("/ZEM"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(saved[0])));
    int w = 0, h = 0;
    scene.navView->PixelRes(w, h);
    // Only the second task overrides the size. The third sets none, so 20 by 10 is still in place
    // at the end.
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);

    QImage png(out + QStringLiteral("/hall.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_FALSE(QImage(out + QStringLiteral("/yard.tif")).isNull());
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/roof.ZemImage")));
    EXPECT_EQ(scene.imageView->m_bSaved, 1);
}

TEST(BatchRun, AStoppedRenderEndsTheRunAfterRestoringViewAndLighting)
{
    JobsScene scene;
    const QString out = zem::test::freshFolder(QStringLiteral("batchstop"));
    std::vector<CTaskInfo> tasks = {task("Hall", out + "/hall.png", 4),
                                    task("Yard", out + "/yard.png", 4, out + "/dusk.ZemLighting"),
                                    task("Roof", out + "/roof.png", 4)};
    // Hall renders, Yard is stopped. Roof must not even be loaded, and Yard leaves no file behind.
    scene.nav.log.queueAnswer("Render", 2);
    scene.nav.log.queueAnswer("Render", 0);
    zem::BatchRun run(scene.target());
    EXPECT_FALSE(run.run(tasks.data(), 3));
    EXPECT_EQ(scene.nav.log.count("Render"), 2);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/hall.png")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/yard.png")));
    EXPECT_EQ(argsOf(scene.nav.log, "LoadView"), (std::vector<std::string>{"Hall", "Yard", "__LAST__"}));
    EXPECT_EQ(scene.nav.log.count("LoadLightingFile"), 2);
    // The order of restoring counts: the lighting is loaded after the view.
    EXPECT_EQ(scene.nav.log.names().back(), "LoadLightingFile");
}

TEST(BatchRun, AnImageThatCannotBeWrittenIsReportedAndEndsTheRun)
{
    JobsScene scene;
    zem::test::ScriptedDialogs dialogs;
    const QString out = zem::test::freshFolder(QStringLiteral("batchfail"));
    // The folder "missing" does not exist, so the first render succeeds and only the writing
    // fails. The second task could be written, but must not be tried.
    std::vector<CTaskInfo> tasks = {task("Hall", out + "/missing/hall.png", 4), task("Yard", out + "/yard.png", 4)};
    scene.nav.log.setAnswer("Render", 2);
    zem::BatchRun run(scene.target());
    EXPECT_FALSE(run.run(tasks.data(), 2));
    EXPECT_EQ(scene.nav.log.count("Render"), 1);
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.at(0).title, QStringLiteral("Image Not Written"));
    EXPECT_EQ(argsOf(scene.nav.log, "LoadView").back(), "__LAST__");
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}
