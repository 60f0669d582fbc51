// The WalkAbout's stored items in the drawing file: a full round trip, and damaged entries refused
// with the drawing left unopened.
#include "DrawingFile.h"
#include "Fixtures.h"
#include "NavStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace zemhost_test;

namespace {

// Fills one NavStore and sends it through DrawingFile three ways: written to disk and read back,
// parsed under version 1, and parsed with one entry spoiled. sampleStore() is the shared basis, so
// it has to return equal contents on each call: the round trip compares with a second call, and
// the damaged cases edit its JSON. withNavigation() wraps such JSON in a drawing root. The damaged
// cases find entries by the names given here, such as "Entrance", "None" and "Path 1", so a
// renamed entry has to be renamed there too.
NavStore sampleStore() {
    NavStore s;
    NavViewRecord v;
    v.projection = 1;
    v.shift = -0.25f;
    v.eye = {1.5f, -2.25f, 1.75f};
    v.direction = {0.0f, 1.0f, 0.0f};
    // Unlike 0.25 or 1.5, 0.9 has no exact binary form, so the exact comparison also asks that the
    // digits in the file give back the same float.
    v.fov = 0.9f;
    v.resolutionType = 3;
    v.pageWidth = 8.5f;
    v.bgImage = QStringLiteral("sky.jpg");
    v.bgFlags = 3;
    v.bgScale[0] = 1.25f;
    v.bgOffset[1] = -0.5f;
    s.views[QStringLiteral("__LAST__")] = v;
    // A record with nothing set goes in beside the filled one, so default values have to survive
    // the file as well.
    s.views[QStringLiteral("Entrance")] = NavViewRecord{};
    NavSlideShow show;
    show.slides = {QStringLiteral("Entrance"), QStringLiteral("__LAST__")};
    show.framesPerSecond = 24;
    show.transition = 2.5f;
    show.folder = QStringLiteral("/tmp/slides");
    show.size[0] = 1280;
    // This key has one underscore at each end, while the views and batch jobs use two.
    s.slideShows[QStringLiteral("_LAST_")] = show;
    s.slideShows[QStringLiteral("None")] = NavSlideShow{};
    NavSunStudy sun;
    sun.type = 1;
    sun.day = 172;
    sun.folder = QStringLiteral("/tmp/sun");
    s.sunStudies[QStringLiteral("Summer")] = sun;
    NavAnimation anim;
    anim.frames = 300;
    anim.cameraPath = QStringLiteral("Path 1");
    anim.fov = 0.5f;
    s.animations[QStringLiteral("Fly")] = anim;
    NavTask task;
    task.view = QStringLiteral("Entrance");
    task.outputType = 7;
    task.output = QStringLiteral("/tmp/out.exr");
    // One job holds a filled task followed by a default one, so both the length and the order of
    // the list are tested.
    s.batchJobs[QStringLiteral("__LAST__")] = {task, NavTask{}};
    s.paths[QStringLiteral("Path 1")] = NavPath{{{0, 0, 1}, {4, 0, 1}, {4, 4, 1}}};
    return s;
}

// The root carries the current version. Callers replace the version or the navigation value
// afterwards when a case needs something else.
QJsonObject withNavigation(const QJsonObject& navigation) {
    QJsonObject root{{QStringLiteral("format"), QStringLiteral("ZemDrawing")},
                     {QStringLiteral("version"), DrawingFile::kVersion},
                     {QStringLiteral("units"), QStringLiteral("m")}};
    root.insert(QStringLiteral("navigation"), navigation);
    return root;
}

}  // namespace

TEST(NavStore, EveryStoredItemSurvivesTheDrawingFile) {
    const QString folder = tempFolder();
    Drawing drawing;
    drawing.setNavigation(sampleStore());
    QString error;
    const QString path = folder + QStringLiteral("/nav.zemdrawing");
    ASSERT_TRUE(DrawingFile::write(drawing, path, &error)) << error.toStdString();
    const auto read = DrawingFile::read(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    // The expected value is built anew, so it does not depend on the drawing that was written.
    EXPECT_TRUE(read->navigation() == sampleStore());
}

TEST(NavStore, AFileOfTheFirstVersionOpensWithNothingStored) {
    QJsonObject root = withNavigation(sampleStore().toJson());
    // The navigation block stays in the file and only the version is lowered, so it is the version
    // that makes the stored items be passed over.
    root[QStringLiteral("version")] = 1;
    QString error;
    const auto d = DrawingFile::parse(QJsonDocument(root).toJson(), QStringLiteral("/tmp/old.zemdrawing"), &error);
    ASSERT_TRUE(d) << error.toStdString();
    EXPECT_TRUE(d->navigation().isEmpty());
}

TEST(NavStore, DamagedEntriesRefuseTheDrawing) {
    const QJsonObject good = sampleStore().toJson();
    // Each change works on its own copy of the good JSON, so a case holds one damage and cannot
    // affect the next.
    auto edited = [&](auto change) {
        QJsonObject o = good;
        change(o);
        return o;
    };
    // toObject() returns a copy, so the item and then its collection have to be written back from
    // the inside out; without that o would stay as it was. A name that is not found starts as an
    // empty record.
    auto setIn = [](QJsonObject& o, const char* collection, const char* name, const char* key, const QJsonValue& value) {
        QJsonObject c = o[QLatin1String(collection)].toObject();
        QJsonObject item = c[QLatin1String(name)].toObject();
        item[QLatin1String(key)] = value;
        c[QLatin1String(name)] = item;
        o[QLatin1String(collection)] = c;
    };
    // The error has to contain message, so a refusal for some other reason does not pass.
    const struct {
        const char* what;
        QJsonValue navigation;
        const char* message;
    } cases[] = {
        {"not a record", QJsonValue(QStringLiteral("views")), "navigation"},
        {"views not a record", edited([](QJsonObject& o) { o[QStringLiteral("views")] = QJsonArray{1}; }), "views"},
        {"projection out of range", edited([&](QJsonObject& o) { setIn(o, "views", "Entrance", "projection", 3); }), "projection"},
        {"eye not a point", edited([&](QJsonObject& o) { setIn(o, "views", "Entrance", "eye", QJsonArray{1, 2}); }), "eye"},
        {"zero direction", edited([&](QJsonObject& o) { setIn(o, "views", "Entrance", "direction", QJsonArray{0, 0, 0}); }), "direction"},
        {"slide not a name", edited([&](QJsonObject& o) { setIn(o, "slideShows", "None", "slides", QJsonArray{3}); }), "slide"},
        {"frames per second zero", edited([&](QJsonObject& o) { setIn(o, "slideShows", "None", "framesPerSecond", 0); }), "framesPerSecond"},
        {"output type 11", edited([](QJsonObject& o) {
             QJsonObject jobs = o[QStringLiteral("batchJobs")].toObject();
             // The record holds nothing but the output type, so the missing keys must not be what
             // is reported. 11 is refused, while the 7 in the sample is accepted.
             jobs[QStringLiteral("__LAST__")] = QJsonArray{QJsonObject{{QStringLiteral("outputType"), 11}}};
             o[QStringLiteral("batchJobs")] = jobs;
         }),
         "outputType"},
        {"path point", edited([](QJsonObject& o) {
             QJsonObject paths = o[QStringLiteral("paths")].toObject();
             // Two numbers and a string: the point has the right length but a wrong type. The
             // error is expected to name the path.
             paths[QStringLiteral("Path 1")] = QJsonArray{QJsonArray{1, 2, QStringLiteral("z")}};
             o[QStringLiteral("paths")] = paths;
         }),
         "Path 1"},
        {"empty name", edited([](QJsonObject& o) {
             QJsonObject views = o[QStringLiteral("views")].toObject();
             views[QString()] = QJsonObject{};
             o[QStringLiteral("views")] = views;
         }),
         "empty"},
    };
    for (const auto& c : cases) {
        QJsonObject root = withNavigation({});
        // Set as a plain value because the first case is a string, which withNavigation() could
        // not take.
        root[QStringLiteral("navigation")] = c.navigation;
        QString error;
        const auto d = DrawingFile::parse(QJsonDocument(root).toJson(), QStringLiteral("/tmp/bad.zemdrawing"), &error);
        // EXPECT rather than ASSERT lets the remaining cases run after one fails.
        EXPECT_FALSE(d) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.what << ": " << error.toStdString();
    }
}
