// The advanced editor's window: entry point, tree, tree commands, template and name.
#include "AdvancedEditorFixture.h"

#include "materials/editors/MaterialEditorExports.h"
#include "materials/editors/_MEScaleControl.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "materials/preview/CMaterialPreview.h"
#include "shell/NumberBox.h"
#include "materials/preview/_MEPreview.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using advanced_test::ShownEditor;

namespace {

// Drives the advanced material editor through its widgets and reads the outcome from the material,
// which the editor changes in place through the caller's pointer. A material is a binary tree that
// also holds its own current position, so selecting a tree entry moves the same cursor that
// SetMaterialTreePtr moves, and calls such as Color read at that place. After the entry point
// test, the tests create the material before ShownEditor, so it outlives the editor that points to
// it. Answers to modal and file dialogs are set up before the command that opens them.
QString folder() { return QString::fromStdString(zem::test::makeTempFolder("advanced").string()); }

// The result points into the string's own buffer and is good only while that string lives
// unchanged, so callers pass a named string and not a temporary.
const char16_t* u16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

void colorOf(const CKyMaterial& m, float rgb[3]) { m.Color(rgb); }

}  // namespace

// Both runs use the same material. The cancelled one must leave the thumbnail length at 0,
// otherwise the length found after OK would prove nothing.
TEST(AdvancedEditor, EntryPointReturnsOneOnOkWithAThumbnailAndZeroOtherwise) {
    CKyMaterial material;
    CKyMaterial* pointer = &material;
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<_MEAdvanced*>(dialog);
        ASSERT_NE(editor, nullptr);
        // An exact comparison is fine here, as the same float constant is passed through without
        // arithmetic.
        EXPECT_EQ(editor->m_ToMeters, 0.0254f);
        EXPECT_EQ(editor->m_pPreview->m_ToMeters, 0.0254f);
        editor->nameEdit->setText(QStringLiteral("Brick"));
        editor->cancelButton->click();
    });
    // The name typed before Cancel stays, because edits go straight into the material. Cancel
    // shows only in the return value 0 and the absent thumbnail.
    EXPECT_EQ(gLaunchMaterialEditor(pointer, 0.0254f), 0);
    EXPECT_EQ(QString::fromUtf16(material.Name(1)), QStringLiteral("Brick"));  // nothing undone
    EXPECT_EQ(material.m_ThumbnailLength, 0);

    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<_MEAdvanced*>(dialog);
        ASSERT_NE(editor, nullptr);
        zem::test::saveScreenshotAfter(editor, QStringLiteral("advanced_editor"), 1500);
        editor->okButton->click();
    });
    EXPECT_EQ(gLaunchMaterialEditor(pointer, 1.0f), 1);
    // Asserted and not just expected, since the next lines index into the thumbnail and must not
    // run on an empty one.
    ASSERT_GT(material.m_ThumbnailLength, 3);
    EXPECT_EQ(material.m_pThumbnail[0], 0xFF);  // a JPEG
    EXPECT_EQ(material.m_pThumbnail[1], 0xD8);

    CKyMaterial* none = nullptr;
    // No modal handler is registered for this call: a null material has to return 0 without
    // opening a dialog, which nothing here would close.
    EXPECT_EQ(gLaunchMaterialEditor(none, 1.0f), 0);
}

// Each case turns a single leaf into a procedure with two leaves. The root is selected on opening,
// so the pages compared are those of the procedure itself and not of a leaf.
TEST(AdvancedEditor, TreeLabelsEveryProcedureAndItsChildrenAndStoresPackedPositions) {
    struct Case {
        int type;
        const char* label;
        const char* first;
        const char* second;
        QStringList pages;
    } cases[] = {
        {CKyMaterial::kMarble, "Marble", "Base", "Stripe", {"Marble"}},
        {CKyMaterial::kGranite, "Granite", "Base", "Spot", {"Granite"}},
        {CKyMaterial::kWood, "Wood", "Base", "Ring", {"Wood"}},
        {CKyMaterial::kTile, "Tile", "Base", "Joint", {"Tile"}},
        {CKyMaterial::kBlend, "Blend", "First", "Second", {"Blend"}},
        {CKyMaterial::kAngularBlend, "Angular Blend", "First", "Second", {"Angular Blend"}},
        {CKyMaterial::kFractal, "Fractal", "First", "Second", {"Fractal"}},
        {9, "Procedure", "First", "Second", {"Pattern"}},
    };
    // The last row covers a type without a label of its own: 9 is still accepted by CreateNode and
    // gets the general words Procedure, First and Second and the page Pattern.
    for (const Case& c : cases) {
        CKyMaterial material;
        ASSERT_EQ(material.CreateNode(c.type, 0), 1);
        ShownEditor shown(material);
        QTreeWidgetItem* top = shown.entry({});
        ASSERT_NE(top, nullptr) << c.label;
        EXPECT_EQ(top->text(0), QString::fromLatin1(c.label));
        ASSERT_EQ(top->childCount(), 2) << c.label;
        EXPECT_EQ(shown.entry({0})->text(0), QString::fromLatin1(c.first));
        EXPECT_EQ(shown.entry({1})->text(0), QString::fromLatin1(c.second));
        EXPECT_TRUE(top->isExpanded());
        EXPECT_TRUE(top->isSelected());
        // A packed position holds the depth in the low 16 bits and the path above them, so the
        // root, with depth 0 and path 0, packs to 0.
        EXPECT_EQ(_MEAdvanced::packedPosition(top), 0);
        EXPECT_EQ(_MEAdvanced::packedPosition(shown.entry({0})), 1);            // depth 1, path 0
        EXPECT_EQ(_MEAdvanced::packedPosition(shown.entry({1})), 1 | (1 << 16)); // depth 1, path 1
        EXPECT_EQ(shown.pageTitles(), c.pages) << c.label;
        EXPECT_TRUE(shown.editor->removeProcedure->isEnabled());
    }
}

TEST(AdvancedEditor, SelectingAnEntryMovesTheCurrentNodeAndShowsItsPages) {
    CKyMaterial material;
    material.CreateNode(CKyMaterial::kWood, 0);
    // Moves relative to the wood just created, so the next CreateNode splits its second leaf and
    // leaves the first one alone.
    material.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    material.CreateNode(CKyMaterial::kGranite, 0);  // the ring is a granite of two leaves
    material.SetMaterialTreePtr(CKyMaterial::kRoot);
    ShownEditor shown(material);
    EXPECT_EQ(QString::fromUtf16(material.Name(1)), QString());
    EXPECT_EQ(shown.editor->nameEdit->text(), QString());
    ASSERT_EQ(shown.entry({1})->text(0), QStringLiteral("Granite"));
    EXPECT_EQ(shown.entry({1, 1})->text(0), QStringLiteral("Spot"));
    // The path has one bit per level, with the first step in bit 0. Second child twice gives
    // binary 11, so depth 2 and path 3; the granite's first child would have path 1.
    EXPECT_EQ(_MEAdvanced::packedPosition(shown.entry({1, 1})), 2 | (3 << 16));

    shown.select({1, 1});
    EXPECT_EQ(material.MaterialTreeDepth(), 2);
    EXPECT_EQ(material.MaterialTreePath(), 3);
    EXPECT_EQ(shown.pageTitles(), (QStringList{"Main", "Transparency", "Texture Maps", "Bumps"}));
    EXPECT_FALSE(shown.editor->removeProcedure->isEnabled());
    // The menu brings its entries up to date when it is about to show. Emitting the signal by hand
    // does that for the current selection without opening a popup; otherwise the checks would read
    // old states.
    emit shown.editor->contextMenuStrip1->aboutToShow();
    EXPECT_FALSE(shown.editor->removeToolStripMenuItem->isEnabled());  // a leaf
    EXPECT_TRUE(shown.editor->matchSiblingToolStripMenuItem->isEnabled());

    shown.select({});
    EXPECT_EQ(material.MaterialTreeDepth(), 0);
    emit shown.editor->contextMenuStrip1->aboutToShow();
    EXPECT_TRUE(shown.editor->removeToolStripMenuItem->isEnabled());
    EXPECT_FALSE(shown.editor->matchSiblingToolStripMenuItem->isEnabled());  // the root
}

// The node counts follow from the tree: 1 leaf becomes a tile of 3, a marble in place of the joint
// makes 5, and copying that marble over the base makes 7. Removing the second marble puts one leaf
// where 3 nodes were, giving 5, and removing the root keeps only its first child, the marble of 3.
TEST(AdvancedEditor, NewRemoveAndMatchSiblingRebuildTheTreeAndReturnToTheRoot) {
    CKyMaterial material;
    ShownEditor shown(material);
    _MEAdvanced* e = shown.editor.get();
    EXPECT_EQ(shown.entry({})->text(0), QStringLiteral("Base"));
    EXPECT_EQ(shown.pageTitles().first(), QStringLiteral("Main"));

    // The seven procedures of the menu and of the drop-down, in their order.
    QStringList menuTypes;
    for (QAction* a : e->newToolStripMenuItem->actions()) menuTypes << a->text();
    QStringList stripTypes;
    for (QAction* a : e->addProcedure->menu()->actions()) stripTypes << a->text();
    const QStringList seven = {"Marble", "Granite", "Wood", "Blend", "Angular Blend", "Tile", "Fractal"};
    EXPECT_EQ(menuTypes, seven);
    EXPECT_EQ(stripTypes, seven);

    e->newToolStripMenuItem->actions()[5]->trigger();  // Tile
    EXPECT_EQ(material.NodeCount(), 3);
    EXPECT_EQ(shown.entry({})->text(0), QStringLiteral("Tile"));
    // Needed before each command that is meant for a child, because every rebuild puts the
    // selection back on the root.
    shown.select({1});
    e->addProcedure->menu()->actions()[0]->trigger();  // the joint becomes a marble
    EXPECT_EQ(material.NodeCount(), 5);
    EXPECT_EQ(material.MaterialTreeDepth(), 0) << "a rebuild returns to the root";
    EXPECT_TRUE(shown.entry({})->isSelected());
    EXPECT_EQ(shown.entry({1})->text(0), QStringLiteral("Marble"));

    // Match Sibling on the base (the first child) makes it a copy of the marble joint.
    shown.select({0});
    e->matchSiblingToolStripMenuItem->trigger();
    EXPECT_EQ(material.NodeCount(), 7);
    EXPECT_EQ(shown.entry({0})->text(0), QStringLiteral("Marble"));

    // Removing the marble at the second place collapses it to its first child.
    shown.select({1});
    e->removeProcedure->trigger();
    EXPECT_EQ(material.NodeCount(), 5);
    // A leaf is labelled by its place under the parent. What was the marble's first child now sits
    // second under the tile, so it reads Joint.
    EXPECT_EQ(shown.entry({1})->text(0), QStringLiteral("Joint"));
    shown.select({});
    e->removeToolStripMenuItem->trigger();
    EXPECT_EQ(material.NodeCount(), 3);
    EXPECT_EQ(shown.entry({})->text(0), QStringLiteral("Marble"));
}

TEST(AdvancedEditor, LoadReplacesTheSelectedNodeAndABrokenFileChangesNothing) {
    const QString dir = folder();
    CKyMaterial red;
    // Set while the material is still a single node. The granite's first leaf carries this colour
    // on, which the last check of the test relies on.
    red.SetColor(0.9f, 0.1f, 0.1f);
    red.CreateNode(CKyMaterial::kGranite, 0);
    const QString redPath = dir + QStringLiteral("/red.KyMaterial");
    ASSERT_EQ(red.Write(u16(redPath), 0), 1);
    const QString brokenPath = dir + QStringLiteral("/broken.KyMaterial");
    {
        // The inner scope closes the file before the editor reads it, so the cut-off text is
        // really on disk.
        QFile broken(brokenPath);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<KyMaterial version=\"1\"><Node");
    }

    CKyMaterial material;
    material.CreateNode(CKyMaterial::kBlend, 0);
    material.SetMaterialTreePtr(CKyMaterial::kRoot);
    ShownEditor shown(material);
    zem::test::ScriptedDialogs script;
    // The file dialogs take these in order: the first load gets the broken file, the second the
    // good one.
    script.paths = {brokenPath, redPath};

    shown.select({1});
    shown.editor->loadToolStripMenuItem->trigger();
    EXPECT_EQ(material.NodeCount(), 3) << "a broken file changes nothing";
    ASSERT_EQ(script.count("message"), 1);
    EXPECT_EQ(script.asked.back().title, QStringLiteral("Advanced Material"));
    EXPECT_EQ(script.asked.back().text, QStringLiteral("The material file could not be read. Nothing has been changed."));
    EXPECT_EQ(shown.entry({1})->text(0), QStringLiteral("Second"));
    EXPECT_TRUE(shown.entry({1})->isSelected());

    // Selects nothing again on purpose: the failed load must have left the second child selected,
    // and this load replaces that node.
    shown.editor->loadToolStripMenuItem->trigger();
    ASSERT_EQ(script.count("openFile"), 2);
    EXPECT_EQ(script.count("message"), 1);
    // Entry 0 is the first file dialog; the message about the broken file was recorded after it.
    EXPECT_EQ(script.asked[0].text, QStringLiteral("Material Files (*.KyMaterial *.kymaterial *.KYMATERIAL)"));
    // The leaf gives way to a granite of 3 nodes: 3 - 1 + 3 = 5.
    EXPECT_EQ(material.NodeCount(), 5);
    EXPECT_EQ(shown.entry({1})->text(0), QStringLiteral("Granite"));
    // Depth 2 and path 1 mean second child, then first child.
    ASSERT_EQ(material.SetMaterialTreePtr(2, 1), 1);  // the granite's base, a copy of red
    float rgb[3];
    colorOf(material, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.9f);
}

TEST(AdvancedEditor, SaveWritesTheSelectedSubtreeNamedAfterTheFile) {
    const QString dir = folder();
    CKyMaterial material;
    material.SetName(u"Floor", 1);
    material.CreateNode(CKyMaterial::kMarble, 0);
    material.SetMaterialTreePtr(CKyMaterial::kSecondChild);
    material.SetColor(0.2f, 0.4f, 0.6f);
    material.SetMaterialTreePtr(CKyMaterial::kRoot);
    ShownEditor shown(material);
    // Set on the preview alone, with no signal sent, so finding the cube in the material later
    // shows that saving copies the preview settings over.
    shown.editor->m_pPreview->m_PreviewGeometry = CKyMaterial::kCube;
    zem::test::ScriptedDialogs script;
    const QString path = dir + QStringLiteral("/Vein.KyMaterial");
    // The empty second answer stands for a cancelled dialog.
    script.paths = {path, QString()};

    shown.select({1});
    shown.editor->saveToolStripMenuItem->trigger();
    // Name(0) belongs to the selected node, while the name Floor was set with 1. That is why the
    // first child, selected further down, still has an empty name.
    EXPECT_EQ(QString::fromUtf16(material.Name(0)), QStringLiteral("Vein"));
    EXPECT_EQ(material.m_PreviewGeometry, CKyMaterial::kCube);
    CKyMaterial back;
    ASSERT_EQ(back.Read(u16(path)), 1);
    // Only the selected leaf was written, not the marble of 3 nodes around it.
    EXPECT_EQ(back.NodeCount(), 1);
    float rgb[3];
    back.Color(rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.6f);

    EXPECT_EQ(script.count("message"), 0);

    // Cancelling the dialog writes nothing and renames nothing.
    shown.select({0});
    shown.editor->saveToolStripMenuItem->trigger();
    EXPECT_EQ(QString::fromUtf16(material.Name(0)), QString());
    // Shows that the second dialog did open, so the unchanged name comes from cancelling and not
    // from a command that never ran.
    EXPECT_EQ(script.count("saveFile"), 2);

    // A file that cannot be written (its folder is missing) is reported.
    script.paths = {dir + QStringLiteral("/missing/Base.KyMaterial")};
    shown.select({0});
    shown.editor->saveToolStripMenuItem->trigger();
    ASSERT_EQ(script.count("message"), 1);
    EXPECT_EQ(script.asked.back().text,
              QStringLiteral("The material file could not be written. A file that was there before is unchanged."));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/missing")));
}

TEST(AdvancedEditor, TemplateOpensOnAdvancedAndWritesTheChosenIndex) {
    CKyMaterial material;
    material.m_EditorTemplate = CKyMaterial::kGlossy;
    material.SetName(u"Lacquer", 1);
    ShownEditor shown(material);
    _MEAdvanced* e = shown.editor.get();
    ASSERT_EQ(e->Template->count(), 10);
    EXPECT_EQ(e->Template->currentIndex(), 0);
    EXPECT_EQ(material.m_EditorTemplate, CKyMaterial::kGlossy) << "opening writes nothing";
    EXPECT_EQ(e->nameEdit->text(), QStringLiteral("Lacquer"));
    // Starts at 9 because the box already stands at 0, where setting 0 would signal no change.
    // Ending on 0 checks that this index is written as well.
    for (int index : {9, 3, 0}) {
        e->Template->setCurrentIndex(index);
        EXPECT_EQ(material.m_EditorTemplate, index);
    }
    // Without clearing, the typed letters would be added to Lacquer.
    e->nameEdit->clear();
    QTest::keyClicks(e->nameEdit, QStringLiteral("Tar"));
    EXPECT_EQ(QString::fromUtf16(material.Name(1)), QStringLiteral("Tar"));
}

TEST(AdvancedEditor, PreviewSettingsChosenInThePreviewAreCopiedIntoTheMaterial) {
    CKyMaterial material;
    material.m_PreviewGeometry = CKyMaterial::kCube;
    material.m_PreviewScale = 0.25f;
    ShownEditor shown(material);
    _MEPreview* preview = shown.editor->m_pPreview;
    EXPECT_EQ(preview->m_PreviewGeometry, CKyMaterial::kCube) << "the preview starts with the material's settings";
    EXPECT_FLOAT_EQ(preview->m_PreviewScale, 0.25f);
    preview->m_PreviewGeometry = CKyMaterial::kSlab;
    preview->m_PreviewScale = 2.0f;
    preview->m_PreviewEngine = 1;
    // Assigning the fields notifies nobody; this signal is what makes the editor copy them into
    // the material and rebuild the preview.
    emit preview->PreviewGeometryChanged(preview);
    EXPECT_EQ(material.m_PreviewGeometry, CKyMaterial::kSlab);
    EXPECT_FLOAT_EQ(material.m_PreviewScale, 2.0f);
    EXPECT_EQ(material.m_PreviewEngine, 1);
    const CKyMaterial rendered = preview->Preview()->Material(1);
    EXPECT_EQ(rendered.m_PreviewGeometry, CKyMaterial::kSlab) << "the preview was rebuilt";

    // Another material replaces the edited one; with bChange the preview shows it at once.
    CKyMaterial other;
    other.SetColor(0.0f, 0.5f, 0.0f);
    // With 0 the editor switches to the new material but the preview keeps the old one; the same
    // call with 1 further down refreshes it.
    shown.editor->SetMaterial(&other, 0);
    EXPECT_EQ(shown.editor->Material(), &other);
    float rgb[3];
    preview->Preview()->Material(1).Color(rgb);
    EXPECT_NE(rgb[1], 0.5f) << "not yet shown";
    shown.editor->SetMaterial(&other, 1);
    preview->Preview()->Material(1).Color(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.5f);
    // The local other is declared after shown and so is destroyed before it. Pointing the editor
    // back at material keeps it from holding a dead pointer while it closes.
    shown.editor->SetMaterial(&material, 0);
}

TEST(AdvancedEditor, TheDrawingUnitReachesThePreviewAndEveryScaleControl) {
    CKyMaterial material;
    material.CreateNode(CKyMaterial::kTile, 0);
    material.SetMaterialTreePtr(CKyMaterial::kRoot);
    // Scales are stored in metres and shown in the drawing unit: 0.3048 / 0.0254 = 12 inches and
    // 0.1524 / 0.0254 = 6.
    const float tile[3] = {0.3048f, 0.1524f, 0.0f};
    material.SetNodeScale(tile);
    ShownEditor shown(material, 0.0254f);  // inches
    _MEAdvanced* e = shown.editor.get();
    // The root is a tile, so the other controls belong to pages not shown now, yet they must have
    // the unit too, ready for when another node is selected.
    for (zem::ScaleControlCore* c : std::initializer_list<zem::ScaleControlCore*>{
             e->scaleControl, e->bumpScale, e->tileScale, e->jointScale, e->texTileSize, e->blendTileSize}) {
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(c->m_ToMeters, 0.0254f) << qPrintable(c->objectName());
        EXPECT_TRUE(c->Locked()) << qPrintable(c->objectName());
    }
    EXPECT_EQ(e->tileScale->Title(), QStringLiteral("Scale"));
    EXPECT_EQ(e->jointScale->Title(), QStringLiteral("Joint"));
    EXPECT_EQ(e->tileScale->scaleX->displayText(), QStringLiteral("12.000"));
    EXPECT_EQ(e->tileScale->scaleY->displayText(), QStringLiteral("6.000"));
    EXPECT_FLOAT_EQ(e->m_pPreview->m_ToMeters, 0.0254f);
    // The unit may also change while the editor is open, and has to reach the controls and the
    // preview without reopening it.
    e->SetToMeters(1.0f);
    EXPECT_FLOAT_EQ(e->blendTileSize->m_ToMeters, 1.0f);
    EXPECT_FLOAT_EQ(e->m_pPreview->m_ToMeters, 1.0f);
}
