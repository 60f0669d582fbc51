// The first road of a user: a new glossy material from the materials tab, edited with its live
// preview, confirmed, and listed with its thumbnail in the host's drawing.
#include "WindowFixture.h"

#include "lighting/KyColorPicker/ColorControl.h"
#include "materials/editors/_MEGlossy.h"
#include "materials/tabMaterials.h"
#include "shell/NumberBox.h"
#include "shell/WindowShadePanel.h"
#include "support/ModalDriver.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

using zemhost_test::WindowTest;

TEST_F(WindowTest, NewGlossyMaterialIsEditedConfirmedAndListedWithItsThumbnail) {
    openBoxes();
    auto* tab = window->findChild<tabMaterials*>();
    ASSERT_NE(tab, nullptr);
    const int before = tab->materialList->count();
    bool edited = false;
    zem::test::whenModal(
        [&](QDialog* dialog) {
            auto* editor = qobject_cast<_MEGlossy*>(dialog);
            ASSERT_NE(editor, nullptr);
            const float blue[3] = {0.1f, 0.3f, 0.8f};
            editor->colorControl->SetColor(blue, true);
            editor->Sharpness->setValue(0.6);
            // Let the preview refine a little before the thumbnail is taken.
            QTest::qWait(400);
            edited = true;
            editor->okButton->click();
        },
        QStringLiteral("_MEGlossy"), 20000);
    tab->glossyMaterial->trigger();
    ASSERT_TRUE(edited);
    ASSERT_EQ(tab->materialList->count(), before + 1);
    const QList<QListWidgetItem*> selected = tab->materialList->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected.first()->text().startsWith(QStringLiteral("Glossy")));
    EXPECT_FALSE(selected.first()->icon().isNull());
    // The thumbnail is the preview's picture, not a flat square of the base colour.
    const QImage thumbnail = selected.first()->icon().pixmap(50, 50).toImage();
    bool varies = false;
    for (int y = 0; y < thumbnail.height() && !varies; ++y)
        for (int x = 0; x < thumbnail.width(); ++x)
            if (thumbnail.pixel(x, y) != thumbnail.pixel(0, 0)) {
                varies = true;
                break;
            }
    EXPECT_TRUE(varies);
    for (QWidget* w = tab->parentWidget(); w; w = w->parentWidget())
        if (auto* shade = qobject_cast<WindowShadePanel*>(w)) shade->SetExpanded(true);
    QCoreApplication::processEvents();
    zem::test::saveScreenshot(window.get(), QStringLiteral("materials_road"));
}
