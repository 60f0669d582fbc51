// The advanced editor's "Texture Maps" and "Bumps" pages.
#include "AdvancedEditorFixture.h"

#include "lighting/KyColorPicker/ColorSwatch.h"
#include "materials/advanced/AdvancedBumpsPage.h"
#include "materials/advanced/AdvancedMapsPage.h"
#include "materials/editors/_MEScaleControl.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "materials/preview/CMaterialPreview.h"
#include "materials/preview/_MEPreview.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <kyobjects/CKyMaterialImage.h>
#include <kyobjects/SettingsStore.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <optional>

using advanced_test::ShownEditor;

namespace {

QString folder() { return QString::fromStdString(zem::test::makeTempFolder("maps").string()); }

// Writes a solid-colour picture and returns its path. QImage::save picks the file format from the
// suffix, so name needs one, such as ".png". A failed save is only recorded as a test failure; the
// path comes back regardless.
QString picture(const QString& dir, const QString& name, int width = 8, int height = 8) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 90));
    const QString path = dir + u'/' + name;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// The pointer leads into the string's own buffer, so s has to outlive its use and stay unmodified.
// A temporary passed here lasts until the end of the calling expression, which is enough for a
// direct function argument.
const char16_t* u16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

// A material whose root has maps loaded from the given files at positions 0, 1, ...
void addMaps(CKyMaterial& material, const QStringList& files) {
    int pos = 0;
    for (const QString& file : files) {
        CKyMaterialImage map;
        // ASSERT leaves only this helper, not the calling test, so after a failed load the test
        // goes on with the maps added so far.
        ASSERT_GT(map.Load(u16(file)), 0) << file.toStdString();
        material.SetImage(pos++, &map);
    }
}

// Gives the bare file name without its folder, or an empty string for a position without a map, so
// a comparison against an expected name fails cleanly there.
QString fileAt(const CKyMaterial& material, int pos) {
    CKyMaterialImage map;
    if (!material.GetImage(map, pos)) return {};
    return QFileInfo(QString::fromUtf16(map.FileName())).fileName();
}

zem::AdvancedMapsPage* mapsOf(ShownEditor& shown) { return shown.editor->mapsPage; }

}  // namespace

// Two maps are present at the start, so two places are left for the four picked files. The broken
// one uses up no place: c.png lands at position 2, d.png at 3, and e.png is dropped.
TEST(AdvancedMaps, AddingStopsAtFourMapsSkipsBrokenFilesAndSelectsTheLastAdded) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "a.png"), picture(dir, "b.png")});
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    ASSERT_EQ(page->mapList->topLevelItemCount(), 2);
    // -1 stands for no selection; opening the editor on a material with maps selects none of them.
    EXPECT_EQ(page->SelectedIndex(), -1);
    EXPECT_FALSE(page->tabControl2->isVisibleTo(page)) << "no sub-pages without a selected map";
    EXPECT_FALSE(page->removeMap->isEnabled());

    // The file exists and has a picture's suffix, but its bytes are no image, so it is the
    // decoding that fails and not the opening.
    QFile broken(dir + QStringLiteral("/broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    zem::test::ScriptedDialogs script;
    // Each inner list answers one multi-file dialog. The broken file comes first to show that a
    // failed load does not end the loop over the remaining files.
    script.pathLists = {{broken.fileName(), picture(dir, "c.png"), picture(dir, "d.png"), picture(dir, "e.png")}};
    // The tool bar creates the button for an action itself, so it has to be asked for the widget
    // before the button's own text can be checked.
    auto* addButton = qobject_cast<QToolButton*>(page->mapToolStrip->widgetForAction(page->addMap));
    ASSERT_NE(addButton, nullptr);
    EXPECT_EQ(addButton->text(), QStringLiteral("Add Map...")) << "the button that opens a dialog says so";
    page->addMap->trigger();
    // Stops the test if no dialog was asked for, since the next line indexes the first request.
    ASSERT_EQ(script.count("openFiles"), 1);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("Select Texture Maps"));
    EXPECT_EQ(script.count("message"), 0) << "a file that does not load is skipped silently";
    EXPECT_EQ(page->mapList->topLevelItemCount(), 4);
    EXPECT_EQ(fileAt(material, 2), QStringLiteral("c.png"));
    EXPECT_EQ(fileAt(material, 3), QStringLiteral("d.png"));
    EXPECT_EQ(page->SelectedIndex(), 3);
    EXPECT_TRUE(page->tabControl2->isVisibleTo(page));
    EXPECT_FALSE(page->addMap->isEnabled()) << "a fifth map is never added";
    EXPECT_EQ(page->mapList->topLevelItem(2)->text(0), dir + QStringLiteral("/c.png"));
    EXPECT_FALSE(page->mapList->topLevelItem(2)->icon(0).isNull());
    // The folder of the picked files is kept on the editor, not on the page.
    EXPECT_EQ(shown.editor->m_pInitialDirectory, dir);
    // The page has to be the current tab, or the screenshot would show another one.
    shown.editor->tabControl1->setCurrentWidget(page);
    zem::test::saveScreenshotAfter(shown.editor.get(), QStringLiteral("advanced_maps"), 1500);
}

// The tile height follows the picture's proportions: 1024 by 512 is two to one, so a width of
// 0.3048 m (one foot) gives a height of 0.3048 * 512 / 1024 = 0.1524 m.
TEST(AdvancedMaps, ANewMapTakesTheTileWidthItsPictureHeightAndTheAutoEmbedSetting) {
    struct Case {
        // No value means that the setting is absent from the store, which has to act like 1: the
        // new map is embedded.
        std::optional<int> embedSetting;
        int embedded;
    } cases[] = {{std::nullopt, 1}, {0, 0}, {1, 1}};
    const QString dir = folder();
    const QString wide = picture(dir, "wide.png", 1024, 512);
    for (const Case& c : cases) {
        // The setting is put in place before the map is added. It lives outside the fixture and
        // would carry over from one case to the next, so each case writes or removes it
        // explicitly.
        SettingsStore store;
        if (c.embedSetting) ASSERT_TRUE(store.writeInt(u"Embed", *c.embedSetting));
        else store.remove(u"Embed");
        CKyMaterial material;
        ShownEditor shown(material);
        zem::test::ScriptedDialogs script;
        script.pathLists = {{wide}};
        mapsOf(shown)->addMap->trigger();
        CKyMaterialImage map;
        ASSERT_EQ(material.GetImage(map, 0), 1);
        EXPECT_FLOAT_EQ(map.TileWidth(), 0.3048f);
        EXPECT_FLOAT_EQ(map.TileHeight(), 0.1524f);
        EXPECT_EQ(map.Embedded(), c.embedded);
    }
}

// Traced by file number: 0 1 2 3 becomes 0 2 3 after removing position 1, then 0 3 2 after moving
// position 1 down, and 2 0 3 after moving that same map up twice.
TEST(AdvancedMaps, RemoveMovesTheFollowingMapsDownAndMovesSwapNeighbours) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "0.png"), picture(dir, "1.png"), picture(dir, "2.png"), picture(dir, "3.png")});
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    // A map in the middle has a neighbour on both sides, so both move actions are available.
    page->Select(1);
    EXPECT_TRUE(page->moveUp->isEnabled());
    EXPECT_TRUE(page->moveDown->isEnabled());
    page->removeMap->trigger();
    EXPECT_EQ(fileAt(material, 0), QStringLiteral("0.png"));
    EXPECT_EQ(fileAt(material, 1), QStringLiteral("2.png"));
    EXPECT_EQ(fileAt(material, 2), QStringLiteral("3.png"));
    // After the shift the last position must be empty; otherwise 3.png would be present twice, at
    // positions 2 and 3.
    EXPECT_EQ(material.HasImage(3), 0);
    EXPECT_EQ(page->mapList->topLevelItemCount(), 3);
    // With three maps left there is room again, so adding, which is blocked at four, comes back.
    EXPECT_TRUE(page->addMap->isEnabled());

    page->Select(1);
    page->moveDown->trigger();
    EXPECT_EQ(fileAt(material, 1), QStringLiteral("3.png"));
    EXPECT_EQ(fileAt(material, 2), QStringLiteral("2.png"));
    EXPECT_EQ(page->SelectedIndex(), 2) << "the moved map stays selected";
    EXPECT_FALSE(page->moveDown->isEnabled());
    EXPECT_TRUE(page->tabControl2->isVisibleTo(page));
    // The second trigger works on the same map only because the selection follows it from position
    // 2 to 1; if the selection stayed behind, 2.png would not reach the top.
    page->moveUp->trigger();
    page->moveUp->trigger();
    EXPECT_EQ(fileAt(material, 0), QStringLiteral("2.png"));
    EXPECT_EQ(page->SelectedIndex(), 0);
    EXPECT_FALSE(page->moveUp->isEnabled());
}

// The same two number boxes write different fields depending on the map type: strength and bump
// for type 0, the normal bump for type 1, displacement height and facet size for type 2. Changing
// the type also relabels, hides or disables controls.
TEST(AdvancedMaps, MapTypeDecidesWhatTheStrengthAndBumpBoxesMeanAndStore) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "h.png"), picture(dir, "i.png")});
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    page->Select(0);
    ASSERT_EQ(page->mapType->currentIndex(), 0);
    EXPECT_EQ(page->mapStrengthLabel->text(), QStringLiteral("Strength:"));
    EXPECT_FALSE(page->zOffset->isVisibleTo(page));
    page->mapStrength->setValue(0.4);
    page->mapBump->setValue(-2.5);
    CKyMaterialImage map;
    // The map is fetched again before each group of checks, so that they see what the material
    // holds after the latest edits.
    material.GetImage(map, 0);
    EXPECT_FLOAT_EQ(map.Strength(), 0.4f);
    EXPECT_FLOAT_EQ(map.Bump(), -2.5f);
    EXPECT_TRUE(page->colorChannel->isEnabled());

    page->mapType->setCurrentIndex(1);  // normal
    EXPECT_FALSE(page->mapStrength->isVisibleTo(page));
    EXPECT_EQ(page->mapBumpLabel->text(), QStringLiteral("Bump:"));
    page->mapBump->setValue(3.0);
    material.GetImage(map, 0);
    EXPECT_EQ(map.MapType(), 1);
    EXPECT_FLOAT_EQ(map.NormalBump(), 3.0f);
    // The normal bump has a field of its own: storing 3.0 there leaves the earlier -2.5 in place
    // for the plain type.
    EXPECT_FLOAT_EQ(map.Bump(), -2.5f);
    EXPECT_FALSE(page->colorChannel->isEnabled());
    EXPECT_TRUE(page->invertChannels->isEnabled());
    EXPECT_FALSE(page->transparentMask->isEnabled());

    // The preview shape is still the sphere after the switch to a normal map; choosing
    // displacement is what changes it to a cube.
    EXPECT_EQ(material.m_PreviewGeometry, CKyMaterial::kSphere);
    page->mapType->setCurrentIndex(2);  // displacement
    EXPECT_EQ(material.m_PreviewGeometry, CKyMaterial::kCube);
    EXPECT_EQ(shown.editor->m_pPreview->Preview()->Material(1).m_PreviewGeometry, CKyMaterial::kCube)
        << "the preview was rebuilt on a cube";
    EXPECT_EQ(page->mapStrengthLabel->text(), QStringLiteral("Height (mm):"));
    EXPECT_EQ(page->mapBumpLabel->text(), QStringLiteral("Facet Size (mm):"));
    EXPECT_TRUE(page->zOffset->isVisibleTo(page));
    EXPECT_EQ(page->mapStrength->displayText(), QStringLiteral("10.00"));  // the default 0.01 m
    // Height and facet size are entered in millimetres and stored in metres, so 5.0 becomes 0.005
    // and 2.0 becomes 0.002. The offset is stored as typed, -0.5.
    page->mapStrength->setValue(5.0);
    page->mapBump->setValue(2.0);
    page->zOffset->setValue(-0.5);
    material.GetImage(map, 0);
    EXPECT_FLOAT_EQ(map.DisplacementHeight(), 0.005f);
    EXPECT_FLOAT_EQ(map.FacetSize(), 0.002f);
    EXPECT_FLOAT_EQ(map.ZOffset(), -0.5f);
    CKyMaterialImage other;
    material.GetImage(other, 1);
    EXPECT_EQ(other.MapType(), 0) << "only the selected map changes";
}

// Covers three kinds of list row: a linked map shows its full path, a map that is only embedded
// shows "Embedded", and a linked map whose file is gone keeps its path but has no icon.
TEST(AdvancedMaps, ListShowsFileNamesOrEmbeddedAndAMissingPictureLeavesNoIcon) {
    const QString dir = folder();
    const QString gone = picture(dir, "gone.png");
    CKyMaterial saved;
    addMaps(saved, {gone, picture(dir, "kept.png")});
    // Turns the second map from linked to embedded only, so that the saved material carries one
    // map of each kind.
    CKyMaterialImage embeddedOnly;
    saved.GetImage(embeddedOnly, 1);
    embeddedOnly.SetLinked(0);
    embeddedOnly.SetEmbedded(1);
    saved.SetImage(1, &embeddedOnly);
    // A material file holds the first map as a link only; its picture is gone when it is read.
    const QString file = dir + QStringLiteral("/linked.KyMaterial");
    ASSERT_EQ(saved.Write(u16(file), 0), 1);
    // The picture is deleted after the material was written and before it is read back. Any
    // earlier and the map could not have been loaded and saved; any later and reading would still
    // find the file.
    ASSERT_TRUE(QFile::remove(gone));
    CKyMaterial material;
    ASSERT_EQ(material.Read(u16(file)), 1);
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    ASSERT_EQ(page->mapList->topLevelItemCount(), 2);
    EXPECT_EQ(page->mapList->topLevelItem(0)->text(0), gone);
    EXPECT_TRUE(page->mapList->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(page->mapList->topLevelItem(1)->text(0), QStringLiteral("Embedded"));
    EXPECT_FALSE(page->mapList->topLevelItem(1)->icon(0).isNull()) << "drawn from the embedded bytes";
    // Selecting a map without a picture has to work too; the button on its page is then left
    // without an icon.
    page->Select(0);
    EXPECT_TRUE(page->imageButton->icon().isNull());
}

TEST(AdvancedMaps, StorageMenuTicksTheMapsStorageAndChangesIt) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "s.png")});
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    page->Select(0);
    // Each menu item stands for one pair of flags: embedded only is 0 and 1, both is 1 and 1,
    // linked only is 1 and 0.
    struct Case {
        QAction* item;
        int linked;
        int embedded;
    } cases[] = {{page->embeddedItem, 0, 1}, {page->linkedAndEmbeddedItem, 1, 1}, {page->linkedItem, 1, 0}};
    for (const Case& c : cases) {
        c.item->trigger();
        CKyMaterialImage map;
        material.GetImage(map, 0);
        EXPECT_EQ(map.Linked(), c.linked);
        EXPECT_EQ(map.Embedded(), c.embedded);
        // A width above zero shows that the map still has its picture after the change of storage.
        EXPECT_GT(map.Width(), 0);
        // The ticks are brought up to date when the menu is about to open. Emitting the signal by
        // hand runs that step without putting a popup on the screen.
        emit page->mapMenu->aboutToShow();
        // Exactly one of the three items may be ticked, the one just triggered; the other two have
        // to lose their ticks.
        for (QAction* a : {page->embeddedItem, page->linkedAndEmbeddedItem, page->linkedItem})
            EXPECT_EQ(a->isChecked(), a == c.item) << qPrintable(a->text());
    }
}

TEST(AdvancedMaps, SubPagesWriteTheSelectedMap) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "p.png"), picture(dir, "q.png")});
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    // The second map is selected rather than the first, so an edit that wrongly went to position 0
    // would show up in the checks on the first map.
    page->Select(1);
    page->mirrorTiles->setChecked(true);
    // The box takes degrees and the map stores radians: 90 degrees becomes pi / 2, about 1.5708.
    page->texRotation->setValue(90.0);
    page->textOffsetX->setValue(0.25);
    page->specularChannel->setChecked(true);
    page->reverseMask->setChecked(true);
    // The mask colour only becomes available with a mask type that uses it: it is disabled under
    // type 0 and enabled under type 1.
    EXPECT_FALSE(page->maskColor->isEnabled());
    page->maskType->setCurrentIndex(1);
    EXPECT_TRUE(page->maskColor->isEnabled());
    EXPECT_TRUE(page->maskBlur->isEnabled());
    page->maskSensitivity->setValue(0.3);
    ASSERT_TRUE(page->tileSizeApplyAll->isEnabled());
    shown.editor->texTileSize->scaleX->setValue(0.5);  // locked: both axes
    CKyMaterialImage map;
    material.GetImage(map, 1);
    EXPECT_EQ(map.MirrorTiles(), 1);
    EXPECT_NEAR(map.Rotation(), 3.1415927f / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(map.OffsetX(), 0.25f);
    EXPECT_EQ(map.SpecularChannel(), 1);
    EXPECT_EQ(map.ReverseMask(), 1);
    EXPECT_EQ(map.MaskType(), 1);
    EXPECT_FLOAT_EQ(map.MaskSensitivity(), 0.3f);
    EXPECT_FLOAT_EQ(map.TileWidth(), 0.5f);
    EXPECT_FLOAT_EQ(map.TileHeight(), 0.5f);
    CKyMaterialImage first;
    material.GetImage(first, 0);
    EXPECT_EQ(first.MirrorTiles(), 0);
    EXPECT_FLOAT_EQ(first.TileWidth(), 0.3048f);
    // Applying to all copies the selected map's tile size to the others, so the first map goes
    // from 0.3048 to 0.5 although it is not selected.
    page->tileSizeApplyAll->click();
    material.GetImage(first, 0);
    EXPECT_FLOAT_EQ(first.TileWidth(), 0.5f);

    // The first map was never mirrored or rotated, so its values differ from those typed for the
    // second one; stale controls would still show a tick and 90 degrees.
    page->Select(0);
    EXPECT_FALSE(page->mirrorTiles->isChecked()) << "the sub-pages show the selected map";
    EXPECT_EQ(page->texRotation->displayText(), QStringLiteral("0.000"));
}

// Only the picture is replaced. The strength of 0.3 is set beforehand to see that it survives, and
// the new 16 by 4 picture differs in size from the 8 by 8 one, so the width tells which of them is
// loaded.
TEST(AdvancedMaps, ImageButtonLoadsANewPictureIntoTheSelectedMapKeepingItsSettings) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "old.png")});
    CKyMaterialImage map;
    material.GetImage(map, 0);
    map.SetStrength(0.3f);
    material.SetImage(0, &map);
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    page->Select(0);
    zem::test::ScriptedDialogs script;
    const QString fresh = picture(folder(), "new.png", 16, 4);
    // This dialog picks a single file, so its answer goes into paths; the dialog for adding maps
    // takes several and is answered from pathLists.
    script.paths = {fresh};
    page->imageButton->click();
    EXPECT_EQ(script.asked.at(0).title, QStringLiteral("Select Texture Map"));
    material.GetImage(map, 0);
    EXPECT_EQ(QString::fromUtf16(map.FileName()), fresh);
    EXPECT_EQ(map.Width(), 16);
    EXPECT_FLOAT_EQ(map.Strength(), 0.3f);
    EXPECT_EQ(page->SelectedIndex(), 0);
    EXPECT_EQ(page->mapList->topLevelItem(0)->text(0), fresh);
}

// The rows of the list are in the order of the pattern constants, so a constant serves directly as
// a row index. Ticking a row sets the material's flag, selects the pattern and brings up its
// strength and scale.
TEST(AdvancedBumps, TickingAPatternStoresItSelectsItAndShowsItsStrengthAndScale) {
    CKyMaterial material;
    // Marbled is set before the editor opens, to show that the ticks are read from the material.
    // It is never selected below, so its strength has to stay at 1.0.
    material.SetMarbled(1);
    ShownEditor shown(material);
    zem::AdvancedBumpsPage* page = shown.editor->bumpsPage;
    ASSERT_EQ(page->listView1->topLevelItemCount(), 5);
    EXPECT_EQ(page->listView1->headerItem()->text(0), QStringLiteral("Pattern"));
    EXPECT_EQ(page->listView1->topLevelItem(4)->text(0), QStringLiteral("Pyramid"));
    EXPECT_EQ(page->listView1->topLevelItem(3)->checkState(0), Qt::Checked);
    EXPECT_FALSE(page->bumpStrength->isVisibleTo(page)) << "nothing selected";

    struct Case {
        int pattern;
        // A pointer to the getter lets one loop read a different flag of the material for each
        // pattern.
        int (CKyMaterial::*flag)() const;
        // Pyramid is the one pattern in this table for which the scale control hides its Z axis; Z
        // is still stored along with X while the axes are locked.
        bool zShown;
    } cases[] = {{CKyMaterial::kSandpaper, &CKyMaterial::Sandpaper, true},
                 {CKyMaterial::kRubble, &CKyMaterial::Rubble, true},
                 {CKyMaterial::kWrinkled, &CKyMaterial::Wrinkled, true},
                 {CKyMaterial::kPyramid, &CKyMaterial::Pyramid, false}};
    for (const Case& c : cases) {
        QTreeWidgetItem* item = page->listView1->topLevelItem(c.pattern);
        item->setCheckState(0, Qt::Checked);
        EXPECT_EQ((material.*c.flag)(), 1) << c.pattern;
        EXPECT_EQ(page->SelectedPattern(), c.pattern);
        EXPECT_TRUE(page->bumpStrength->isVisibleTo(page));
        EXPECT_TRUE(shown.editor->bumpScale->isVisibleTo(page));
        EXPECT_EQ(shown.editor->bumpScale->VisibleZ(), c.zShown) << c.pattern;
        // Each pattern gets a strength of its own, for example -2.0 for row 1 and -3.5 for row 4,
        // so a value stored under the wrong pattern is noticed.
        page->bumpStrength->setValue(-1.5 - 0.5 * c.pattern);
        EXPECT_FLOAT_EQ(material.BumpStrength(c.pattern), -1.5f - 0.5f * static_cast<float>(c.pattern));
        shown.editor->bumpScale->scaleX->setValue(0.04);
        float scale[3];
        material.BumpScale(c.pattern, scale);
        EXPECT_FLOAT_EQ(scale[0], 0.04f);
        EXPECT_FLOAT_EQ(scale[2], 0.04f) << "locked axes move together";
    }
    EXPECT_FLOAT_EQ(material.BumpStrength(CKyMaterial::kMarbled), 1.0f) << "other patterns keep theirs";
    // Rubble is unticked here although Pyramid was the last one ticked, and the strength box
    // disappears all the same.
    page->listView1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(material.Rubble(), 0);
    EXPECT_FALSE(page->bumpStrength->isVisibleTo(page)) << "a cleared pattern hides its values";
}

TEST(AdvancedMaps, MaskColourFollowsThePickerLiveAndIsRestoredOnCancel) {
    const QString dir = folder();
    CKyMaterial material;
    addMaps(material, {picture(dir, "m.png")});
    CKyMaterialImage map;
    material.GetImage(map, 0);
    // The mask type is set to colour up front because the colour button is disabled under the
    // initial type, and clicking a disabled button does nothing.
    map.SetMaskType(CKyImageMap::kMaskColor);
    map.SetMaskColor(0.0f, 0.0f, 1.0f);
    material.SetImage(0, &map);
    ShownEditor shown(material);
    zem::AdvancedMapsPage* page = mapsOf(shown);
    page->Select(0);
    EXPECT_EQ(page->maskColor->m_Col, QColor(0, 0, 255));
    // Cancelling comes first on purpose: it has to bring green back to 0, so the accepting pass
    // starts from the same blue. In the other order the cancelled pass would return to a green of
    // 1.0.
    for (bool accept : {false, true}) {
        // Starts at zero, so if the callback never runs, the check for 1.0 after the click fails.
        float during[3] = {};
        // The callback has to be in place before the click, which does not return until the modal
        // picker closes.
        zem::test::whenModal(
            [&](QDialog* dialog) {
                auto* green = dialog->findChild<QSpinBox*>(QStringLiteral("greenEdit"));
                ASSERT_NE(green, nullptr);
                green->setValue(255);
                // Reads the material while the picker is still open: a green of 255 must already
                // be stored as 1.0, before anything is accepted.
                CKyMaterialImage live;
                material.GetImage(live, 0);
                live.MaskColor(during);
                if (accept) dialog->accept();
                else dialog->reject();
            },
            QStringLiteral("ColorPicker1"));
        page->maskColor->click();
        EXPECT_FLOAT_EQ(during[1], 1.0f) << "stored at once";
        material.GetImage(map, 0);
        float after[3];
        map.MaskColor(after);
        EXPECT_FLOAT_EQ(after[1], accept ? 1.0f : 0.0f) << accept;
        EXPECT_EQ(page->maskColor->m_Col.green(), accept ? 255 : 0) << accept;
    }
}
