/*
 * Tests the animation dialog and the command that runs it. The dialog loads the record named
 * _LAST_ when shown, fills its controls from it without writing back, and writes each later change
 * straight into the record. Its buttons close it with a request number left in the record; the
 * command carries that request out and shows the dialog again until OK. A recording navigation
 * object and host supply the answers, and modal dialogs are driven by callbacks that must be armed
 * before the dialog opens.
 */
#include "navigation/animation/Animation.h"
#include "navigation/animation/AnimationCommand.h"
#include "navigation/views/ViewName.h"
#include "navigation_jobs/JobsFixture.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/RecordingNav.h"
#include "support/Screenshot.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using zem::test::RecordingHost;
using zem::test::RecordingNav;

namespace {

// The dialog over a recording host, shown once so that it loads and fills itself.
struct Shown {
    // Sets only the defaults and leaves showing to show(), so a test can change the record or the
    // answers in between. The dialog is the last member and so is destroyed before the objects it
    // points to.
    Shown()
    {
        nav.animations = {u"Flyby", u"Walk"};
        host.farmFolder = u"/farm";
    }
    void show()
    {
        // Both pointers have to be set before showing, because the dialog already reads the record
        // and asks the host while it opens.
        dialog.m_pInfo = &nav;
        dialog.m_pHost = &host;
        dialog.show();
    }
    RecordingNav nav;
    RecordingHost host;
    Animation dialog;
};

}  // namespace

TEST(Animation, FillsItsControlsFromTheRecord)
{
    // Flags 6 are all frames (4) plus auto-exposure (2); without the 4 the range boxes are
    // enabled. 0.6981317 radians are 40 degrees. The max box shows the smaller of the stored max
    // and the frame count, so 99999 with 100 frames shows 100, but never less than 1.
    struct Case {
        const char* what;
        int frames, flags, maxFrame;
        float fov;
        QString fovShown, maxShown;
        bool rangeEnabled;
    } cases[] = {
        {"defaults", 100, 6, 99999, 0.6981317f, "40", "100", false},
        {"from and to", 100, 2, 20, 0.6981317f, "40", "20", true},
        {"a stored 170 degrees shows as 155", 100, 6, 99999, 170.0f * 3.1415927f / 180.0f, "155", "100", false},
        {"no frames: the max box shows its minimum", 0, 0, 99999, 0.6981317f, "40", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown s;
        s.nav.m_AnimFrames = c.frames;
        s.nav.m_AnimFlags = c.flags;
        s.nav.m_AnimMaxFrame = c.maxFrame;
        s.nav.m_AnimFOV = c.fov;
        s.show();
        EXPECT_EQ(s.nav.log.callsTo("LoadAnimation").at(0).args.at(0), "_LAST_");
        EXPECT_EQ(s.dialog.FOV->displayText(), c.fovShown);
        EXPECT_EQ(s.dialog.MaxFrame->displayText(), c.maxShown);
        EXPECT_EQ(s.dialog.StartFrame->isEnabled(), c.rangeEnabled);
        EXPECT_EQ(s.dialog.MaxFrame->isEnabled(), c.rangeEnabled);
        EXPECT_EQ(s.dialog.allFrames->isChecked(), !c.rangeEnabled);
        EXPECT_EQ(s.dialog.AutoExposure->isChecked(), (c.flags & 2) != 0);
        EXPECT_EQ(s.dialog.Frames->displayText(), QString::number(c.frames));
        EXPECT_EQ(s.dialog.AnimationList->count(), 2);
        EXPECT_EQ(s.dialog.AnimationList->currentIndex(), -1);
        // Filling the controls wrote nothing back.
        EXPECT_EQ(s.nav.m_AnimMaxFrame, c.maxFrame);
        EXPECT_EQ(s.nav.m_AnimFOV, c.fov);
    }
}

TEST(Animation, RunButtonsNeedUsablePathsAndTheFarmAFolder)
{
    // Previewing and rendering need at least one usable path; the farm needs a folder as well, so
    // an empty one disables that button alone.
    struct Case {
        int validPaths;
        const char* farm;
        bool run, farmEnabled;
    } cases[] = {{0, "/farm", false, false}, {1, "", true, false}, {1, "/farm", true, true}};
    for (const Case& c : cases) {
        Shown s;
        s.host.farmFolder = zem::test::toUtf16(c.farm);
        // The answer becomes m_ValidPaths, which the buttons depend on.
        s.nav.log.setAnswer("DescribePaths", c.validPaths);
        s.show();
        EXPECT_EQ(s.dialog.m_ValidPaths, c.validPaths);
        EXPECT_EQ(s.dialog.Preview->isEnabled(), c.run);
        EXPECT_EQ(s.dialog.Raytrace->isEnabled(), c.run);
        EXPECT_EQ(s.dialog.Farm->isEnabled(), c.farmEnabled);
    }
}

TEST(Animation, ChangesWriteTheRecordAndClearTheStoredSelection)
{
    // The flags start at 6, which explains the expected values: adding alpha gives 6 | 8, dropping
    // auto-exposure leaves 4, a target path adds 1 to make 7, and choosing a range removes the 4
    // and leaves 2. A height of 20 is raised to the smallest size, 32.
    struct Case {
        const char* what;
        std::function<void(Animation&)> change;
        std::function<bool(const CNavInfo&)> written;
    } cases[] = {
        {"frames", [](Animation& d) { d.Frames->setValue(45.0); }, [](const CNavInfo& r) { return r.m_AnimFrames == 45; }},
        {"passes", [](Animation& d) { d.Passes->setValue(7.0); }, [](const CNavInfo& r) { return r.m_AnimPasses == 7; }},
        {"size", [](Animation& d) { d.ResX->setValue(640.0); d.ResY->setValue(20.0); },
         [](const CNavInfo& r) { return r.m_AnimSize[0] == 640 && r.m_AnimSize[1] == 32; }},
        {"field of view", [](Animation& d) { d.FOV->setValue(90.0); },
         [](const CNavInfo& r) { return r.m_AnimFOV == 90.0f * 3.1415927f / 180.0f; }},
        {"burn", [](Animation& d) { d.Burn->setValue(-0.25); }, [](const CNavInfo& r) { return r.m_AnimBurn == -0.25f; }},
        {"alpha", [](Animation& d) { d.Alpha->click(); }, [](const CNavInfo& r) { return r.m_AnimFlags == (6 | 8); }},
        {"auto-exposure off", [](Animation& d) { d.AutoExposure->click(); }, [](const CNavInfo& r) { return r.m_AnimFlags == 4; }},
        {"target path", [](Animation& d) { d.hasTarget->click(); }, [](const CNavInfo& r) { return r.m_AnimFlags == 7; }},
        {"from", [](Animation& d) { d.someFrames->click(); }, [](const CNavInfo& r) { return r.m_AnimFlags == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown s;
        s.show();
        // Selecting a row normally loads that animation. The flag suppresses this, so the test
        // starts with a selected row and an untouched record, and the change has to clear the
        // selection.
        s.dialog.m_bIgnore = 1;
        s.dialog.AnimationList->setCurrentIndex(1);
        s.dialog.m_bIgnore = 0;
        c.change(s.dialog);
        EXPECT_TRUE(c.written(s.nav));
        EXPECT_EQ(s.dialog.AnimationList->currentIndex(), -1);
    }
}

TEST(Animation, FromEnablesTheRangeAndFramesBoundTheMaxFrameShown)
{
    Shown s;
    s.nav.m_AnimMaxFrame = 60;
    s.show();
    EXPECT_FALSE(s.dialog.StartFrame->isEnabled());
    s.dialog.someFrames->click();
    EXPECT_TRUE(s.dialog.StartFrame->isEnabled());
    EXPECT_TRUE(s.dialog.MaxFrame->isEnabled());
    s.dialog.Frames->setValue(30.0);
    // The box shows the smaller of 60 and 30.
    EXPECT_EQ(s.dialog.MaxFrame->displayText(), QStringLiteral("30"));
    EXPECT_EQ(s.nav.m_AnimMaxFrame, 60);  // only shown, not written
    s.dialog.hasTarget->click();
    // The target button is enabled only while a target path is switched on.
    EXPECT_TRUE(s.dialog.Target->isEnabled());
    EXPECT_TRUE(s.dialog.targetLabel->isEnabled());
    zem::test::saveScreenshot(&s.dialog, QStringLiteral("Animation"));
}

TEST(Animation, ChoosingAStoredAnimationLoadsIt)
{
    Shown s;
    s.show();
    // Opening the dialog has already loaded _LAST_ and described the paths; clearing leaves just
    // the calls caused by the selection.
    s.nav.log.clear();
    s.dialog.AnimationList->setCurrentIndex(1);
    ASSERT_EQ(s.nav.log.count("LoadAnimation"), 1);
    EXPECT_EQ(s.nav.log.callsTo("LoadAnimation").at(0).args.at(0), "Walk");
    EXPECT_TRUE(s.nav.log.called("DescribePaths"));
}

TEST(Animation, ButtonsCloseWithTheirRequest)
{
    struct Case {
        const char* what;
        // A pointer to member, because the table is built before any dialog exists; each case
        // applies it to its own dialog.
        QPushButton* Animation::*button;
        int request;
        bool saves;
    } cases[] = {
        {"Camera", &Animation::Camera, 1, false}, {"Target", &Animation::Target, 2, false},
        {"Preview", &Animation::Preview, 4, true}, {"Farm", &Animation::Farm, 5, true},
        {"OK", &Animation::OK, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown s;
        s.nav.log.setAnswer("DescribePaths", 1);
        // No button produces 9, so a request that was not written would be noticed.
        s.nav.m_AnimRequest = 9;
        // Without this flag the Target button would be disabled and its click would do nothing.
        s.nav.m_AnimFlags |= Animation::kTargetPath;
        s.dialog.m_pInfo = &s.nav;
        s.dialog.m_pHost = &s.host;
        // exec() blocks until the dialog closes, so the click has to be arranged beforehand.
        zem::test::whenModal([&](QDialog*) { (s.dialog.*c.button)->click(); });
        EXPECT_EQ(s.dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(s.nav.m_AnimRequest, c.request);
        const auto saves = s.nav.log.callsTo("SaveAnimation");
        // Picking a camera or target path closes without saving; the other three requests store
        // the settings as _LAST_ first.
        ASSERT_EQ(saves.size(), c.saves ? 1u : 0u);
        if (c.saves) {
            EXPECT_EQ(saves.at(0).args.at(0), "_LAST_");
        }
    }
}

TEST(Animation, RenderAsksForTheFolderAndStaysOpenWhenItIsCancelled)
{
    Shown s;
    zem::test::ScriptedDialogs dialogs;
    // The empty string stands for a cancelled folder dialog, the second answer for a choice.
    dialogs.paths = {QString(), QStringLiteral("/frames/out")};
    const QString start = QStringLiteral("/frames/before");
    std::copy_n(reinterpret_cast<const ZChar*>(start.utf16()), start.size() + 1, s.nav.m_AnimFolder);
    s.nav.log.setAnswer("DescribePaths", 1);
    s.show();
    s.dialog.Raytrace->click();
    EXPECT_TRUE(s.dialog.isVisible());
    EXPECT_EQ(s.nav.log.count("SaveAnimation"), 0);
    // Cancelling leaves the folder in the record as it was and the dialog open, so the user can
    // simply try again.
    EXPECT_EQ(QString::fromUtf16(s.nav.m_AnimFolder), start);
    s.dialog.Raytrace->click();
    EXPECT_FALSE(s.dialog.isVisible());
    ASSERT_EQ(dialogs.count("folder"), 2);
    // The folder dialog starts from the folder stored in the record.
    EXPECT_EQ(dialogs.asked.at(0).text, start);
    EXPECT_EQ(QString::fromUtf16(s.nav.m_AnimFolder), QStringLiteral("/frames/out"));
    EXPECT_EQ(s.nav.m_AnimRequest, Animation::kRequestRender);
    EXPECT_EQ(s.nav.log.count("SaveAnimation"), 1);
}

TEST(Animation, AFolderTooLongForTheRecordIsRefused)
{
    Shown s;
    zem::test::ScriptedDialogs dialogs;
    // 301 characters with the leading slash, more than the record's folder field takes.
    dialogs.paths = {QStringLiteral("/") + QString(300, u'f')};
    s.nav.log.setAnswer("DescribePaths", 1);
    s.show();
    s.dialog.Raytrace->click();
    EXPECT_TRUE(s.dialog.isVisible());
    EXPECT_EQ(dialogs.count("message"), 1);
    // The field is still empty: the path is refused as a whole and no shortened copy is stored.
    EXPECT_EQ(s.nav.m_AnimFolder[0], 0);
    EXPECT_EQ(s.nav.log.count("SaveAnimation"), 0);
}

TEST(Animation, SavingAsksForANameAgainUntilTheHostAcceptsIt)
{
    Shown s;
    s.show();
    // The first save is refused and the second accepted, which makes the name dialog appear twice.
    s.nav.log.queueAnswer("SaveAnimation", 0);
    s.nav.log.queueAnswer("SaveAnimation", 1);
    int asked = 0;
    // Handles the first name dialog and, before confirming it, arms the handler for the second.
    // That order matters: the click leads to the refused save and the next dialog, which would
    // otherwise wait with nobody to answer it.
    std::function<void(QDialog*)> name = [&](QDialog* d) {
        auto* vn = qobject_cast<ViewName*>(d);
        ASSERT_NE(vn, nullptr);
        EXPECT_EQ(vn->windowTitle(), QStringLiteral("Animation Name"));
        ++asked;
        if (asked == 1)
            zem::test::acceptWhenModal([&](QDialog* again) { qobject_cast<ViewName*>(again)->editName->setText(QStringLiteral("Walk")); },
                                       QStringLiteral("ViewName"));
        vn->editName->setText(QStringLiteral("Walk"));
        vn->OK->click();
    };
    zem::test::whenModal(name, QStringLiteral("ViewName"));
    s.nav.log.clear();
    s.dialog.saveAnimation->trigger();
    // Only the first dialog passes through this callback; the second is answered by the handler
    // armed inside it.
    EXPECT_EQ(asked, 1);
    const auto saves = s.nav.log.callsTo("SaveAnimation");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.at(1).args.at(0), "Walk");
    EXPECT_EQ(s.dialog.AnimationList->currentText(), QStringLiteral("Walk"));
    // The log was cleared after opening, so even one load here would come from selecting the saved
    // name.
    EXPECT_EQ(s.nav.log.count("LoadAnimation"), 0);  // selecting the saved name loads nothing
}

TEST(AnimationCommand, RefusesWhileARenderWindowIsOpen)
{
    zem::test::JobsScene scene;
    zem::test::ScriptedDialogs dialogs;
    scene.host.log.setAnswer("IsRenderWindowOpen", 1);
    AnimationCommand command(scene.target());
    command.Run();
    ASSERT_EQ(dialogs.count("message"), 1);
    EXPECT_EQ(dialogs.asked.at(0).title, QStringLiteral("Render Window Active"));
    EXPECT_EQ(dialogs.asked.at(0).text, QStringLiteral("Close the Active Render Window Before Starting"));
    // The command stops at the message, before any dialog is created.
    EXPECT_EQ(command.pAnimation, nullptr);
}

TEST(AnimationCommand, CarriesOutEachRequestAndShowsTheDialogAgain)
{
    zem::test::JobsScene scene;
    // A usable path and a farm folder are both needed, or the Farm button clicked below would be
    // disabled.
    scene.nav.log.setAnswer("DescribePaths", 1);
    scene.nav.m_AnimFrames = 2;
    scene.host.farmFolder = u"/farm";
    AnimationCommand command(scene.target());
    int farms = 0;
    // Replaces the farm step by a counter, so nothing is submitted.
    command.farm = [&] { ++farms; };
    std::vector<std::string> order;
    // Camera path, then the farm, then OK.
    zem::test::whenModal([&](QDialog*) {
        zem::test::whenModal([&](QDialog*) {
            // The camera request was cleared before the dialog came back; otherwise it would still
            // be 1 here.
            EXPECT_EQ(scene.nav.m_AnimRequest, 0);
            // Each callback arms the next one before its own click, since that click closes the
            // current dialog and the command goes on to the next.
            zem::test::whenModal([&](QDialog*) { command.pAnimation->OK->click(); }, QStringLiteral("Animation"));
            command.pAnimation->Farm->click();
        }, QStringLiteral("Animation"));
        command.pAnimation->Camera->click();
    }, QStringLiteral("Animation"));
    command.Run();
    EXPECT_EQ(farms, 1);
    const auto names = scene.nav.log.names();
    std::vector<std::string> wanted;
    for (const std::string& n : names)
        if (n == "PickPath" || n == "SaveAnimation" || n == "LoadAnimation")
            wanted.push_back(n);
    // Three showings give three loads. The Camera button does not save, so the save after PickPath
    // is the command's own; without it the reopened dialog would load _LAST_ without the new path.
    // The other two saves come from Farm and OK.
    EXPECT_EQ(wanted, (std::vector<std::string>{"LoadAnimation", "PickPath", "SaveAnimation", "LoadAnimation",
                                                "SaveAnimation", "LoadAnimation", "SaveAnimation"}));
    EXPECT_EQ(scene.nav.log.callsTo("SaveAnimation").at(0).args.at(0), "_LAST_");
    EXPECT_EQ(scene.nav.m_AnimRequest, 0);
}
