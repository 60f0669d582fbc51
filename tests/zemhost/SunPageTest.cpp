// The lighting section's sun page inside zemhost: filling it stores nothing, a user's change is
// stored, marks the drawing and is undone as one step.
#include "WindowFixture.h"
#include "support/FindChild.h"

#include "lighting/sun/SunForm2.h"
#include "lighting/tabLighting.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKySun.h>

#include <QFile>
#include <QTabWidget>

using namespace zemhost_test;

using SunPageTest = WindowTest;

namespace {

using zem::test::child;

// A file that cannot be opened reads as empty, just like an empty file, so both callers assert
// that saving succeeded before they compare contents.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(SunPageTest, OpeningThePageWritesNothingAndAUserChangeIsOneStep) {
    struct Case {
        const char* what;
        bool direct;     // angles given directly rather than from place and time
        float azimuth;   // radians, stored; not what place and time give
        float altitude;
        int date;        // day of the year
        int time;        // minutes
        float latitude;
    } cases[] = {
        {"angles from place and time", false, 0.123f, 0.0456f, 60, 1439, 47.123457f},
        {"angles given directly", true, 2.71828f, 0.314159f, 366, 0, -33.868822f},
    };
    for (const Case& c : cases) {
        openBoxes();
        CKyDoc* doc = host().GetDoc();
        doc->SetSunOn(1);
        // This is a reference into the document, so the later checks see what the page and the
        // undo write without fetching the sun again.
        CKySun& sun = *doc->Sun();
        // Only the one flag is set or cleared; the other flags keep the values the document came
        // with.
        sun.SetFlags(c.direct ? sun.Flags() | CKySun::kAnglesGivenDirectly : sun.Flags() & ~CKySun::kAnglesGivenDirectly);
        sun.SetAzimuth(c.azimuth);
        sun.SetAltitude(c.altitude);
        sun.SetDate(c.date);
        sun.SetTime(c.time);
        sun.SetLatitude(c.latitude);
        sun.SetLongitude(-122.98765f);
        sun.SetNorth(0.3f);
        sun.SetIntensity(1.37f);
        sun.SetCloudiness(0.42f);
        // The setters wrote straight to the document. Refreshing here, before the save and the
        // step count, keeps this setup out of what is measured below.
        host().RefreshDocument(doc);
        const QString path = folder + QStringLiteral("/sun.zemdrawing");
        ASSERT_TRUE(window->saveAs(path)) << c.what;
        const QByteArray saved = contents(path);
        // A copy by value, so it keeps the stored values whatever the page does to the document's
        // own sun.
        const CKySun stored = sun;
        const int steps = window->undoStack().count();

        // The page opens and is filled, twice.
        auto* panel = window->findChild<ControlPanelForm*>();
        ASSERT_TRUE(panel);
        // The section has to be expanded and the sun tab made current before the page can be
        // visible, which is asserted below.
        panel->findChild<WindowShadePanel*>(QStringLiteral("tabLightingShade"))->SetExpanded(true);
        window->controlPanel()->Update();
        tabLighting* lighting = panel->pTabLighting;
        ASSERT_GE(child<QTabWidget>(*lighting, "lightsTabControl")->indexOf(child<QWidget>(*lighting, "sunTab")), 0) << c.what;
        child<QTabWidget>(*lighting, "lightsTabControl")->setCurrentWidget(child<QWidget>(*lighting, "sunTab"));
        QTest::qWait(20);
        window->controlPanel()->Update();
        SunForm2* page = lighting->findChild<SunForm2*>();
        ASSERT_TRUE(page && page->isVisible()) << c.what;

        // The cases use long fractions such as 47.123457, so a value rounded on its way through
        // the page and written back would show as a difference.
        EXPECT_TRUE(sun == stored) << c.what << ": the sun is as stored";
        EXPECT_FALSE(window->isModified()) << c.what;
        EXPECT_EQ(window->undoStack().count(), steps) << c.what;
        // Besides giving the bytes to compare, this save makes the present state the unmodified
        // one, to which the undo below must return.
        ASSERT_TRUE(window->save());
        EXPECT_EQ(contents(path), saved) << c.what << ": the file is as saved";

        // A user's change reaches the drawing and goes back with one undo.
        page->Intensity->setValue(2.5);
        EXPECT_FLOAT_EQ(sun.Intensity(), 2.5f) << c.what;
        EXPECT_TRUE(window->isModified()) << c.what;
        EXPECT_EQ(window->undoStack().undoText(), QStringLiteral("Change sun"));
        window->undoStack().undo();
        EXPECT_FLOAT_EQ(sun.Intensity(), 1.37f) << c.what;
        // The sun holds a float, and 1.37f can differ from 1.37 by up to 6e-8, so the comparison
        // needs a tolerance.
        EXPECT_NEAR(page->Intensity->valueDouble(), 1.37, 1e-6) << c.what << ": the page shows the value given back";
        EXPECT_FALSE(window->isModified()) << c.what;
    }
}
