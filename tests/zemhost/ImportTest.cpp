// Import of small fixtures in every supported format, written by the test.
#include "Fixtures.h"
#include "MaterialConversion.h"
#include "ModelImporter.h"

#include <kyobjects/CKyMaterialImage.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <cstdint>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

using namespace zemhost_test;

namespace {

// One row per file format. The exporter id picks assimp's writer and the extension goes to the
// fixture as well; the two flags switch off checks for what a format loses on the way through
// assimp, such as the materials in PLY and STL.
struct FormatCase {
    const char* exporterId;
    const char* extension;
    bool keepsMaterials;
    bool keepsHierarchy;
};

class ImportFormat : public ::testing::TestWithParam<FormatCase> {};

// Joins the boxes of all meshes, so a test can check the overall extent no matter how many objects
// a format splits the model into.
Bounds boundsOf(const ImportedModel& m) {
    Bounds b;
    for (const DrawingObject& o : m.objects) b.add(o.mesh->bounds());
    return b;
}

std::size_t trianglesOf(const ImportedModel& m) {
    std::size_t n = 0;
    for (const DrawingObject& o : m.objects) n += o.mesh->triangleCount();
    return n;
}

}  // namespace

// Each format is written by assimp and read back by the importer, and all must yield the same
// geometry. The extents 3, 1 and 2 differ from one another, so swapping any two axes shows up in
// the bounds.
TEST_P(ImportFormat, BoxesArriveZUpWithTheirMaterials) {
    const FormatCase c = GetParam();
    const QString path = writeTwoBoxes(tempFolder(), c.exporterId, c.extension);
    ASSERT_FALSE(path.isEmpty()) << "assimp could not write the fixture";
    QString error;
    const auto model = ModelImporter::read(path, {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // Two boxes of six sides with two triangles each: 2 x 6 x 2 = 24. Triangles are counted
    // instead of vertices, which formats may split or merge.
    EXPECT_EQ(trianglesOf(*model), 24u);
    const Bounds b = boundsOf(*model);
    EXPECT_NEAR(b.lo.x, 0.0f, 1e-3f);
    EXPECT_NEAR(b.lo.y, 0.0f, 1e-3f);
    EXPECT_NEAR(b.lo.z, 0.0f, 1e-3f);
    EXPECT_NEAR(b.hi.x, 3.0f, 1e-3f);
    EXPECT_NEAR(b.hi.y, 1.0f, 1e-3f);
    EXPECT_NEAR(b.hi.z, 2.0f, 1e-3f) << "the tall box must stand along Z";
    if (c.keepsMaterials) {
        bool red = false;
        for (const DrawingMaterial& m : model->materials)
            red = red || (m.diffuse[0] > 0.7f && m.diffuse[1] < 0.2f && m.diffuse[2] < 0.2f);
        EXPECT_TRUE(red) << "the red material was lost";
        for (const DrawingObject& o : model->objects) EXPECT_FALSE(o.material.isEmpty()) << o.name.toStdString();
    }
    if (c.keepsHierarchy) {
        // Only the presence of the two layers is checked, as their order and the number of objects
        // may differ between formats.
        QStringList layers;
        for (const DrawingObject& o : model->objects) layers << o.layer;
        EXPECT_TRUE(layers.contains(QStringLiteral("Walls"))) << layers.join(',').toStdString();
        EXPECT_TRUE(layers.contains(QStringLiteral("Boxes"))) << layers.join(',').toStdString();
    }
}

// The lambda names each run after its extension. GoogleTest needs these names to be unique and
// made of letters, digits or underscores, so a second row with the same extension would need
// another naming scheme.
INSTANTIATE_TEST_SUITE_P(Formats, ImportFormat,
                         ::testing::Values(FormatCase{"obj", "obj", true, false}, FormatCase{"gltf2", "gltf", true, true},
                                           FormatCase{"glb2", "glb", true, true}, FormatCase{"fbxa", "fbx", true, true},
                                           FormatCase{"collada", "dae", true, true}, FormatCase{"ply", "ply", false, false},
                                           FormatCase{"stlb", "stl", false, false}, FormatCase{"3ds", "3ds", true, false}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST(Import, DxfKeepsLayersAndUnit) {
    QString error;
    const auto model = ModelImporter::read(writeDxf(tempFolder()), {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // The unit is optional, because many formats don't state one; it has to be tested before it is
    // dereferenced.
    ASSERT_TRUE(model->fileUnit);
    EXPECT_EQ(*model->fileUnit, DrawingUnit::Millimeters);
    QStringList layers;
    std::size_t triangles = 0;
    for (const DrawingObject& o : model->objects) {
        layers << o.layer;
        triangles += o.mesh->triangleCount();
    }
    EXPECT_TRUE(layers.contains(QStringLiteral("Roof"))) << layers.join(',').toStdString();
    EXPECT_TRUE(layers.contains(QStringLiteral("Walls"))) << layers.join(',').toStdString();
    EXPECT_EQ(triangles, 6u);
    // The height stays at 3000, in the file's own millimetres. The reader reports the unit beside
    // the geometry and doesn't convert to metres on its own.
    EXPECT_NEAR(boundsOf(*model).hi.z, 3000.0f, 1e-2f);
}

// The glTF standard fixes metres as the unit of length, so the importer can state it although the
// file has no field for it.
TEST(Import, GltfStatesMetres) {
    QString error;
    const auto model = ModelImporter::read(writeTwoBoxes(tempFolder(), "gltf2", "gltf"), {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    ASSERT_TRUE(model->fileUnit);
    EXPECT_EQ(*model->fileUnit, DrawingUnit::Meters);
}

TEST(Import, ScaleAndUpAxisOverride) {
    const QString path = writeBoxObj(tempFolder(), QStringLiteral("box"), 2.0f);
    QString error;
    ModelImporter::Options options;
    // The box measures 2 units, so its top must come out at 2 x 100 = 200.
    options.scale = 100.0;
    const auto model = ModelImporter::read(path, options, &error);
    ASSERT_TRUE(model) << error.toStdString();
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects[0].layer, QStringLiteral("Room"));
    EXPECT_EQ(model->objects[0].name, QStringLiteral("Box"));
    EXPECT_EQ(model->objects[0].material, QStringLiteral("Clay"));
    EXPECT_NEAR(model->objects[0].mesh->bounds().hi.z, 200.0f, 1e-3f);
    // Set back to 1 so that the second read differs in its axis alone and the expected depth is
    // -2, not -200.
    options.scale = 1.0;
    options.yUp = false;
    const auto asDrawn = ModelImporter::read(path, options, &error);
    ASSERT_TRUE(asDrawn);
    EXPECT_NEAR(asDrawn->objects[0].mesh->bounds().lo.z, -2.0f, 1e-3f) << "taken as Z-up, the file's -y becomes depth";
}

// Four ways to fail: a file that doesn't exist, text that is no model, a binary glTF cut off in
// its header, and an unknown extension with no file behind it. All must return nothing and explain
// themselves in the same form.
TEST(Import, RefusesWhatItCannotRead) {
    const QString folder = tempFolder();
    QFile junk(folder + QStringLiteral("/junk.obj"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a model\n");
    // Closed at once so that the bytes are on disk before the importer opens the file; fileName()
    // still works afterwards.
    junk.close();
    QFile truncated(folder + QStringLiteral("/cut.glb"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // The length is given because the data contains zero bytes; without it, writing would stop
    // after the fifth byte. A GLB header takes 12 bytes, so these 8 hold the magic and the version
    // but not the total length.
    truncated.write("glTF\x02\x00\x00\x00", 8);
    truncated.close();
    for (const QString& path : {folder + QStringLiteral("/missing.obj"), junk.fileName(), truncated.fileName(),
                                folder + QStringLiteral("/model.xyz")}) {
        // Declared inside the loop, so a message left from the previous file can't satisfy the
        // check.
        QString error;
        EXPECT_FALSE(ModelImporter::read(path, {}, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Cannot import"))) << error.toStdString();
    }
}

namespace {

// The file is closed, and so flushed, when the function returns; the path can go straight to the
// importer.
QString writeBytes(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Builds a header that promises the given number of vertices, three floats each, and two faces. It
// stops right after end_header with no line break, so the caller decides whether the file ends
// there or goes on.
QByteArray plyHeader(const char* format, int vertices) {
    return QByteArray("ply\nformat ") + format + " 1.0\nelement vertex " + QByteArray::number(vertices) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face 2\n"
           "property list uchar int vertex_indices\nend_header";
}

}  // namespace

// Truncated PLY files that make assimp spin, abort, crash or allocate gigabytes: each is refused
// as damaged, the reading process survives, and a sound file reads right after.
TEST(ImportWorker, DamagedModelsAreRefusedAndTheHostSurvives) {
    // Each row damages the file in its own way. One stops inside the header, one gives a single
    // number where 4 x 3 = 12 coordinates are due, and one ends without the line break after the
    // header. The last one claims 400000000 vertices of 12 bytes, 4.8 GB, and supplies 64 bytes.
    struct Case {
        const char* name;
        QByteArray bytes;
        // Only the spinning file gets a short limit, 1500 ms, which the message reports as 1.5 s.
        // The others have a minute, so that they fail for their own cause and not for lack of
        // time.
        int timeLimitMs;
        // In bytes: 256 shifted left by 20 is 268435456, the 256 MB that the message names.
        qint64 memoryLimit;
        const char* cause;
    } cases[] = {
        {"spins.ply", QByteArray("ply\nformat ascii"), 1500, 0, "took longer than 1.5 s"},
        {"aborts.ply", plyHeader("ascii", 4) + "\n0", 60000, 0, "crash"},
        {"segfaults.ply", plyHeader("binary_little_endian", 4), 60000, 0, "crash"},
        {"huge.ply", plyHeader("binary_little_endian", 400000000) + "\n" + QByteArray(64, '\0'), 60000,
         qint64(256) << 20, "more than 256 MB of memory"},
    };
    const QString folder = tempFolder();
    for (const Case& c : cases) {
        const QString path = writeBytes(folder, QString::fromLatin1(c.name), c.bytes);
        ModelImporter::Options options;
        options.timeLimitMs = c.timeLimitMs;
        options.memoryLimit = c.memoryLimit;
        QString error;
        EXPECT_FALSE(ModelImporter::read(path, options, &error)) << c.name;
        // The general wording and the particular cause are checked apart, so a file refused for
        // the wrong reason still fails the test.
        EXPECT_TRUE(error.contains(QStringLiteral("this model file is damaged"))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.cause))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.name))) << "the message names the file";
    }
    QString error;
    // Read with default options after all four failures, which shows that none of them left the
    // importer unable to go on.
    EXPECT_TRUE(ModelImporter::read(writeBoxObj(folder), {}, &error)) << error.toStdString();
}

namespace {

// Records the fractions shown and cancels after `cancelAfter` updates (never when negative).
struct ScriptedProgress : ModelImporter::Progress {
    // Points to the test's own vector, which outlives the progress object; the fractions can thus
    // be examined after the read has ended.
    std::vector<double>* seen;
    int cancelAfter;
    ScriptedProgress(std::vector<double>* s, int c) : seen(s), cancelAfter(c) {}
    // Returning false asks for the cancel. The fraction is stored before the size is compared, so
    // with cancelAfter 3 the first three updates pass, and the fourth makes the size 4 and returns
    // false.
    bool update(double fraction) override {
        seen->push_back(fraction);
        return cancelAfter < 0 || static_cast<int>(seen->size()) <= cancelAfter;
    }
};

}  // namespace

// The progress installed on this thread sees the read from start to end and can cancel it: a
// cancelled read ends (the spinning file would otherwise run into the time limit) without an
// error to show. Reads on other threads show no progress.
TEST(ImportWorker, ProgressFollowsTheReadAndCancels) {
    const QString folder = tempFolder();
    std::vector<double> seen;
    int cancelAfter = -1;
    // The factory captures the locals by reference and runs anew for each read, so changing
    // cancelAfter between reads is enough to change the script. Each progress object then keeps
    // its own copy of the number.
    ModelImporter::setProgressFactory([&](const QString&) { return std::make_unique<ScriptedProgress>(&seen, cancelAfter); });

    QString error;
    const auto model = ModelImporter::read(writeTwoBoxes(folder, "gltf2", "gltf"), {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_EQ(model->objects.size(), 2u);
    ASSERT_FALSE(seen.empty());
    // is_sorted accepts equal neighbours: the progress may stand still but never run backwards.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    seen.clear();
    cancelAfter = 3;
    // Filled in beforehand so that the empty string below proves that a cancelled read clears the
    // error, instead of just leaving it untouched.
    error = QStringLiteral("unchanged");
    EXPECT_FALSE(ModelImporter::read(writeBytes(folder, QStringLiteral("spins.ply"), "ply\nformat ascii"), {}, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Three updates that let the read go on and the one that cancelled it; nothing may be reported
    // after the cancel.
    EXPECT_EQ(seen.size(), 4u);

    seen.clear();
    // Joined right away, so the test and the thread never use error or seen at the same time.
    std::thread([&] { EXPECT_TRUE(ModelImporter::read(writeBoxObj(folder), {}, &error)); }).join();
    EXPECT_TRUE(seen.empty());
    // Removed before the function ends, because the factory refers to its local variables.
    ModelImporter::setProgressFactory({});
}

namespace {

// The pointer leads into the model's own list, so it is valid only while the model lives and its
// materials aren't changed. The name must match in case too; null means that there is no such
// material.
const DrawingMaterial* materialNamed(const ImportedModel& model, const char* name) {
    for (const DrawingMaterial& m : model.materials)
        if (m.name == QLatin1String(name)) return &m;
    return nullptr;
}

}  // namespace

// An OBJ's maps reach the render material: the base colour found under a name differing in
// case, norm as a normal map, map_Ks driving the reflection, map_d the opacity, map_Bump heights
// from brightness; Ke glows in its own colour over a black diffuse. Pictures that cannot be found
// or read are listed once each and left out.
TEST(Import, ObjMapsAndGlowReachTheRenderMaterial) {
    const QString folder = tempFolder();
    QString error;
    const auto model = ModelImporter::read(writeMappedObj(folder, {QStringLiteral("Lamp"), QStringLiteral("Lamp"),
                                                                   QStringLiteral("Painted"), QStringLiteral("Painted"),
                                                                   QStringLiteral("Stone"), QStringLiteral("Stone")}),
                                           {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // Sorted in a copy, since the order in which the pictures were tried isn't part of what is
    // tested. Comparing the whole list also catches a picture that is listed twice.
    QStringList unread = model->unreadTextures;
    unread.sort();
    EXPECT_EQ(unread, QStringList({QStringLiteral("broken.png (cannot be read)"), QStringLiteral("missing.jpg (not found)")}));

    const DrawingMaterial* lamp = materialNamed(*model, "Lamp");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp->kind, DrawingMaterial::Kind::Emissive);
    const auto lampKy = material_conversion::toKyMaterial(*lamp);
    float color[3];
    lampKy->Color(color);
    // The colour is scaled until its largest part is 1, and the brightness goes into the glow
    // alone. By the formula below, 1000 / 200000 = 0.005, whose fourth root is a glow of about
    // 0.266.
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.0f);
    // 1000 cd/m2 in red: glow^4 x 200000 = 1000.
    EXPECT_NEAR(std::pow(lampKy->Glow(), 4.0f) * 200000.0f, 1000.0f, 1.0f);

    const DrawingMaterial* painted = materialNamed(*model, "Painted");
    ASSERT_TRUE(painted);
    EXPECT_EQ(QFileInfo(painted->texturePath).fileName(), QStringLiteral("paint.png"));
    const auto paintedKy = material_conversion::toKyMaterial(*painted);
    // What each image position must hold: the base colour at 0, the normal map at 1 and the
    // opacity map at 2. The last is inverted because the picture states opacity while the channel
    // it drives is transparency, so white has to mean no transparency.
    struct Expected {
        int position;
        int type;
        bool color, specular, transparency, invert;
    } expected[] = {{0, CKyImageMap::kStandard, true, false, false, false},
                    {1, CKyImageMap::kNormal, true, false, false, false},
                    {2, CKyImageMap::kStandard, false, false, true, true}};
    for (const Expected& e : expected) {
        // HasImage is asked first, so that a missing position ends in a readable failure instead
        // of a call to Image for something that isn't there.
        const CKyMaterialImage* image = paintedKy->HasImage(e.position) ? paintedKy->Image(e.position) : nullptr;
        ASSERT_TRUE(image) << "position " << e.position;
        EXPECT_EQ(image->MapType(), e.type) << "position " << e.position;
        // For a normal map the type is all that is compared; the channel flags are checked for the
        // standard maps.
        if (e.type == CKyImageMap::kNormal) continue;
        EXPECT_EQ(image->ColorChannel() != 0, e.color) << "position " << e.position;
        EXPECT_EQ(image->TransparencyChannel() != 0, e.transparency) << "position " << e.position;
        EXPECT_EQ(image->InvertChannels() != 0, e.invert) << "position " << e.position;
    }
    EXPECT_FALSE(paintedKy->HasImage(3)) << "the missing specular map is left out";

    const DrawingMaterial* stone = materialNamed(*model, "Stone");
    ASSERT_TRUE(stone);
    EXPECT_TRUE(stone->texturePath.isEmpty()) << "the broken picture is left out";
    const auto stoneKy = material_conversion::toKyMaterial(*stone);
    // Positions are filled without gaps: with the base colour picture left out, the bump map moves
    // up to position 0. It must not colour the material there, so its colour channel is 0 while
    // its bump is at full strength.
    ASSERT_TRUE(stoneKy->HasImage(0));
    EXPECT_EQ(stoneKy->Image(0)->ColorChannel(), 0);
    EXPECT_FLOAT_EQ(stoneKy->Image(0)->Bump(), 1.0f);
}

namespace {

// A glTF triangle drawn twice: with "Metal" (base colour picture cut out by its alpha, packed
// metalness and roughness picture, normal picture at scale 0.5) and with "Glow" (emissive
// factor 0 0.8 0.4 and an emissive picture). Pictures of a single colour, written beside it.
QString writePbrGltf(const QString& folder) {
    // The three arrays are packed one after another, and the bufferViews in the JSON repeat their
    // offsets: 36 bytes of positions, 24 of texture coordinates from byte 36, and the indices from
    // byte 60. Changing an array means changing these numbers as well.
    QByteArray buffer;
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    // The fourth index only pads the buffer to a multiple of four bytes: 36 + 24 + 8 = 68, the
    // stated byteLength. The accessor counts 3 indices, so the view covers 6 bytes.
    const std::uint16_t indices[] = {0, 1, 2, 0};
    buffer.append(reinterpret_cast<const char*>(positions), sizeof positions);
    buffer.append(reinterpret_cast<const char*>(uvs), sizeof uvs);
    buffer.append(reinterpret_cast<const char*>(indices), sizeof indices);
    const QByteArray json = QByteArray(R"({
 "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
 "nodes": [{"mesh": 0, "name": "MetalPanel"}, {"mesh": 1, "name": "GlowPanel"}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "material": 0}]},
            {"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "material": 1}]}],
 "materials": [
  {"name": "Metal", "alphaMode": "MASK",
   "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 1.0, "roughnessFactor": 0.5,
                            "metallicRoughnessTexture": {"index": 1}},
   "normalTexture": {"index": 2, "scale": 0.5}},
  {"name": "Glow", "pbrMetallicRoughness": {"baseColorFactor": [0, 0, 0, 1], "metallicFactor": 0.0},
   "emissiveFactor": [0, 0.8, 0.4], "emissiveTexture": {"index": 3}}],
 "textures": [{"source": 0}, {"source": 1}, {"source": 2}, {"source": 3}],
 "images": [{"uri": "base.png"}, {"uri": "packed.png"}, {"uri": "normal.png"}, {"uri": "glow.png"}],
 "buffers": [{"byteLength": 68, "uri": "data:application/octet-stream;base64,)") + buffer.toBase64() + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 24},
                 {"buffer": 0, "byteOffset": 60, "byteLength": 6}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
               {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2"},
               {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}]
})";
    // Single colours make the expected results easy to work out. The packed picture has 128 in
    // green for roughness and 255 in blue for metalness, and the normal picture's (128, 128, 255)
    // points straight out of the surface.
    const struct {
        const char* name;
        QRgb color;
    } pictures[] = {{"base.png", qRgba(200, 200, 200, 128)}, {"packed.png", qRgb(0, 128, 255)},
                    {"normal.png", qRgb(128, 128, 255)}, {"glow.png", qRgb(255, 255, 255)}};
    for (const auto& p : pictures) {
        // A format with alpha, as the base picture's alpha of 128 would be lost without it and the
        // cutout would have nothing to work on.
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(p.color);
        // An empty path signals failure; the import in the test then fails and reports it.
        if (!picture.save(folder + QLatin1Char('/') + QLatin1String(p.name))) return {};
    }
    QFile f(folder + QStringLiteral("/panel.gltf"));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(json);
    return f.fileName();
}

}  // namespace

// glTF 2: metalness and roughness are their factors times the packed picture's blue and green,
// the normal picture keeps its scale, MASK cuts the base colour out by its alpha, and the
// emissive factor and picture make the glow in the emissive colour.
TEST(Import, GltfPbrMapsReachTheRenderMaterial) {
    QString error;
    const auto model = ModelImporter::read(writePbrGltf(tempFolder()), {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_TRUE(model->unreadTextures.isEmpty()) << model->unreadTextures.join(',').toStdString();

    const DrawingMaterial* metal = materialNamed(*model, "Metal");
    ASSERT_TRUE(metal);
    EXPECT_EQ(metal->kind, DrawingMaterial::Kind::Metal);
    EXPECT_NEAR(metal->metallic, 1.0f, 1e-3f);
    // Factor times green: 0.5 x 128 / 255 is about 0.251. For metalness it is 1.0 x 255 / 255 = 1,
    // so leaving the picture out would show in the roughness only.
    EXPECT_NEAR(metal->roughness, 0.5f * 128.0f / 255.0f, 2e-3f);
    EXPECT_TRUE(metal->textureAlphaCutout);
    const auto metalKy = material_conversion::toKyMaterial(*metal);
    ASSERT_TRUE(metalKy->HasImage(0) && metalKy->HasImage(1));
    EXPECT_EQ(metalKy->Image(0)->MaskType(), CKyImageMap::kMaskAlpha);
    EXPECT_EQ(metalKy->Image(0)->TransparentMask(), 1);
    EXPECT_EQ(metalKy->Image(1)->MapType(), CKyImageMap::kNormal);
    // The normal picture's scale of 0.5 has to arrive as the strength of the normal map, where a
    // lost scale would give another value.
    EXPECT_FLOAT_EQ(metalKy->Image(1)->NormalBump(), 0.5f);

    const DrawingMaterial* glow = materialNamed(*model, "Glow");
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->kind, DrawingMaterial::Kind::Emissive);
    const auto glowKy = material_conversion::toKyMaterial(*glow);
    float color[3];
    glowKy->Color(color);
    // The factor 0, 0.8, 0.4 divided by its largest part, 0.8, gives 0, 1, 0.5. The 0.8 itself
    // isn't lost: it returns as the brightness of 800 in the glow check below.
    EXPECT_FLOAT_EQ(color[0], 0.0f);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    EXPECT_FLOAT_EQ(color[2], 0.5f);
    EXPECT_NEAR(std::pow(glowKy->Glow(), 4.0f) * 200000.0f, 800.0f, 1.0f);
    ASSERT_TRUE(glowKy->HasImage(0)) << "the emissive picture colours the glow";
    // Only the last part of the path is compared, because the folder is a temporary one. The
    // material stores the name as UTF-16, hence the conversion.
    EXPECT_EQ(QFileInfo(QString::fromUtf16(glowKy->Image(0)->FileName())).fileName(), QStringLiteral("glow.png"));
}

// FBX: NormalMap, SpecularColor, TransparentColor and EmissiveColor pictures become the normal,
// specular, opacity and emission maps; the emission picture colours the glow.
TEST(Import, FbxMapsReachTheMaterial) {
    const QString path = writeMappedFbx(tempFolder());
    ASSERT_FALSE(path.isEmpty()) << "assimp could not write the fixture";
    QString error;
    const auto model = ModelImporter::read(path, {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    const DrawingMaterial* glowing = materialNamed(*model, "Glowing");
    ASSERT_TRUE(glowing);
    using Use = DrawingMaterial::Map::Use;
    // Each use is looked up separately, so two pictures exchanged between uses fail even though
    // all four files are present.
    for (const auto& [use, file] : {std::pair{Use::Normal, "normal.png"}, std::pair{Use::Specular, "specular.png"},
                                    std::pair{Use::Opacity, "opacity.png"}, std::pair{Use::Emission, "glow.png"}}) {
        const DrawingMaterial::Map* map = glowing->map(use);
        // A missing map comes back as null, and the message names the picture it should have held.
        ASSERT_TRUE(map) << file;
        EXPECT_EQ(QFileInfo(map->path).fileName(), QLatin1String(file));
    }
    // assimp writes the colour as the legacy "Emissive" only and reads EmissiveColor (black): the
    // emission picture without a colour glows white.
    EXPECT_EQ(glowing->kind, DrawingMaterial::Kind::Emissive);
    const auto ky = material_conversion::toKyMaterial(*glowing);
    float color[3];
    ky->Color(color);
    // Copied into vectors so that the three parts are compared at once and a failure prints the
    // whole colour.
    EXPECT_EQ(std::vector<float>(color, color + 3), std::vector<float>({1.0f, 1.0f, 1.0f}));
    // Several pictures compete for this material, and the one at position 0 must be the emission
    // picture, as it is the glow that needs the colour.
    ASSERT_TRUE(ky->HasImage(0));
    EXPECT_EQ(QFileInfo(QString::fromUtf16(ky->Image(0)->FileName())).fileName(), QStringLiteral("glow.png"));
}
