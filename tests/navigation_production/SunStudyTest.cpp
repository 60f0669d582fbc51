// The sun-study dialog: filling from the record, writing each change back, the enabling by
// type, named studies, and the requests it closes with.
#include "ProductionFixture.h"

#include "navigation/sunstudy/SunStudy.h"
#include "navigation/sunstudy/SunStudyRun.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using zem::test::ProductionScene;

namespace {

// Picking an entry would load that study and overwrite the values under test, so the flag is
// raised for the length of the change. It gives each case a chosen study that an edit then has to
// clear.
void quietlySelect(SunStudy& dialog, int index) {
    dialog.m_bIgnore = 1;
    dialog.SunStudyList->setCurrentIndex(index);
    dialog.m_bIgnore = 0;
}

// The record's UTF-16 array is turned into a std::string so that it can be compared with the plain
// text in the case table.
std::string folderOf(const CNavInfo& info) { return zem::test::describe(info.m_SunFolder); }

}  // namespace

TEST(SunStudy, ShowingLoadsTheWorkingStudyAndFillsTheControls) {
    ProductionScene scene;
    scene.nav.sunStudies = {u"Summer", u"Winter"};
    // The record is filled before the dialog is shown, since showing is what copies it into the
    // controls.
    scene.nav.m_SunType = 1;
    scene.nav.m_SunDay = 180;
    scene.nav.m_SunTime = 425;
    scene.nav.m_SunPasses = 7;
    scene.nav.m_SunSize[0] = 640;
    scene.nav.m_SunSize[1] = 360;
    scene.nav.m_SunBurn = 0.25f;
    scene.nav.m_SunFlags = 0;
    SunStudy dialog(&scene.nav);
    dialog.show();
    EXPECT_EQ(scene.nav.log.callsTo("LoadSunStudy").at(0).args.at(0), "_LAST_");
    EXPECT_EQ(dialog.Type->currentIndex(), 1);
    // Day 180 is 179 days after the 1st of January because the record counts from 1. The date box
    // needs a full date, so the current year is supplied; the record itself holds no year.
    EXPECT_EQ(dialog.Date->date(), QDate(QDate::currentDate().year(), 1, 1).addDays(179));
    // 425 minutes after midnight is 7 * 60 + 5, or 07:05.
    EXPECT_EQ(dialog.Time->time(), QTime(7, 5));
    EXPECT_EQ(dialog.passesPerFrame->displayText(), QStringLiteral("7"));
    EXPECT_EQ(dialog.ResX->displayText(), QStringLiteral("640"));
    EXPECT_EQ(dialog.ResY->displayText(), QStringLiteral("360"));
    EXPECT_EQ(dialog.Burn->displayText(), QStringLiteral("0.25"));
    EXPECT_EQ(dialog.MaxFrame->displayText(), QStringLiteral("99999"));
    EXPECT_FALSE(dialog.showText->isChecked());
    EXPECT_EQ(dialog.SunStudyList->count(), 2);
    // The working study was loaded, which is not one of the named ones, so none is chosen.
    EXPECT_EQ(dialog.SunStudyList->currentIndex(), -1);
    // Seasonal: the day controls are in use, the minute controls are not.
    EXPECT_TRUE(dialog.Days->isEnabled());
    EXPECT_TRUE(dialog.DaysPerFrame->isEnabled());
    EXPECT_FALSE(dialog.Minutes->isEnabled());
    EXPECT_FALSE(dialog.MinutesPerFrame->isEnabled());
    EXPECT_EQ(scene.nav.m_SunTime, 425) << "filling writes nothing back";
    // The type is now changed as a user would do it. The new type has to reach the record and swap
    // the enabled pair of controls at once.
    dialog.Type->setCurrentIndex(0);
    EXPECT_EQ(scene.nav.m_SunType, 0);
    EXPECT_TRUE(dialog.Minutes->isEnabled());
    EXPECT_FALSE(dialog.Days->isEnabled());
}

TEST(SunStudy, EveryChangeWritesItsMemberAndClearsTheStoredStudy) {
    ProductionScene scene;
    scene.nav.sunStudies = {u"Summer"};
    // One dialog serves all the cases, so changes add up from row to row.
    SunStudy dialog(&scene.nav);
    dialog.show();
    CNavInfo& info = scene.nav;
    struct Case {
        const char* what;
        std::function<void(SunStudy&)> act;
        std::function<bool()> written;
    };
    // The year matches the one the dialog uses when it fills the date box. The 31st of January is
    // day 31 in any year, so the expected value does not depend on leap years.
    const int year = QDate::currentDate().year();
    // The time 18:45:30 is kept as 18 * 60 + 45 = 1125, with the seconds dropped. The day controls
    // are disabled while the type is still daily, yet a value set in them is written all the same.
    // "Stamp off" has to precede "stamp on", because a check box reports only a real change of
    // state.
    const Case cases[] = {
        {"date", [year](SunStudy& d) { d.Date->setDate(QDate(year, 1, 31)); }, [&] { return info.m_SunDay == 31; }},
        {"time", [](SunStudy& d) { d.Time->setTime(QTime(18, 45, 30)); }, [&] { return info.m_SunTime == 1125; }},
        {"minutes", [](SunStudy& d) { d.Minutes->setValue(600.0); }, [&] { return info.m_SunMinutes == 600; }},
        {"minutes per frame", [](SunStudy& d) { d.MinutesPerFrame->setValue(15.0); },
         [&] { return info.m_SunMinutesPerFrame == 15; }},
        {"days", [](SunStudy& d) { d.Days->setValue(90.0); }, [&] { return info.m_SunDays == 90; }},
        {"days per frame", [](SunStudy& d) { d.DaysPerFrame->setValue(7.0); }, [&] { return info.m_SunDaysPerFrame == 7; }},
        {"passes", [](SunStudy& d) { d.passesPerFrame->setValue(12.0); }, [&] { return info.m_SunPasses == 12; }},
        {"width", [](SunStudy& d) { d.ResX->setValue(1024.0); }, [&] { return info.m_SunSize[0] == 1024; }},
        {"height", [](SunStudy& d) { d.ResY->setValue(768.0); }, [&] { return info.m_SunSize[1] == 768; }},
        {"brightness", [](SunStudy& d) { d.Brightness->setValue(0.5); }, [&] { return info.m_SunBrightness == 0.5f; }},
        {"burn", [](SunStudy& d) { d.Burn->setValue(-0.75); }, [&] { return info.m_SunBurn == -0.75f; }},
        {"saturation", [](SunStudy& d) { d.Saturation->setValue(2.5); }, [&] { return info.m_SunSaturation == 2.5f; }},
        {"start frame", [](SunStudy& d) { d.StartFrame->setValue(10.0); }, [&] { return info.m_SunStartFrame == 10; }},
        {"max frame", [](SunStudy& d) { d.MaxFrame->setValue(12.0); }, [&] { return info.m_SunMaxFrame == 12; }},
        {"stamp off", [](SunStudy& d) { d.showText->setChecked(false); }, [&] { return info.m_SunFlags == 0; }},
        {"stamp on", [](SunStudy& d) { d.showText->setChecked(true); }, [&] { return info.m_SunFlags == 1; }},
        {"seasonal", [](SunStudy& d) { d.Type->setCurrentIndex(1); }, [&] { return info.m_SunType == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case cleared the choice, so it is made again. Each edit must then clear it
        // by itself.
        quietlySelect(dialog, 0);
        c.act(dialog);
        EXPECT_TRUE(c.written());
        EXPECT_EQ(dialog.SunStudyList->currentIndex(), -1);
    }
}

TEST(SunStudy, ChoosingAStoredStudyLoadsItAndEnablesForItsType) {
    ProductionScene scene;
    scene.nav.sunStudies = {u"Summer", u"Winter"};
    SunStudy dialog(&scene.nav);
    dialog.show();
    // The dialog has to start as daily, or the later check that the minute controls are off would
    // show no change.
    ASSERT_TRUE(dialog.Minutes->isEnabled());
    // What the host fills in for "Winter".
    scene.nav.m_SunType = 1;
    scene.nav.m_SunDay = 355;
    // The load of the working study on showing is dropped from the log, so the first recorded load
    // is the one caused by the choice.
    scene.nav.log.clear();
    // The index changes without m_bIgnore, so it counts as a choice: the study is loaded by name
    // and the controls are filled again from the record.
    dialog.SunStudyList->setCurrentIndex(1);
    EXPECT_EQ(scene.nav.log.callsTo("LoadSunStudy").at(0).args.at(0), "Winter");
    EXPECT_EQ(dialog.Type->currentIndex(), 1);
    EXPECT_EQ(dialog.Date->date().dayOfYear(), 355);
    EXPECT_TRUE(dialog.Days->isEnabled());
    EXPECT_FALSE(dialog.Minutes->isEnabled());
}

TEST(SunStudy, SavingAsksForANameAgainUntilTheHostTakesIt) {
    ProductionScene scene;
    scene.nav.sunStudies = {u"Noon", u"Summer"};
    SunStudy dialog(&scene.nav);
    dialog.show();
    // The first save is refused and the second accepted, so the same name has to be asked for
    // twice.
    scene.nav.log.queueAnswer("SaveSunStudy", 0);
    scene.nav.log.queueAnswer("SaveSunStudy", 1);
    int asked = 0;
    // The callback has to arm itself for the second prompt, which is why it is a std::function
    // captured by reference.
    std::function<void(QDialog*)> typeSummer = [&](QDialog* name) {
        ++asked;
        EXPECT_EQ(name->windowTitle(), QStringLiteral("Sun Study Name"));
        name->findChild<QLineEdit*>(QStringLiteral("editName"))->setText(QStringLiteral("Summer"));
        // Arming comes before the click on OK, since the next prompt may open as soon as this one
        // closes. The second prompt is the last and arms nothing.
        if (asked < 2) zem::test::whenModal(typeSummer, QStringLiteral("ViewName"));
        name->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    };
    zem::test::whenModal(typeSummer, QStringLiteral("ViewName"));
    // The calls made on showing are forgotten while the queued answers remain, so the checks below
    // concern the saving alone.
    scene.nav.log.clear();
    dialog.saveSunStudy->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(scene.nav.log.count("SaveSunStudy"), 2);
    // The accepted name becomes the chosen entry, but without being loaded: the dialog already
    // holds the values that were just saved.
    EXPECT_EQ(dialog.SunStudyList->currentText(), QStringLiteral("Summer"));
    EXPECT_FALSE(scene.nav.log.called("LoadSunStudy"));
}

TEST(SunStudy, ClosesWithOKOrRenderAfterStoringTheWorkingStudy) {
    struct Case {
        const char* what;
        bool render;
        QString folder;  // the folder dialog's answer; empty = cancel
        int result;      // -1: stays open
        std::string storedFolder;
    };
    // This makes 301 characters, more than the 255 that can be kept.
    const QString tooLong = QStringLiteral("/") + QString(300, u'f');
    const Case cases[] = {
        {"OK", false, {}, SunStudy::kResultOK, "/old"},
        {"Render", true, QStringLiteral("/frames/sun"), SunStudy::kResultRender, "/frames/sun"},
        {"Render cancelled", true, {}, -1, "/old"},
        {"Render into a folder too long to keep", true, tooLong, -1, "/old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zem::test::ScriptedDialogs dialogs;
        // The answer is queued for OK as well, where no folder is asked for and it stays unused.
        dialogs.paths.push_back(c.folder);
        ProductionScene scene;
        // Five units are copied: the four characters of "/old" and the terminating zero.
        std::copy_n(u"/old", 5, scene.nav.m_SunFolder);
        SunStudy dialog(&scene.nav);
        // The value stays at -1 unless the dialog finishes, which is what the last two rows
        // expect.
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
        dialog.show();
        scene.nav.log.clear();
        (c.render ? dialog.Raytrace : dialog.OK)->click();
        EXPECT_EQ(result, c.result);
        // A cancelled or refused folder must leave the old one whole in the record, with no part
        // of the new one copied.
        EXPECT_EQ(folderOf(scene.nav), c.storedFolder);
        if (c.result < 0) {
            EXPECT_FALSE(scene.nav.log.called("SaveSunStudy"));
            // Both failures keep the dialog open, but only the folder that is too long is
            // explained with a message. Cancelling was the user's own decision and passes
            // silently.
            EXPECT_EQ(dialogs.count("message"), c.folder.size() > 255 ? 1 : 0);
            continue;
        }
        EXPECT_EQ(scene.nav.log.callsTo("SaveSunStudy").at(0).args.at(0), "_LAST_");
        if (c.render) {
            // The folder dialog starts from the folder in the record, before the answer replaces
            // it.
            EXPECT_EQ(dialogs.asked.at(0).text, QStringLiteral("/old"));
        }
    }
}

TEST(SunStudy, Screenshot) {
    ProductionScene scene;
    scene.nav.sunStudies = {u"Summer"};
    SunStudy dialog(&scene.nav);
    dialog.show();
    zem::test::saveScreenshot(&dialog, QStringLiteral("SunStudy"));
    // The formats show no seconds and no year, in keeping with a record that holds only the minute
    // of the day and the day of the year.
    EXPECT_EQ(dialog.Time->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(dialog.Date->displayFormat(), QStringLiteral("MMMM dd"));
}

TEST(SunStudy, ADateIsKeptAsItsDayOfTheYearAndStampedOnThe2009Calendar) {
    struct Case {
        QDate picked;
        int day;
        QString stamp;
    };
    // Only the day number survives, and it is read back on a calendar of 365 days. The 29th of
    // February 2024 is 31 + 29 = 60, which is the 1st of March there, just like 31 + 28 + 1 for
    // the 1st of March 2023. Day 366 runs past the end and wraps to the 1st of January.
    const Case cases[] = {
        {QDate(2023, 3, 1), 60, QStringLiteral("03/01 07:00")},
        {QDate(2024, 2, 29), 60, QStringLiteral("03/01 07:00")},
        // In a leap year a later date is one day further into the year than in 2009.
        {QDate(2024, 3, 1), 61, QStringLiteral("03/02 07:00")},
        {QDate(2024, 12, 31), 366, QStringLiteral("01/01 07:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toString(Qt::ISODate).toStdString());
        ProductionScene scene;
        SunStudy dialog(&scene.nav);
        dialog.show();
        dialog.Date->setDate(c.picked);
        // The time is fixed at 07:00 so that the stamp has a known second half.
        dialog.Time->setTime(QTime(7, 0));
        EXPECT_EQ(scene.nav.m_SunDay, c.day);
        // Frame index 0 is the starting moment itself, so no step is added and the stamp shows the
        // picked day alone.
        EXPECT_EQ(zem::SunStudyRun::stampText(zem::SunStudyRun::frameMoment(scene.nav, 0)), c.stamp);
    }
}
