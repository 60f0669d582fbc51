// Sun-study runs: frame counts and moments, the sun placed for every frame and restored after
// the run, the frames written, and the date/time stamp.
#include "ProductionFixture.h"

#include "navigation/production/FrameOutput.h"
#include "navigation/sunstudy/SunStudyRun.h"

#include <kyobjects/CKySun.h>

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using zem::SunStudyRun;
using zem::test::ProductionScene;

namespace {

// The tests fill this by position, so the order of the members matters. Days count from 1, making
// 180 the 29th of June, and times are minutes after midnight, making 420 seven o'clock. Type 0
// steps through the minutes and type 1 through the days. Values left out keep the defaults given
// here.
struct Settings {
    int type = 0;
    int day = 180;
    int time = 420;
    int minutes = 720, minutesPerFrame = 5;
    int days = 365, daysPerFrame = 2;
};

// Only the moments of the study are set. Frame range, size, passes and folder keep what the scene
// has, so a test sets those separately.
void apply(CNavInfo& info, const Settings& s) {
    info.m_SunType = s.type;
    info.m_SunDay = s.day;
    info.m_SunTime = s.time;
    info.m_SunMinutes = s.minutes;
    info.m_SunMinutesPerFrame = s.minutesPerFrame;
    info.m_SunDays = s.days;
    info.m_SunDaysPerFrame = s.daysPerFrame;
}

// The record keeps the folder as a zero-terminated UTF-16 array. The copy brings no terminator
// along, so it is added by hand, and the text must be short enough to leave room for it.
void setFolder(CNavInfo& info, const QString& folder) {
    const std::u16string text = folder.toStdU16String();
    std::copy(text.begin(), text.end(), info.m_SunFolder);
    info.m_SunFolder[text.size()] = 0;
}

}  // namespace

TEST(SunStudyRun, CountsFramesAndPlacesEachOnThe2009Calendar) {
    struct Case {
        const char* what;
        Settings settings;
        int frames;
        int index;
        QString stamp;
    };
    // The count is the span divided by the step, rounded down, plus one for the starting frame:
    // 720 / 5 + 1 = 145, and 365 / 2 + 1 = 183 because the half step is dropped. The index counts
    // from 0, so 144 is the last of 145 frames.
    const Case cases[] = {
        {"daily first frame", {0, 180, 420, 720, 5}, 145, 0, QStringLiteral("06/29 07:00")},
        {"daily last frame, twelve hours on", {0, 180, 420, 720, 5}, 145, 144, QStringLiteral("06/29 19:00")},
        {"daily across midnight", {0, 180, 1380, 180, 30}, 7, 3, QStringLiteral("06/30 00:30")},
        {"seasonal", {1, 180, 420, 720, 5, 365, 2}, 183, 1, QStringLiteral("07/01 07:00")},
        {"seasonal into the next year", {1, 365, 720, 720, 5, 10, 5}, 3, 2, QStringLiteral("01/10 12:00")},
        {"first of March is day 60 in 2009", {0, 60, 0, 60, 60}, 2, 0, QStringLiteral("03/01 00:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductionScene scene;
        apply(scene.nav, c.settings);
        EXPECT_EQ(SunStudyRun::frameCount(scene.nav), c.frames);
        // Minutes past 1440 carry into the next day: 1380 + 3 * 30 = 1470 gives 00:30 on the 30th.
        // Days past 365 wrap into January: 365 + 2 * 5 = 375 gives the 10th.
        EXPECT_EQ(SunStudyRun::stampText(SunStudyRun::frameMoment(scene.nav, c.index)), c.stamp);
    }
}

TEST(SunStudyRun, RendersTheChosenFramesWithTheSunFollowingTheirMoments) {
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("sun"));
    apply(scene.nav, {0, 180, 1380, 180, 30});  // 23:00 for three hours in half hours: 7 frames
    // Both limits count from 1 and are included, so 2 to 4 picks frame indexes 1, 2 and 3 out of
    // the seven.
    scene.nav.m_SunStartFrame = 2;
    scene.nav.m_SunMaxFrame = 4;
    scene.nav.m_SunPasses = 3;
    scene.nav.m_SunSize[0] = 24;
    scene.nav.m_SunSize[1] = 18;
    scene.nav.m_SunBrightness = 0.25f;
    scene.nav.m_SunBurn = -0.5f;
    scene.nav.m_SunSaturation = 1.5f;
    setFolder(scene.nav, folder);
    // An answer of 2 lets the run go on to the next frame, while 1 stops it, as the next test
    // shows.
    scene.nav.log.setAnswer("Render", 2);
    CKySun& sun = *scene.host.doc->Sun();
    // Flags, daylight, date and time all get values that differ from those used while rendering,
    // so a missing restore of any of them would show at the end.
    sun.SetFlags(3);
    sun.SetDaylightTime(1);
    sun.SetDate(10);
    sun.SetTime(600);

    SunStudyRun run(scene.target());
    ASSERT_TRUE(run.render());

    EXPECT_EQ(scene.nav.log.callsTo("SaveView").front().args.at(0), "__LAST__");
    EXPECT_EQ(scene.navView->ResolutionType(), CKyView::kResolutionPixels);
    int w = 0, h = 0;
    scene.navView->PixelRes(w, h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 18);
    EXPECT_FLOAT_EQ(scene.navView->Brightness(), 0.25f);
    EXPECT_FLOAT_EQ(scene.navView->Burn(), -0.5f);
    EXPECT_FLOAT_EQ(scene.navView->Saturation(), 1.5f);
    EXPECT_EQ(scene.refreshes, 1);
    EXPECT_FALSE(scene.nav.log.called("SetAspect")) << "the aspect of the refresh stands";

    // Frame indexes 1, 2 and 3: 23:30 on 29 June, then 00:00 and 00:30 on 30 June (days 179, 180).
    ASSERT_EQ(scene.nav.frames.size(), 3u);
    // The sun counts its date from 0 while m_SunDay counts from 1, so day 180 appears as 179. The
    // times come from 1380 + 30 = 1410, then 1440 and 1470, which wrap to 0 and 30 of the next
    // day.
    const int dates[] = {179, 180, 180}, times[] = {1410, 0, 30};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.nav.frames[i].sunDate, dates[i]) << i;
        EXPECT_EQ(scene.nav.frames[i].sunTime, times[i]) << i;
        // The earlier flags of 3 and daylight time of 1 are replaced during the run. With them
        // left in place the frames would depend on how the document was set before.
        EXPECT_EQ(scene.nav.frames[i].sunFlags, 2) << "the sun follows date and time";
        EXPECT_EQ(scene.nav.frames[i].sunDaylight, 0);
    }
    for (const auto& call : scene.nav.log.callsTo("Render"))
        EXPECT_EQ(call.args, (std::vector<std::string>{"ptr", "3", "1", "0", "0"}));
    // Three frames are rendered, which makes two calls for each.
    EXPECT_EQ(scene.host.log.count("SetFrameRendering"), 6);
    EXPECT_EQ(zem::test::frameFiles(folder),
              (QStringList{QStringLiteral("00002.png"), QStringLiteral("00003.png"), QStringLiteral("00004.png")}));
    EXPECT_FALSE(scene.nav.log.called("LoadView"));

    EXPECT_EQ(sun.Flags(), 3);
    EXPECT_EQ(sun.DaylightTime(), 1);
    EXPECT_EQ(sun.Date(), 10);
    EXPECT_EQ(sun.Time(), 600);
}

TEST(SunStudyRun, AStoppedFrameEndsTheRunAndStillRestoresTheSun) {
    ProductionScene scene;
    const QString folder = zem::test::freshFolder(QStringLiteral("sunstop"));
    // A step of 30 days over 365 would give 365 / 30 + 1 = 13 frames, so ending after two is due
    // to the stop and not to the end of the study.
    apply(scene.nav, {1, 1, 720, 720, 5, 365, 30});
    setFolder(scene.nav, folder);
    scene.nav.log.queueAnswer("Render", 2);
    scene.nav.log.queueAnswer("Render", 1);
    CKySun& sun = *scene.host.doc->Sun();
    sun.SetFlags(1);
    sun.SetDaylightTime(1);
    sun.SetDate(200);
    sun.SetTime(5);
    SunStudyRun run(scene.target());
    EXPECT_FALSE(run.render());
    EXPECT_EQ(scene.nav.log.count("Render"), 2);
    // The second frame was rendered but stopped, and a stopped frame is not written.
    EXPECT_EQ(zem::test::frameFiles(folder), QStringList{QStringLiteral("00001.png")});
    EXPECT_EQ(sun.Flags(), 1);
    EXPECT_EQ(sun.DaylightTime(), 1);
    EXPECT_EQ(sun.Date(), 200);
    EXPECT_EQ(sun.Time(), 5);
}

TEST(SunStudyRun, StampsDateAndTimeInRedAtTheTopLeftOnlyWhenAsked) {
    // Black is chosen so that smoothed letter edges blend to darker red and still have no green or
    // blue. On another background the colour checks below would fail.
    QImage clean(160, 60, QImage::Format_RGB888);
    clean.fill(Qt::black);
    // QImage shares its pixels until one copy is changed, so drawing on this one leaves the clean
    // image untouched for comparison.
    QImage stamped = clean;
    SunStudyRun::drawStamp(stamped, QStringLiteral("06/29 07:00"));
    int changed = 0, outside = 0;
    for (int y = 0; y < clean.height(); ++y)
        for (int x = 0; x < clean.width(); ++x) {
            const QRgb p = stamped.pixel(x, y);
            if (p == clean.pixel(x, y)) continue;
            ++changed;
            EXPECT_EQ(qGreen(p), 0) << x << "," << y;
            EXPECT_EQ(qBlue(p), 0) << x << "," << y;
            if (y > 30 || x > 120) ++outside;
        }
    // Without a minimum number of changed pixels, a stamp that drew nothing would pass all the
    // checks above.
    EXPECT_GT(changed, 50);
    EXPECT_EQ(outside, 0);

    for (const bool stamp : {false, true}) {
        ProductionScene scene;
        const QString folder = zem::test::freshFolder(stamp ? QStringLiteral("stamped") : QStringLiteral("plain"));
        // A span of 0 minutes still gives 0 / 5 + 1 = 1 frame.
        apply(scene.nav, {0, 180, 420, 0, 5});  // one frame
        scene.nav.m_SunFlags = stamp ? 1 : 0;
        setFolder(scene.nav, folder);
        scene.nav.log.setAnswer("Render", 2);
        ASSERT_TRUE(SunStudyRun(scene.target()).render());
        const QImage written(QDir(folder).filePath(QStringLiteral("00001.png")));
        // The image view still holds the only rendered frame after the run, without any stamp, so
        // it serves as the reference for the file.
        const QImage rendered = zem::FrameOutput::readPicture(*scene.imageView, false);
        ASSERT_FALSE(written.isNull());
        EXPECT_FALSE(written.hasAlphaChannel());
        // QImage compares formats as well as pixels, so the loaded file is converted first. The
        // two must be equal exactly when no stamp was asked for.
        EXPECT_EQ(written.convertToFormat(QImage::Format_RGB888) == rendered, !stamp);
    }
}

TEST(SunStudyRun, TheRenderedSunMovesFromEastToWestThroughTheDay) {
    ProductionScene scene;
    CKyDoc& doc = *scene.host.doc;
    // Luminaires and sky are switched off so that the sun alone decides which side is bright.
    doc.SetLuminairesOn(0);
    doc.SetSunOn(1);
    doc.SetSkyOn(0);
    CKySun& sun = *doc.Sun();
    // At longitude 0 with time zone 0, clock time stays close to solar time, which puts 08:00 and
    // 16:00 well on either side of noon.
    sun.SetLatitude(45.0f);
    sun.SetLongitude(0.0f);
    sun.SetTimeZone(0.0f);
    // The camera looks north at the sphere: east is on the right of the frames.
    const float eye[3] = {0.0f, -5.0f, 0.0f}, north[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    scene.imageView->SetPerspectiveCamera(eye, north, up, 0.6f);
    scene.imageView->SetResolution(32, 24);
    const QString folder = zem::test::freshFolder(QStringLiteral("sunpath"));
    apply(scene.nav, {0, 172, 480, 480, 480});  // 08:00 and 16:00 on 21 June
    // The stamp would add red pixels at the top left and so brighten the left half.
    scene.nav.m_SunFlags = 0;
    setFolder(scene.nav, folder);
    scene.nav.log.setAnswer("Render", 2);
    ASSERT_TRUE(SunStudyRun(scene.target()).render());

    // Brightness of the right half over the left half of each frame.
    auto eastOverWest = [&](const QString& name) {
        const QImage frame(QDir(folder).filePath(name));
        double left = 0.0, right = 0.0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                (x < frame.width() / 2 ? left : right) += qGray(frame.pixel(x, y));
        // Adding 1 to both sums avoids a division by zero when one half is completely black.
        return (right + 1.0) / (left + 1.0);
    };
    const double morning = eastOverWest(QStringLiteral("00001.png"));
    const double evening = eastOverWest(QStringLiteral("00002.png"));
    EXPECT_GT(morning, 1.5) << "the morning sun lights the east side";
    EXPECT_LT(evening, 1.0 / 1.5) << "the evening sun lights the west side";
}
