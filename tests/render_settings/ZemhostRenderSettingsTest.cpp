// The "Render Settings" section inside zemhost: the real host's document behind the page.
#include "../zemhost/WindowFixture.h"

#include "render/RenderTabForm.h"
#include "render/tabRenderSettings.h"
#include "shell/ControlPanelForm.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>

#include "render/CRaytraceView.h"

#include <QCheckBox>
#include <QDir>
#include <QRadioButton>

#include <functional>
#include <QPushButton>

using namespace zemhost_test;

using ZemhostRenderSettings = WindowTest;

// Here the page works through the window's own services, so an edit has to reach the document that
// the host itself returns.
TEST_F(ZemhostRenderSettings, TheSectionEditsTheHostsDocument) {
    openBoxes();
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    auto* shade = panel->findChild<WindowShadePanel*>(QStringLiteral("tabRenderSettingsShade"));
    ASSERT_TRUE(shade);
    shade->SetExpanded(true);
    tabRenderSettings* tab = panel->pTabRenderSettings;
    ASSERT_EQ(tab->m_pHost, window->services());
    CKyDoc* doc = host().GetDoc();
    ASSERT_TRUE(doc);

    tab->Passes->setValue(12.0);
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 12);

    // The starting flags belong to the opened drawing, so the check flips only the plants bit and
    // expects all others unchanged.
    const std::int32_t flags = doc->m_RenderFlags;
    // Cleared because the earlier edit may have marked the window already. The mark checked below
    // can then only come from the plants click.
    window->setWindowModified(false);
    tab->checkUsePlants->click();
    EXPECT_EQ(host().GetDoc()->m_RenderFlags, flags ^ CKyDoc::kNoPlants);
    EXPECT_TRUE(window->isModified()) << "the host saw the refresh";

    // Queued before the click, since switching on without a stored path opens the file dialog at
    // once.
    dialogs.paths.push_back(folder + QStringLiteral("/auto.png"));
    dialogs.filterNumbers.push_back(4);
    tab->Autosave->click();
    EXPECT_EQ(host().GetDoc()->m_bAutoSave, 1);
    EXPECT_EQ(host().GetDoc()->m_AutoSaveFormat, CKyDoc::kSavePng);
    EXPECT_TRUE(tab->Browse->isEnabled());
    // The embedded form edits the view, so it is enabled exactly when the host has one.
    EXPECT_EQ(tab->pRenderTabForm->isEnabled(), host().GetRenderView() != nullptr);

    QTest::qWait(50);
    zem::test::saveScreenshot(window.get(), QStringLiteral("zemhost_render_settings"));
}

TEST_F(ZemhostRenderSettings, EveryRenderSettingMarksTheDrawingAndComesBackWithIt) {
    openBoxes();
    const QString path = folder + QStringLiteral("/boxes.zemdrawing");
    ASSERT_TRUE(window->saveAs(path));
    auto* panel = window->findChild<ControlPanelForm*>();
    ASSERT_TRUE(panel);
    panel->findChild<WindowShadePanel*>(QStringLiteral("tabRenderSettingsShade"))->SetExpanded(true);
    tabRenderSettings* tab = panel->pTabRenderSettings;
    RenderTabForm* form = tab->pRenderTabForm;
    // The automatic save's file is chosen first: "auto" with the PNG filter becomes auto.png.
    dialogs.paths.push_back(folder + QStringLiteral("/auto"));
    dialogs.filterNumbers.push_back(4);
    // The order matters for the save settings: the interval box is enabled only once automatic
    // saving is on and has a path.
    struct Edit {
        const char* what;
        std::function<void()> change;
    } edits[] = {
        {"passes", [&] { tab->Passes->setValue(7.0); }},
        {"automatic save", [&] { tab->Autosave->click(); }},
        {"save interval", [&] { tab->AutosavePasses->setValue(3.0); }},
        {"resolution type", [&] { form->radioPixels->click(); }},
        {"pixel width", [&] { form->pixelWidth->setValue(640.0); }},
        {"pixel height", [&] { form->pixelHeight->setValue(360.0); }},
        {"depth of field", [&] { form->DepthOfField->setValue(0.25); }},
        {"focal distance", [&] { form->FocalDistance->setValue(3.5); }},
    };
    // Saving before each edit clears the modified mark, so an edit that fails to set it is caught
    // by its own name and not hidden by the one before.
    for (const Edit& e : edits) {
        ASSERT_TRUE(window->save());
        ASSERT_FALSE(window->isModified()) << e.what;
        e.change();
        EXPECT_TRUE(window->isModified()) << e.what;
    }
    // The loop saves before each change, so the last one, the focal distance, still has to be
    // written here.
    ASSERT_TRUE(window->save());

    // A fresh host window opens the file with all of it.
    dialogs.buttons.push_back(QMessageBox::Discard);
    ASSERT_TRUE(window->openPath(path));
    // Document and view are fetched again after opening, so the checks read what the host holds
    // now and not pointers from before.
    CKyDoc* doc = host().GetDoc();
    EXPECT_EQ(doc->GetMaxPass(), 7);
    EXPECT_EQ(doc->m_bAutoSave, 1);
    // The path is stored with the platform's separators, so the expected one is converted the same
    // way.
    EXPECT_EQ(QString::fromStdU16String(std::u16string(doc->AutoSavePath())),
              QDir::toNativeSeparators(folder + QStringLiteral("/auto.png")));
    EXPECT_EQ(doc->m_AutoSaveInterval, 3);
    EXPECT_EQ(doc->m_AutoSaveFormat, CKyDoc::kSavePng);
    CRaytraceView* view = host().GetRenderView();
    EXPECT_EQ(view->ResolutionType(), CKyView::kResolutionPixels);
    int w = 0, h = 0;
    view->PixelRes(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_FLOAT_EQ(view->DepthOfField(), 0.25f);
    // The view keeps the distance in metres while the box was given 3.5 in drawing units.
    // Converting back can round, hence the tolerance.
    EXPECT_NEAR(host().MetersToDrawingUnits(doc, view->FocalDistance()), 3.5f, 1e-4f);
    // And the section shows them.
    tab->Reset();
    EXPECT_TRUE(form->radioPixels->isChecked());
    EXPECT_EQ(form->pixelWidth->displayText(), QStringLiteral("640"));
    EXPECT_EQ(tab->Passes->displayText(), QStringLiteral("7"));
    // Neither opening the drawing nor loading the page may count as an edit.
    EXPECT_FALSE(window->isModified());
}
