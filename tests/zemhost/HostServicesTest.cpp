// The host services acting on the drawing of a host window.
#include "WindowFixture.h"

#include "host/CObjPropInfo.h"
#include "host/FormPtr.h"
#include "render/CRaytraceView.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyMaterial.h>
#include <kyobjects/SettingsStore.h>

#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QFile>
#include <QFileInfo>

using namespace zemhost_test;

using HostServicesTest = WindowTest;

namespace {

// Returns a temporary string, so the pointer from u("...").c_str() is good only within the call it
// is passed to and must not be stored.
std::u16string u(const char* s) { return QString::fromLatin1(s).toStdU16String(); }

}  // namespace

// The same document serves all the units, so a change of unit has to take effect on the very next
// conversion.
TEST_F(HostServicesTest, UnitConversionsForEachUnit) {
    const struct {
        DrawingUnit unit;
        float metersPerUnit;
    } cases[] = {{DrawingUnit::Millimeters, 0.001f}, {DrawingUnit::Centimeters, 0.01f}, {DrawingUnit::Meters, 1.0f},
                 {DrawingUnit::Inches, 0.0254f}, {DrawingUnit::Feet, 0.3048f}};
    for (const auto& c : cases) {
        window->drawing().setUnit(c.unit);
        EXPECT_FLOAT_EQ(host().DrawingUnitsToMeters(host().GetDoc(), 1.0f), c.metersPerUnit);
        // Two metres are 2000 mm but about 6.56 feet; the tolerance is in drawing units.
        EXPECT_NEAR(host().MetersToDrawingUnits(host().GetDoc(), 2.0f), 2.0f / c.metersPerUnit, 1e-3f);
        // There and back again must give the starting value: 37.5 inches are 0.9525 m, which are
        // 37.5 inches.
        EXPECT_NEAR(host().MetersToDrawingUnits(host().GetDoc(), host().DrawingUnitsToMeters(host().GetDoc(), 37.5f)), 37.5f, 1e-3f);
    }
}

// The buffer is both input and output: the proposed name goes in and a free one replaces it. The
// size passed counts the terminating zero.
TEST_F(HostServicesTest, MakeUniqueMaterialNameRewritesTheBuffer) {
    DrawingMaterial m;
    m.name = QStringLiteral("Glossy");
    window->drawing().addMaterial(m);
    // std::copy writes no terminator; the zero-filled array supplies it. The same holds for the
    // small buffer below.
    ZChar buffer[zem::kNameChars] = {};
    const std::u16string proposed = u("Glossy");
    std::copy(proposed.begin(), proposed.end(), buffer);
    host().MakeUniqueMaterialName(host().GetDoc(), buffer, zem::kNameChars);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("Glossy 1"));
    // A buffer too small for the suffix still gets a unique, terminated name.
    ZChar small[7] = {};
    // "Glossy" and its zero fill all seven places. "Glossy 1" would need nine, so the base name
    // has to be shortened to make room for a suffix.
    std::copy(proposed.begin(), proposed.end(), small);
    host().MakeUniqueMaterialName(host().GetDoc(), small, 7);
    const QString cut = QString::fromUtf16(small);
    // Six characters are the most that leave room for the terminator.
    EXPECT_LE(cut.size(), 6);
    EXPECT_FALSE(window->drawing().material(cut)) << cut.toStdString();
}

// A known name attaches, an unknown one is ignored and an empty one detaches. The unknown name is
// tried while a material is attached, so that wrongly detaching would show.
TEST_F(HostServicesTest, SetLayerMaterialAttachesAndDetaches) {
    openBoxes();
    const QString layer = window->drawing().object(objectNamed("CubeA"))->layer;
    const QString material = window->drawing().materials().front().name;
    host().SetLayerMaterial(host().GetDoc(), layer.toStdU16String().c_str(), material.toStdU16String().c_str());
    EXPECT_EQ(window->drawing().layer(layer)->material, material);
    host().SetLayerMaterial(host().GetDoc(), layer.toStdU16String().c_str(), u("No Such Material").c_str());
    EXPECT_EQ(window->drawing().layer(layer)->material, material) << "an unknown material changes nothing";
    host().SetLayerMaterial(host().GetDoc(), layer.toStdU16String().c_str(), u("").c_str());
    EXPECT_TRUE(window->drawing().layer(layer)->material.isEmpty());
}

TEST_F(HostServicesTest, AttachMaterialToPickedObjects) {
    openBoxes();
    const int a = objectNamed("CubeA"), b = objectNamed("CubeB");
    // This is a copy, not a reference into the drawing, since the object's own material is cleared
    // later in the test.
    const QString blue = window->drawing().object(b)->material;
    const std::u16string name = blue.toStdU16String();
    // The input is arranged before the call because AttachMaterial waits for the pick. Return ends
    // the picking and accepts the objects clicked so far.
    during([&] {
        click(pixelOf(a));
        key(Qt::Key_Return);
    });
    host().AttachMaterial(host().GetDoc(), name.c_str());
    EXPECT_EQ(window->drawing().object(a)->material, blue);
    EXPECT_TRUE(window->isModified());

    // Escape: nothing attached. An empty name removes the attachment.
    during([&] {
        click(pixelOf(a));
        key(Qt::Key_Escape);
    });
    // The empty name would clear the material if the pick were accepted, so blue staying in place
    // proves that Escape cancelled it.
    host().AttachMaterial(host().GetDoc(), u("").c_str());
    EXPECT_EQ(window->drawing().object(a)->material, blue);
    // No input is arranged this time: with objects selected the call has to finish without waiting
    // for a pick.
    window->viewport()->setSelection({a, b});
    host().AttachMaterial(host().GetDoc(), u("").c_str());
    EXPECT_TRUE(window->drawing().object(a)->material.isEmpty()) << "the selection is used without a pick";
    EXPECT_TRUE(window->drawing().object(b)->material.isEmpty());
}

// The record describes the whole selection. A field holds the common value, or a marker when the
// objects differ: 2 for a switch, a negative number for the tessellation.
TEST_F(HostServicesTest, ObjectPropertiesOfMixedSelection) {
    openBoxes();
    const int a = objectNamed("CubeA"), b = objectNamed("CubeB");
    CKyObjectProps thin;
    thin.m_Thin = 1;
    thin.m_Tesselation = 3.0f;
    window->drawing().setObjectProps(a, thin);
    CObjPropInfo record;
    CObjPropInfo* p = &record;
    host().GetObjectProperties(host().GetDoc(), p);
    // Nothing is selected yet, and the count in the record is what tells the caller so.
    EXPECT_EQ(record.m_nSelected, 0);

    window->viewport()->setSelection({a});
    host().GetObjectProperties(host().GetDoc(), p);
    EXPECT_EQ(record.m_nSelected, 1);
    EXPECT_EQ(record.m_Thin, 1);
    EXPECT_FLOAT_EQ(record.m_Tesselation, 3.0f);
    EXPECT_EQ(QString::fromUtf16(record.m_Name), QStringLiteral("CubeA"));

    window->viewport()->setSelection({a, b});
    host().GetObjectProperties(host().GetDoc(), p);
    EXPECT_EQ(record.m_nSelected, 2);
    EXPECT_EQ(record.m_Thin, 2) << "differing values read as 2";
    // Both objects still have the default here, so the common value 0 is reported and not the
    // marker.
    EXPECT_EQ(record.m_MonteCarlo, 0);
    // CubeA has 3.0 and CubeB the default 1.0, so no single value can be shown.
    EXPECT_LT(record.m_Tesselation, 0.0f);

    // 2 and a negative tessellation leave each object's own value.
    record.m_MonteCarlo = 1;
    // The record from the mixed reading goes back with one field changed. Both objects must take
    // Monte Carlo, while CubeA keeps 1 and 3.0 and CubeB keeps 0 and 1.0.
    host().SetObjectProperties(host().GetDoc(), p);
    EXPECT_EQ(window->drawing().object(a)->props.m_Thin, 1);
    EXPECT_EQ(window->drawing().object(b)->props.m_Thin, 0);
    EXPECT_EQ(window->drawing().object(b)->props.m_MonteCarlo, 1);
    EXPECT_FLOAT_EQ(window->drawing().object(a)->props.m_Tesselation, 3.0f);
    EXPECT_FLOAT_EQ(window->drawing().object(b)->props.m_Tesselation, 1.0f);
}

TEST_F(HostServicesTest, PickDistanceBetweenTwoPoints) {
    openBoxes();
    Viewport* v = window->viewport();
    const QPoint p1 = pixelOf(objectNamed("CubeA")), p2 = pixelOf(objectNamed("CubeB"));
    // The expected points are read through the same viewport before the picks, so the camera must
    // not move in between. Both pixels must hit an object, because the results are dereferenced
    // unchecked.
    const Vec3 w1 = *v->pointAt(p1), w2 = *v->pointAt(p2);
    during([&] {
        click(p1);
        // The zero timer puts the second click into a later turn of the event loop, after the
        // first one has been handled.
        QTimer::singleShot(0, [&] { click(p2); });
    });
    float distance = 0.0f;
    ASSERT_EQ(host().PickDistance(host().GetDoc(), distance), 1);
    EXPECT_NEAR(distance, length(w2 - w1), 1e-3f);
    during([&] {
        click(p1);
        QTimer::singleShot(0, [&] { key(Qt::Key_Escape); });
    });
    // The value -1 is no possible distance, so it shows that a cancelled pick leaves the caller's
    // variable alone.
    distance = -1.0f;
    EXPECT_EQ(host().PickDistance(host().GetDoc(), distance), 0);
    EXPECT_EQ(distance, -1.0f);
}

// Removing the information turns a light into a plain object that keeps its id, whereas deleting
// takes the object out of the drawing.
TEST_F(HostServicesTest, LightsDeleteAndRemoveInformation) {
    openBoxes();
    Drawing& d = window->drawing();
    const int first = d.addLight({});
    const int second = d.addLight({});
    EXPECT_EQ(host().RemoveLightInfo(host().GetDoc(), first), 1);
    ASSERT_TRUE(d.light(first)) << "the object stays";
    EXPECT_FALSE(d.light(first)->hasInfo);
    EXPECT_EQ(host().DeleteLight(host().GetDoc(), second), 1);
    EXPECT_FALSE(d.light(second));
    // The id is already gone, so a second deletion reports 0.
    EXPECT_EQ(host().DeleteLight(host().GetDoc(), second), 0);
    // The id 999 belongs to no light and must be skipped without spoiling the rest. The first
    // light can still be highlighted although it has lost its information.
    int ids[] = {first, 999};
    host().SelectLights(host().GetDoc(), 2, ids);
    EXPECT_EQ(window->viewport()->highlightedLights(), (std::set<int>{first}));
}

TEST_F(HostServicesTest, GroundPlaneFogAndClippingPlane) {
    openBoxes();
    EXPECT_EQ(host().IsGroundPlaneEnabled(), 0);
    host().EnableGroundPlane(1);
    EXPECT_EQ(host().IsGroundPlaneEnabled(), 1);
    host().EnableFog(1);
    EXPECT_EQ(host().IsFogEnabled(), 1);
    host().EnableFog(0);
    EXPECT_EQ(host().IsFogEnabled(), 0);
    const QPoint at = pixelOf(objectNamed("CubeB"));
    // One click is enough: the plane passes through the point picked and needs no second point for
    // its direction.
    during([&] { click(at); });
    host().AddClippingPlane();
    ASSERT_EQ(window->drawing().clippingPlanes().size(), 1u);
    const ClippingPlane& c = window->drawing().clippingPlanes().front();
    EXPECT_NEAR(length(c.normal), 1.0f, 1e-4f);
    // A positive product puts the eye on the side the normal points to. PrepareDocument cuts that
    // side away, so the part between the viewer and the plane is what goes.
    EXPECT_GT(dot(c.normal, window->viewport()->camera().eye - c.point), 0.0f) << "the normal faces the viewer";
}

TEST_F(HostServicesTest, LightingSchemesAreListedInOrderBeforeReturning) {
    // This must run before the files below are created, and it relies on the test starting without
    // saved schemes.
    EXPECT_EQ(host().ListLightingSchemes(), 0) << "an empty folder lists nothing";
    const QString dir = HostServices::lightingSchemeFolder();
    QDir().mkpath(dir);
    // The names are created out of order and in mixed case. Sorting by character code would put "b
    // Evening" after "Noon", so the order expected below needs a comparison that ignores case.
    for (const char* name : {"b Evening", "A Morning", "Noon"}) {
        QFile f(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".ZemLighting"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // This file lacks the scheme suffix and must not be counted, so the result stays at 3.
    QFile other(dir + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Drops what was recorded earlier, so that the comparison below sees the calls of one listing.
    m_bridge->calls.clear();
    EXPECT_EQ(host().ListLightingSchemes(), 3);
    // The calls are compared straight after the return, without running the event loop, so the
    // listing has to be synchronous.
    EXPECT_EQ(m_bridge->calls, (std::vector<std::string>{"AddLightingScheme A Morning", "AddLightingScheme b Evening",
                                                         "AddLightingScheme Noon"}));
    EXPECT_EQ(host().DeleteLightingScheme(u("Noon").c_str()), 1);
    EXPECT_EQ(host().DeleteLightingScheme(u("../notes").c_str()), 0) << "names never leave the folder";
    EXPECT_TRUE(other.exists());
    m_bridge->calls.clear();
    EXPECT_EQ(host().ListLightingSchemes(), 2);
}

// Covers the life of a registered form: it counts as an open render window from RegisterForm until
// its closing has been reported through FormClosed.
TEST_F(HostServicesTest, RegisteredFormIsReleasedAfterItCloses) {
    auto* form = new QWidget;
    // The widget must survive close(), since the test deletes it at the end; deleting on close
    // would free it twice.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    host().RegisterForm(1, new CGenericFormPtr(form), nullptr);
    EXPECT_EQ(host().IsRenderWindowOpen(), 1);
    EXPECT_EQ(host().registeredFormCount(), 1);
    form->close();
    host().FormClosed(host().GetDoc(), 1);
    // Pending events run before the count is read, so that a release put off to the event loop has
    // taken place.
    QCoreApplication::processEvents();
    EXPECT_EQ(host().registeredFormCount(), 0);
    EXPECT_EQ(host().IsRenderWindowOpen(), 0);
    delete form;
}

TEST_F(HostServicesTest, MaterialFileNameSuggestsASafeName) {
    DrawingMaterial m;
    // The slash and the colon become underscores, while the space and the percent sign are kept.
    m.name = QStringLiteral("Red/Blue: 50%");
    window->drawing().addMaterial(m);
    ZChar out[zem::kPathChars];
    host().MaterialFileName(host().GetDoc(), m.name.toStdU16String().c_str(), out);
    EXPECT_EQ(QString::fromUtf16(out), QStringLiteral("Red_Blue_ 50%.KyMaterial"));
    host().MaterialFileName(host().GetDoc(), u("Unknown").c_str(), out);
    // The buffer still holds the name from the call before, so an empty string proves that an
    // unknown material overwrites it.
    EXPECT_EQ(out[0], 0);
}

TEST_F(HostServicesTest, ViewportSizeAndNotifications) {
    int w = 0, h = 0;
    host().GetViewportSize(w, h);
    EXPECT_EQ(QSize(w, h), window->viewport()->size());
    host().SetDropDownOpen(1);
    EXPECT_TRUE(host().isDropDownOpen());
    host().SetDropDownOpen(0);
    EXPECT_FALSE(host().isDropDownOpen());
    host().SetFrameRendering(40000);
    EXPECT_TRUE(host().isFrameRendering());
    host().SetFrameRendering(0);
    EXPECT_FALSE(host().isFrameRendering());
    // The host returns the window under a more general type, hence the cast before the pointers
    // are compared.
    EXPECT_EQ(host().GetMainWindow(), static_cast<QWidget*>(window.get()));
}

// PrepareDocument turns the drawing into what the renderer reads, with lengths in metres. It has
// to be called again after each change to the drawing, as the second half of the test does.
TEST_F(HostServicesTest, PrepareDocumentFillsGeometryInMetresAndLights) {
    openBoxes();
    Drawing& d = window->drawing();
    d.setUnit(DrawingUnit::Centimeters);
    DrawingLight lamp;
    lamp.name = QStringLiteral("Lamp");
    // In centimetres this height becomes 2.5 m in the document, checked below.
    lamp.position = {50, 50, 250};
    lamp.info.SetFlux(800.0f);
    d.addLight(lamp);
    DrawingLight dark;
    // This light exists in the drawing but has no photometric data, so it must not reach the
    // document.
    dark.hasInfo = false;
    d.addLight(dark);
    CKyObjectProps props;
    props.m_Thin = 1;
    d.setObjectProps(objectNamed("CubeB"), props);
    // The changes above mark the model as changed; a successful PrepareDocument clears the mark.
    EXPECT_EQ(host().IsModelChanged(), 1);

    CKyDoc* doc = host().GetDoc();
    ASSERT_EQ(host().PrepareDocument(doc, nullptr, 0), 1);
    EXPECT_EQ(host().IsModelChanged(), 0);
    EXPECT_EQ(doc->NumMeshes(), 2);
    // Twelve triangles for each of the two boxes.
    EXPECT_EQ(doc->NumFaces(), 24);
    EXPECT_EQ(doc->NumLights(), 1) << "a light without information does not light";
    // Compared with all materials of the drawing, not just those in use. It is an assertion
    // because the loop below indexes into the document's materials.
    ASSERT_EQ(doc->NumMaterials(), int(d.materials().size()));
    // Each face refers to its object's material among the document's.
    for (int i = 0; i < doc->NumMeshes(); ++i) {
        const CKyMesh* mesh = doc->Mesh(i);
        // The mesh is matched to its object by name, since the order of the document's meshes is
        // not taken for granted. Materials are compared by name too, as the index in the document
        // need not mean anything in the drawing.
        const QString expected = d.effectiveMaterial(*d.object(objectNamed(mesh->Name() == u"CubeA" ? "CubeA" : "CubeB")))->name;
        ASSERT_FALSE(mesh->FaceMaterials().empty());
        EXPECT_EQ(QString::fromUtf16(doc->Material(mesh->FaceMaterials()[0])->Name(1)), expected);
    }
    float lo[3], hi[3];
    ASSERT_TRUE(doc->Extents(lo, hi));
    // CubeB reaches to x = 3 and z = 2 drawing units, hence 0.03 m and 0.02 m.
    EXPECT_NEAR(hi[0], 0.03f, 1e-5f) << "3 cm";
    EXPECT_NEAR(hi[2], 0.02f, 1e-5f);
    float p[3];
    doc->Light(0)->Position(p);
    EXPECT_NEAR(p[2], 2.5f, 1e-5f);
    EXPECT_FLOAT_EQ(doc->Light(0)->Flux(), 800.0f);
    bool thinFound = false;
    for (int i = 0; i < doc->NumMeshes(); ++i) {
        const CKyMesh* mesh = doc->Mesh(i);
        if (mesh->Name() == u"CubeB") thinFound = mesh->ObjectProps().m_Thin == 1;
        // Both meshes are compared with the layer of CubeA, so the test needs both boxes on one
        // layer. Hiding that layer at the end therefore leaves nothing.
        EXPECT_EQ(doc->LayerName(mesh->Layer()), d.object(objectNamed("CubeA"))->layer.toStdU16String());
    }
    EXPECT_TRUE(thinFound);

    // A clipping plane at 1 cm keeps the lower half of CubeB's faces' area; a hidden layer goes.
    d.addClippingPlane({{0, 0, 1}, {0, 0, 1}});
    ASSERT_EQ(host().PrepareDocument(doc, nullptr, 0), 1);
    ASSERT_TRUE(doc->Extents(lo, hi));
    // The plane removes the side its normal points to, so the top of CubeB drops from 0.02 m to
    // 0.01 m.
    EXPECT_NEAR(hi[2], 0.01f, 1e-5f);
    // The plane goes first, so that the empty result below is due to the hidden layer alone.
    d.clearClippingPlanes();
    d.setLayerOn(d.object(objectNamed("CubeA"))->layer, false);
    EXPECT_EQ(host().PrepareDocument(doc, nullptr, 0), 0) << "nothing left to render";
}

// A CKyLight carries metres and a direction, a DrawingLight drawing units and an aim point.
// GetLight and SetLight convert between the two.
TEST_F(HostServicesTest, LightsThroughTheDocumentModel) {
    openBoxes();
    Drawing& d = window->drawing();
    d.setUnit(DrawingUnit::Millimeters);
    DrawingLight l;
    l.name = QStringLiteral("Spot");
    l.position = {0, 0, 2000};
    l.aim = {0, 0, 0};
    l.info.SetDistribution(CKyLight::kSpot);
    const int id = d.addLight(l);

    CKyLight got;
    ASSERT_EQ(host().GetLight(host().GetDoc(), id, got), 1);
    float p[3], dir[3];
    got.Position(p);
    got.Direction(dir);
    // 2000 mm become 2 m. The direction is the unit vector from the position to the aim point,
    // here straight down.
    EXPECT_NEAR(p[2], 2.0f, 1e-5f);
    EXPECT_NEAR(dir[2], -1.0f, 1e-5f);
    EXPECT_EQ(got.Name(), u"Spot");
    // These change the test's copy; the drawing sees them once SetLight is called.
    got.SetFlux(321.0f);
    got.SetChannel(5);
    ASSERT_EQ(host().SetLight(host().GetDoc(), id, got), 1);
    EXPECT_FLOAT_EQ(d.light(id)->info.Flux(), 321.0f);
    EXPECT_EQ(d.light(id)->info.Channel(), 5);
    // The 2 m in the copy have to return as 2000 mm; left unconverted, the lamp would end up 2 mm
    // above the floor.
    EXPECT_NEAR(d.light(id)->position.z, 2000.0f, 1e-2f) << "placement comes back in drawing units";
    EXPECT_EQ(host().GetLight(host().GetDoc(), 4242, got), 0);

    m_bridge->calls.clear();
    host().ListLights(host().GetDoc());
    // One light gives one call, and it names the light by its id in the drawing.
    EXPECT_EQ(m_bridge->calls, (std::vector<std::string>{"AddLight " + std::to_string(id)}));
}

// A spot takes two picks, the first for its place and the second for its target.
TEST_F(HostServicesTest, AddLightIsPlacedAndAimedByPicks) {
    openBoxes();
    const QPoint onA = pixelOf(objectNamed("CubeA")), onB = pixelOf(objectNamed("CubeB"));
    // Read before the picks, so that the stored light can be compared with the points under the
    // two pixels.
    const Vec3 a = *window->viewport()->pointAt(onA), b = *window->viewport()->pointAt(onB);
    CKyLight spot;
    spot.SetDistribution(CKyLight::kSpot);
    spot.SetName(u"New Spot");
    m_bridge->calls.clear();
    during([&] {
        click(onA);
        QTimer::singleShot(0, [&] { click(onB); });
    });
    ASSERT_EQ(host().AddLight(host().GetDoc(), spot), 1);
    ASSERT_EQ(window->drawing().lights().size(), 1u);
    const DrawingLight& placed = window->drawing().lights().front();
    EXPECT_NEAR(placed.position.x, a.x, 1e-3f);
    EXPECT_NEAR(placed.aim.x, b.x, 1e-3f);
    EXPECT_EQ(placed.name, QStringLiteral("New Spot"));
    // The bridge is told the id the drawing has just assigned, so the light must be stored before
    // it is announced.
    EXPECT_EQ(m_bridge->calls, (std::vector<std::string>{"AddLight " + std::to_string(placed.id)}));

    // Escape at the first pick abandons the whole light, so nothing half placed is left behind.
    during([&] { key(Qt::Key_Escape); });
    EXPECT_EQ(host().AddLight(host().GetDoc(), spot), 0);
    EXPECT_EQ(window->drawing().lights().size(), 1u);
}

TEST_F(HostServicesTest, LightingSchemeSaveAndLoad) {
    CKyDoc* doc = host().GetDoc();
    doc->SetSkyIntensity(0.25f);
    doc->EnableFog(1);
    ASSERT_EQ(host().SaveLightingScheme(u("Dusk").c_str()), 1);
    EXPECT_TRUE(QFile::exists(HostServices::lightingSchemeFolder() + QStringLiteral("/Dusk.ZemLighting")));
    // Both values are changed after saving, so the old ones can come only from the file.
    doc->SetSkyIntensity(0.9f);
    doc->EnableFog(0);
    ASSERT_EQ(host().LoadLightingScheme(u("Dusk").c_str()), 1);
    // The document is fetched again here, so the check does not depend on loading having kept the
    // same object.
    EXPECT_FLOAT_EQ(host().GetDoc()->GetSkyIntensity(), 0.25f);
    EXPECT_EQ(host().IsFogEnabled(), 1) << "the drawing's fog follows the scheme";
    EXPECT_EQ(window->drawing().lightingScheme(), QStringLiteral("Dusk"));
    EXPECT_EQ(host().LoadLightingScheme(u("Missing").c_str()), 0);
    // A name with a path in it is refused, so a scheme cannot be written outside the scheme
    // folder.
    EXPECT_EQ(host().SaveLightingScheme(u("../escape").c_str()), 0);
}

TEST_F(HostServicesTest, FarmFolderFromTheSettingsStore) {
    // With a null buffer the call merely answers whether a folder is set. This first check needs a
    // settings store without a "Farm" entry.
    EXPECT_EQ(host().GetFarmFolder(nullptr), 0);
    ASSERT_TRUE(SettingsStore().writeString(u"Farm", u"/srv/farm"));
    EXPECT_EQ(host().GetFarmFolder(nullptr), 1);
    ZChar buffer[zem::kFarmChars];
    ASSERT_EQ(host().GetFarmFolder(buffer), 1);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("/srv/farm"));
}

TEST_F(HostServicesTest, DocumentSettingsAreSavedWithTheDrawing) {
    openBoxes();
    // The values are set on the document, not on the drawing, so they have to pass into the
    // drawing to be part of the file.
    host().GetDoc()->SetMaxPass(37);
    host().GetDoc()->SetSkyIntensity(0.4f);
    host().RefreshDocument(host().GetDoc());
    const QString path = folder + QStringLiteral("/settings.zemdrawing");
    ASSERT_TRUE(window->saveAs(path));
    // The answer is queued beforehand because a question about unsaved changes would otherwise
    // hold up openPath.
    dialogs.buttons.push_back(QMessageBox::Discard);
    ASSERT_TRUE(window->openPath(writeBoxObj(folder)));
    // A newly opened model starts from the defaults. This shows that the 37 found later was read
    // from the file and was not left over from before.
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 0);
    ASSERT_TRUE(window->openPath(path));
    EXPECT_EQ(host().GetDoc()->GetMaxPass(), 37);
    EXPECT_FLOAT_EQ(host().GetDoc()->GetSkyIntensity(), 0.4f);
}

TEST_F(HostServicesTest, MaterialsAddSaveLoadAndReload) {
    openBoxes();
    // An accepted material belongs to the host; a declined one stays the caller's.
    auto* glossy = new CKyMaterial();
    glossy->SetName(u"Lacquer", 1);
    glossy->m_EditorTemplate = CKyMaterial::kGlossy;
    glossy->SetColor(0.1f, 0.2f, 0.7f);
    glossy->SetGlossy(1);
    // From here on the material must not be deleted by the test.
    ASSERT_EQ(host().AddMaterial(host().GetDoc(), glossy), 1);
    const DrawingMaterial* added = window->drawing().material(QStringLiteral("Lacquer"));
    ASSERT_TRUE(added && added->ky);
    // The kind shown in the drawing is derived from the editor template, and the diffuse colour
    // from the material's own.
    EXPECT_EQ(added->kind, DrawingMaterial::Kind::Glossy);
    EXPECT_FLOAT_EQ(added->diffuse[2], 0.7f);
    EXPECT_EQ(host().selectedMaterial(), QStringLiteral("Lacquer"));
    // The host declines this one, so the unique_ptr keeps it and frees it at the end; get() passes
    // the pointer without giving it up.
    auto sameName = std::make_unique<CKyMaterial>();
    sameName->SetName(u"Lacquer", 1);
    EXPECT_EQ(host().AddMaterial(host().GetDoc(), sameName.get()), 0) << "a used name is declined";

    const QString file = folder + QStringLiteral("/lacquer.KyMaterial");
    host().SaveMaterialFile(host().GetDoc(), u"Lacquer", file.toStdU16String().c_str());
    ASSERT_TRUE(QFile::exists(file));
    ZChar suggested[zem::kPathChars];
    host().MaterialFileName(host().GetDoc(), u"Lacquer", suggested);
    // For a saved material the full path is returned, unlike the bare suggestion made from the
    // name of one without a file.
    EXPECT_EQ(QString::fromUtf16(suggested), QFileInfo(file).absoluteFilePath()) << "the file it was saved to";

    // With 0 the file is added as a new material. "Lacquer" is taken, so it becomes "Lacquer 1".
    host().LoadMaterialFile(host().GetDoc(), file.toStdU16String().c_str(), 0, nullptr);
    EXPECT_TRUE(window->drawing().material(QStringLiteral("Lacquer 1"))) << "a loaded material gets a free name";

    // Reloading replaces the target's content and keeps its name and users.
    const QString blue = window->drawing().object(objectNamed("CubeB"))->material;
    // With 1 the file replaces the content of the material named last. The name "Lacquer" in the
    // file must not override that of the target, or CubeB would lose its material.
    host().LoadMaterialFile(host().GetDoc(), file.toStdU16String().c_str(), 1, blue.toStdU16String().c_str());
    const DrawingMaterial* reloaded = window->drawing().material(blue);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->kind, DrawingMaterial::Kind::Glossy);
    EXPECT_EQ(window->drawing().object(objectNamed("CubeB"))->material, blue);

    // A file that is no material changes nothing and says so.
    const QString junk = folder + QStringLiteral("/junk.KyMaterial");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<nothing/>");
    // Closing writes the buffered text out, so that the host reads the junk and not an empty file.
    f.close();
    const std::size_t count = window->drawing().materials().size();
    host().LoadMaterialFile(host().GetDoc(), junk.toStdU16String().c_str(), 0, nullptr);
    EXPECT_EQ(window->drawing().materials().size(), count);
    EXPECT_EQ(dialogs.count("message"), 1);
}

// Placing a decal needs exactly one thing selected beforehand and a click on that object. The list
// is then read, edited and set as a whole.
TEST_F(HostServicesTest, DecalsOfTheSelectedObject) {
    openBoxes();
    const int a = objectNamed("CubeA");
    CKyDecal label;
    label.SetStrength(0.75f);
    const CKyDecal* prepared = &label;
    // No click is arranged, so the call has to give up before it waits for one.
    EXPECT_EQ(host().AddDecal(prepared), 0) << "no object selected";
    window->viewport()->setSelection({a});
    const QPoint onA = pixelOf(a), onB = pixelOf(objectNamed("CubeB"));
    during([&] {
        click(onB);  // not the selected object: asked again
        QTimer::singleShot(0, [&] { click(onA); });
    });
    ASSERT_EQ(host().AddDecal(prepared), 1);
    ASSERT_EQ(window->drawing().object(a)->decals.size(), 1u);
    // This array hides the helper u() for the rest of the test.
    float origin[3], u[3];
    const CKyDecal& placed = window->drawing().object(a)->decals[0];
    placed.Origin(origin);
    placed.AxisU(u);
    EXPECT_NEAR(length(Vec3{u[0], u[1], u[2]}), 0.3048f, 1e-4f) << "the decal keeps its size";
    EXPECT_FLOAT_EQ(placed.Strength(), 0.75f);

    // The page copies what it gets, gives the array back and later sets its edited list.
    CKyDecal** list = nullptr;
    ASSERT_EQ(host().GetDecals(list), 1);
    ASSERT_TRUE(list);
    // Copied by value before the array is handed back, because the pointers in it must not be used
    // after ReleaseDecals.
    CKyDecal first = *list[0];
    host().ReleaseDecals(1, list);
    EXPECT_EQ(list, nullptr);
    first.SetStrength(0.5f);
    CKyDecal second;
    const CKyDecal* mine[2] = {&first, &second};
    host().SetDecals(2, mine);
    // SetDecals replaces the list and does not append to it: there was one decal before, and now
    // there are the two given.
    ASSERT_EQ(window->drawing().object(a)->decals.size(), 2u);
    EXPECT_FLOAT_EQ(window->drawing().object(a)->decals[0].Strength(), 0.5f);

    // Escape answers the call for decal 1. Index 7 has no decal and no input arranged, so that
    // call has to return at once.
    during([&] { key(Qt::Key_Escape); });
    EXPECT_EQ(host().EditDecalPosition(1), 0);
    EXPECT_EQ(host().EditDecalPosition(7), 0) << "no such decal";

    // A new decal of a 4:1 picture is four times as wide as high, not a stretched square; moving
    // it keeps that size.
    QImage wide(64, 16, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString file = folder + QStringLiteral("/wide.png");
    ASSERT_TRUE(wide.save(file));
    CKyDecal banner;
    // QString::utf16 yields 16-bit units of another type, hence the cast. The pointer belongs to
    // the string, which has to outlive the call.
    ASSERT_GT(banner.Load(reinterpret_cast<const char16_t*>(file.utf16())), 0);
    const CKyDecal* bannerPtr = &banner;
    during([&] { click(onA); });
    ASSERT_EQ(host().AddDecal(bannerPtr), 1);
    // The decal is looked up by index at each use, so the lambda stays correct after the list has
    // changed.
    const auto axes = [&](int index) {
        float au[3], av[3];
        window->drawing().object(a)->decals[index].AxisU(au);
        window->drawing().object(a)->decals[index].AxisV(av);
        return std::make_pair(length(Vec3{au[0], au[1], au[2]}), length(Vec3{av[0], av[1], av[2]}));
    };
    // A new decal goes to the end: two were set above, so this one has index 2.
    const int last = int(window->drawing().object(a)->decals.size()) - 1;
    EXPECT_NEAR(axes(last).first / axes(last).second, 4.0f, 1e-3f);
    during([&] { click(onA); });
    ASSERT_EQ(host().EditDecalPosition(last), 1);
    EXPECT_NEAR(axes(last).first / axes(last).second, 4.0f, 1e-3f);
}

TEST_F(HostServicesTest, MaterialsAndLayersAreListedIntoTheMaterialsTab) {
    openBoxes();
    Drawing& d = window->drawing();
    // Gives at least one layer a material, so that the second column has something to show.
    d.setLayerMaterial(d.object(objectNamed("CubeA"))->layer, d.materials().front().name);
    window->controlPanel()->UpdateMaterials();
    auto* materials = window->findChild<QListWidget*>(QStringLiteral("materialList"));
    auto* layers = window->findChild<QTreeWidget*>(QStringLiteral("layerList"));
    ASSERT_TRUE(materials && layers);
    ASSERT_EQ(materials->count(), int(d.materials().size()));
    QStringList names;
    for (int i = 0; i < materials->count(); ++i) names << materials->item(i)->text();
    // The list may be in another order than the drawing, so the names are checked without regard
    // to position.
    for (const DrawingMaterial& m : d.materials()) EXPECT_TRUE(names.contains(m.name)) << m.name.toStdString();
    ASSERT_EQ(layers->topLevelItemCount(), int(d.layers().size()));
    bool withMaterial = false;
    for (int i = 0; i < layers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = layers->topLevelItem(i);
        const DrawingLayer* layer = d.layer(row->text(0));
        ASSERT_TRUE(layer) << row->text(0).toStdString();
        EXPECT_EQ(row->text(1), layer->material);
        withMaterial = withMaterial || !layer->material.isEmpty();
    }
    // Without this check the test would also pass if every row were empty on both sides.
    EXPECT_TRUE(withMaterial);
}

TEST_F(HostServicesTest, EditMaterialRunsTheTemplateEditor) {
    openBoxes();
    auto* glossy = new CKyMaterial();
    glossy->SetName(u"Varnish", 1);
    glossy->m_EditorTemplate = CKyMaterial::kGlossy;
    ASSERT_EQ(host().AddMaterial(host().GetDoc(), glossy), 1);
    const std::size_t before = window->drawing().materials().size();

    // The handler is set up before the call, because the editor is modal and EditMaterial does not
    // return until it closes.
    zem::test::whenModal([](QDialog* editor) { editor->reject(); });
    host().EditMaterial(host().GetDoc(), u"Varnish", 1);
    EXPECT_EQ(window->drawing().materials().size(), before) << "a cancelled copy adds nothing";

    zem::test::acceptWhenModal();
    // The last argument asks for a copy: accepting adds "Varnish 1" beside the original.
    host().EditMaterial(host().GetDoc(), u"Varnish", 1);
    EXPECT_EQ(window->drawing().materials().size(), before + 1);
    EXPECT_TRUE(window->drawing().material(QStringLiteral("Varnish 1")));

    auto* fresh = new CKyMaterial;
    fresh->m_EditorTemplate = CKyMaterial::kSolidColor;
    zem::test::acceptWhenModal();
    // The result tells accepted from cancelled. In both cases the material stays with the test,
    // which uses it again and then deletes it.
    EXPECT_EQ(host().EditNewMaterial(host().GetDoc(), fresh), 1);
    zem::test::whenModal([](QDialog* editor) { editor->reject(); });
    EXPECT_EQ(host().EditNewMaterial(host().GetDoc(), fresh), 0);
    delete fresh;
}

TEST_F(HostServicesTest, LaunchRenderOpensARenderWindowOnTheViewportCamera) {
    openBoxes();
    // Centimetres make a missing conversion visible: the eye of the render view must be the
    // camera's eye times 0.01.
    window->drawing().setUnit(DrawingUnit::Centimeters);
    CRaytraceView* view = host().GetRenderView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->m_pHost, &host());
    host().LaunchRender(host().GetDoc(), 3, 1, 1);
    // Lets work that the launch has queued run before the view is examined.
    QCoreApplication::processEvents();
    float eye[3];
    view->EyePoint(eye);
    const Vec3 expected = window->viewport()->camera().eye * 0.01f;
    EXPECT_NEAR(eye[0], expected.x, 1e-4f);
    EXPECT_NEAR(eye[2], expected.z, 1e-4f);
    // The first number given to LaunchRender is the pass to stop at.
    EXPECT_EQ(view->m_StopAtPass.load(), 3);
    EXPECT_EQ(view->m_ViewportWidth, window->viewport()->width());
    EXPECT_EQ(host().IsRenderWindowOpen(), 1);
    EXPECT_EQ(host().registeredFormCount(), 1);
}

TEST_F(HostServicesTest, LayerSchemesThroughTheHostCommand) {
    openBoxes();
    Drawing& d = window->drawing();
    const QString layer = d.object(objectNamed("CubeA"))->layer;
    d.setLayerMaterial(layer, d.materials().front().name);
    // Already 1 before this test has saved a scheme.
    EXPECT_EQ(host().HasLayerSchemes(), 1);
    // The handler has to close the dialog itself, or ShowLayerSchemes would not return. Saving
    // happens at the click, so the reject afterwards undoes nothing.
    zem::test::whenModal([](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("schemeName"))->setText(QStringLiteral("Day"));
        dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        dialog->reject();
    }, QStringLiteral("LayerSchemesDialog"));
    host().ShowLayerSchemes();
    ASSERT_TRUE(d.layerSchemes().contains(QStringLiteral("Day")));
    // The material is taken off the layer, so that applying the scheme has something to restore.
    d.setLayerMaterial(layer, QString());
    zem::test::whenModal([](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("schemeList"));
        // "Day" is the scheme wanted, and it has to be the current row before the Apply button is
        // clicked.
        list->setCurrentRow(0);
        dialog->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
        dialog->reject();
    }, QStringLiteral("LayerSchemesDialog"));
    host().ShowLayerSchemes();
    EXPECT_EQ(d.layer(layer)->material, d.materials().front().name);
}

TEST_F(HostServicesTest, QuickMappingGivesPickedObjectsBoxCoordinates) {
    openBoxes();
    const int b = objectNamed("CubeB");
    ASSERT_TRUE(window->drawing().object(b)->mesh->uvs.empty());
    window->viewport()->setSelection({b});
    // With 1 the objects are mapped at once, without the dialog that 0 opens.
    host().MaterialMapping(host().GetDoc(), 1);
    const DrawingMesh& mesh = *window->drawing().object(b)->mesh;
    ASSERT_EQ(mesh.uvs.size(), 2 * mesh.positions.size());
    // One tile per metre: the 2 m tall box spans two tiles upward.
    float vMax = 0.0f;
    // The coordinates alternate u, v, so starting at 1 and stepping by 2 visits the v values.
    for (std::size_t i = 1; i < mesh.uvs.size(); i += 2) vMax = std::max(vMax, mesh.uvs[i]);
    EXPECT_NEAR(vMax, 2.0f, 1e-4f);
}

TEST_F(HostServicesTest, MaterialMappingDialogAppliesTheChosenProjectionAndTile) {
    openBoxes();
    const int b = objectNamed("CubeB");
    window->viewport()->setSelection({b});
    // Cancelled: nothing is mapped.
    zem::test::whenModal([](QDialog* dialog) { dialog->reject(); }, QStringLiteral("MaterialMappingDialog"));
    host().MaterialMapping(host().GetDoc(), 0);
    EXPECT_TRUE(window->drawing().object(b)->mesh->uvs.empty());

    // Planar with a tile of half the box's 1 m width: u spans two tiles across the box.
    const float halfMetre = float(0.5 / window->drawing().metersPerUnit());
    zem::test::whenModal([&](QDialog* dialog) {
        auto* projection = dialog->findChild<QComboBox*>(QStringLiteral("projection"));
        // The entry is found by its text, so the test does not depend on the order of the list.
        projection->setCurrentIndex(projection->findText(QStringLiteral("Planar")));
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("tileSize"))->setValue(halfMetre);
        dialog->accept();
    }, QStringLiteral("MaterialMappingDialog"));
    host().MaterialMapping(host().GetDoc(), 0);
    const DrawingMesh& planar = *window->drawing().object(b)->mesh;
    ASSERT_EQ(planar.uvs.size(), 2 * planar.positions.size());
    // Starting values beyond any real coordinate, so the first u replaces both.
    float uMin = 1e9f, uMax = -1e9f;
    for (std::size_t i = 0; i < planar.uvs.size(); i += 2) {
        uMin = std::min(uMin, planar.uvs[i]);
        uMax = std::max(uMax, planar.uvs[i]);
    }
    // The span is tested, not the largest value, because the mapping may start anywhere. A width
    // of 1 m over tiles of 0.5 m gives 2.
    EXPECT_NEAR(uMax - uMin, 2.0f, 1e-3f);

    // The dialog opens the next time with the tile size last chosen.
    float shown = 0.0f;
    zem::test::whenModal([&](QDialog* dialog) {
        shown = float(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("tileSize"))->value());
        dialog->reject();
    }, QStringLiteral("MaterialMappingDialog"));
    host().MaterialMapping(host().GetDoc(), 0);
    EXPECT_NEAR(shown, halfMetre, 1e-3f);
}

TEST_F(HostServicesTest, AMaterialDroppedOnAnObjectIsAttachedToIt) {
    openBoxes();
    const int a = objectNamed("CubeA"), b = objectNamed("CubeB");
    const QString blue = window->drawing().object(b)->material;
    const QString red = window->drawing().object(a)->material;
    // If both boxes had the same material, the drop below would prove nothing.
    ASSERT_NE(blue, red);
    // Sends the events directly, so each is handled before the next is built. The events merely
    // refer to the mime data, which therefore has to live until the last has been delivered.
    const auto drop = [&](const QPoint& at, const QString& name) {
        QMimeData mime;
        mime.setData(Viewport::materialMimeType(), name.toUtf8());
        // The sequence a drag from the panel delivers: enter, move over the object, drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->viewport(), &move);
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->viewport(), &event);
        return move.isAccepted() && event.isAccepted();
    };
    EXPECT_TRUE(drop(pixelOf(a), blue));
    EXPECT_EQ(window->drawing().object(a)->material, blue);
    EXPECT_EQ(window->drawing().object(b)->material, blue) << "only the object under the drop changes";
    // The corner pixel has to lie clear of both boxes for this to be background.
    EXPECT_FALSE(drop(QPoint(1, 1), red)) << "a drop on the background attaches nothing";
    EXPECT_EQ(window->drawing().object(a)->material, blue);
    // The result is left unchecked; what counts is that the object keeps its material.
    drop(pixelOf(a), QStringLiteral("No Such Material"));
    EXPECT_EQ(window->drawing().object(a)->material, blue) << "an unknown material changes nothing";
}

TEST_F(HostServicesTest, TexturedMeshObjectsAreAddedAndConverted) {
    openBoxes();
    const std::size_t before = window->drawing().objects().size();
    // The path is queued as the answer to the file dialog that AddTexturedMesh opens.
    dialogs.paths.push_back(writeBoxObj(folder, QStringLiteral("extra"), 0.5f));
    ASSERT_EQ(host().AddTexturedMesh(), 1);
    ASSERT_EQ(window->drawing().objects().size(), before + 1);
    const DrawingObject& added = window->drawing().objects().back();
    EXPECT_TRUE(added.textured);
    EXPECT_EQ(window->drawing().models().size(), 2u);
    // The id is copied because the reference may no longer hold once the list of objects changes.
    const int id = added.id;
    // An empty path stands for a cancelled file dialog.
    dialogs.paths.push_back(QString());
    EXPECT_EQ(host().AddTexturedMesh(), 0) << "cancelled";
    during([&] {
        // The pixel is worked out when the pick runs, not when it is arranged.
        click(pixelOf(id));
        key(Qt::Key_Return);
    });
    EXPECT_EQ(host().ConvertToAutoCADMesh(), 1);
    // Converting clears the flag on the same object, which keeps its id.
    EXPECT_FALSE(window->drawing().object(id)->textured);
}
