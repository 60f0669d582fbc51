/*
 * Tests the LegacyLib dialog, which shows an old library file as a tree and offers the selected
 * entry's path as a key. The helpers write small libraries into the temp directory, and
 * ScriptedDialogs answers the file dialog from its queue, where an empty queue counts as
 * cancelling. Showing the browser asks for a file if none is loaded, so paths and m_Type must be
 * set beforehand; the menu item asks again later. The selection then drives the label, the OK
 * button and sel together.
 */
#include "materials/legacy/LegacyLib.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyLegacyLib.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString writeLibrary(const QString& name, int kind, const std::vector<CKyLegacyLib::Node>& nodes) {
    // The file goes straight into the shared temp directory, so each test passes a name of its
    // own.
    const QString path = QDir::temp().filePath(name);
    EXPECT_EQ(CKyLegacyLib::Write(reinterpret_cast<const KyChar*>(path.utf16()), kind, nodes), CKyLegacyLib::kOk);
    return path;
}

// Trees { Oak, Elm }, (a folder without key) { Hidden }, Fern
QString treesLibrary(const QString& name) {
    // Parent 0 is the top level, and AddFolder returns the number that later calls pass as their
    // parent. Children of Trees are added between other nodes, so the reader cannot count on them
    // lying side by side.
    std::vector<CKyLegacyLib::Node> nodes;
    const auto trees = CKyLegacyLib::AddFolder(nodes, 0, u"Trees");
    CKyLegacyLib::AddEntry(nodes, 0, u"Fern", {1});
    CKyLegacyLib::AddEntry(nodes, trees, u"Oak", {2});
    // A folder with an empty name hides its content too: Hidden must not turn up in the tree.
    const auto unnamed = CKyLegacyLib::AddFolder(nodes, 0, u"");
    CKyLegacyLib::AddEntry(nodes, unnamed, u"Hidden", {3});
    CKyLegacyLib::AddEntry(nodes, trees, u"Elm", {4});
    // A nameless entry inside a named folder, which must be left out without disturbing Oak and
    // Elm.
    CKyLegacyLib::AddEntry(nodes, trees, u"", {5});
    return writeLibrary(name, CKyLegacyLib::kPlantLibrary, nodes);
}

// Lists direct children only, in the order shown, so one comparison checks names, order and
// missing nodes.
QStringList texts(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
}

// Clears first so that one node at most is selected; null leaves nothing selected.
void select(QTreeWidget* tree, QTreeWidgetItem* node) {
    tree->clearSelection();
    if (node) node->setSelected(true);
}

}  // namespace

TEST(LegacyBrowser, OpensTheLibraryOnShowingAndListsFoldersBeforeEntriesSkippingNamelessOnes) {
    zem::test::ScriptedDialogs dialogs;
    const QString file = treesLibrary(QStringLiteral("Old.plib"));
    dialogs.paths.push_back(file);
    LegacyLib browser;
    browser.show();
    ASSERT_EQ(dialogs.count("openFile"), 1);
    // m_Type is left at its default here, which asks for plant libraries.
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Plant Libraries (*.plib)"));
    ASSERT_EQ(browser.treeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = browser.treeView1->topLevelItem(0);
    // The root carries the full file path, and the library's own nodes start one level below it.
    EXPECT_EQ(root->text(0), file);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(texts(root), (QStringList{QStringLiteral("Trees"), QStringLiteral("Fern")}));
    EXPECT_EQ(texts(root->child(0)), (QStringList{QStringLiteral("Oak"), QStringLiteral("Elm")}));
    EXPECT_EQ(browser.FileName, file);
    // The length of the root text plus one separator, the part of a node's full path that does not
    // belong to its key. For a root of "/tmp/Old.plib", 13 characters, it would be 14.
    EXPECT_EQ(browser.m_Preface, file.size() + 1);
    EXPECT_FALSE(browser.button1->isEnabled());
}

TEST(LegacyBrowser, TheSelectionGivesTheKeyAndOnlyEntriesEnableOk) {
    struct Case {
        const char* name;
        std::vector<int> path;  // child indices below the root; empty = the root
        const char* label;
        bool ok;
    };
    // Keys are joined with a backslash and leave out the root, so the root itself gives an empty
    // label. A folder has a key but cannot be accepted.
    const Case cases[] = {{"root", {}, "", false},
                          {"folder", {0}, "Trees", false},
                          {"entry in a folder", {0, 0}, "Trees\\Oak", true},
                          {"entry at the top", {1}, "Fern", true}};
    zem::test::ScriptedDialogs dialogs;
    dialogs.paths.push_back(treesLibrary(QStringLiteral("Keys.plib")));
    LegacyLib browser;
    browser.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* node = browser.treeView1->topLevelItem(0);
        // Follows the indices down from the root: {0, 0} goes to Trees and then to Oak, while {1}
        // is Fern.
        for (int i : c.path) node = node->child(i);
        select(browser.treeView1, node);
        EXPECT_EQ(browser.label1->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(browser.button1->isEnabled(), c.ok);
        EXPECT_EQ(browser.sel, node);
    }
    // Losing the selection has to clear the label and the button again, not keep those of the last
    // entry.
    select(browser.treeView1, nullptr);
    EXPECT_EQ(browser.label1->text(), QString());
    EXPECT_FALSE(browser.button1->isEnabled());
}

TEST(LegacyBrowser, AReusedBrowserShowsThePreviousLibraryAndEntryWithoutAsking) {
    zem::test::ScriptedDialogs dialogs;
    dialogs.paths.push_back(treesLibrary(QStringLiteral("Reuse.plib")));
    LegacyLib browser;
    zem::test::acceptWhenModal([](QDialog* d) {
        auto* b = static_cast<LegacyLib*>(d);
        // Picks the second child of Trees, which is Elm, before the dialog is accepted.
        select(b->treeView1, b->treeView1->topLevelItem(0)->child(0)->child(1));
    }, QStringLiteral("LegacyLib"));
    EXPECT_EQ(browser.exec(), QDialog::Accepted);
    EXPECT_EQ(browser.label1->text(), QStringLiteral("Trees\\Elm"));
    QString label;
    bool current = false;
    // The second run only looks and does not select, so what it reads is what the browser
    // restored. The values are copied out here because the dialog is closed by the time they are
    // checked.
    zem::test::acceptWhenModal([&](QDialog* d) {
        auto* b = static_cast<LegacyLib*>(d);
        label = b->label1->text();
        // The remembered node must be both the current and the selected item; the two are separate
        // states in a QTreeWidget.
        current = b->treeView1->currentItem() == b->sel && b->sel->isSelected();
        zem::test::saveScreenshot(b, QStringLiteral("LegacyLib-reused"));
    }, QStringLiteral("LegacyLib"));
    EXPECT_EQ(browser.exec(), QDialog::Accepted);
    // Still one question after two runs, so the second used the library already loaded.
    EXPECT_EQ(dialogs.count("openFile"), 1);
    EXPECT_EQ(label, QStringLiteral("Trees\\Elm"));
    EXPECT_TRUE(current);
}

TEST(LegacyBrowser, CancellingTheFirstDialogLeavesAnEmptyTreeThatTheMenuCanStillFill) {
    zem::test::ScriptedDialogs dialogs;
    LegacyLib browser;
    // Set before show, because showing opens the file dialog and the type decides its filter.
    browser.m_Type = 1;
    browser.show();
    // Nothing was queued, so this one question was answered as cancelled.
    EXPECT_EQ(dialogs.count("openFile"), 1);
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Material Libraries (*.mlib)"));
    EXPECT_EQ(browser.treeView1->topLevelItemCount(), 0);
    EXPECT_TRUE(browser.FileName.isEmpty());
    std::vector<CKyLegacyLib::Node> nodes;
    CKyLegacyLib::AddEntry(nodes, 0, u"Brick", {1});
    const QString materials = writeLibrary(QStringLiteral("Walls.mlib"), CKyLegacyLib::kMaterialLibrary, nodes);
    // Queued for the menu action alone; once it is used up, the next trigger is cancelled again.
    dialogs.paths.push_back(materials);
    browser.openToolStripMenuItem->trigger();
    ASSERT_EQ(browser.treeView1->topLevelItemCount(), 1);
    EXPECT_EQ(texts(browser.treeView1->topLevelItem(0)), QStringList{QStringLiteral("Brick")});
    browser.openToolStripMenuItem->trigger();  // cancelled: the library stays
    EXPECT_EQ(dialogs.asked.back().start, QDir::temp().absolutePath()) << "starts where the last file was chosen";
    EXPECT_EQ(browser.FileName, materials);
}

TEST(LegacyBrowser, ALibraryThatCannotBeOpenedChangesNothing) {
    zem::test::ScriptedDialogs dialogs;
    const QString good = treesLibrary(QStringLiteral("Good.plib"));
    dialogs.paths.push_back(good);
    LegacyLib browser;
    browser.show();
    // Selects Fern, so that the checks at the end can tell a kept selection from a reset one.
    select(browser.treeView1, browser.treeView1->topLevelItem(0)->child(1));
    ASSERT_TRUE(browser.button1->isEnabled());
    const QString broken = QDir::temp().filePath(QStringLiteral("Broken.plib"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This overload of write stops at the first zero byte, so the file holds nine bytes: the eight
    // letters and 0x01. It begins like a library but must be refused.
    f.write("KYLEGLIB\x01\x00\x00");
    f.close();
    dialogs.paths.push_back(broken);
    browser.openToolStripMenuItem->trigger();
    // The new file has to be read before the old state is dropped: name, tree, label and button
    // all still belong to Good.plib.
    EXPECT_EQ(browser.FileName, good);
    EXPECT_EQ(browser.treeView1->topLevelItem(0)->text(0), good);
    EXPECT_EQ(browser.label1->text(), QStringLiteral("Fern"));
    EXPECT_TRUE(browser.button1->isEnabled());
    // The refusal is silent; no message box is shown.
    EXPECT_EQ(dialogs.count("message"), 0);
}
