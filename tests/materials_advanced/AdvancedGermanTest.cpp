// The advanced editor in German: translated through the real start-up path, and every label and
// check box of every page wide enough for its German text.
#include "AdvancedEditorFixture.h"

#include "host/Exports.h"
#include "shell/SettingsKey.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/ZemLocalizer.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <gtest/gtest.h>

using advanced_test::ShownEditor;

// Sets the language, runs the start-up call, and then measures the texts of the plain material and
// four procedures page by page.
TEST(AdvancedGerman, EveryPageSpeaksGermanAndItsTextsFit) {
    // 1031 is the Windows language identifier for German. It has to be stored before
    // InitKyWinForms, which sets up the localizer that the next check reads.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1031);
    ASSERT_EQ(InitKyWinForms(), 1);
    ASSERT_EQ(WinFormsLocalizer::m_pLocalizer->m_Language, QStringLiteral("DEU"));
    struct Case {
        int type;  // -1: a plain material
        QStringList pages;
    } cases[] = {
        {-1, {"Allgemein", "Transparenz", "Texturen", "Reliefs"}},
        {CKyMaterial::kMarble, {"Marmor"}},
        {CKyMaterial::kTile, {"Fliese"}},
        {CKyMaterial::kBlend, {"Verlauf"}},
        {CKyMaterial::kAngularBlend, {"Winkelverlauf"}},
    };
    for (const Case& c : cases) {
        CKyMaterial material;
        // The plain material stays a single leaf and so shows four pages; a procedure shows one
        // page of its own.
        if (c.type >= 0) material.CreateNode(c.type, 0);
        material.SetMaterialTreePtr(CKyMaterial::kRoot);
        ShownEditor shown(material);
        _MEAdvanced* e = shown.editor.get();
        EXPECT_EQ(e->windowTitle(), QStringLiteral("Erweitertes Material"));
        EXPECT_EQ(e->cancelButton->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(shown.pageTitles(), c.pages);
        for (int i = 0; i < e->tabControl1->count(); ++i) {
            QWidget* page = e->tabControl1->widget(i);
            // The page is brought to the front before measuring, because widgets on a hidden tab
            // are not visible and may not have their final size yet.
            e->tabControl1->setCurrentIndex(i);
            for (QLabel* l : page->findChildren<QLabel*>()) {
                if (l->text().isEmpty()) continue;
                // The size hint is the width the text needs. A label that needs 90 pixels and has
                // 80 would cut its text and fail here.
                EXPECT_LE(l->sizeHint().width(), l->width()) << qPrintable(l->objectName() + u' ' + l->text());
            }
            for (QCheckBox* b : page->findChildren<QCheckBox*>())
                EXPECT_LE(b->sizeHint().width(), b->width()) << qPrintable(b->objectName() + u' ' + b->text());
            // No tool-strip item is pushed into the overflow.
            for (QToolBar* strip : e->findChildren<QToolBar*>()) {
                // Hidden strips are passed over, since their items would count as not visible for
                // another reason.
                if (!strip->isVisible()) continue;
                for (QAction* a : strip->actions()) {
                    QWidget* w = strip->widgetForAction(a);
                    EXPECT_TRUE(w && w->isVisible()) << qPrintable(a->objectName() + u' ' + a->text());
                    // The expectation above does not stop the test, so a missing widget must be
                    // kept away from the next line.
                    if (w) {
                        EXPECT_LE(w->sizeHint().width(), w->width()) << qPrintable(a->text());
                    }
                }
            }
            zem::test::saveScreenshot(e, QStringLiteral("advanced_de_") + page->objectName());
        }
    }
    // Looks up one more text directly in the string table, independent of any page.
    EXPECT_EQ(QString::fromUtf16(ZemStringTable::LocalizeString(u"Sandpaper", 160)), QStringLiteral("Schleifpapier"));
}
