// The WalkAbout's stored items in the drawing file: a full round trip, and damaged entries refused
// with the drawing left unopened.
#include "DrawingFile.h"
#include "Fixtures.h"
#include "NavStore.h"
#include "support/RecordingNav.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace zemhost_test;

namespace {

// Builds one store with every kind of item, mixing filled records with default ones such as
// "Entrance" and "None". The damage cases below look items up by these names, so a renamed item
// has to be renamed there too.
NavStore sampleStore() {
    NavStore s;
    NavViewRecord v;
    v.projection = 1;
    v.shift = -0.25f;
    v.eye = {1.5f, -2.25f, 1.75f};
    v.direction = {0.0f, 1.0f, 0.0f};
    // 0.9 has no exact binary form, so the comparison after the round trip would notice digits
    // lost in the file.
    v.fov = 0.9f;
    v.resolutionType = 3;
    v.pageWidth = 8.5f;
    v.bgImage = QStringLiteral("sky.jpg");
    v.bgFlags = 3;
    // Only one element of each pair is set, which would show the two being swapped on the way.
    v.bgScale[0] = 1.25f;
    v.bgOffset[1] = -0.5f;
    s.views[QStringLiteral("__LAST__")] = v;
    s.views[QStringLiteral("Entrance")] = NavViewRecord{};
    NavSlideShow show;
    show.slides = {QStringLiteral("Entrance"), QStringLiteral("__LAST__")};
    show.framesPerSecond = 24;
    show.transition = 2.5f;
    show.folder = QStringLiteral("/tmp/slides");
    show.size[0] = 1280;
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
    // A job is a list of tasks in order; the second one holds nothing but defaults.
    s.batchJobs[QStringLiteral("__LAST__")] = {task, NavTask{}};
    s.paths[QStringLiteral("Path 1")] = NavPath{{{0, 0, 1}, {4, 0, 1}, {4, 4, 1}}};
    return s;
}

// Wraps a navigation record in the smallest drawing these tests need, marked with the current
// version.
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
    // sampleStore() builds a new store on each call, so the file is compared with fresh values and
    // not with the object that was written.
    EXPECT_TRUE(read->navigation() == sampleStore());
}

TEST(NavStore, AFileOfTheFirstVersionOpensWithNothingStored) {
    // The root still carries a full navigation record and only its version is turned back to 1. An
    // empty result therefore means the version decided, not that the data was absent.
    QJsonObject root = withNavigation(sampleStore().toJson());
    root[QStringLiteral("version")] = 1;
    QString error;
    const auto d = DrawingFile::parse(QJsonDocument(root).toJson(), QStringLiteral("/tmp/old.zemdrawing"), &error);
    ASSERT_TRUE(d) << error.toStdString();
    EXPECT_TRUE(d->navigation().isEmpty());
}

TEST(NavStore, DamagedEntriesRefuseTheDrawing) {
    const QJsonObject good = sampleStore().toJson();
    // Each case edits its own copy of the good record, so it holds one kind of damage and the
    // order of the cases does not matter.
    auto edited = [&](auto change) {
        QJsonObject o = good;
        change(o);
        return o;
    };
    // JSON objects are values and toObject() returns a copy, so the changed item has to be stored
    // back at each level, from the inside out. A misspelt name would add a new item instead of
    // damaging the sample's.
    auto setIn = [](QJsonObject& o, const char* collection, const char* name, const char* key, const QJsonValue& value) {
        QJsonObject c = o[QLatin1String(collection)].toObject();
        QJsonObject item = c[QLatin1String(name)].toObject();
        item[QLatin1String(key)] = value;
        c[QLatin1String(name)] = item;
        o[QLatin1String(collection)] = c;
    };
    const struct {
        const char* what;
        // A plain JSON value and not an object, because the first case puts a text where the
        // record belongs.
        QJsonValue navigation;
        // A part of the error text that names the damaged entry.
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
             // A job is an array of tasks, which setIn cannot reach into, so the whole job is
             // replaced by one task with the bad type.
             QJsonObject jobs = o[QStringLiteral("batchJobs")].toObject();
             jobs[QStringLiteral("__LAST__")] = QJsonArray{QJsonObject{{QStringLiteral("outputType"), 11}}};
             o[QStringLiteral("batchJobs")] = jobs;
         }),
         "outputType"},
        {"path point", edited([](QJsonObject& o) {
             QJsonObject paths = o[QStringLiteral("paths")].toObject();
             // The first two coordinates are numbers and the third is a text, so the point has the
             // right length but a wrong element.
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
        // Overwrites the empty record from the helper, since withNavigation accepts only objects.
        root[QStringLiteral("navigation")] = c.navigation;
        QString error;
        const auto d = DrawingFile::parse(QJsonDocument(root).toJson(), QStringLiteral("/tmp/bad.zemdrawing"), &error);
        EXPECT_FALSE(d) << c.what;
        // Being refused is not enough: a case stopped by some other check would give a different
        // message and fail here.
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.what << ": " << error.toStdString();
    }
}

// Sun studies, animations and batch tasks go to the navigation interface's blocks and come back
// whole: every field of a record with no default value left, and the texts in the blocks.
TEST(NavStore, StoredItemsCrossTheNavigationInterfaceWhole) {
    NavSunStudy sun;
    int n = 0;
    // Gives the fields 1001 to 1013 in list order, so two fields crossed on the way cannot cancel
    // out. An integer field added to the record has to be added here to be covered.
    for (int* field : {&sun.type, &sun.flags, &sun.daysPerFrame, &sun.minutesPerFrame, &sun.minutes, &sun.days,
                       &sun.day, &sun.time, &sun.startFrame, &sun.maxFrame, &sun.passes, &sun.size[0], &sun.size[1]})
        *field = 1000 + ++n;
    sun.brightness = 0.25f;
    sun.burn = 0.5f;
    sun.saturation = 0.75f;
    // The accented letters check that the text passes through the 16-bit block as more than plain
    // ASCII.
    sun.folder = QStringLiteral("/tmp/sun \u00e9t\u00e9");
    zem::test::RecordingNav nav;
    // The helpers work on the base class, so the whole exchange goes through its members.
    CNavInfo& info = nav;
    NavStore::applySunStudy(sun, info);
    // maxFrame is the tenth field in the list above, hence 1010.
    EXPECT_EQ(info.m_SunMaxFrame, 1010);
    EXPECT_EQ(nav::fromZ(info.m_SunFolder), sun.folder);
    EXPECT_EQ(NavStore::sunStudyOf(info), sun);

    NavAnimation anim;
    // n goes on from 13, so these fields get 2014 to 2020 and share no value with the sun study.
    for (int* field : {&anim.frames, &anim.passes, &anim.flags, &anim.size[0], &anim.size[1], &anim.startFrame,
                       &anim.maxFrame})
        *field = 2000 + ++n;
    anim.cameraPath = QStringLiteral("Path 1");
    anim.targetPath = QStringLiteral("Path 2");
    anim.folder = QStringLiteral("/tmp/fly");
    anim.brightness = 0.125f;
    anim.burn = 0.375f;
    anim.saturation = 0.625f;
    anim.fov = 0.5f;
    NavStore::applyAnimation(anim, info);
    EXPECT_EQ(nav::fromZ(info.m_TargetPath), anim.targetPath);
    EXPECT_FLOAT_EQ(info.m_AnimFOV, 0.5f);
    EXPECT_EQ(NavStore::animationOf(info), anim);

    // The values go in by position, so a field inserted in the middle of NavTask would shift those
    // after it. The last one, 1080, is checked as the block's height.
    NavTask task{QStringLiteral("Entrance"), 33, QStringLiteral("dusk"), QStringLiteral("/tmp/out.exr"), 7,
                 QStringLiteral("/tmp/night.ZemLighting"), 1, 1920, 1080};
    const CTaskInfo block = NavStore::taskInfoOf(task);
    EXPECT_EQ(nav::fromZ(block.m_Lighting), task.lighting);
    EXPECT_EQ(block.m_Height, 1080);
    EXPECT_EQ(NavStore::taskOf(block), task);
    // A text longer than its block is cut to the block, terminated.
    task.note = QString(400, QLatin1Char('x'));
    // One character of the block is kept for the terminator. The 400 characters have to stay
    // longer than kNameChars, or nothing would be cut.
    EXPECT_EQ(NavStore::taskOf(NavStore::taskInfoOf(task)).note.size(), zem::kNameChars - 1);
}
