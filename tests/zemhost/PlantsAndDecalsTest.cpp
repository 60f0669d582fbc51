// Plants and decals in the host: the plant services run the plant dialogs on plants picked in
// the drawing, and plants and decals reach the render document.
#include "WindowFixture.h"

#include "DecalGeometry.h"
#include "DrawingFile.h"
#include "PlantGeometry.h"

#include "objects/LegacyPlantForm.h"
#include "objects/tabObjectProps.h"
#include "shell/ControlPanelForm.h"
#include "shell/WindowShadePanel.h"
#include "shell/WindowShadesControl.h"
#include "support/Screenshot.h"
#include "host/FormPtr.h"
#include "objects/PlantForm.h"
#include "objects/RandomizePlant.h"
#include "shell/NumberBox.h"
#include "support/ModalDriver.h"

#include <kyobjects/CKyDecal.h>
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyMesh.h>

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSlider>

using namespace zemhost_test;

namespace {

// Drives the host window with simulated input and checks what reaches the drawing, its file and
// the render document. A test places plants or decals in the drawing, looks up a pixel where the
// target is visible, and queues clicks and dialog answers before it calls the host service that
// waits for them. Results are then read back from the drawing, from a file written and read again,
// or from the meshes that PrepareDocument puts into the document. The last test needs no window
// and checks the geometry of a cylindrical decal directly.
class PlantsAndDecals : public WindowTest {
protected:
    // Adds a plant and draws the viewport at once, so that pixelOfPlant can find its symbol
    // straight away. A plant given no legacyKey is an ordinary one, which EditLegacyPlant refuses.
    int addPlant(Vec3 at, int age, const char* legacyKey = nullptr) {
        DrawingPlant plant;
        plant.path = QStringLiteral("/plants/oak.KyPlant");
        if (legacyKey) plant.legacyKey = QString::fromLatin1(legacyKey);
        plant.position = at;
        plant.values.SetAge(age);
        const int id = window->drawing().addPlant(plant);
        window->viewport()->refresh();
        window->viewport()->renderNow();
        return id;
    }
    // Scans row by row from the top left and returns the first pixel whose symbol belongs to the
    // plant. If there is none, it records a test failure and returns (0, 0), so the caller goes on
    // but the test fails.
    QPoint pixelOfPlant(int id) {
        Viewport* v = window->viewport();
        for (int y = 2; y < v->height(); ++y)
            for (int x = 2; x < v->width(); ++x)
                if (v->symbolAt({x, y}, true) == id) return {x, y};
        ADD_FAILURE() << "plant " << id << " is not visible";
        return {};
    }
    // The id must belong to a plant in the drawing, since the pointer is not checked. The result
    // is read-only: tests that change a plant copy it first and hand the copy to updatePlant.
    const DrawingPlant& plant(int id) { return *window->drawing().plant(id); }
    int meshesNamed(const CKyDoc& doc, std::u16string_view name) {
        int n = 0;
        for (int i = 0; i < doc.NumMeshes(); ++i) n += doc.Mesh(i)->Name() == name ? 1 : 0;
        return n;
    }
    const CKyMesh* meshNamed(const CKyDoc& doc, std::u16string_view name) {
        for (int i = 0; i < doc.NumMeshes(); ++i)
            if (doc.Mesh(i)->Name() == name) return doc.Mesh(i);
        return nullptr;
    }
};

}  // namespace

TEST_F(PlantsAndDecals, EditPlantKeepsTheNewAgeOnlyWhenConfirmed) {
    openBoxes();
    const int id = addPlant({0.5f, 0.5f, 0}, 10);
    struct Case {
        bool ok;
        int expected;
    };
    // The cancelled round comes first, so the plant is still 10 years old when the confirmed round
    // opens and both dialogs must show 10.
    for (const Case& c : {Case{false, 10}, Case{true, 30}}) {
        SCOPED_TRACE(c.ok);
        const QPoint at = pixelOfPlant(id);
        int shown = 0;
        // The dialog's answer is registered before EditPlant, which does not return until the
        // dialog is closed.
        zem::test::whenModal([&](QDialog* d) {
            auto* form = static_cast<PlantForm*>(d);
            shown = form->Age->value();
            // The age is changed in both rounds, so Cancel has an edit to throw away.
            form->Age->setValue(30);
            (c.ok ? form->Ok : form->Cancel)->click();
        }, QStringLiteral("PlantForm"));
        during([&] { click(at); });
        host().EditPlant();
        EXPECT_EQ(shown, 10);
        EXPECT_EQ(plant(id).values.Age(), c.expected);
    }
    EXPECT_TRUE(window->isModified());
    // Escape during the pick opens no dialog.
    during([&] { key(Qt::Key_Escape); });
    host().EditPlant();
    EXPECT_EQ(plant(id).values.Age(), 30);
}

TEST_F(PlantsAndDecals, EditLegacyPlantShowsDrawingUnitsAndRefusesOtherPlants) {
    openBoxes();
    window->drawing().setUnit(DrawingUnit::Feet);
    const int legacy = addPlant({0.5f, 0.5f, 0}, 10, "Deciduous\\Oak");
    // This is a copy, so the new diameter reaches the drawing only through updatePlant.
    DrawingPlant p = plant(legacy);
    p.values.SetDiameter(3.0f);
    window->drawing().updatePlant(p);
    QString shown;
    zem::test::whenModal([&](QDialog* d) {
        auto* form = static_cast<LegacyPlantForm*>(d);
        shown = form->Diameter->displayText();
        // Only the season is changed, so that the check of the diameter below shows whether
        // confirming disturbs a field the user left alone.
        form->Season->setCurrentIndex(CKyPlant::Winter);
        form->okButton->click();
    }, QStringLiteral("LegacyPlantForm"));
    const QPoint at = pixelOfPlant(legacy);
    during([&] { click(at); });
    EXPECT_EQ(host().EditLegacyPlant(), 1);
    // The drawing keeps metres and the form shows feet: 3 / 0.3048 is 9.8425, displayed as 9.84.
    EXPECT_EQ(shown, QStringLiteral("9.84"));
    EXPECT_EQ(plant(legacy).values.Season(), CKyPlant::Winter);
    // Reading the rounded display back would give 9.84 * 0.3048 = 2.9992, which this comparison
    // rejects, so an untouched field must keep its exact value.
    EXPECT_FLOAT_EQ(plant(legacy).values.Diameter(), 3.0f);

    const int ordinary = addPlant({2.5f, 0.5f, 0}, 10);
    const QPoint other = pixelOfPlant(ordinary);
    // The count is taken before the call, so only a message shown by this refusal satisfies the
    // check below.
    const std::size_t messages = dialogs.asked.size();
    during([&] { click(other); });
    EXPECT_EQ(host().EditLegacyPlant(), 0);
    ASSERT_EQ(dialogs.asked.size(), messages + 1);
    EXPECT_EQ(dialogs.asked.back().kind, "message");
}

TEST_F(PlantsAndDecals, RandomizePlantsVariesEveryPickedPlantWithTheChosenOptions) {
    openBoxes();
    // The third plant is never clicked and shows that plants outside the pick stay as they were.
    const int first = addPlant({0.5f, 0.5f, 0}, 10), second = addPlant({2.5f, 0.5f, 0}, 10), untouched = addPlant({1.5f, 0.5f, 0}, 10);
    zem::test::whenModal([](QDialog* d) {
        auto* form = static_cast<RandomizePlant*>(d);
        form->numericUpDown1->setValue(0.3);
        form->cancelButton->click();
    }, QStringLiteral("RandomizePlant"));
    // Cancelling ends the service before any pick, so no click is queued for this call.
    EXPECT_EQ(host().RandomizePlants(), 0);
    EXPECT_FLOAT_EQ(plant(first).scale, 1.0f);

    const QPoint a = pixelOfPlant(first), b = pixelOfPlant(second);
    QString prompt;
    zem::test::whenModal([&](QDialog* d) {
        auto* form = static_cast<RandomizePlant*>(d);
        form->Rotation->setChecked(true);
        form->numericUpDown1->setValue(0.3);
        form->okButton->click();
        // The picks are queued from inside the dialog's handler, after Ok, because picking starts
        // only when the dialog has closed.
        during([&] {
            prompt = window->viewport()->promptText();
            click(a);
            // Each further input waits for a new turn of the event loop, so the pick before it can
            // be handled first. Sent together, the second click or Escape could arrive before the
            // series is ready for it.
            QTimer::singleShot(0, [&] {
                click(b);
                QTimer::singleShot(0, [&] { key(Qt::Key_Escape); });
            });
        });
    }, QStringLiteral("RandomizePlant"));
    EXPECT_EQ(host().RandomizePlants(), 1);
    // Escape ends the series here; the prompt says so once, and does not also offer to cancel.
    EXPECT_EQ(prompt.count(QStringLiteral("Esc")), 1) << qPrintable(prompt);
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("(Esc when done)"))) << qPrintable(prompt);
    for (int id : {first, second}) {
        SCOPED_TRACE(id);
        EXPECT_GE(plant(id).rotationDeg, 0.0f);
        EXPECT_LT(plant(id).rotationDeg, 360.0f);
        // The option 0.3 allows a scale of 1 - 0.3 to 1 + 0.3, so 0.7 to 1.3.
        EXPECT_GE(plant(id).scale, 0.7f);
        EXPECT_LE(plant(id).scale, 1.3f);
        EXPECT_NE(plant(id).seed, 1) << "a new seed (1 in a billion to fail)";
    }
    // A new plant starts with seed 1, which is also what the picked plants are compared with
    // above.
    EXPECT_EQ(plant(untouched).seed, 1);
    EXPECT_FLOAT_EQ(plant(untouched).scale, 1.0f);
}

TEST_F(PlantsAndDecals, PlantValuesTravelWithTheDrawingFile) {
    openBoxes();
    const int id = addPlant({1, 2, 0}, 42, "Trees\\Ash");
    DrawingPlant p = plant(id);
    p.values.SetDiameter(6.5f);
    p.values.SetSeason(CKyPlant::Autumn);
    p.values.SetPrune(0.4f);
    window->drawing().updatePlant(p);
    const QString path = folder + QStringLiteral("/plants.zemdrawing");
    QString error;
    ASSERT_TRUE(DrawingFile::write(window->drawing(), path, &error)) << error.toStdString();
    const auto back = DrawingFile::read(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(back->plants().size(), 1u);
    // Compares the plant values as a whole, so the age of 42 set by addPlant must survive as well
    // as the three values set here.
    EXPECT_TRUE(back->plants()[0].values == p.values);
    // The backslash is part of the key and must come through the file's text format unchanged.
    EXPECT_EQ(back->plants()[0].legacyKey, QStringLiteral("Trees\\Ash"));
}

TEST_F(PlantsAndDecals, PlantsReachTheRenderDocumentUnlessLeftOut) {
    openBoxes();
    const int id = addPlant({0, 0, 0}, 20);
    CKyDoc* doc = host().GetDoc();
    // The flags are set before PrepareDocument, which reads them to decide what goes into the
    // document.
    doc->m_RenderFlags = CKyDoc::kUseMaterials;
    ASSERT_EQ(host().PrepareDocument(doc, nullptr, 0), 1);
    EXPECT_EQ(meshesNamed(*doc, u"Plant Trunk"), 1);
    EXPECT_EQ(meshesNamed(*doc, u"Plant Crown"), 1);
    const plant_geometry::Shape shape = plant_geometry::shapeOf(plant(id));
    float lo[3], hi[3];
    ASSERT_TRUE(doc->Extents(lo, hi));
    // The plant stands at height 0, so the top of the document's extents equals the height of the
    // plant.
    EXPECT_NEAR(hi[2], shape.heightMeters, 1e-3f) << "the crown is the highest thing";
    EXPECT_NEAR(shape.crownRadiusMeters * 2.0f, plant(id).values.Diameter(), 1e-4f) << "grown up, unpruned";

    doc->m_RenderFlags = CKyDoc::kUseMaterials | CKyDoc::kNoPlants;
    ASSERT_EQ(host().PrepareDocument(doc, nullptr, 0), 1);
    // The same document held a crown after the first call. A count of 0 shows that preparing it
    // again replaces the old content and does not add to it.
    EXPECT_EQ(meshesNamed(*doc, u"Plant Crown"), 0);
}

TEST_F(PlantsAndDecals, PlantShapeFollowsAgePruningAndSeason) {
    // The pruned and winter plants have the same age as the old one, so each differs from it in a
    // single value and the comparison shows the effect of that value alone.
    DrawingPlant young, old, pruned, winter;
    young.values.SetAge(1);
    old.values.SetAge(40);
    pruned.values.SetAge(40);
    pruned.values.SetPrune(1.0f);
    winter.values.SetAge(40);
    winter.values.SetSeason(CKyPlant::Winter);
    using plant_geometry::shapeOf;
    EXPECT_LT(shapeOf(young).crownRadiusMeters, shapeOf(old).crownRadiusMeters);
    EXPECT_LT(shapeOf(pruned).crownRadiusMeters, shapeOf(old).crownRadiusMeters);
    EXPECT_NE(shapeOf(winter).foliage[1], shapeOf(old).foliage[1]);
    // The second colour component is green and the first red, so this requires green to dominate.
    EXPECT_GT(shapeOf(old).foliage[1], shapeOf(old).foliage[0]) << "summer leaves are green";
}

TEST_F(PlantsAndDecals, DecalsReachTheRenderDocumentAboveTheirObjectAndMasksCutThem) {
    openBoxes();
    const int a = objectNamed("CubeA");
    // A picture whose left half is white (masked by a white colour mask) and right half red.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Columns 0 to 3 of the 8 become white, and columns 4 to 7 stay red.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
    const QString file = folder + QStringLiteral("/label.png");
    ASSERT_TRUE(image.save(file));
    CKyDecal decal;
    ASSERT_GT(decal.Load(reinterpret_cast<const char16_t*>(file.utf16())), 0);
    // The decal's plane lies at height 0.02. The lengths of u and v, 0.02 and 0.01, are the
    // picture's width and height on the object and come back below as the tile size.
    const float origin[3] = {0.0f, 0.0f, 0.02f}, u[3] = {0.02f, 0.0f, 0.0f}, v[3] = {0.0f, 0.01f, 0.0f};
    ASSERT_EQ(decal.SetPlacement(origin, u, v, 0.05f), 1);
    // The copy is taken after loading and placement, so the two decals differ only in their mask.
    CKyDecal masked = decal;
    masked.SetMaskType(CKyImageMap::kMaskColor);
    masked.SetMaskColor(1.0f, 1.0f, 1.0f);
    // The order matters: the check below takes the second decal mesh in the document to be the
    // masked one.
    window->drawing().setObjectDecals(a, {decal, masked});
    CKyDoc* doc = host().GetDoc();
    ASSERT_EQ(host().PrepareDocument(doc, nullptr, 0), 1);
    ASSERT_EQ(meshesNamed(*doc, u"Decal"), 2);
    std::vector<const CKyMesh*> decals;
    for (int i = 0; i < doc->NumMeshes(); ++i)
        if (doc->Mesh(i)->Name() == u"Decal") decals.push_back(doc->Mesh(i));
    // Both are one sheet; the masked one carries its mask as a transparent mask, so the renderer
    // cuts the white half out pixel by pixel.
    for (const CKyMesh* mesh : decals) {
        EXPECT_EQ(mesh->NumFaces(), 2);
        const std::vector<float>& p = mesh->Positions();
        // Positions are stored as x, y, z in turn, so starting at 2 visits the heights and
        // starting at 0 visits the x values. The lift keeps the sheet just above the surface it
        // lies on.
        for (std::size_t i = 2; i < p.size(); i += 3) EXPECT_NEAR(p[i], 0.02f + decal_geometry::kLiftMeters, 1e-6f);
        for (std::size_t i = 0; i < p.size(); i += 3) EXPECT_GE(p[i], -1e-6f);
        // The list must not be empty, since its first entry is used as the material index on the
        // next line.
        ASSERT_FALSE(mesh->FaceMaterials().empty());
        const CKyMaterial* material = doc->Material(mesh->FaceMaterials()[0]);
        ASSERT_TRUE(material->HasImage(0));
        EXPECT_NEAR(material->MapTileWidth(0), 0.02f, 1e-6f);
        EXPECT_NEAR(material->MapTileHeight(0), 0.01f, 1e-6f);
        const CKyMaterialImage* picture = material->Image(0);
        const bool isMasked = mesh == decals[1];
        EXPECT_EQ(picture->TransparentMask(), isMasked ? 1 : 0);
        EXPECT_EQ(picture->MaskType(), isMasked ? CKyImageMap::kMaskColor : CKyImageMap::kMaskNone);
        if (isMasked) {
            // Pixel column 1 is in the white half and column 6 in the red half. White matches the
            // mask colour and so must be mostly transparent.
            EXPECT_LT(picture->PixelOpacity(1, 1), 0.5f) << "the white half is masked out";
            EXPECT_GT(picture->PixelOpacity(6, 1), 0.5f) << "the red half shows";
        }
    }
    // A decal without a picture adds nothing.
    window->drawing().setObjectDecals(a, {CKyDecal()});
    ASSERT_EQ(host().PrepareDocument(doc, nullptr, 0), 1);
    EXPECT_EQ(meshesNamed(*doc, u"Decal"), 0);
}

TEST_F(PlantsAndDecals, TheObjectPageShowsTheViewportSelectionAndChangesItsObjects) {
    openBoxes();
    const int a = objectNamed("CubeA"), b = objectNamed("CubeB");
    ControlPanelForm* panel = window->controlPanel()->m_pPanel->form();
    tabObjectProps* page = panel->pTabObjectProps;
    window->viewport()->setSelection({a});
    EXPECT_EQ(page->Status->text(), QStringLiteral("CubeA Selected"));
    EXPECT_FALSE(page->listDecal->isHidden());

    CKyObjectProps thin;
    thin.m_Thin = 1;
    // The object is changed while it alone is selected. CubeB keeps its default, so selecting both
    // gives mixed values and a partly checked box.
    window->drawing().setObjectProps(a, thin);
    window->viewport()->setSelection({a, b});
    EXPECT_EQ(page->Status->text(), QStringLiteral("Multiple Objects Selected"));
    EXPECT_EQ(page->checkThin->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(page->listDecal->isHidden());
    // Clicking the partly checked box turns it on for both objects, so CubeA keeps its value and
    // CubeB takes it over.
    page->checkThin->click();
    EXPECT_EQ(window->drawing().object(a)->props.m_Thin, 1);
    EXPECT_EQ(window->drawing().object(b)->props.m_Thin, 1);
    // Runs only when a screenshot folder is set in the environment. The short wait lets the opened
    // shade be drawn before the picture is taken.
    if (!qEnvironmentVariable("ZEM_SCREENSHOT_DIR").isEmpty()) {
        panel->shades->Shades()[0]->SetExpanded(true);
        QTest::qWait(50);
        zem::test::saveScreenshot(window.get(), QStringLiteral("zemhost-object-page"));
    }

    // A new planar decal goes through the page onto the picked object.
    window->viewport()->setSelection({a});
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString file = folder + QStringLiteral("/sticker.png");
    ASSERT_TRUE(image.save(file));
    // The path that the file dialog will return is queued first, and so is the click on the
    // object, because planarDecal_Click needs both before it returns.
    dialogs.paths.push_back(file);
    const QPoint onA = pixelOf(a);
    during([&] { click(onA); });
    page->planarDecal_Click();
    ASSERT_EQ(window->drawing().object(a)->decals.size(), 1u);
    ASSERT_EQ(page->listDecal->topLevelItemCount(), 1);
    EXPECT_EQ(page->listDecal->topLevelItem(0)->text(0), file);
}

TEST_F(PlantsAndDecals, ADecalsMaskingTravelsWithTheDrawingFile) {
    openBoxes();
    const int a = objectNamed("CubeA");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString picture = folder + QStringLiteral("/mask.png");
    ASSERT_TRUE(image.save(picture));
    CKyDecal decal;
    ASSERT_GT(decal.Load(reinterpret_cast<const char16_t*>(picture.utf16())), 0);
    // Every mask setting gets a value of its own, and each is checked after reading, so one that
    // the file drops or mixes up can be told from the others.
    decal.SetMaskType(CKyImageMap::kMaskColor);
    decal.SetMaskColor(0.0f, 1.0f, 0.0f);
    decal.SetMaskSensitivity(0.3f);
    decal.SetMaskBlur(0.2f);
    decal.SetReverseMask(1);
    decal.SetTransparentMask(1);
    window->drawing().setObjectDecals(a, {decal});
    const QString path = folder + QStringLiteral("/masked.zemdrawing");
    QString error;
    ASSERT_TRUE(DrawingFile::write(window->drawing(), path, &error)) << error.toStdString();
    const auto back = DrawingFile::read(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const DrawingObject* object = nullptr;
    // The object is looked up by name in the drawing that was read, so the test does not rely on
    // ids or order being kept by the file.
    for (const DrawingObject& o : back->objects())
        if (o.name == QStringLiteral("CubeA")) object = &o;
    ASSERT_TRUE(object);
    ASSERT_EQ(object->decals.size(), 1u);
    const CKyDecal& read = object->decals[0];
    float rgb[3];
    read.MaskColor(rgb);
    EXPECT_EQ(read.MaskType(), CKyImageMap::kMaskColor);
    EXPECT_FLOAT_EQ(rgb[0], 0.0f);
    EXPECT_FLOAT_EQ(rgb[1], 1.0f);
    EXPECT_FLOAT_EQ(read.MaskSensitivity(), 0.3f);
    EXPECT_FLOAT_EQ(read.MaskBlur(), 0.2f);
    EXPECT_EQ(read.ReverseMask(), 1);
    EXPECT_EQ(read.TransparentMask(), 1);

    // A mask type out of range refuses the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray objects = root.value(QStringLiteral("objects")).toArray();
    bool changedMask = false;
    // JSON values are copies, so a changed value has to be put back at each level: the mask into
    // the decal, the decal into its list, the list into the object, the object into the array and
    // the array into the root.
    for (int i = 0; i < objects.size(); ++i) {
        QJsonObject o = objects[i].toObject();
        QJsonArray decals = o.value(QStringLiteral("decals")).toArray();
        if (decals.isEmpty()) continue;
        QJsonObject d = decals[0].toObject();
        QJsonObject mask = d.value(QStringLiteral("mask")).toObject();
        mask.insert(QStringLiteral("type"), 7);
        d.insert(QStringLiteral("mask"), mask);
        decals[0] = d;
        o.insert(QStringLiteral("decals"), decals);
        objects[i] = o;
        changedMask = true;
    }
    // If no decal was found, the file would be written back unchanged and the check of the refusal
    // would say nothing about the mask type.
    ASSERT_TRUE(changedMask);
    root.insert(QStringLiteral("objects"), objects);
    const QString broken = folder + QStringLiteral("/broken.zemdrawing");
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(root).toJson());
    // Closing writes out what is still buffered, so the read below sees the complete file.
    out.close();
    EXPECT_FALSE(DrawingFile::read(broken, &error));
    // A refusal must also give a reason, and error was last used by a read that succeeded.
    EXPECT_FALSE(error.isEmpty());
}

// A cylindrical decal bends in finer strips at a higher tessellation of its object: more faces,
// their corners on the cylinder, the middle of their edges closer to it.
TEST(DecalGeometry, CylindricalDecalsFollowTheObjectsTessellation) {
    const QString dir = QDir::tempPath();
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir + QStringLiteral("/tess.png");
    ASSERT_TRUE(image.save(file));
    CKyDecal decal;
    ASSERT_GT(decal.Load(reinterpret_cast<const char16_t*>(file.utf16())), 0);
    // The picture is 0.2 wide along x, so its middle, where the cylinder's axis runs, is at x =
    // 0.1.
    const float origin[3] = {0.0f, 0.0f, 0.0f}, u[3] = {0.2f, 0.0f, 0.0f}, v[3] = {0.0f, 0.1f, 0.0f};
    ASSERT_EQ(decal.SetPlacement(origin, u, v, 0.05f), 1);
    decal.SetProjection(1);
    // The start values are beaten by any real mesh, so the first round only sets the mark for the
    // next two.
    double lastGap = 1e9;
    int lastFaces = 0;
    for (const float t : {0.5f, 1.0f, 4.0f}) {
        // A new document in each round holds just this decal, so mesh 0 is the one under test.
        CKyDoc doc;
        ASSERT_TRUE(decal_geometry::addDecal(doc, decal, 0, t));
        const CKyMesh& mesh = *doc.Mesh(0);
        EXPECT_GT(mesh.NumFaces(), lastFaces) << t;
        // The cylinder's axis runs along v at x = 0.1, 0.05 below the plane.
        const auto& p = mesh.Positions();
        const auto& ix = mesh.Indices();
        double gap = 0.0;
        // Takes the first edge of each triangle and measures how far its middle lies inside the
        // lifted cylinder. Edges along the axis have almost no gap, so the maximum comes from
        // those that span the bend. At a radius of 0.05, an edge across 60 degrees has a gap of
        // 0.05 * (1 - cos 30) = 0.0067, and one across 30 degrees 0.0017.
        for (std::size_t f = 0; f < ix.size(); f += 3) {
            const float* a = &p[std::size_t(ix[f]) * 3];
            const float* b = &p[std::size_t(ix[f + 1]) * 3];
            // The coordinates are taken relative to the axis. The y value is left out because the
            // axis runs along it.
            const double mx = 0.5 * (a[0] + b[0]) - 0.1, mz = 0.5 * (a[2] + b[2]) + 0.05;
            gap = std::max(gap, 0.05 + decal_geometry::kLiftMeters - std::sqrt(mx * mx + mz * mz));
        }
        // The comparison is strict, so each higher tessellation must give a closer fit and not
        // merely an equal one.
        EXPECT_LT(gap, lastGap) << t;
        lastGap = gap;
        lastFaces = mesh.NumFaces();
    }
}
