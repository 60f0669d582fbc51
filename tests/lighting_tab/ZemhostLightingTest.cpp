// The "Lighting" section inside zemhost on the sample courtyard: the host's document behind the
// tab, stored schemes through the real host, and a picture of each page.
#include "../zemhost/WindowFixture.h"

#include "lighting/sun/SunForm2.h"
#include "lighting/tab/NameForm.h"
#include "lighting/tabLighting.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"
#include "support/FindChild.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

using namespace zemhost_test;

using ZemhostLighting = WindowTest;

using zem::test::child;

// Runs as one chain over a single opened drawing, so each step starts from what the step before
// left behind. Edits go in through the tab's widgets and are read back from the host's document,
// which shows that the two are connected and not just that a widget keeps its own value. The
// multiplier 1.75 set early on is what the stored scheme brings back after 3.0 has replaced it, so
// moving or dropping that edit breaks the later checks.
TEST_F(ZemhostLighting, TheTabShowsAndEditsTheSampleDrawingsLighting) {
    ASSERT_TRUE(window->openPath(QStringLiteral(ZEM_TEST_DATA_DIR "/samples/Courtyard.zemdrawing")));
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    auto* shade = panel->findChild<WindowShadePanel*>(QStringLiteral("tabLightingShade"));
    ASSERT_TRUE(shade);
    shade->SetExpanded(true);
    tabLighting* tab = panel->pTabLighting;
    ASSERT_EQ(tab->m_pHost, window->services());
    CKyDoc* doc = host().GetDoc();
    ASSERT_TRUE(doc);

    // The courtyard: sun and automatic sky, no artificial lights.
    QStringList pages;
    for (int i = 0; i < child<QTabWidget>(*tab, "lightsTabControl")->count(); ++i) pages << child<QTabWidget>(*tab, "lightsTabControl")->widget(i)->objectName();
    EXPECT_EQ(pages, (QStringList{"sunTab", "backgroundTab", "advancedTab"}));
    EXPECT_EQ(child<QComboBox>(*tab, "SkyLight")->currentText(), "Auto");
    ASSERT_TRUE(tab->findChild<SunForm2*>());
    EXPECT_EQ(tab->findChild<SunForm2*>()->parentWidget(), child<QWidget>(*tab, "sunTab"));

    child<zem::NumberBox>(*tab, "AmbientMultiplier")->setValue(1.75);
    EXPECT_FLOAT_EQ(host().GetDoc()->GetAmbientMultiplier(), 1.75f);

    // Stored as a scheme by the host, listed back and applied from the list.
    zem::test::acceptWhenModal([](QDialog* dialog) {
        qobject_cast<NameForm*>(dialog)->comboBox1->setEditText(QStringLiteral("Courtyard noon"));
    }, QStringLiteral("NameForm"));
    // The handler above has to be registered first, because the action opens NameForm as a modal
    // dialog and the checks below can run only once it has been accepted.
    child<QAction>(*tab, "storePreset")->trigger();
    EXPECT_EQ(child<QComboBox>(*tab, "lightingPreset")->currentText(), "Courtyard noon");
    const std::u16string_view stored = host().GetDoc()->LightingPresetName();
    EXPECT_EQ(std::u16string(stored), u"Courtyard noon");

    // An edit by hand moves the list to its custom entry. That also makes the next selection a
    // real change of index; choosing the index already current would emit no signal and apply
    // nothing.
    child<zem::NumberBox>(*tab, "AmbientMultiplier")->setValue(3.0);
    EXPECT_EQ(child<QComboBox>(*tab, "lightingPreset")->currentIndex(), tabLighting::CustomEntry);
    child<QComboBox>(*tab, "lightingPreset")->setCurrentIndex(child<QComboBox>(*tab, "lightingPreset")->findText(QStringLiteral("Courtyard noon")));
    EXPECT_FLOAT_EQ(host().GetDoc()->GetAmbientMultiplier(), 1.75f);
    EXPECT_EQ(child<zem::NumberBox>(*tab, "AmbientMultiplier")->displayText(), "1.750");

    // Comes before the loop, which reads the page count afresh on each pass, so the pictures
    // follow the pages present after this choice.
    child<QComboBox>(*tab, "ArtificialLights")->setCurrentIndex(1);
    // Lets the event loop run, so pending layout and paint work is handled before the pictures.
    QTest::qWait(50);
    for (int i = 0; i < child<QTabWidget>(*tab, "lightsTabControl")->count(); ++i) {
        child<QTabWidget>(*tab, "lightsTabControl")->setCurrentIndex(i);
        QTest::qWait(20);
        zem::test::saveScreenshot(window.get(),
                                  QStringLiteral("zemhost_lighting_") + child<QTabWidget>(*tab, "lightsTabControl")->widget(i)->objectName());
    }
}
