// The "Render Settings" section inside zemhost: the real host's document behind the page.
#include "../zemhost/WindowFixture.h"

#include "render/RenderTabForm.h"
#include "render/tabRenderSettings.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QPushButton>

using namespace zemhost_test;

using ZemhostRenderSettings = WindowTest;

TEST_F(ZemhostRenderSettings, TheSectionEditsTheHostsDocument) {
    openBoxes();
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    auto* shade = panel->findChild<WindowShadePanel*>(QStringLiteral("tabRenderSettingsShade"));
    ASSERT_TRUE(shade);
    shade->SetExpanded(true);
    tabRenderSettings* tab = panel->pTabRenderSettings;
    // The page must use the very services object of this window; otherwise its edits would reach
    // some other host.
    ASSERT_EQ(tab->m_pHost, window->services());
    CKyDoc* doc = host().GetDoc();
    ASSERT_TRUE(doc);

    tab->Passes->setValue(12.0);
    // The document is fetched from the host again, so the check does not rely on the pointer taken
    // earlier.
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 12);

    const std::int32_t flags = doc->m_RenderFlags;
    // The mark is cleared just before the click, so finding it set afterwards can be put down to
    // that click.
    window->setWindowModified(false);
    tab->checkUsePlants->click();
    // The initial state of the plants flag is not assumed. Exclusive or flips that single bit
    // whichever way it stood and requires the others to stay the same.
    EXPECT_EQ(host().GetDoc()->m_RenderFlags, flags ^ CKyDoc::kNoPlants);
    EXPECT_TRUE(window->isModified()) << "the host saw the refresh";

    // Both answers are queued first, since the click opens the file dialog at once.
    dialogs.paths.push_back(folder + QStringLiteral("/auto.png"));
    dialogs.filterNumbers.push_back(4);
    tab->Autosave->click();
    EXPECT_EQ(host().GetDoc()->m_bAutoSave, 1);
    EXPECT_EQ(host().GetDoc()->m_AutoSaveFormat, CKyDoc::kSavePng);
    EXPECT_TRUE(tab->Browse->isEnabled());
    // Either outcome is accepted, as long as the nested form is enabled exactly when the host has
    // a render view.
    EXPECT_EQ(tab->pRenderTabForm->isEnabled(), host().GetRenderView() != nullptr);

    // A short run of the event loop lets pending layout and painting finish before the picture is
    // taken.
    QTest::qWait(50);
    zem::test::saveScreenshot(window.get(), QStringLiteral("zemhost_render_settings"));
}
