/*
 * Drives the materials tab against a host that logs each request and answers with scripted values.
 * When the tab asks for its lists, the host pushes the rows straight back into it, and the tests
 * then compare the widgets with the logged calls. The host needs its pointer to the tab, and the
 * tab its pointer to the host, before any list is requested. File dialogs are answered from a
 * script, and modal editors by a callback set up before the command that opens them.
 */
#include "host/CCPInput.h"
#include "host/FormPtr.h"
#include "materials/editors/_METextureSet.h"
#include "materials/tabMaterials.h"
#include "support/ModalDriver.h"
#include "support/QtPrint.h"
#include "support/RecordingHost.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyToolkit.h>

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// CCPInput forwards to the control panel; here the host pushes straight into the tab.
class DirectHost : public zem::test::RecordingHost {
public:
    // Not owned. It has to be set before the tab asks for materials or layers, because both list
    // functions use it unchecked.
    tabMaterials* tab = nullptr;
    // Length of one drawing unit in metres: 1.0 is a drawing in metres, 0.0254 one in inches.
    float metersPerUnit = 1.0f;
    float DrawingUnitsToMeters(CKyDoc* pDoc, float units) override {
        log.record({"DrawingUnitsToMeters", zem::test::describe(pDoc), zem::test::describe(units)});
        return units * metersPerUnit;
    }
    // The input object is only logged; the rows reach the tab through AddItem before this call
    // returns.
    void ListMaterials(CKyDoc* pDoc, CCPInput* pInput) override {
        log.record({"ListMaterials", zem::test::describe(pDoc), zem::test::describe(pInput)});
        for (const Material& m : materials) tab->AddItem(m.name.c_str(), m.material, m.selected);
    }
    // An empty material name stands for a layer that has no material attached.
    void ListLayers(CKyDoc* pDoc, CCPInput* pInput) override {
        log.record({"ListLayers", zem::test::describe(pDoc), zem::test::describe(pInput)});
        for (const auto& [layer, material] : layers) tab->AddLayer(layer.c_str(), material.c_str());
    }
};

// Members are destroyed in reverse order, so the tab goes first, while the host and toolkit it can
// reach through its pointers still exist.
struct Fixture {
    DirectHost host;
    CKyToolkit toolkit;
    tabMaterials tab;
    Fixture() {
        host.tab = &tab;
        host.toolkit = &toolkit;
        tab.m_pHost = &host;
    }
    // Returns the names in the order the list shows them, which lets the tests check the sorting
    // as well.
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < tab.materialList->count(); ++i) out << tab.materialList->item(i)->text();
        return out;
    }
};

}  // namespace

TEST(MaterialsTab, FlatSquareTruncatesTheBaseColour) {
    CKyMaterial material;
    material.SetColor(0.999f, 0.5f, 0.0f);
    const QImage square = tabMaterials::Thumbnail(&material);
    ASSERT_EQ(square.size(), QSize(50, 50));
    EXPECT_EQ(QColor(square.pixel(10, 10)), QColor(254, 127, 0));
}

TEST(MaterialsTab, StoredThumbnailIsDecodedFromMemory) {
    QImage red(192, 192, QImage::Format_RGB888);
    red.fill(QColor(200, 10, 10));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "JPEG", 99));
    CKyMaterial material;
    // The base colour is green while the stored picture is red, so falling back to the flat colour
    // square would be noticed.
    material.SetColor(0.0f, 1.0f, 0.0f);
    CKyMaterial::SetThumbnail(&material, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                              static_cast<int>(jpeg.size()));
    const QImage square = tabMaterials::Thumbnail(&material);
    ASSERT_EQ(square.size(), QSize(50, 50));
    // JPEG is lossy, so the scaled pixel is checked against limits around the original 200, 10, 10
    // rather than for equality.
    EXPECT_GT(qRed(square.pixel(25, 25)), 180);
    EXPECT_LT(qGreen(square.pixel(25, 25)), 40);
}

// The host delivers the names unsorted and marks Brass as selected. Refreshing asks the host a
// second time, and the old rows have to be gone by then or each name would appear twice.
TEST(MaterialsTab, ResetListsSortedAndRefreshDoesNotListTwice) {
    Fixture f;
    f.host.materials = {{u"Walnut", nullptr, 0}, {u"Brass", nullptr, 1}, {u"Concrete", nullptr, 0}};
    f.host.layers = {{u"Walls", u"Concrete"}, {u"Doors", u""}};
    f.host.log.setAnswer("HasLayerSchemes", 1);
    f.tab.Reset();
    EXPECT_EQ(f.names(), (QStringList{"Brass", "Concrete", "Walnut"}));
    EXPECT_EQ(f.tab.materialList->selectedItems().first()->text(), QStringLiteral("Brass"));
    EXPECT_EQ(f.tab.layerList->topLevelItemCount(), 2);
    EXPECT_TRUE(f.tab.layerScheme->isEnabled());
    EXPECT_TRUE(f.tab.saveMaterial->isEnabled());
    f.tab.RefreshMaterials->trigger();
    EXPECT_EQ(f.names(), (QStringList{"Brass", "Concrete", "Walnut"}));
    EXPECT_EQ(f.host.log.count("ListMaterials"), 2);
}

TEST(MaterialsTab, EnablingFollowsTheSelections) {
    Fixture f;
    f.host.materials = {{u"Brass", nullptr, 0}};
    f.host.layers = {{u"Walls", u""}, {u"Roof", u"Tile"}};
    f.tab.Reset();
    EXPECT_FALSE(f.tab.materialEdit->isEnabled());
    EXPECT_FALSE(f.tab.attachToLayer->isEnabled());
    f.tab.layerList->topLevelItem(1)->setSelected(true);  // "Walls" sorts after "Roof"
    // Attaching needs both a layer and a material, and no material is selected yet. Detaching
    // stays off because Walls has no material to take away.
    EXPECT_FALSE(f.tab.attachToLayer->isEnabled());
    EXPECT_FALSE(f.tab.detachFromLayer->isEnabled());
    f.tab.materialList->item(0)->setSelected(true);
    EXPECT_TRUE(f.tab.attachToLayer->isEnabled());
    // Roof carries Tile, so there is now something to detach.
    f.tab.layerList->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(f.tab.detachFromLayer->isEnabled());
}

TEST(MaterialsTab, LayerCommandsSkipRowsWithoutMaterial) {
    Fixture f;
    f.host.materials = {{u"Brass", nullptr, 1}};
    f.host.layers = {{u"A", u"Tile"}, {u"B", u""}, {u"C", u"Oak"}};
    f.tab.Reset();
    f.tab.layerList->selectAll();
    // Drops the calls made by Reset, so that the counts below cover the layer commands alone.
    f.host.log.clear();
    f.tab.detachFromLayer->trigger();
    const auto calls = f.host.log.callsTo("SetLayerMaterial");
    // Three rows are selected but B has no material, so detaching makes two calls, for A and C.
    // Attaching then makes one for each of the three rows, bringing the total to five.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[1], "A");
    EXPECT_EQ(calls[0].args[2], "");
    EXPECT_EQ(calls[1].args[1], "C");
    f.tab.attachToLayer->trigger();
    EXPECT_EQ(f.host.log.count("SetLayerMaterial"), 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.tab.layerList->topLevelItem(i)->text(1), QStringLiteral("Brass"));
}

TEST(MaterialsTab, NewGlossyMaterialIsNamedUniquelyEditedAddedAndListed) {
    Fixture f;
    f.host.materials = {{u"Glossy", nullptr, 0}};
    // An answer of 1 lets the new material pass both steps, the editing and the adding.
    f.host.log.setAnswer("EditNewMaterial", 1);
    f.host.log.setAnswer("AddMaterial", 1);
    f.tab.Reset();
    f.tab.glossyMaterial->trigger();
    EXPECT_EQ(f.host.log.names().back(), "AddMaterial");
    // The plain name is taken by the listed material, so the new one gets the suffix (2) and
    // becomes the selected row.
    EXPECT_EQ(f.names(), (QStringList{"Glossy", "Glossy (2)"}));
    EXPECT_EQ(f.tab.materialList->selectedItems().first()->text(), QStringLiteral("Glossy (2)"));
    ASSERT_FALSE(f.tab.materialList->selectedItems().first()->icon().isNull());
    zem::test::saveScreenshot(&f.tab, QStringLiteral("materials_tab"));
}

TEST(MaterialsTab, DeclinedNewMaterialsAreNotListed) {
    for (const char* declines : {"EditNewMaterial", "AddMaterial"}) {
        Fixture f;
        f.host.log.setAnswer("EditNewMaterial", 1);
        f.host.log.setAnswer("AddMaterial", 1);
        // Overrides one of the two acceptances above, so each pass fails at a different step: once
        // in the editor, once when the material is added.
        f.host.log.setAnswer(declines, 0);
        f.tab.metalMaterial->trigger();
        EXPECT_EQ(f.tab.materialList->count(), 0) << declines;
    }
}

TEST(MaterialsTab, OpenTakesFilesInDialogOrderAndRemembersTheFirstFolder) {
    Fixture f;
    zem::test::ScriptedDialogs script;
    // The folders are deliberately out of alphabetical order: sorting the files would put /lib/a
    // first and change both the first call and the remembered folder.
    script.pathLists = {{"/lib/b/one.KyMaterial", "/lib/a/two.KyMaterial", "/lib/c/three.KyMaterial"}};
    f.tab.materialOpen->trigger();
    const auto calls = f.host.log.callsTo("LoadMaterialFile");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args[1], "/lib/b/one.KyMaterial");
    EXPECT_EQ(calls[2].args[1], "/lib/c/three.KyMaterial");
    EXPECT_EQ(calls[0].args[2], "0");
    EXPECT_EQ(f.tab.openMaterialPath, QStringLiteral("/lib/b"));
    f.tab.materialOpen->trigger();  // cancelled: nothing changes
    EXPECT_EQ(f.host.log.count("LoadMaterialFile"), 3);
    EXPECT_EQ(f.tab.openMaterialPath, QStringLiteral("/lib/b"));
}

// The two actions share one remembered folder. The first save proposes only the material's name;
// the second proposes that name inside the folder chosen the first time, and then remembers its
// own.
TEST(MaterialsTab, SecondSaveStartsInTheFirstSavesFolder) {
    Fixture f;
    f.host.materials = {{u"Brass", nullptr, 1}};
    f.tab.Reset();
    zem::test::ScriptedDialogs script;
    script.paths = {"/out/first/Brass.KyMaterial", "/out/second/Brass.KyMaterial"};
    f.tab.saveMaterial->trigger();
    f.tab.materialSave->trigger();
    ASSERT_EQ(script.count("saveFile"), 2);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("Brass"));
    EXPECT_EQ(script.asked[1].text, QStringLiteral("/out/first/Brass"));
    EXPECT_EQ(f.host.log.count("SaveMaterialFile"), 2);
    EXPECT_EQ(f.tab.saveMaterialPath, QStringLiteral("/out/second"));
}

// The distance is measured on each axis separately: 3 by 3 pixels is more than 4 along the
// diagonal and still does not start a drag, while 4 along a single axis does.
TEST(MaterialsTab, DragStartsOnlyBeyondThreePixels) {
    struct Case {
        int dx, dy;
        bool drags;
    } cases[] = {{3, 3, false}, {4, 0, true}, {0, -4, true}, {-3, 2, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.host.materials = {{u"Brass", nullptr, 0}};
        // The tab is given a size and shown so that the list lays out its rows; the press has to
        // land on the rectangle of the first one.
        f.tab.resize(300, 400);
        f.tab.show();
        f.tab.Reset();
        QWidget* viewport = f.tab.materialList->viewport();
        const QPoint at = f.tab.materialList->visualItemRect(f.tab.materialList->item(0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        // The move event is built by hand to report the left button as held. Only its local
        // position is shifted; the global one stays at the point of the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(c.dx, c.dy)), QPointF(viewport->mapToGlobal(at)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        EXPECT_EQ(f.host.log.called("DragMaterial"), c.drags) << c.dx << "," << c.dy;
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // Releasing the button ends the capture whether or not a drag was started.
        EXPECT_EQ(f.tab.m_bCaptured, 0);
    }
}

// In an inch drawing the preview scale is one and a half feet, 1.5 * 0.3048 = 0.4572 m; in a metre
// drawing it is 0.5 m.
TEST(MaterialsTab, TextureSetInAnInchDrawingUsesTheFootAndAHalfPreview) {
    for (float toMeters : {0.0254f, 1.0f}) {
        Fixture f;
        f.host.metersPerUnit = toMeters;
        const QString dir = QString::fromStdString(zem::test::makeTempFolder("set").string());
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(dir + QStringLiteral("/floor.png")));
        zem::test::ScriptedDialogs script;
        script.pathLists = {{dir + QStringLiteral("/floor.png")}};
        // The starting values differ from the expected ones, so a dialog that never opens makes
        // the checks fail.
        float scale = 0.0f;
        int geometry = -1;
        zem::test::whenModal([&](QDialog* dialog) {
            auto* editor = qobject_cast<_METextureSet*>(dialog);
            ASSERT_NE(editor, nullptr);
            scale = editor->m_pMaterial->m_PreviewScale;
            geometry = editor->m_pMaterial->m_PreviewGeometry;
            editor->reject();
        });
        f.tab.textureSetMaterial->trigger();
        EXPECT_FLOAT_EQ(scale, toMeters == 0.0254f ? 0.4572f : 0.5f);
        EXPECT_EQ(geometry, CKyMaterial::kCube);
        // The folder of the picked picture is remembered on the toolkit even though the editor was
        // cancelled.
        EXPECT_EQ(QString::fromUtf16(f.toolkit.m_LastTexturePath), dir);
        EXPECT_FALSE(f.host.log.called("AddMaterial"));  // cancelled: destroyed, nothing added
    }
}

// A listed material without a stored thumbnail first shows its colour square, then the picture
// the preview renders in the background (shaded: its centre and corner differ), and the same
// material listed again shows that picture at once.
TEST(MaterialsTab, MaterialsWithoutAThumbnailGetOneRenderedInTheBackground) {
    Fixture f;
    CKyMaterial red;
    red.SetColor(0.9f, 0.05f, 0.05f);
    // With a stored thumbnail the tab would have a picture from the start, and nothing would need
    // rendering.
    ASSERT_EQ(red.m_pThumbnail, nullptr);
    // Fetches the row's icon anew on each call, because it is replaced once the rendered picture
    // arrives.
    const auto iconOf = [&] { return f.tab.materialList->item(0)->icon().pixmap(50, 50).toImage(); };
    f.tab.AddItem(u"Red", &red, 0);
    const QImage square = iconOf();
    // Centre and corner have the same colour in the flat square, so a difference between them is
    // the sign that the loop below waits for.
    EXPECT_EQ(square.pixel(25, 25), square.pixel(2, 2)) << "a flat colour square first";
    QElapsedTimer clock;
    clock.start();
    // Generous: only a broken render runs out of it (sanitizer builds render a hundred times slower).
    while (iconOf().pixel(25, 25) == iconOf().pixel(2, 2) && clock.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage rendered = iconOf();
    ASSERT_NE(rendered.pixel(25, 25), rendered.pixel(2, 2)) << "no thumbnail was rendered";
    // Compares red with blue instead of exact values, as the shading changes the brightness of the
    // ball.
    EXPECT_GT(qRed(rendered.pixel(25, 25)), 2 * qBlue(rendered.pixel(25, 25))) << "a red ball in the middle";

    f.tab.materialList->clear();
    f.tab.AddItem(u"Red", &red, 0);
    // No events are processed between adding the row and reading its icon, so the picture has to
    // come from the earlier rendering.
    EXPECT_EQ(iconOf(), rendered) << "listed again unchanged, the rendered picture at once";
}
