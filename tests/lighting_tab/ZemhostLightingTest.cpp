// The "Lighting" section inside zemhost on the sample courtyard: the host's document behind the
// tab, stored schemes through the real host, and a picture of each page.
#include "../zemhost/WindowFixture.h"

#include "lighting/sun/SunForm2.h"
#include "lighting/tab/NameForm.h"
#include "lighting/tabLighting.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

using namespace zemhost_test;

using ZemhostLighting = WindowTest;

TEST_F(ZemhostLighting, TheTabShowsAndEditsTheSampleDrawingsLighting) {
    ASSERT_TRUE(window->openPath(QStringLiteral(ZEM_TEST_DATA_DIR "/samples/Courtyard.zemdrawing")));
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    auto* shade = panel->findChild<WindowShadePanel*>(QStringLiteral("tabLightingShade"));
    ASSERT_TRUE(shade);
    shade->SetExpanded(true);
    tabLighting* tab = panel->pTabLighting;
    // The tab must work on the window's own services. With any other host, the edits below would
    // not reach the document that is checked.
    ASSERT_EQ(tab->m_pHost, window->services());
    CKyDoc* doc = host().GetDoc();
    ASSERT_TRUE(doc);

    // The courtyard: sun and automatic sky, no artificial lights.
    QStringList pages;
    // Pages are compared by object name and in order, so the check does not depend on their
    // titles. A page for artificial lights would show up as an extra name.
    for (int i = 0; i < tab->lightsTabControl->count(); ++i) pages << tab->lightsTabControl->widget(i)->objectName();
    EXPECT_EQ(pages, (QStringList{"sunTab", "backgroundTab", "advancedTab"}));
    EXPECT_EQ(tab->SkyLight->currentText(), "Auto");
    ASSERT_TRUE(tab->m_pSunForm);
    EXPECT_EQ(tab->m_pSunForm->parentWidget(), tab->sunTab);

    tab->AmbientMultiplier->setValue(1.75);
    EXPECT_FLOAT_EQ(host().GetDoc()->GetAmbientMultiplier(), 1.75f);

    // Stored as a scheme by the host, listed back and applied from the list.
    zem::test::acceptWhenModal([](QDialog* dialog) {
        // The name is typed into the dialog by a handler installed before the action is triggered,
        // since the trigger waits until the modal dialog closes.
        qobject_cast<NameForm*>(dialog)->comboBox1->setEditText(QStringLiteral("Courtyard noon"));
    }, QStringLiteral("NameForm"));
    tab->storePreset->trigger();
    EXPECT_EQ(tab->lightingPreset->currentText(), "Courtyard noon");
    const std::u16string_view stored = host().GetDoc()->LightingPresetName();
    // The view is copied into a string of its own, which gives the comparison an owned value.
    EXPECT_EQ(std::u16string(stored), u"Courtyard noon");

    // An edit after storing no longer matches the scheme, so the list falls back to its custom
    // entry. Choosing the scheme again has to bring 1.75 back in both the document and the box.
    tab->AmbientMultiplier->setValue(3.0);
    EXPECT_EQ(tab->lightingPreset->currentIndex(), tabLighting::CustomEntry);
    tab->lightingPreset->setCurrentIndex(tab->lightingPreset->findText(QStringLiteral("Courtyard noon")));
    EXPECT_FLOAT_EQ(host().GetDoc()->GetAmbientMultiplier(), 1.75f);
    EXPECT_EQ(tab->AmbientMultiplier->displayText(), "1.750");

    // Artificial lights are switched on before the pictures are taken. The short waits let the
    // event loop lay out and paint each page first.
    tab->ArtificialLights->setCurrentIndex(1);
    QTest::qWait(50);
    // The count is read on each pass, after the switch, so the loop follows the pages now present
    // rather than the three listed earlier.
    for (int i = 0; i < tab->lightsTabControl->count(); ++i) {
        tab->lightsTabControl->setCurrentIndex(i);
        QTest::qWait(20);
        zem::test::saveScreenshot(window.get(),
                                  QStringLiteral("zemhost_lighting_") + tab->lightsTabControl->widget(i)->objectName());
    }
}
