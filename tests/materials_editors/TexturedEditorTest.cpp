/*
 * Checks how picture files become maps of a material, first with _METextureSet used directly and
 * then with _METextured run through gEditTexturedMaterial. The tests write small pictures to a
 * temporary folder and queue their paths in ScriptedDialogs, which answers the file dialogs.
 * GetMaps takes the queued paths, sorts them into kinds by their text and adds them to both the
 * editor and the material, so m_pMaterial must be set before it is called. Later edits go through
 * the widgets and are read back from the material.
 */
#include "materials/editors/MaterialEditorExports.h"
#include "materials/editors/_METextureSet.h"
#include "materials/editors/_METextured.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Writes a small picture of the given size and returns its path.
QString picture(const QString& folder, const QString& name, int width = 8, int height = 8) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(180, 120, 60));
    const QString path = folder + u'/' + name;
    // QImage::save picks the file format from the suffix of the name, so .png, .jpg and .bmp give
    // real files of those types.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// Tests call this once and keep the result, because they compare it later with the folder the
// editor remembers.
QString folder() { return QString::fromStdString(zem::test::makeTempFolder("maps").string()); }

}  // namespace

// The table pins the less obvious results: -1 marks a file to skip, lower-case _nrm does not count
// as a normal map and falls back to colour, and /maps_b0/ makes stone.png a bump map although the
// marker is in the folder name.
TEST(TextureSet, ClassifiesByCaseSensitiveSubstringsOfTheWholePath) {
    struct Case {
        const char* path;
        int kind;
    } cases[] = {
        {"/m/wall_NORM.png", _METextureSet::kNormal}, {"/m/wall_NRM.png", _METextureSet::kNormal},
        {"/m/wall_OCC.png", -1},                       {"/m/wall.jpg", _METextureSet::kColor},
        {"/maps_b0/stone.png", _METextureSet::kBump},  {"/m/stone_nrm.png", _METextureSet::kColor},
        {"/m/a_SPEC.png", _METextureSet::kSpecular},   {"/m/a_s1.png", _METextureSet::kSpecular},
        {"/m/a_DISP.png", _METextureSet::kDisplacement}, {"/m/a_o0.png", _METextureSet::kOpacity},
        {"/m/a_NORM_OCC.png", _METextureSet::kNormal},  // first rule wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(_METextureSet::ClassifyPath(QString::fromLatin1(c.path)), c.kind) << c.path;
}

TEST(TextureSet, GetMapsSkipsOcclusionKeepsOrderAndSizesTilesFromTheFirstPicture) {
    const QString dir = folder();
    zem::test::ScriptedDialogs script;
    // The first picture is twice as wide as it is high while the others are square, so the tile
    // sizes below show which picture they came from.
    script.pathLists = {{picture(dir, "wall_NORM.png", 2048, 1024), picture(dir, "wall_OCC.png"),
                         picture(dir, "wall.jpg")}};
    CKyMaterial material;
    _METextureSet editor;
    editor.m_pMaterial = &material;
    ASSERT_EQ(editor.GetMaps(), 1);
    // Three files were chosen, but the _OCC one takes no position: the .jpg follows directly as
    // map 1.
    ASSERT_EQ(editor.m_Index, 2);
    EXPECT_EQ(_METextureSet::KindOf(*editor.m_ppImage[0]), _METextureSet::kNormal);
    EXPECT_EQ(_METextureSet::KindOf(*editor.m_ppImage[1]), _METextureSet::kColor);
    EXPECT_EQ(editor.m_pInitialDirectory, dir);
    for (int pos = 0; pos < 2; ++pos) {
        EXPECT_TRUE(material.HasImage(pos));
        // The width is 0.3048 m and the height follows the first picture: 0.3048 * 1024 / 2048 =
        // 0.1524. Map 1 gets the same size although its own picture is square.
        EXPECT_FLOAT_EQ(material.MapTileWidth(pos), 0.3048f);
        EXPECT_FLOAT_EQ(material.MapTileHeight(pos), 0.1524f);
    }
    EXPECT_FALSE(material.HasImage(2));
}

TEST(TextureSet, OpacityFileSetsIorOneButTheMenuDoesNot) {
    const QString dir = folder();
    zem::test::ScriptedDialogs script;
    script.pathLists = {{picture(dir, "leaf_o0.png")}};
    CKyMaterial material;
    material.SetIOR(1.5f);
    _METextureSet editor;
    editor.m_pMaterial = &material;
    ASSERT_EQ(editor.GetMaps(), 1);
    // Loading a file recognised as opacity by its name lowers the material's IOR from 1.5 to 1.
    EXPECT_FLOAT_EQ(material.IOR(), 1.0f);
    CKyMaterialImage map;
    material.GetImage(map, 0);
    EXPECT_TRUE(map.TransparencyChannel());
    EXPECT_TRUE(map.TransparentMask());

    // A second GetMaps call adds to the maps already held, so bark.png becomes map 1 and
    // leaf_o0.png stays map 0.
    script.pathLists = {{picture(dir, "bark.png")}};
    ASSERT_EQ(editor.GetMaps(), 1);
    // Put back to 1.5 so that a change made by the menu action would show.
    material.SetIOR(1.5f);
    editor.show();
    // The menu action works on the selected row, and rows stand in the same order as the maps.
    editor.listView1->topLevelItem(1)->setSelected(true);
    editor.kindItems[_METextureSet::kOpacity]->trigger();
    EXPECT_FLOAT_EQ(material.IOR(), 1.5f);
    material.GetImage(map, 1);
    EXPECT_EQ(_METextureSet::KindOf(map), _METextureSet::kOpacity);
    EXPECT_EQ(editor.listView1->topLevelItem(1)->text(0), QStringLiteral("Opacity"));
    editor.reject();
}

TEST(TextureSet, FifthAndSixthFilesAreIgnoredOnceFourAreHeld) {
    const QString dir = folder();
    zem::test::ScriptedDialogs script;
    QStringList six;
    for (int i = 0; i < 6; ++i) six << picture(dir, QStringLiteral("t%1.png").arg(i));
    script.pathLists = {six};
    CKyMaterial material;
    _METextureSet editor;
    editor.m_pMaterial = &material;
    // The call still reports 1 when some of the chosen files are left out.
    EXPECT_EQ(editor.GetMaps(), 1);
    EXPECT_EQ(editor.m_Index, 4);
    // Four maps fill positions 0 to 3, so nothing may be stored at position 4.
    EXPECT_TRUE(material.HasImage(3));
    EXPECT_FALSE(material.HasImage(4));
    editor.show();
    // Emitted by hand because the menu is not popped up here; its items are brought up to date on
    // this signal. Adding is off with four maps held, and removing is off with no row selected.
    emit editor.contextMenuStrip1->aboutToShow();
    EXPECT_FALSE(editor.addMapsItem->isEnabled());
    EXPECT_FALSE(editor.removeMapItem->isEnabled());
    EXPECT_TRUE(editor.linkedEmbeddedItem->isChecked());
    editor.reject();
}

TEST(TextureSet, LockedTileSizeKeepsItsRatioAndReachesEveryMap) {
    const QString dir = folder();
    zem::test::ScriptedDialogs script;
    script.pathLists = {{picture(dir, "a.png", 200, 100), picture(dir, "a_b0.png")}};
    CKyMaterial material;
    _METextureSet editor;
    editor.m_pMaterial = &material;
    editor.m_ToMeters = 0.3048f;  // a foot drawing: the first tile is 1 x 0.5 feet
    ASSERT_EQ(editor.GetMaps(), 1);
    editor.show();
    // The boxes show drawing units: 0.3048 m / 0.3048 = 1 wide and, for a 200 x 100 picture, 0.5
    // high.
    EXPECT_EQ(editor.TileX->displayText(), QStringLiteral("1.0000"));
    EXPECT_EQ(editor.TileY->displayText(), QStringLiteral("0.5000"));
    // With the lock on, height follows width at 2:1, so 2 gives 1. In metres that is 2 * 0.3048 =
    // 0.6096 by 0.3048, checked on map 1 to show that the size is shared.
    editor.TileX->setValue(2.0);
    EXPECT_EQ(editor.TileY->displayText(), QStringLiteral("1.0000"));
    EXPECT_NEAR(material.MapTileWidth(1), 0.6096f, 1e-6f);
    EXPECT_NEAR(material.MapTileHeight(1), 0.3048f, 1e-6f);
    // The lock is on by default and one click releases it, after which a width of 3 leaves the
    // height at 1.
    editor.lockButton->click();
    EXPECT_EQ(editor.m_TileLock, 0);
    editor.TileX->setValue(3.0);
    EXPECT_EQ(editor.TileY->displayText(), QStringLiteral("1.0000"));
    zem::test::saveScreenshot(&editor, QStringLiteral("texture_set_editor"));
    editor.reject();
}

TEST(TextureSet, PropertiesFollowTheSelectedMapKind) {
    const QString dir = folder();
    zem::test::ScriptedDialogs script;
    script.pathLists = {{picture(dir, "s_SPEC.png"), picture(dir, "s_DISP.png")}};
    CKyMaterial material;
    _METextureSet editor;
    editor.m_pMaterial = &material;
    ASSERT_EQ(editor.GetMaps(), 1);
    editor.show();
    editor.listView1->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(editor.Prop1Label->text(), QStringLiteral("Intensity:"));
    EXPECT_FALSE(editor.Glossy->isHidden());
    // For a specular map this box writes a value of the whole material, not of the map.
    editor.Prop3->setValue(0.25);
    EXPECT_FLOAT_EQ(material.Fresnel(), 0.25f);
    editor.listView1->setCurrentItem(editor.listView1->topLevelItem(1));
    // The same Prop1 row serves several kinds, so its label and unit change with the selection.
    EXPECT_EQ(editor.Prop1Label->text(), QStringLiteral("Height(mm):"));
    EXPECT_TRUE(editor.Glossy->isHidden());
    editor.Prop1->setValue(25.0);
    CKyMaterialImage map;
    material.GetImage(map, 1);
    // The box is in millimetres and the map stores metres: 25 / 1000 = 0.025.
    EXPECT_NEAR(map.DisplacementHeight(), 0.025f, 1e-6f);
    editor.reject();
}

TEST(TexturedEditor, PictureTileAndMirrorWriteMapZero) {
    const QString dir = folder();
    zem::test::ScriptedDialogs script;
    // The image button asks for a single file and is answered from paths, whereas GetMaps above
    // takes a whole list from pathLists.
    script.paths = {picture(dir, "brick.bmp")};
    CKyMaterial material;
    zem::test::whenModal([&](QDialog* dialog) {
        auto* editor = qobject_cast<_METextured*>(dialog);
        // ASSERT_NE returns from this lambda and not from the test body, so the checks after the
        // gEdit call still run.
        ASSERT_NE(editor, nullptr);
        editor->imageButton->click();
        EXPECT_TRUE(material.HasImage(0));
        EXPECT_EQ(editor->m_pInitialDirectory, dir);
        editor->mirrorTiles->setChecked(true);
        editor->texTileSize->scaleX->setValue(24.0);  // inches, locked: both axes double
        zem::test::saveScreenshot(editor, QStringLiteral("textured_editor"));
        editor->okButton->click();
    });
    // 0.0254 is the number of metres in one drawing unit, which makes the tile boxes read in
    // inches: 24 * 0.0254 = 0.6096 m.
    EXPECT_EQ(gEditTexturedMaterial(&material, 0.0254f), 1);
    CKyMaterialImage map;
    ASSERT_TRUE(material.GetImage(map, 0));
    EXPECT_EQ(map.MirrorTiles(), 1);
    EXPECT_NEAR(map.TileWidth(), 0.6096f, 1e-5f);
    EXPECT_NEAR(map.TileHeight(), 0.6096f, 1e-5f);
    EXPECT_EQ(QString::fromUtf16(map.FileName()), dir + QStringLiteral("/brick.bmp"));
}
