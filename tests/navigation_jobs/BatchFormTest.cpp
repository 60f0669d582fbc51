/*
 * Exercises the batch render dialog, and the command that opens it, against a recording navigator
 * and host instead of a real application. Most tests fill the navigator's jobs, views and tasks,
 * show the dialog, trigger an action or cell click, then check three places that must agree: the
 * task array, the table cells and the call log. Modal dialogs block the code that opens them, so
 * their answers are armed before the action is triggered. File and message dialogs are answered
 * from queues, which also record what was asked. What the navigator holds at the moment of showing
 * becomes the working list, so it has to be filled first.
 */
#include "navigation/batch/BatchCommand.h"
#include "navigation/batch/BatchForm.h"
#include "navigation/views/ViewName.h"
#include "navigation_jobs/JobsFixture.h"
#include "render/ResolutionOverride.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/RecordingNav.h"
#include "support/Screenshot.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using zem::test::RecordingHost;
using zem::test::RecordingNav;

namespace {

// Builds a task with a view, an output and a pass count and leaves the other fields at their
// defaults. The texts are copied without a terminator or a length check, so they must fit the
// arrays and rely on the rest of each array being zero.
CTaskInfo task(const char16_t* view, const char16_t* output, int passes = 20)
{
    CTaskInfo t;
    std::u16string_view v(view), o(output);
    std::copy(v.begin(), v.end(), t.m_View);
    std::copy(o.begin(), o.end(), t.m_Output);
    t.m_Passes = passes;
    return t;
}

// Holds a dialog together with the navigator and host it points to. The dialog is declared last
// and so destroyed first, which keeps both pointers valid for as long as it lives.
struct Shown {
    Shown() { nav.batchJobs = {u"Evening", u"Morning"}; }
    void show()
    {
        // Both pointers have to be set before the dialog is shown, because showing it already
        // loads the working job through the navigator.
        dialog.m_pInfo = &nav;
        dialog.m_pHost = &host;
        dialog.show();
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = dialog.listView1->item(row, column);
        // A cell without an item reads as empty text, so tests can't tell a cell that was never
        // filled from one that was cleared.
        return item ? item->text() : QString();
    }
    void select(int row) { dialog.listView1->selectRow(row); }
    RecordingNav nav;
    RecordingHost host;
    BatchForm dialog;
};

}  // namespace

// Start and removeAll need at least one task, and Farm needs a farm folder as well. The 300 task
// case goes beyond the capacity of the list: 256 tasks are taken and the other 44 are dropped.
TEST(BatchForm, ShowsTheWorkingJobAndEnablesWhatItCan)
{
    struct Case {
        int tasks;
        const char16_t* farm;
        bool start, farmEnabled;
    } cases[] = {{0, u"/farm", false, false}, {2, u"", true, false}, {2, u"/farm", true, true}, {300, u"/farm", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        Shown s;
        s.host.farmFolder = c.farm;
        for (int i = 0; i < c.tasks; ++i)
            s.nav.batchTasks.push_back(task(u"Hall", u"/out/hall.png", 10 + i));
        // Just the first task gets a lighting file and a resolution override. The second keeps its
        // defaults, so its resolution cell must stay empty although the first shows 640 X 480 from
        // the default size.
        if (c.tasks > 0) {
            s.nav.batchTasks[0].m_bOverride = 1;
            std::u16string_view l(u"/schemes/dusk.ZemLighting");
            std::copy(l.begin(), l.end(), s.nav.batchTasks[0].m_Lighting);
        }
        s.show();
        // The working job is stored under the reserved name __LAST__, the same name the closing
        // buttons save to.
        EXPECT_EQ(s.nav.log.callsTo("LoadBatchJob").at(0).args.at(0), "__LAST__");
        EXPECT_EQ(s.dialog.m_CurrentTask, std::min(c.tasks, 256));
        EXPECT_EQ(s.dialog.listView1->rowCount(), std::min(c.tasks, 256));
        EXPECT_EQ(s.dialog.Start->isEnabled(), c.start);
        EXPECT_EQ(s.dialog.removeAll->isEnabled(), c.start);
        EXPECT_EQ(s.dialog.Farm->isEnabled(), c.farmEnabled);
        // No row is selected right after showing, so there is nothing to remove yet. The selection
        // further down is what enables the command.
        EXPECT_FALSE(s.dialog.RemoveJob->isEnabled());
        EXPECT_EQ(s.dialog.BatchList->count(), 2);
        EXPECT_EQ(s.dialog.listView1->horizontalHeaderItem(4)->text(), QStringLiteral("Resolution"));
        if (c.tasks > 0) {
            EXPECT_EQ(s.cell(0, 0), QStringLiteral("Hall"));
            EXPECT_EQ(s.cell(0, 1), QStringLiteral("10"));
            EXPECT_EQ(s.cell(0, 2), QStringLiteral("/schemes/dusk.ZemLighting"));
            EXPECT_EQ(s.cell(0, 3), QStringLiteral("/out/hall.png"));
            EXPECT_EQ(s.cell(0, 4), QStringLiteral("640 X 480"));
            EXPECT_EQ(s.cell(1, 4), QString());
            s.select(1);
            EXPECT_TRUE(s.dialog.RemoveJob->isEnabled());
        }
    }
}

// Follows one view through selection, output name and file type into a task, then repeats the
// action with a cancelled save dialog. The second round must leave no half-filled task behind.
TEST(BatchForm, AddingAViewAsksForItsOutputAndTakesTheChosenType)
{
    Shown s;
    s.nav.views = {u"Kitchen", u"Hall"};
    s.show();
    zem::test::ScriptedDialogs dialogs;
    // One answer for each round: the first names a file, and the empty one stands for a cancelled
    // save dialog. The single filter number belongs to the first answer.
    dialogs.paths = {QStringLiteral("/renders/hall.png"), QString()};
    dialogs.filterNumbers = {5};
    for (int round = 0; round < 2; ++round) {
        // The answer has to be armed before the trigger, which does not return until the selection
        // dialog is closed. It serves one dialog, so each round arms its own.
        zem::test::whenModal([&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("listBox1"));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
            list->findItems(QStringLiteral("Hall"), Qt::MatchExactly).at(0)->setSelected(true);
            d->accept();
        }, QStringLiteral("SelectViewForm"));
        s.dialog.AddJobs->trigger();
    }
    // The second save dialog was cancelled: one task.
    ASSERT_EQ(s.dialog.m_CurrentTask, 1);
    const CTaskInfo& t = s.dialog.m_pTask[0];
    EXPECT_EQ(QString::fromUtf16(t.m_View), QStringLiteral("Hall"));
    EXPECT_EQ(QString::fromUtf16(t.m_Output), QStringLiteral("/renders/hall.png"));
    EXPECT_EQ(t.m_OutputType, 5);  // PNG with alpha, although the extension is plain PNG's
    EXPECT_EQ(t.m_Passes, 20);
    EXPECT_EQ(t.m_bOverride, 0);
    EXPECT_EQ(t.m_Width, 640);
    EXPECT_EQ(s.dialog.jobPath, QStringLiteral("/renders"));
    // The view's name is proposed as the file name. The first time it comes without a folder;
    // after /renders/hall.png was accepted, jobPath holds /renders and the next proposal is
    // /renders/Hall.
    ASSERT_EQ(dialogs.count("saveFile"), 2);
    EXPECT_EQ(dialogs.asked.at(0).text, QStringLiteral("Hall"));
    EXPECT_EQ(dialogs.asked.at(1).text, QStringLiteral("/renders/Hall"));  // the folder used last
    EXPECT_EQ(s.dialog.listView1->rowCount(), 1);
    EXPECT_TRUE(s.dialog.Start->isEnabled());
    zem::test::saveScreenshot(&s.dialog, QStringLiteral("BatchForm"));
}

// The two limits differ by one. With 255 tasks the view selection still opens, but no save dialog
// follows and the count stays at 255. With 256 tasks, which loading allows, not even the selection
// opens.
TEST(BatchForm, AddingStopsAt255TasksAndAFullListAsksNothing)
{
    struct Case {
        int tasks;
        int selectDialogs;
    } cases[] = {{255, 1}, {256, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        Shown s;
        s.nav.views = {u"Hall"};
        s.nav.batchTasks.assign(static_cast<std::size_t>(c.tasks), task(u"Hall", u"/out/h.png"));
        s.show();
        zem::test::ScriptedDialogs dialogs;
        dialogs.paths = {QStringLiteral("/out/x.png")};
        int shown = 0;
        // With 256 tasks no dialog comes to take this answer, so it is armed with a time limit
        // instead of staying ready for some later dialog.
        zem::test::whenModal([&](QDialog* d) {
            ++shown;
            auto* list = d->findChild<QListWidget*>(QStringLiteral("listBox1"));
            list->item(0)->setSelected(true);
            d->accept();
        }, QStringLiteral("SelectViewForm"), 300);
        s.dialog.AddJobs->trigger();
        QApplication::processEvents();
        EXPECT_EQ(shown, c.selectDialogs);
        EXPECT_EQ(dialogs.count("saveFile"), 0);
        EXPECT_EQ(s.dialog.m_CurrentTask, c.tasks);
    }
}

// Removing the middle one of A, B and C must close the gap in both the array and the table: C
// moves from row 1 + 1 to row 1, and the count falls to 2.
TEST(BatchForm, RemovingKeepsTheOrderOfTheOthers)
{
    Shown s;
    s.nav.batchTasks = {task(u"A", u"/a.png"), task(u"B", u"/b.png"), task(u"C", u"/c.png")};
    s.show();
    s.select(1);
    s.dialog.RemoveJob->trigger();
    ASSERT_EQ(s.dialog.m_CurrentTask, 2);
    EXPECT_EQ(s.cell(0, 0), QStringLiteral("A"));
    EXPECT_EQ(s.cell(1, 0), QStringLiteral("C"));
    EXPECT_EQ(s.dialog.listView1->rowCount(), 2);
    s.dialog.removeAll->trigger();
    EXPECT_EQ(s.dialog.m_CurrentTask, 0);
    // An emptied list ends in the same state as a dialog shown without tasks.
    EXPECT_FALSE(s.dialog.Start->isEnabled());
}

// Edits the output, lighting, passes and resolution of the second task one after another in a
// single dialog. The steps build on each other: the selection made early is needed by all later
// clicks, and the first task serves as the control that must not change.
TEST(BatchForm, CellClicksEditTheSelectedTask)
{
    Shown s;
    s.nav.batchTasks = {task(u"A", u"/a.png"), task(u"B", u"/out/b.jpg")};
    s.nav.batchTasks[1].m_OutputType = 7;
    s.show();
    // Choosing an entry normally loads that stored job and replaces the tasks. m_bIgnore
    // suppresses this, so the box gets a current entry, which the check for -1 below needs, while
    // the two tasks stay in place.
    s.dialog.m_bIgnore = 1;
    s.dialog.BatchList->setCurrentIndex(0);
    s.dialog.m_bIgnore = 0;
    zem::test::ScriptedDialogs dialogs;
    // A click on a row that is not selected does nothing.
    s.dialog.listView1_MouseClick(1, BatchForm::kColumnOutput, Qt::LeftButton);
    EXPECT_EQ(dialogs.asked.size(), 0u);
    s.select(1);

    // The paths are used up in order by two different dialogs: the first by the click on the
    // output cell, the second by the click on the lighting cell.
    dialogs.paths = {QStringLiteral("/out/b.exr"), QStringLiteral("/schemes/night.ZemLighting")};
    dialogs.filterNumbers = {8};
    s.dialog.listView1_MouseClick(1, BatchForm::kColumnOutput, Qt::LeftButton);
    EXPECT_EQ(dialogs.asked.at(0).text, QStringLiteral("/out/b.jpg"));
    EXPECT_EQ(dialogs.asked.at(0).filter, 7);  // the task's type is the filter preselected
    EXPECT_EQ(QString::fromUtf16(s.dialog.m_pTask[1].m_Output), QStringLiteral("/out/b.exr"));
    EXPECT_EQ(s.dialog.m_pTask[1].m_OutputType, 8);
    EXPECT_EQ(s.cell(1, 3), QStringLiteral("/out/b.exr"));
    // After an edit the list no longer matches the stored job, so the box must stop naming one.
    EXPECT_EQ(s.dialog.BatchList->currentIndex(), -1);

    s.dialog.listView1_MouseClick(1, BatchForm::kColumnLighting, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf16(s.dialog.m_pTask[1].m_Lighting), QStringLiteral("/schemes/night.ZemLighting"));
    EXPECT_EQ(s.dialog.schemePath, QStringLiteral("/schemes"));
    EXPECT_EQ(s.cell(1, 2), QStringLiteral("/schemes/night.ZemLighting"));
    // A task without a lighting scheme is one whose text is empty, so clearing is checked on the
    // first character and on the cell.
    s.dialog.removeLightingScheme->trigger();
    EXPECT_EQ(s.dialog.m_pTask[1].m_Lighting[0], 0);
    EXPECT_EQ(s.cell(1, 2), QString());

    // The number box takes its value from the task when it appears and writes back on each change
    // without a confirming step: setting 35 changes the task and its cell at once.
    s.dialog.listView1_MouseClick(1, BatchForm::kColumnPasses, Qt::LeftButton);
    EXPECT_TRUE(s.dialog.Passes->isVisible());
    EXPECT_EQ(s.dialog.Passes->displayText(), QStringLiteral("20"));
    s.dialog.Passes->setValue(35.0);
    EXPECT_EQ(s.dialog.m_pTask[1].m_Passes, 35);
    EXPECT_EQ(s.cell(1, 1), QStringLiteral("35"));
    EXPECT_EQ(s.dialog.m_pTask[0].m_Passes, 20);

    // The dialog starts from the task's own values, here no override and the default width of 640.
    // The new numbers count for the task once the override is checked and the dialog is accepted.
    zem::test::acceptWhenModal([](QDialog* d) {
        auto* r = qobject_cast<ResolutionOverride*>(d);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->overrideView->isChecked());
        EXPECT_EQ(r->XRes->displayText(), QStringLiteral("640"));
        r->overrideView->setChecked(true);
        r->XRes->setValue(1024.0);
        r->YRes->setValue(768.0);
    }, QStringLiteral("ResolutionOverride"));
    s.dialog.listView1_MouseClick(1, BatchForm::kColumnResolution, Qt::LeftButton);
    // Clicking a cell of another column must hide the number box, or a later change in it could
    // still be taken for the passes.
    EXPECT_FALSE(s.dialog.Passes->isVisible());
    EXPECT_EQ(s.dialog.m_pTask[1].m_bOverride, 1);
    EXPECT_EQ(s.dialog.m_pTask[1].m_Width, 1024);
    EXPECT_EQ(s.cell(1, 4), QStringLiteral("1024 X 768"));
}

// Each closing button has its own result code, by which the caller learns whether to render, farm
// or do nothing more. The working job is stored exactly once in all three cases.
TEST(BatchForm, ClosingButtonsStoreTheWorkingJob)
{
    struct Case {
        QPushButton* BatchForm::*button;
        int result;
    } cases[] = {{&BatchForm::Start, BatchForm::kResultRender}, {&BatchForm::Farm, BatchForm::kResultFarm},
                 {&BatchForm::Close, QDialog::Accepted}};
    for (const Case& c : cases) {
        Shown s;
        // Farm is enabled only with a folder and at least one task. A click on a disabled button
        // does nothing, so without these two lines exec would not return.
        s.host.farmFolder = u"/farm";
        s.nav.batchTasks = {task(u"A", u"/a.png")};
        // The pointers are set by hand because exec shows the dialog itself, and it needs them by
        // then.
        s.dialog.m_pInfo = &s.nav;
        s.dialog.m_pHost = &s.host;
        // The click has to come from inside the modal loop, since exec returns only after the
        // dialog has been closed.
        zem::test::whenModal([&](QDialog*) { (s.dialog.*c.button)->click(); }, QStringLiteral("BatchForm"));
        EXPECT_EQ(s.dialog.exec(), c.result);
        const auto saves = s.nav.log.callsTo("SaveBatchJob");
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves.at(0).args.at(0), "__LAST__");
        EXPECT_EQ(saves.at(0).args.at(2), "1");
    }
}

// The navigator's answer decides whether a name is good: 0 opens the name dialog again and 1 ends
// the loop. The queued answers 0 and 1 therefore mean two dialogs and two save calls.
TEST(BatchForm, SavingAsksForANameAgainUntilTheHostAcceptsIt)
{
    Shown s;
    s.show();
    s.nav.log.queueAnswer("SaveBatchJob", 0);
    s.nav.log.queueAnswer("SaveBatchJob", 1);
    int asked = 0;
    auto answer = [&](QDialog* d) {
        auto* vn = qobject_cast<ViewName*>(d);
        ASSERT_NE(vn, nullptr);
        EXPECT_EQ(vn->windowTitle(), QStringLiteral("Batch Job Name"));
        ++asked;
        vn->editName->setText(QStringLiteral("Morning"));
        vn->OK->click();
    };
    // The second name dialog opens within the same trigger, so the first handler must arm the next
    // answer before it gives its own.
    zem::test::whenModal([&](QDialog* d) {
        zem::test::whenModal(answer, QStringLiteral("ViewName"));
        answer(d);
    }, QStringLiteral("ViewName"));
    s.dialog.saveBatch->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(s.nav.log.count("SaveBatchJob"), 2);
    EXPECT_EQ(s.dialog.BatchList->currentText(), QStringLiteral("Morning"));
    // Making the saved name current in the box must not count as choosing that job, or it would be
    // loaded again right after saving.
    EXPECT_EQ(s.nav.log.callsTo("LoadBatchJob").size(), 1u);  // only the one of the showing
}

TEST(BatchForm, ChoosingAStoredJobLoadsItsTasks)
{
    Shown s;
    s.show();
    // Set after showing, when the list was loaded empty. The two tasks can therefore reach the
    // dialog only through the load that the choice below starts.
    s.nav.batchTasks = {task(u"X", u"/x.png"), task(u"Y", u"/y.png")};
    s.dialog.BatchList->setCurrentIndex(1);
    EXPECT_EQ(s.nav.log.callsTo("LoadBatchJob").back().args.at(0), "Morning");
    EXPECT_EQ(s.dialog.m_CurrentTask, 2);
    EXPECT_EQ(s.cell(1, 0), QStringLiteral("Y"));
}

// The check comes before the form is created, so a refusal leaves pBatchForm null and shows one
// message.
TEST(BatchCommand, RefusesWhileARenderWindowIsOpen)
{
    zem::test::JobsScene scene;
    zem::test::ScriptedDialogs dialogs;
    scene.host.log.setAnswer("IsRenderWindowOpen", 1);
    BatchCommand command(scene.target());
    command.Run();
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.at(0).title, QStringLiteral("Render Window Active"));
    EXPECT_EQ(command.pBatchForm, nullptr);
}

// A task keeps the view's name in an array of fixed size, and 300 characters do not fit. The name
// is refused rather than shortened, and before an output is asked for, since a shortened name
// would no longer match the view.
TEST(BatchForm, AViewNameTooLongForATaskIsRefused)
{
    Shown s;
    const std::u16string longName(300, u'v');
    s.nav.views = {longName};
    s.show();
    zem::test::ScriptedDialogs dialogs;
    zem::test::whenModal([&](QDialog* d) {
        d->findChild<QListWidget*>(QStringLiteral("listBox1"))->item(0)->setSelected(true);
        d->accept();
    }, QStringLiteral("SelectViewForm"));
    s.dialog.AddJobs->trigger();
    EXPECT_EQ(s.dialog.m_CurrentTask, 0);
    EXPECT_EQ(dialogs.count("saveFile"), 0);
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.at(0).title, QStringLiteral("Name Too Long"));
}

// Covers both ways in which an output name can enter the list, adding a view and changing a task.
// A refusal must leave the count and the second task's output as they were.
TEST(BatchForm, TwoTasksWritingOneFileAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(Shown&, zem::test::ScriptedDialogs&)> act;
        int tasksAfter;
    };
    const auto addHall = [](Shown& s, zem::test::ScriptedDialogs& dialogs) {
        // The same file as /out/hall.png in another spelling. Comparing the raw texts would miss
        // it, so paths must be simplified first.
        dialogs.paths = {QStringLiteral("/out/sub/../hall.png")};
        zem::test::whenModal([](QDialog* d) {
            d->findChild<QListWidget*>(QStringLiteral("listBox1"))->item(0)->setSelected(true);
            d->accept();
        }, QStringLiteral("SelectViewForm"));
        s.dialog.AddJobs->trigger();
    };
    const auto outputOfSecond = [](Shown& s, zem::test::ScriptedDialogs& dialogs) {
        dialogs.paths = {QStringLiteral("/out/hall.png")};
        s.select(1);
        s.dialog.listView1_MouseClick(1, BatchForm::kColumnOutput, Qt::LeftButton);
    };
    const std::vector<Case> cases = {
        {"adding a view", addHall, 2},
        {"changing an output", outputOfSecond, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        s.nav.views = {u"Hall"};
        s.nav.batchTasks = {task(u"Hall", u"/out/hall.png"), task(u"Stair", u"/out/stair.png")};
        s.show();
        zem::test::ScriptedDialogs dialogs;
        c.act(s, dialogs);
        EXPECT_EQ(s.dialog.m_CurrentTask, c.tasksAfter);
        EXPECT_EQ(QString::fromUtf16(s.dialog.m_pTask[1].m_Output), QStringLiteral("/out/stair.png"));
        ASSERT_EQ(dialogs.count("message"), 1);
        EXPECT_EQ(dialogs.asked.back().title, QStringLiteral("Output Name Used Twice"));
        // The message names the file without its folder, so the user can find the task in the
        // table.
        EXPECT_NE(dialogs.asked.back().text.indexOf(QStringLiteral("named \"hall.png\"")), -1)
            << qPrintable(dialogs.asked.back().text);
    }
    // Two formats of one view are two images in a local run, and a task may change its own
    // output's type and folder.
    Shown s;
    s.nav.views = {u"Hall"};
    s.nav.batchTasks = {task(u"Hall", u"/out/hall.png"), task(u"Stair", u"/out/stair.png")};
    s.show();
    zem::test::ScriptedDialogs dialogs;
    // Only the extension differs from the first task's output, which is enough to make it another
    // file: the list grows to 3 and no message appears.
    dialogs.paths = {QStringLiteral("/out/hall.exr")};
    zem::test::whenModal([](QDialog* d) {
        d->findChild<QListWidget*>(QStringLiteral("listBox1"))->item(0)->setSelected(true);
        d->accept();
    }, QStringLiteral("SelectViewForm"));
    s.dialog.AddJobs->trigger();
    EXPECT_EQ(s.dialog.m_CurrentTask, 3);
    dialogs.paths = {QStringLiteral("/final/stair.exr")};
    s.select(1);
    s.dialog.listView1_MouseClick(1, BatchForm::kColumnOutput, Qt::LeftButton);
    EXPECT_EQ(QString::fromUtf16(s.dialog.m_pTask[1].m_Output), QStringLiteral("/final/stair.exr"));
    EXPECT_EQ(dialogs.count("message"), 0);
}

// Saving, starting and farming each check the whole list, because a stored job may already contain
// the clash. Starting compares simplified full paths. Farming compares bare names without regard
// to case, so hall.png and HALL.tif in different folders clash. Closing is not refused, so an
// unfinished list can be kept.
TEST(BatchForm, AListWithTwoTasksOfOneFileIsNeitherSavedNorRenderedAndOneOfOneNameIsNotFarmed)
{
    // Farm jobs name a task's image after its output file without folder and extension, so
    // "hall.png" and "hall.tif" render locally but would overwrite each other on the farm.
    struct Case {
        const char* name;
        QPushButton* BatchForm::*button;  // null: the save command
        const char16_t* secondOutput;
        bool refused;
        bool closes;
        // The quoted text expected in the message: the file name for a local clash, but the bare
        // name for the farm, where the extension plays no part.
        const char* named;
    } cases[] = {{"save", nullptr, u"/out/hall.png", true, false, "\"hall.png\""},
                 {"start", &BatchForm::Start, u"/out/./hall.png", true, false, "\"hall.png\""},
                 {"farm", &BatchForm::Farm, u"/archive/HALL.tif", true, false, "\"HALL\""},
                 {"close", &BatchForm::Close, u"/out/hall.png", false, true, ""},
                 {"start two formats", &BatchForm::Start, u"/out/hall.exr", false, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        s.host.farmFolder = u"/farm";
        s.nav.batchTasks = {task(u"Hall", u"/out/hall.png"), task(u"Hall", c.secondOutput)};
        s.show();
        zem::test::ScriptedDialogs dialogs;
        int names = 0;
        if (c.button) {
            (s.dialog.*c.button)->click();
        } else {
            // Were the name dialog shown, it would be answered; the wait lets the answer expire
            // so that it cannot meet a later test's dialog.
            zem::test::whenModal([&](QDialog* d) {
                ++names;
                d->reject();
            }, QStringLiteral("ViewName"), 200);
            s.dialog.saveBatch->trigger();
            QElapsedTimer waited;
            waited.start();
            // The wait of 300 is longer than the 200 for which the answer stays armed, and events
            // must be processed meanwhile for the time limit to take effect.
            while (waited.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(names, 0);
        // A refused action leaves the dialog open with both tasks still listed, so the user can
        // correct the output and try again.
        EXPECT_EQ(s.dialog.isVisible(), !c.closes);
        // Close and an accepted start keep the list as the working job; a refusal stores nothing.
        EXPECT_EQ(s.nav.log.count("SaveBatchJob"), c.closes ? 1 : 0);
        EXPECT_EQ(dialogs.count("message"), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_NE(dialogs.asked.back().text.indexOf(QString::fromLatin1(c.named)), -1) << qPrintable(dialogs.asked.back().text);
        }
        EXPECT_EQ(s.dialog.m_CurrentTask, 2);
    }
}

// QAction derives a tool button's text from its own but strips a trailing ellipsis unless an icon
// text is set. The form therefore has to set that text itself, and again whenever the action's
// text changes, as the second half checks by setting a translated one.
TEST(BatchForm, TheSaveCommandShowsItsEllipsisAlsoWhenTranslated)
{
    Shown s;
    s.show();
    auto* button = qobject_cast<QToolButton*>(s.dialog.toolStrip1->widgetForAction(s.dialog.saveBatch));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Save Batch Job..."));
    s.dialog.saveBatch->setText(QStringLiteral("Stapelauftrag speichern..."));
    EXPECT_EQ(button->text(), QStringLiteral("Stapelauftrag speichern..."));
}
