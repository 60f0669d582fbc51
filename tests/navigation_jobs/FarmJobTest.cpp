/*
 * Shows the farm job dialog modally, clicks its controls from a hook set before exec(), and checks
 * what the dialog then answers. Once it is accepted, its job name and start choice go to a CKyFarm
 * that has written a one-task job into a temporary folder, and the start marker on disk is
 * compared with the expected text. Two shorter cases cover the pass and task boxes with their
 * limits, and the Cancel button.
 */
#include "navigation/farm/FarmJob.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include "kyobjects/CKyFarm.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

QString readText(const QString& path)
{
    // A file that cannot be opened reads as empty text, which equals none of the markers compared
    // with it.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(FarmJob, TheStartChoiceDecidesTheMarkerAndDateAndTimeFollowAfter)
{
    struct Case {
        const char* name;
        // A pointer to member, so the table can name a button without a dialog; it is bound to the
        // dialog at the click.
        QRadioButton* FarmJob::*choice;
        bool dateEnabled;
        QString marker;  // empty: no start marker
    } cases[] = {
        {"Now", &FarmJob::Now, false, QStringLiteral("ZemStart 1\nnow\n")},
        {"Later", &FarmJob::Later, false, QString()},
        {"After", &FarmJob::After, true, QStringLiteral("ZemStart 1\nafter 2027-03-04 05:06\n")},
    };
    FarmJob dialog;  // reused, as the WalkAbout window does
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.Preset(QString::fromLatin1(c.name), QStringLiteral("Render Farm Job-- Animation"));
        // The hook has to be in place before exec(), which blocks until the dialog closes; the
        // click on KO closes it with Accepted.
        zem::test::whenModal([&](QDialog*) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Render Farm Job-- Animation"));
            EXPECT_EQ(dialog.textBox1->text(), QString::fromLatin1(c.name));
            (dialog.*c.choice)->click();
            EXPECT_EQ(dialog.Date->isEnabled(), c.dateEnabled);
            EXPECT_EQ(dialog.Time->isEnabled(), c.dateEnabled);
            dialog.Date->setDate(QDate(2027, 3, 4));
            dialog.Time->setTime(QTime(5, 6));
            zem::test::saveScreenshot(&dialog, QStringLiteral("FarmJob-%1").arg(QString::fromLatin1(c.name)));
            dialog.KO->click();
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);

        const QString farm = QString::fromStdString(zem::test::makeTempFolder("farmjob").string());
        CKyFarm writer;
        ASSERT_EQ(writer.SetFarmFolder(reinterpret_cast<const char16_t*>(farm.utf16())), 1);
        const QString name = dialog.JobName();
        ASSERT_EQ(writer.CreateJobFolder(reinterpret_cast<const char16_t*>(name.utf16())), 1);
        writer.OpenTask(0);
        writer.TaskRender(1);
        writer.CloseTask();
        ASSERT_EQ(writer.WriteNumTasks(1), 1) << writer.LastError();
        EXPECT_EQ(dialog.StartJob(writer), 1);
        const QString marker = farm + QStringLiteral("/ZemJob-") + name + QStringLiteral("/start.txt");
        // StartJob returns 1 for Later as well, so it takes the file to tell the outcomes apart.
        if (c.marker.isEmpty()) {
            EXPECT_FALSE(QFile::exists(marker));
        } else {
            EXPECT_EQ(readText(marker), c.marker);
        }
    }
}

TEST(FarmJob, PassesAndTasksAreOfferedOnlyWhenTheCallerEnablesThem)
{
    FarmJob dialog;
    EXPECT_FALSE(dialog.Passes->isEnabled());
    EXPECT_FALSE(dialog.Tasks->isEnabled());
    dialog.EnablePasses(true);
    EXPECT_TRUE(dialog.Passes->isEnabled());
    EXPECT_FALSE(dialog.Tasks->isEnabled());
    dialog.EnableTasks(true);
    EXPECT_TRUE(dialog.Tasks->isEnabled());
    EXPECT_EQ(dialog.JobPasses(), 20);
    EXPECT_EQ(dialog.JobTasks(), 10);
    // Values outside the range are clamped, not refused: 0 is read back as 1 and 250000 as 100000.
    dialog.Passes->setValue(0.0);       // below the minimum of 1
    dialog.Tasks->setValue(250000.0);   // above the maximum of 100000
    EXPECT_EQ(dialog.JobPasses(), 1);
    EXPECT_EQ(dialog.JobTasks(), 100000);
}

TEST(FarmJob, CancelLeavesTheDialogCancelled)
{
    FarmJob dialog;
    zem::test::whenModal([&](QDialog*) { dialog.Cancel->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}
