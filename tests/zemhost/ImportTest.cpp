// Import of small fixtures in every supported format, written by the test.
#include "Fixtures.h"
#include "ModelImporter.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <thread>
#include <vector>

using namespace zemhost_test;

namespace {

struct FormatCase {
    const char* exporterId;
    const char* extension;
    bool keepsMaterials;
    bool keepsHierarchy;
};

class ImportFormat : public ::testing::TestWithParam<FormatCase> {};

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

TEST_P(ImportFormat, BoxesArriveZUpWithTheirMaterials) {
    const FormatCase c = GetParam();
    const QString path = writeTwoBoxes(tempFolder(), c.exporterId, c.extension);
    ASSERT_FALSE(path.isEmpty()) << "assimp could not write the fixture";
    QString error;
    const auto model = ModelImporter::read(path, {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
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
        QStringList layers;
        for (const DrawingObject& o : model->objects) layers << o.layer;
        EXPECT_TRUE(layers.contains(QStringLiteral("Walls"))) << layers.join(',').toStdString();
        EXPECT_TRUE(layers.contains(QStringLiteral("Boxes"))) << layers.join(',').toStdString();
    }
}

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
    EXPECT_NEAR(boundsOf(*model).hi.z, 3000.0f, 1e-2f);
}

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
    options.scale = 100.0;
    const auto model = ModelImporter::read(path, options, &error);
    ASSERT_TRUE(model) << error.toStdString();
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects[0].layer, QStringLiteral("Room"));
    EXPECT_EQ(model->objects[0].name, QStringLiteral("Box"));
    EXPECT_EQ(model->objects[0].material, QStringLiteral("Clay"));
    EXPECT_NEAR(model->objects[0].mesh->bounds().hi.z, 200.0f, 1e-3f);
    options.scale = 1.0;
    options.yUp = false;
    const auto asDrawn = ModelImporter::read(path, options, &error);
    ASSERT_TRUE(asDrawn);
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
    truncated.write("glTF\x02\x00\x00\x00", 8);
    truncated.close();
    for (const QString& path : {folder + QStringLiteral("/missing.obj"), junk.fileName(), truncated.fileName(),
                                folder + QStringLiteral("/model.xyz")}) {
        QString error;
        EXPECT_FALSE(ModelImporter::read(path, {}, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Cannot import"))) << error.toStdString();
    }
}

namespace {

QString writeBytes(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

QByteArray plyHeader(const char* format, int vertices) {
    return QByteArray("ply\nformat ") + format + " 1.0\nelement vertex " + QByteArray::number(vertices) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face 2\n"
           "property list uchar int vertex_indices\nend_header";
}

}  // namespace

// Truncated PLY files that make assimp spin, abort, crash or allocate gigabytes: each is refused
// as damaged, the reading process survives, and a sound file reads right after.
TEST(ImportWorker, DamagedModelsAreRefusedAndTheHostSurvives) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int timeLimitMs;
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
        EXPECT_TRUE(error.contains(QStringLiteral("this model file is damaged"))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.cause))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.name))) << "the message names the file";
    }
    QString error;
    EXPECT_TRUE(ModelImporter::read(writeBoxObj(folder), {}, &error)) << error.toStdString();
}

namespace {

// Records the fractions shown and cancels after `cancelAfter` updates (never when negative).
struct ScriptedProgress : ModelImporter::Progress {
    std::vector<double>* seen;
    int cancelAfter;
    ScriptedProgress(std::vector<double>* s, int c) : seen(s), cancelAfter(c) {}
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
    ModelImporter::setProgressFactory([&](const QString&) { return std::make_unique<ScriptedProgress>(&seen, cancelAfter); });

    QString error;
    const auto model = ModelImporter::read(writeTwoBoxes(folder, "gltf2", "gltf"), {}, &error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_EQ(model->objects.size(), 2u);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    seen.clear();
    cancelAfter = 3;
    error = QStringLiteral("unchanged");
    EXPECT_FALSE(ModelImporter::read(writeBytes(folder, QStringLiteral("spins.ply"), "ply\nformat ascii"), {}, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(seen.size(), 4u);

    seen.clear();
    std::thread([&] { EXPECT_TRUE(ModelImporter::read(writeBoxObj(folder), {}, &error)); }).join();
    EXPECT_TRUE(seen.empty());
    ModelImporter::setProgressFactory({});
}
