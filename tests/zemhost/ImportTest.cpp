// Import of small fixtures in every supported format, written by the test.
#include "Fixtures.h"
#include "ModelImporter.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace zemhost_test;

namespace {

// One row of the format table. The exporter id tells assimp how to write the fixture, and the
// extension names the file and the test case. The two flags say which checks the format can pass:
// with both false, as for ply and stl, only the triangles and the bounds are compared.
struct FormatCase {
    const char* exporterId;
    const char* extension;
    bool keepsMaterials;
    bool keepsHierarchy;
};

class ImportFormat : public ::testing::TestWithParam<FormatCase> {};

// Joins the bounds of the object meshes as they are, with no transform applied, so the importer
// must already have put the vertices in model coordinates.
Bounds boundsOf(const ImportedModel& m) {
    Bounds b;
    for (const DrawingObject& o : m.objects) b.add(o.mesh->bounds());
    return b;
}

// Sums over the objects, so the result does not depend on how a format splits the model into
// objects.
std::size_t trianglesOf(const ImportedModel& m) {
    std::size_t n = 0;
    for (const DrawingObject& o : m.objects) n += o.mesh->triangleCount();
    return n;
}

}  // namespace

TEST_P(ImportFormat, BoxesArriveZUpWithTheirMaterials) {
    const FormatCase c = GetParam();
    // The fixture is written at run time by assimp's exporter, so a failure here concerns the
    // writing and says nothing about the importer.
    const QString path = writeTwoBoxes(tempFolder(), c.exporterId, c.extension);
    ASSERT_FALSE(path.isEmpty()) << "assimp could not write the fixture";
    QString error;
    const auto model = ModelImporter::read(path, {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // A box has 6 sides of 2 triangles each, so two boxes give 2 * 12 = 24.
    EXPECT_EQ(trianglesOf(*model), 24u);
    // Together the boxes fill 3 by 1 by 2. The three lengths differ, so swapped axes show up: if
    // the model were left lying down, the 2 would appear along Y instead of Z.
    const Bounds b = boundsOf(*model);
    EXPECT_NEAR(b.lo.x, 0.0f, 1e-3f);
    EXPECT_NEAR(b.lo.y, 0.0f, 1e-3f);
    EXPECT_NEAR(b.lo.z, 0.0f, 1e-3f);
    EXPECT_NEAR(b.hi.x, 3.0f, 1e-3f);
    EXPECT_NEAR(b.hi.y, 1.0f, 1e-3f);
    EXPECT_NEAR(b.hi.z, 2.0f, 1e-3f) << "the tall box must stand along Z";
    if (c.keepsMaterials) {
        // Thresholds are used instead of an exact colour, so a format that rounds the red slightly
        // still passes.
        bool red = false;
        for (const DrawingMaterial& m : model->materials)
            red = red || (m.diffuse[0] > 0.7f && m.diffuse[1] < 0.2f && m.diffuse[2] < 0.2f);
        EXPECT_TRUE(red) << "the red material was lost";
        for (const DrawingObject& o : model->objects) EXPECT_FALSE(o.material.isEmpty()) << o.name.toStdString();
    }
    if (c.keepsHierarchy) {
        // The layer names are collected first and then searched, so neither the order nor the
        // number of objects matters.
        QStringList layers;
        for (const DrawingObject& o : model->objects) layers << o.layer;
        EXPECT_TRUE(layers.contains(QStringLiteral("Walls"))) << layers.join(',').toStdString();
        EXPECT_TRUE(layers.contains(QStringLiteral("Boxes"))) << layers.join(',').toStdString();
    }
}

// The extension becomes the end of the test name, as in BoxesArriveZUpWithTheirMaterials/glb.
// GoogleTest needs these names to be unique and free of punctuation, so a second row with the same
// extension would clash. The flags follow the exporter id and the extension: obj and 3ds keep
// materials but are not checked for layers.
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
    // fileUnit may be empty when a file gives no unit, so it is checked before it is dereferenced.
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
    // The height stays 3000 in the file's millimetres and is not turned into 3 metres. The
    // importer reports the unit beside the geometry and leaves converting to the caller.
    EXPECT_NEAR(boundsOf(*model).hi.z, 3000.0f, 1e-2f);
}

TEST(Import, GltfStatesMetres) {
    QString error;
    const auto model = ModelImporter::read(writeTwoBoxes(tempFolder(), "gltf2", "gltf"), {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // glTF defines all distances as metres, so the unit follows from the format itself. The box
    // OBJ has none, which is why the window asks for one.
    ASSERT_TRUE(model->fileUnit);
    EXPECT_EQ(*model->fileUnit, DrawingUnit::Meters);
}

TEST(Import, ScaleAndUpAxisOverride) {
    const QString path = writeBoxObj(tempFolder(), QStringLiteral("box"), 2.0f);
    QString error;
    ModelImporter::Options options;
    // The box is 2 high, so a scale of 100 must give a top at 200.
    options.scale = 100.0;
    const auto model = ModelImporter::read(path, options, &error);
    ASSERT_TRUE(model) << error.toStdString();
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects[0].layer, QStringLiteral("Room"));
    EXPECT_EQ(model->objects[0].name, QStringLiteral("Box"));
    EXPECT_EQ(model->objects[0].material, QStringLiteral("Clay"));
    EXPECT_NEAR(model->objects[0].mesh->bounds().hi.z, 200.0f, 1e-3f);
    // The same options are used again, so the scale goes back to 1 and the up axis is the one
    // setting that differs from the defaults.
    options.scale = 1.0;
    options.yUp = false;
    const auto asDrawn = ModelImporter::read(path, options, &error);
    ASSERT_TRUE(asDrawn);
    // Turning a Y-up file to Z-up maps (x, y, z) to (x, -z, y). Without that turn the file's own z
    // is kept, and it reaches down to -2.
    EXPECT_NEAR(asDrawn->objects[0].mesh->bounds().lo.z, -2.0f, 1e-3f) << "taken as Z-up, the file's -y becomes depth";
}

TEST(Import, RefusesWhatItCannotRead) {
    const QString folder = tempFolder();
    QFile junk(folder + QStringLiteral("/junk.obj"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a model\n");
    junk.close();
    QFile truncated(folder + QStringLiteral("/cut.glb"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // The length is given because the text contains zero bytes; without it the write would stop
    // after 5 bytes. The 8 bytes hold the glTF mark and version 2, and the file ends before the
    // total length that a GLB header needs next.
    truncated.write("glTF\x02\x00\x00\x00", 8);
    truncated.close();
    // Four kinds of failure: a file that does not exist, text without a model, a file cut off in
    // its header, and an extension that is not supported.
    for (const QString& path : {folder + QStringLiteral("/missing.obj"), junk.fileName(), truncated.fileName(),
                                folder + QStringLiteral("/model.xyz")}) {
        // A fresh string for each path, so a message left by the previous file cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(ModelImporter::read(path, {}, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Cannot import"))) << error.toStdString();
    }
}
