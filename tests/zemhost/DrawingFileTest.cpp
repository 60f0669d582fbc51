// The drawing file: round trip, relative model paths, and refusal of broken files.
#include "DocumentSync.h"
#include "DrawingFile.h"
#include "DrawingLoader.h"
#include "Fixtures.h"
#include "MaterialConversion.h"

#include <kyobjects/CKyDoc.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

using namespace zemhost_test;

namespace {

// Writes the box model into the folder and loads it, with a callback that answers Inches when
// asked for the unit. A failed load is reported here but does not stop the caller, which gets a
// null pointer and must check it before use.
std::unique_ptr<Drawing> sampleDrawing(const QString& folder) {
    QString error;
    auto d = DrawingLoader::fromModel(writeBoxObj(folder), [](const QString&) { return DrawingUnit::Inches; }, &error);
    EXPECT_TRUE(d) << error.toStdString();
    return d;
}

// A file that cannot be opened reads as empty, so a comparison with bytes known to be non-empty
// also proves that the file is still there.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fatal check leaves this helper but not the test that called it. Truncating matters because
// the broken-file cases reuse one path: a short case must not keep the tail of a longer one. The
// file is closed on return, so its bytes are on disk before the next read.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// Gives objects, materials, layers, lights, plants and the view recognisable values, saves, reads
// back and compares. A new piece of render data should be set in the first half and checked in the
// second.
TEST(DrawingFile, RoundTripKeepsEveryPieceOfRenderData) {
    const QString folder = tempFolder();
    auto d = sampleDrawing(folder);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->objects().size(), 1u);
    const int objectId = d->objects()[0].id;
    DrawingMaterial glass;
    glass.name = QStringLiteral("Clear Glass");
    glass.kind = DrawingMaterial::Kind::Glass;
    glass.opacity = 0.1f;
    glass.ior = 1.52f;
    // The length is given explicitly and counts the first byte, \x89, as one: 1 + 8 = 9. These
    // bytes are no real picture, so they must come back untouched even though nothing could decode
    // them.
    glass.textureBytes = QByteArray("\x89PNG fake", 9);
    ASSERT_TRUE(d->addMaterial(glass));
    d->setObjectMaterial(objectId, QStringLiteral("Clear Glass"));
    CKyObjectProps props;
    props.m_Thin = 1;
    props.m_DaylightPortal = 1;
    props.m_Tesselation = 2.5f;
    d->setObjectProps(objectId, props);
    d->setObjectGroundcover(objectId, QStringLiteral("/covers/grass.KyGroundcover"));
    // This is a copy; the changed clamp reaches the drawing through storeDocumentState() below.
    Drawing::DocumentState state = d->documentState();
    state.indirectClamp = 3.5f;
    d->storeDocumentState(state);
    CKyDecal decal;
    decal.SetProjection(CKyDecal::kCylindrical);
    decal.SetFlags(CKyDecal::kMirror, 1);
    // The two axes carry the size of the decal as well as its direction: 0.5 along x and 0.25
    // along z. The check after reading expects 0.5 again, so an axis must not be scaled to unit
    // length on the way. SetPlacement() can refuse a placement, hence the fatal check.
    const float origin[3] = {0.1f, 0.2f, 0.3f}, u[3] = {0.5f, 0, 0}, v[3] = {0, 0, 0.25f};
    ASSERT_TRUE(decal.SetPlacement(origin, u, v, 0.2f));
    decal.Material().SetIOR(1.9f);
    d->setObjectDecals(objectId, {decal});
    d->setLayerMaterial(QStringLiteral("Room"), QStringLiteral("Clay"));
    d->setLayerColor(QStringLiteral("Room"), QColor(10, 20, 30));
    DrawingLight spot;
    spot.name = QStringLiteral("Spot");
    spot.info.SetDistribution(CKyLight::kSpot);
    spot.info.SetGeometry(CKyLight::kPoint);
    spot.info.SetFlux(1234.0f);
    spot.info.SetBeam(1.1f);
    spot.info.SetChannel(3);
    spot.info.SetColor(1.0f, 0.5f, 0.25f);
    spot.position = {1, 2, 3};
    spot.aim = {1, 2, 0};
    // The light has its details filled in while the flag says it has none. The flag must be stored
    // by itself; a reader that worked it out from the details being present would fail here.
    spot.hasInfo = false;
    const int lightId = d->addLight(spot);
    DrawingPlant plant;
    plant.path = QStringLiteral("/plants/oak.KyPlant");
    plant.position = {5, 5, 0};
    plant.seed = 7;
    d->addPlant(plant);
    d->setGroundPlane(true);
    d->setFog(true);
    d->addClippingPlane({{0, 0, 0.5f}, {0, 0, 1}});
    d->setLightingScheme(QStringLiteral("Evening"));
    d->saveLayerScheme(QStringLiteral("Clay Walls"));
    Camera view;
    view.eye = {4, -4, 3};
    view.target = {0.5f, 0.5f, 0.5f};
    view.fovDeg = 50.0f;
    d->setView(view);

    const QString path = folder + QStringLiteral("/box.zemdrawing");
    QString error;
    ASSERT_TRUE(DrawingFile::write(*d, path, &error)) << error.toStdString();
    // The stored JSON is inspected directly because reading the drawing back would succeed with an
    // absolute path as well.
    const QJsonObject json = QJsonDocument::fromJson(readAll(path)).object();
    EXPECT_EQ(json.value(QStringLiteral("models")).toArray()[0].toObject().value(QStringLiteral("path")).toString(),
              QStringLiteral("box.obj"))
        << "a model beside the drawing is stored relative to it";

    const auto back = DrawingFile::read(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->unit(), DrawingUnit::Inches);
    ASSERT_EQ(back->objects().size(), 1u);
    const DrawingObject& o = back->objects()[0];
    EXPECT_EQ(o.material, QStringLiteral("Clear Glass"));
    EXPECT_EQ(o.props, props);
    EXPECT_EQ(o.groundcover, QStringLiteral("/covers/grass.KyGroundcover"));
    // A box has six faces of two triangles each. The drawing names its model by path, so the right
    // count shows that the geometry was loaded again from box.obj.
    EXPECT_EQ(o.mesh->triangleCount(), 12u);
    ASSERT_EQ(o.decals.size(), 1u);
    EXPECT_EQ(o.decals[0].Projection(), CKyDecal::kCylindrical);
    EXPECT_TRUE(o.decals[0].Flags() & CKyDecal::kMirror);
    float readU[3];
    o.decals[0].AxisU(readU);
    EXPECT_FLOAT_EQ(readU[0], 0.5f);
    EXPECT_FLOAT_EQ(o.decals[0].Radius(), 0.2f);
    EXPECT_FLOAT_EQ(o.decals[0].Material().IOR(), 1.9f);
    // The material is looked up by name, since names are what ties objects and layers to their
    // materials.
    const DrawingMaterial* m = back->material(QStringLiteral("Clear Glass"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, DrawingMaterial::Kind::Glass);
    EXPECT_FLOAT_EQ(m->ior, 1.52f);
    EXPECT_EQ(m->textureBytes, glass.textureBytes);
    EXPECT_EQ(back->layer(QStringLiteral("Room"))->material, QStringLiteral("Clay"));
    EXPECT_EQ(back->layer(QStringLiteral("Room"))->color, QColor(10, 20, 30));
    ASSERT_EQ(back->lights().size(), 1u);
    const DrawingLight& l = back->lights()[0];
    EXPECT_EQ(l.info.Distribution(), CKyLight::kSpot);
    EXPECT_EQ(l.info.Geometry(), CKyLight::kPoint);
    EXPECT_EQ(l.position, spot.position);
    EXPECT_FLOAT_EQ(l.info.Flux(), 1234.0f);
    EXPECT_FLOAT_EQ(l.info.Beam(), 1.1f);
    EXPECT_EQ(l.info.Channel(), 3);
    float color[3];
    l.info.Color(color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FALSE(l.hasInfo);
    // The id must be positive, but it is not compared with the one from before saving, so nothing
    // here promises that light ids survive a save.
    EXPECT_GT(l.id, 0);
    (void)lightId;
    ASSERT_EQ(back->plants().size(), 1u);
    EXPECT_EQ(back->plants()[0].seed, 7);
    EXPECT_TRUE(back->groundPlane());
    EXPECT_TRUE(back->fog());
    ASSERT_EQ(back->clippingPlanes().size(), 1u);
    EXPECT_EQ(back->lightingScheme(), QStringLiteral("Evening"));
    EXPECT_TRUE(back->layerSchemes().contains(QStringLiteral("Clay Walls")));
    EXPECT_EQ(back->view().eye, view.eye);
    EXPECT_FLOAT_EQ(back->view().fovDeg, 50.0f);
    EXPECT_FLOAT_EQ(back->documentState().indirectClamp, 3.5f);
    // This also covers values without a check of their own: anything written but lost on reading
    // gives different bytes in the second save. The same path is passed so that the model is again
    // named relative to the same folder.
    EXPECT_EQ(DrawingFile::serialize(*back, path, false), readAll(path)) << "a second save writes the same file";
}

// The document's clamp of indirect light goes through the drawing file to a new document.
TEST(DrawingFile, TheIndirectClampTravelsFromDocumentToDocument) {
    const QString folder = tempFolder();
    auto d = sampleDrawing(folder);
    ASSERT_TRUE(d);
    CKyDoc doc;
    doc.SetIndirectClamp(6.25f);
    // The value takes the full route: captured from one document, stored in the drawing, written,
    // read and applied to another document.
    d->storeDocumentState(document_sync::capture(doc));
    const QString path = folder + QStringLiteral("/clamp.zemdrawing");
    QString why;
    ASSERT_TRUE(DrawingFile::write(*d, path, &why)) << why.toStdString();
    auto back = DrawingFile::read(path, &why);
    ASSERT_TRUE(back) << why.toStdString();
    CKyDoc fresh;
    // The new document starts at 0, so the 6.25 found after apply() can come from nowhere but the
    // file.
    EXPECT_EQ(fresh.IndirectClamp(), 0.0f);
    EXPECT_TRUE(document_sync::apply(*back, fresh));
    EXPECT_FLOAT_EQ(fresh.IndirectClamp(), 6.25f);
}

TEST(DrawingFile, PicturesBesideTheDrawingTravelWithIt) {
    // A linked (not embedded) texture in a folder below the drawing is named relative to the
    // drawing, so the drawing folder can be moved or copied and still finds its pictures.
    const QString folder = tempFolder();
    auto d = sampleDrawing(folder);
    ASSERT_TRUE(d);
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("textures")));
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/textures/wood.png")));
    DrawingMaterial wood;
    wood.name = QStringLiteral("Wood");
    wood.texturePath = folder + QStringLiteral("/textures/wood.png");
    // The conversion needs the absolute path, as the picture is loaded here to build the
    // renderer's material.
    const std::shared_ptr<CKyMaterial> ky = material_conversion::toKyMaterial(wood);
    CKyMaterialImage image;
    ASSERT_TRUE(ky->GetImage(image, 0));
    // The flag is changed on a local image, so it has to be handed back with SetImage() to reach
    // the material. Without this step the test would not be sure to cover a linked picture.
    image.SetEmbedded(0);
    ky->SetImage(0, &image);
    wood.ky = ky;
    ASSERT_TRUE(d->addMaterial(wood));
    const QString path = folder + QStringLiteral("/room.zemdrawing");
    QString error;
    ASSERT_TRUE(DrawingFile::write(*d, path, &error)) << error.toStdString();
    const QByteArray stored = readAll(path);
    // In a raw string the backslashes are real characters. They are expected because the
    // material's text sits inside a JSON string, where its quotes are escaped.
    EXPECT_TRUE(stored.contains(R"(file=\"textures/wood.png\")")) << "the picture is named relative to the drawing";
    EXPECT_FALSE(stored.contains(folder.toUtf8() + "/textures")) << "no path of this machine is stored";

    // Move the whole folder: the copy opens with its texture, the original is gone.
    const QString moved = tempFolder() + QStringLiteral("/moved");
    // The target folder must not exist yet, or the rename fails; it is therefore a new name below
    // another temporary folder. After the move the old absolute path leads nowhere, so a reader
    // that kept using it could not load the picture.
    ASSERT_TRUE(QDir().rename(folder, moved));
    const auto back = DrawingFile::read(moved + QStringLiteral("/room.zemdrawing"), &error);
    ASSERT_TRUE(back) << error.toStdString();
    const DrawingMaterial* m = back->material(QStringLiteral("Wood"));
    ASSERT_TRUE(m && m->ky);
    ASSERT_TRUE(m->ky->HasImage(0));
    // 8 is the width of the picture painted above, which shows that the pixels were loaded and not
    // just the file name kept.
    EXPECT_EQ(m->ky->Image(0)->Width(), 8) << "the linked picture is found beside the moved drawing";
}

namespace {

// toObject() returns a copy, so the changed object has to be put back into the root. If the root
// has no "document" yet, the copy is empty and a new one is created with this single key.
void setDocument(QJsonObject& root, const char* key, const QJsonValue& value) {
    QJsonObject document = root[QStringLiteral("document")].toObject();
    document[QLatin1String(key)] = value;
    root[QStringLiteral("document")] = document;
}

}  // namespace

// Apart from the empty, cut-off and foreign files, each case takes a valid drawing and breaks one
// thing, so the refusal can be put down to that change. The expected fragment makes sure the file
// is refused for the intended reason and not for some earlier one.
TEST(DrawingFile, BrokenOrForeignFilesAreRefused) {
    const QString folder = tempFolder();
    auto d = sampleDrawing(folder);
    ASSERT_TRUE(d);
    const QString good = folder + QStringLiteral("/good.zemdrawing");
    QString error;
    ASSERT_TRUE(DrawingFile::write(*d, good, &error));
    const QByteArray valid = readAll(good);
    // The valid bytes are parsed anew on each call, so one case's damage does not carry over into
    // the next.
    const auto edited = [&](const std::function<void(QJsonObject&)>& edit) {
        QJsonObject o = QJsonDocument::fromJson(valid).object();
        edit(o);
        return QJsonDocument(o).toJson();
    };
    // The newer version is written as kVersion + 1, so that case stays right when the format moves
    // on. Several values are of the right type but out of range, such as a clamp of -1 or an
    // interval of 0; others have the wrong shape, such as a resolution with one number instead of
    // two.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* mentions;
    } cases[] = {
        {"empty", QByteArray(), "not a Zem drawing"},
        {"truncated", valid.left(valid.size() / 2), "not a Zem drawing"},
        {"another program's JSON", QByteArray("{\"format\": \"Other\", \"version\": 1}"), "not a Zem drawing"},
        {"newer version", edited([](QJsonObject& o) { o[QStringLiteral("version")] = DrawingFile::kVersion + 1; }), "newer version"},
        {"bad version", edited([](QJsonObject& o) { o[QStringLiteral("version")] = QStringLiteral("one"); }), "version"},
        {"unknown unit", edited([](QJsonObject& o) { o[QStringLiteral("units")] = QStringLiteral("furlong"); }), "unit"},
        {"missing model", edited([](QJsonObject& o) {
             // JSON arrays and objects are copied when taken out, so the edit works from the
             // outside in and then stores each level back. Leaving out one of the assignments
             // would give an unchanged, valid file.
             QJsonArray models = o[QStringLiteral("models")].toArray();
             QJsonObject m = models[0].toObject();
             m[QStringLiteral("path")] = QStringLiteral("gone.obj");
             models[0] = m;
             o[QStringLiteral("models")] = models;
         }), "model cannot be loaded"},
        {"object out of range", edited([](QJsonObject& o) {
             QJsonArray objects = o[QStringLiteral("objects")].toArray();
             QJsonObject x = objects[0].toObject();
             // The sample has a single object, so 0 is its one valid index and 99 points past the
             // end.
             x[QStringLiteral("index")] = 99;
             objects[0] = x;
             o[QStringLiteral("objects")] = objects;
         }), "damaged"},
        {"dangling material", edited([](QJsonObject& o) {
             QJsonArray layers = o[QStringLiteral("layers")].toArray();
             QJsonObject l = layers[0].toObject();
             // No material has this name. A layer that refers to it must make the file damaged
             // instead of silently falling back to another material.
             l[QStringLiteral("material")] = QStringLiteral("Nowhere");
             layers[0] = l;
             o[QStringLiteral("layers")] = layers;
         }), "damaged"},
        {"light in the wrong shape", edited([](QJsonObject& o) {
             o[QStringLiteral("lights")] = QJsonArray{QJsonObject{{QStringLiteral("position"), QStringLiteral("here")}}};
         }), "damaged"},
        {"unknown save format", edited([](QJsonObject& o) { setDocument(o, "autoSaveFormat", 12); }), "autoSaveFormat"},
        {"negative clamp", edited([](QJsonObject& o) { setDocument(o, "indirectClamp", -1.0); }), "indirectClamp"},
        {"save interval 0", edited([](QJsonObject& o) { setDocument(o, "autoSaveInterval", 0); }), "autoSaveInterval"},
        {"save path too long", edited([](QJsonObject& o) { setDocument(o, "autoSavePath", QString(300, u'a')); }),
         "too long"},
        {"unknown resolution type", edited([](QJsonObject& o) {
             setDocument(o, "renderView", QJsonObject{{QStringLiteral("resolutionType"), 7}});
         }), "resolutionType"},
        {"pixels not a pair", edited([](QJsonObject& o) {
             setDocument(o, "renderView", QJsonObject{{QStringLiteral("pixels"), QJsonArray{640}}});
         }), "pixels"},
        {"hybrid exponent out of range", edited([](QJsonObject& o) {
             setDocument(o, "hybrid", QJsonObject{{QStringLiteral("e"), 99}});
         }), "\"e\""},
        // A float holds it only as infinity, which would be saved and then refused.
        {"eye beyond a float's range", edited([](QJsonObject& o) {
             QJsonObject view = o[QStringLiteral("view")].toObject();
             // 1e39 is an ordinary number for JSON and for a double, but the largest float is
             // about 3.4e38. The range therefore has to be checked when the value is narrowed, not
             // when the text is parsed.
             view[QStringLiteral("eye")] = QJsonArray{1, 2, 1e39};
             o[QStringLiteral("view")] = view;
         }), "\"eye\" is not a point"},
    };
    for (const auto& c : cases) {
        // The file must lie beside box.obj, because the drawing names its model by a relative
        // path. In another folder the later cases would fail on the missing model before reaching
        // their own damage.
        const QString path = folder + QStringLiteral("/case.zemdrawing");
        writeAll(path, c.bytes);
        QString why;
        EXPECT_FALSE(DrawingFile::read(path, &why)) << c.what;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.mentions))) << c.what << ": " << why.toStdString();
        EXPECT_EQ(readAll(path), c.bytes) << "reading never touches the file: " << c.what;
    }
}

TEST(DrawingFile, AFailedWriteKeepsThePreviousFile) {
    const QString folder = tempFolder();
    auto d = sampleDrawing(folder);
    ASSERT_TRUE(d);
    const QString path = folder + QStringLiteral("/keep.zemdrawing");
    QString error;
    ASSERT_TRUE(DrawingFile::write(*d, path, &error));
    // The bytes of a successful save, to compare with after the failure. The failing write is
    // aimed at the folder that contains this file, and the file must come through it unchanged.
    const QByteArray before = readAll(path);
    // A folder where the file should be makes the write fail.
    EXPECT_FALSE(DrawingFile::write(*d, folder, &error));
    // A refused write has to say why; returning false alone is not enough.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), before);
}

// Objects and layers have lower limits while the number of lights is exact, so a sample can gain
// geometry without a change here, but a lost or doubled light is noticed.
TEST(DrawingFile, SampleDrawingsOpen) {
    const struct {
        const char* file;
        DrawingUnit unit;
        std::size_t minObjects, lights, minLayers;
    } cases[] = {{"Courtyard.zemdrawing", DrawingUnit::Centimeters, 20, 3, 8},
                 {"CornellBox.zemdrawing", DrawingUnit::Meters, 8, 1, 3}};
    for (const auto& c : cases) {
        QString error;
        const auto d = DrawingFile::read(QStringLiteral(ZEM_TEST_DATA_DIR "/samples/") + QLatin1String(c.file), &error);
        ASSERT_TRUE(d) << error.toStdString();
        EXPECT_EQ(d->unit(), c.unit) << c.file;
        EXPECT_GE(d->objects().size(), c.minObjects) << c.file;
        EXPECT_EQ(d->lights().size(), c.lights) << c.file;
        EXPECT_GE(d->layers().size(), c.minLayers) << c.file;
        // Each object must end up with a material, whether its own or one it gets in another way,
        // so that nothing in the samples is left without one to draw.
        for (const DrawingObject& o : d->objects()) EXPECT_TRUE(d->effectiveMaterial(o)) << c.file << ": " << o.name.toStdString();
    }
}

TEST(DrawingFile, APictureIsStoredOnceAndOnlyWhenEmbedded) {
    // A texture the model names stays linked; one the model carried inside itself is stored
    // once. Both drawings open again with their pictures.
    const QString folder = tempFolder();
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/wood.png")));
    const QByteArray png = readAll(folder + QStringLiteral("/wood.png"));
    // 60 characters of base64 stand for the first 45 bytes of the picture, which is enough to
    // recognise it in the saved text.
    const QByteArray encoded = png.toBase64().left(60); // before any line break of the material file
    const struct {
        const char* name;
        bool linked;
        int copies; // of the picture's bytes in the saved file
    } cases[] = {{"linked", true, 0}, {"carried by the model", false, 1}};
    for (const auto& c : cases) {
        // Each case starts from a new drawing, so the material of the first case is not there when
        // the second adds one with the same name.
        auto d = sampleDrawing(folder);
        ASSERT_TRUE(d);
        DrawingMaterial wood;
        wood.name = QStringLiteral("Wood");
        if (c.linked)
            wood.texturePath = folder + QStringLiteral("/wood.png");
        else
            wood.textureBytes = png;
        ASSERT_TRUE(d->addMaterial(wood)) << c.name;
        const QString path = folder + QStringLiteral("/room.zemdrawing");
        QString error;
        ASSERT_TRUE(DrawingFile::write(*d, path, &error)) << c.name << error.toStdString();
        const QByteArray stored = readAll(path);
        // For the carried picture the count must be exactly 1: the drawing has both a renderer
        // material and the viewport's texture bytes, and storing the picture for each of them
        // would give 2.
        EXPECT_EQ(stored.count(encoded), c.copies) << c.name;
        const auto back = DrawingFile::read(path, &error);
        ASSERT_TRUE(back) << c.name << error.toStdString();
        const DrawingMaterial* m = back->material(QStringLiteral("Wood"));
        ASSERT_TRUE(m && m->ky) << c.name;
        ASSERT_TRUE(m->ky->HasImage(0)) << c.name;
        EXPECT_EQ(m->ky->Image(0)->Width(), 8) << c.name;
        // A linked picture leaves the texture bytes empty even though the image itself was loaded;
        // a carried one gives back the original PNG byte for byte.
        EXPECT_EQ(m->textureBytes, c.linked ? QByteArray() : png) << c.name << ": the viewport keeps its texture";
        // Saved again, it stays as it was.
        ASSERT_TRUE(DrawingFile::write(*back, path, &error)) << c.name;
        // Reading and saving must not turn a link into an embedded picture or add a second copy,
        // or the file would change with each save.
        EXPECT_EQ(readAll(path), stored) << c.name;
    }
}

TEST(DrawingFile, ADrawingTheReaderWouldRefuseIsNotWritten) {
    // Pictures the model carried, too many to fit a drawing: refused before writing, and the
    // previous file stays.
    const QString folder = tempFolder();
    auto d = sampleDrawing(folder);
    ASSERT_TRUE(d);
    const QString path = folder + QStringLiteral("/big.zemdrawing");
    QString error;
    // The same drawing is first saved without the large material, which shows that the later
    // refusal is due to the size alone.
    ASSERT_TRUE(DrawingFile::write(*d, path, &error)) << error.toStdString();
    const QByteArray before = readAll(path);
    DrawingMaterial big;
    big.name = QStringLiteral("Big");
    // Base64 turns 3 bytes into 4 characters, so three quarters of the limit fills it exactly and
    // one more byte goes over. Taking 64 MB as 67,108,864 bytes, that is 50,331,649 bytes, which
    // become 67,108,868 characters, 4 too many before anything else in the drawing is counted.
    big.textureBytes = QByteArray(DrawingFile::kMaxBytes / 4 * 3 + 1, 'x'); // base64 makes it larger than the limit
    // The drawing itself accepts a material of this size; the limit applies when it is written.
    ASSERT_TRUE(d->addMaterial(big));
    EXPECT_FALSE(DrawingFile::write(*d, path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("more than the 64 MB a drawing may hold"))) << error.toStdString();
    EXPECT_EQ(readAll(path), before);
}
