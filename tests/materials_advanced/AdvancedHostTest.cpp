// The advanced editor inside the host: a simple editor's "Advanced..." hands the material over,
// the advanced editor turns it into a procedure, and the confirmed material is listed.
#include "WindowFixture.h"

#include "lighting/KyColorPicker/ColorControl.h"
#include "materials/advanced/AdvancedMainPage.h"
#include "materials/advanced/_MEAdvanced.h"
#include "materials/editors/_MEGlossy.h"
#include "materials/tabMaterials.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyMaterial.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using zemhost_test::WindowTest;

// Starts the material from the tab's own command and follows it through two dialogs into the
// drawing. The result is checked on the stored material, not on the editor.
TEST_F(WindowTest, AdvancedHandOverFromTheGlossyEditorEndsInTheAdvancedEditorAndIsListed) {
    openBoxes();
    auto* tab = window->findChild<tabMaterials*>();
    ASSERT_NE(tab, nullptr);
    const int before = tab->materialList->count();
    bool glossyShown = false;
    bool advancedShown = false;
    // Both handlers are registered before the command is triggered, because the command returns
    // only after both dialogs are closed. The class name given to each makes it wait for its own
    // dialog.
    zem::test::whenModal(
        [&](QDialog* dialog) {
            auto* glossy = qobject_cast<_MEGlossy*>(dialog);
            ASSERT_NE(glossy, nullptr);
            glossyShown = true;
            glossy->Advanced->click();
        },
        QStringLiteral("_MEGlossy"), 20000);
    zem::test::whenModal(
        [&](QDialog* dialog) {
            auto* editor = qobject_cast<_MEAdvanced*>(dialog);
            ASSERT_NE(editor, nullptr);
            advancedShown = true;
            CKyMaterial* m = editor->Material();
            ASSERT_NE(m, nullptr);
            // The template is already set to advanced when the editor opens, so the hand-over does
            // not depend on the user choosing it.
            EXPECT_EQ(m->m_EditorTemplate, CKyMaterial::kAdvanced);
            EXPECT_TRUE(editor->nameEdit->text().startsWith(QStringLiteral("Glossy")));
            const float red[3] = {0.8f, 0.1f, 0.1f};
            // The colour is set while the root is still a plain leaf. Turning it into a marble
            // moves the colour to the first child, where the last check finds it.
            editor->colorControl->SetColor(red, true);
            editor->newToolStripMenuItem->actions()[0]->trigger();  // marble
            EXPECT_EQ(editor->treeView1->topLevelItem(0)->text(0), QStringLiteral("Marble"));
            // Leaves the editor with a child selected, so the confirmed material is not
            // necessarily positioned at its root.
            editor->treeView1->setCurrentItem(editor->treeView1->topLevelItem(0)->child(1));
            QTest::qWait(400);  // the preview refines a little before the thumbnail
            zem::test::saveScreenshot(editor, QStringLiteral("advanced_in_host"));
            editor->okButton->click();
        },
        QStringLiteral("_MEAdvanced"), 20000);
    tab->glossyMaterial->trigger();
    // A failed assertion inside a handler leaves only that handler. The two flags make the test
    // itself stop if a dialog did not appear or had the wrong class.
    ASSERT_TRUE(glossyShown);
    ASSERT_TRUE(advancedShown);
    ASSERT_EQ(tab->materialList->count(), before + 1);
    const QList<QListWidgetItem*> selected = tab->materialList->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_FALSE(selected.first()->icon().isNull());
    const DrawingMaterial* listed = window->drawing().material(selected.first()->text());
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(listed->ky);
    // Works on a copy, so that moving the current node for the checks does not alter the material
    // in the drawing.
    CKyMaterial stored = *listed->ky;
    // NodeType reads the current node, so the position is set to the root before asking for it.
    stored.SetMaterialTreePtr(CKyMaterial::kRoot);
    EXPECT_EQ(stored.NodeType(), CKyMaterial::kMarble);
    EXPECT_EQ(stored.m_EditorTemplate, CKyMaterial::kAdvanced);
    EXPECT_GT(stored.m_ThumbnailLength, 0);
    stored.SetMaterialTreePtr(CKyMaterial::kFirstChild);
    float rgb[3];
    stored.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.8f);
}
