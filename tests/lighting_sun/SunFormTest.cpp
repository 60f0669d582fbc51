// The sun page: what it shows of the document's sun and sky, what each control writes back, when
// it announces a change, and what it asks of the host.
#include "lighting/sun/AltDisplay.h"
#include "lighting/sun/AzDisplay.h"
#include "lighting/sun/SunForm2.h"
#include "host/Exports.h"
#include "shell/SettingsKey.h"
#include "shell/NumberBox.h"
#include "support/RecordingHost.h"
#include "support/Screenshot.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKySun.h>
#include <kyobjects/CKyToolkit.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415927410125732f;
// The arithmetic runs in single precision and is widened only at the end, so results carry float
// rounding and are compared with a tolerance.
double degrees(float radians) { return static_cast<double>(radians * 180.0f / kPi); }
float radians(double deg) { return static_cast<float>(deg) * kPi / 180.0f; }

// Member order matters: doc and sun refer into the document held by host, and the spy watches
// form, so host has to be built first and the spy last. Destruction then runs the other way, and
// the spy goes before the form it listens to.
struct Fixture {
    zem::test::RecordingHost host;
    CKyDoc& doc = *host.doc;
    CKySun& sun = *host.doc->Sun();
    SunForm2 form;
    QSignalSpy changed{&form, &SunForm2::SunChanged};

    // Leaves a document with the sky on and of type 1, the combination in which the sky boxes are
    // enabled. The form gets its host here but is not filled; a test first sets its values and
    // then calls Reset.
    explicit Fixture(int channels = 4) {
        doc.SetNumLightingChannels(channels);
        const char16_t* names[] = {u"Sun", u"Sky", u"Lamps", u"Glow"};
        // All four names are stored whatever the channel count, so a test can change the number of
        // channels without naming them again.
        for (int i = 0; i < 4; ++i) doc.SetChannelName(i, names[i]);
        doc.SetSkyOn(1);
        doc.SetSkyType(1);
        form.m_pHost = &host;
    }
    // Fills the form and then forgets the signals and host calls recorded so far, so the counts in
    // a test begin with its first edit. Tests of the filling itself call form.Reset() directly,
    // because this would wipe the evidence they check.
    void reset() {
        form.Reset();
        changed.clear();
        host.log.clear();
    }
    // The angles the toolkit gives for the sun's stored date, time and place, in degrees.
    std::pair<double, double> computed() const {
        // Works from the sun as stored now, not from the boxes, so an edit that failed to reach
        // the document also shows up as a difference in the angles.
        float az = 0.0f;
        float alt = 0.0f;
        CKyToolkit::SolarAngleCalculator(sun.Date(), sun.Time(), sun.DaylightTime(), sun.Latitude(),
                                         sun.Longitude(), sun.TimeZone(), az, alt);
        return {degrees(az), degrees(alt)};
    }
    // The boxes hold degrees and the dials radians, so the same pair of angles is checked in both
    // units.
    void expectComputedAngles() const {
        const auto [az, alt] = computed();
        EXPECT_NEAR(form.Azimuth->valueDouble(), az, 1e-4);
        EXPECT_NEAR(form.Altitude->valueDouble(), alt, 1e-4);
        EXPECT_NEAR(form.m_pAzimuthDisplay->m_Azimuth, radians(az), 1e-5);
        EXPECT_NEAR(form.m_pAltitudeDisplay->m_Altitude, radians(alt), 1e-5);
    }
    // A name typed into a channel list, then the focus leaving it.
    void typeChannelName(QComboBox* list, const QString& text) {
        // Selecting the old name first makes the typed text replace it instead of being added to
        // it.
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // The event goes straight to the list, not to its line edit, and needs no window that
        // really has the focus. sendEvent delivers it before returning, so the event may live on
        // the stack and the caller can check the result at once.
        QCoreApplication::sendEvent(list, &out);
    }
};

}  // namespace

TEST(SunForm2, ResetShowsTheStoredSunAndSky) {
    Fixture f;
    f.sun.SetLatitude(47.25f);
    f.sun.SetLongitude(-122.5f);
    f.sun.SetTimeZone(-8.0f);
    f.sun.SetDate(31);
    // Time is kept in minutes since midnight: 14 * 60 + 35 = 875, the number expected on the
    // slider below.
    f.sun.SetTime(14 * 60 + 35);
    f.sun.SetDaylightTime(1);
    f.sun.SetNorth(radians(-30.0));
    f.sun.SetIntensity(2.5f);
    f.sun.SetHighlight(0.75f);
    f.sun.SetCloudiness(0.25f);
    f.sun.SetChannel(2);
    f.doc.SetSkyIntensity(1.5f);
    f.doc.SetSkylightSaturation(0.8f);
    f.doc.SetSkyChannel(1);
    // A full copy, so one comparison after the filling covers the whole sun and not just the
    // fields set above.
    const CKySun before = f.sun;
    f.form.Reset();

    EXPECT_DOUBLE_EQ(f.form.Latitude->valueDouble(), 47.25);
    EXPECT_DOUBLE_EQ(f.form.Longitude->valueDouble(), -122.5);
    EXPECT_DOUBLE_EQ(f.form.TimeZone->valueDouble(), -8.0);
    // The sun stores a day number without a year, so only month and day are compared; day 31 is 1
    // February.
    EXPECT_EQ(f.form.Date->date().month(), 2);
    EXPECT_EQ(f.form.Date->date().day(), 1);
    EXPECT_EQ(f.form.TimeTrackBar->value(), 875);
    EXPECT_EQ(f.form.Time->time(), QTime(14, 35));
    EXPECT_TRUE(f.form.DaylightTime->isChecked());
    EXPECT_NEAR(f.form.North->valueDouble(), -30.0, 1e-4);
    EXPECT_NEAR(f.form.m_pNorthDisplay->m_Azimuth, radians(-30.0), 1e-6);
    EXPECT_EQ(f.form.Intensity->displayText(), QStringLiteral("2.500"));
    EXPECT_EQ(f.form.solarHighlight->displayText(), QStringLiteral("0.750"));
    EXPECT_EQ(f.form.Cloudiness->displayText(), QStringLiteral("0.25"));
    EXPECT_EQ(f.form.AutoSkyIntensity->displayText(), QStringLiteral("1.500"));
    EXPECT_EQ(f.form.SkySaturation->displayText(), QStringLiteral("0.800"));
    ASSERT_EQ(f.form.SunChannel->count(), 4);
    EXPECT_EQ(f.form.SunChannel->itemText(3), QStringLiteral("Glow"));
    EXPECT_EQ(f.form.SunChannel->currentIndex(), 2);
    EXPECT_EQ(f.form.SkyChannel->currentIndex(), 1);
    EXPECT_FALSE(f.form.SpecifyAnglesDirectly->isChecked());
    f.expectComputedAngles();

    EXPECT_TRUE(f.sun == before);  // filling writes nothing
    EXPECT_EQ(f.changed.count(), 0);
    EXPECT_FALSE(f.host.log.called("ChannelNamesChanged"));
    f.form.show();
    zem::test::saveScreenshot(&f.form, QStringLiteral("sun_form"));
}

TEST(SunForm2, ResetWithAnglesGivenDirectlyShowsTheStoredAngles) {
    Fixture f;
    f.sun.SetFlags(CKySun::kAnglesGivenDirectly);
    f.sun.SetAzimuth(radians(-135.5));
    f.sun.SetAltitude(radians(12.25));
    f.form.Reset();
    EXPECT_TRUE(f.form.SpecifyAnglesDirectly->isChecked());
    EXPECT_NEAR(f.form.Azimuth->valueDouble(), -135.5, 1e-4);
    EXPECT_NEAR(f.form.Altitude->valueDouble(), 12.25, 1e-4);
    EXPECT_NEAR(f.form.m_pAzimuthDisplay->m_Azimuth, radians(-135.5), 1e-6);
    // The stored angle must survive the filling as well: with the flag set it is the source of
    // what is shown, and a computed angle written over it would lose the user's value.
    EXPECT_NEAR(f.sun.Azimuth(), radians(-135.5), 1e-7);
}

// Only the display is limited. Angles stop at the end of the range and do not wrap: a north of 200
// degrees shows 180, not -160. A time of 2000 minutes shows 1439, which is 23:59, and channel 12
// of four shows the last entry, index 3.
TEST(SunForm2, StoredValuesBeyondTheBoxesAreShownClampedAndKept) {
    Fixture f;
    f.sun.SetLatitude(95.0f);
    f.sun.SetIntensity(25000.0f);
    f.sun.SetNorth(radians(200.0));
    f.sun.SetTime(2000);
    f.sun.SetDate(-4);
    f.sun.SetChannel(12);
    f.sun.SetFlags(CKySun::kAnglesGivenDirectly);
    f.sun.SetAzimuth(radians(270.0));
    f.sun.SetAltitude(radians(120.0));
    f.doc.SetSkyIntensity(-3.0f);
    const CKySun before = f.sun;
    f.form.Reset();
    EXPECT_DOUBLE_EQ(f.form.Latitude->valueDouble(), 90.0);
    EXPECT_DOUBLE_EQ(f.form.Intensity->valueDouble(), 10000.0);
    EXPECT_DOUBLE_EQ(f.form.North->valueDouble(), 180.0);
    EXPECT_DOUBLE_EQ(f.form.Azimuth->valueDouble(), 180.0);
    EXPECT_DOUBLE_EQ(f.form.Altitude->valueDouble(), 90.0);
    EXPECT_DOUBLE_EQ(f.form.AutoSkyIntensity->valueDouble(), 0.0);
    EXPECT_EQ(f.form.TimeTrackBar->value(), 1439);
    EXPECT_EQ(f.form.Date->date().month(), 12);  // day -4 wraps to 361: 28 December
    EXPECT_EQ(f.form.Date->date().day(), 28);
    EXPECT_EQ(f.form.SunChannel->currentIndex(), 3);
    // Putting a limited value into a box must not send it back to the document, or merely opening
    // the page would alter the stored sun.
    EXPECT_TRUE(f.sun == before);
    // The sky's strength belongs to the document and not to the sun, so the comparison above does
    // not cover it.
    EXPECT_FLOAT_EQ(f.doc.GetSkyIntensity(), -3.0f);
    EXPECT_EQ(f.changed.count(), 0);
}

TEST(SunForm2, EnablingFollowsTheDirectFlagTheSkyAndTheChannels) {
    // The first four fields are the input, the rest the expected state. The sky boxes need the sky
    // on and type 1; the sky's channel list needs that and more than one channel, while the sun's
    // list depends on the channel count alone. Angles and place are opposites, switched by the
    // flag.
    struct Case {
        int flags, skyOn, skyType, channels;
        bool angles, place, skyValues, skyChannel, sunChannel;
    } cases[] = {
        {0, 1, 1, 4, false, true, true, true, true},
        {1, 1, 1, 4, true, false, true, true, true},
        {0, 0, 1, 4, false, true, false, false, true},
        {0, 1, 2, 4, false, true, false, false, true},
        {0, 1, 1, 1, false, true, true, false, false},
        {1, 0, 0, 1, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        Fixture f(c.channels);
        f.sun.SetFlags(c.flags);
        f.doc.SetSkyOn(c.skyOn);
        f.doc.SetSkyType(c.skyType);
        f.form.Reset();
        // c refers into the array, so the pointer difference is the row's index, which tells a
        // failing row apart in the messages.
        const int line = static_cast<int>(&c - cases);
        // The casts give the braced list a single element type; with different widget classes in
        // it the type could not be deduced.
        for (QWidget* w : {static_cast<QWidget*>(f.form.Azimuth), static_cast<QWidget*>(f.form.Altitude),
                           static_cast<QWidget*>(f.form.m_pAzimuthDisplay),
                           static_cast<QWidget*>(f.form.m_pAltitudeDisplay)})
            EXPECT_EQ(w->isEnabled(), c.angles) << line << " " << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(f.form.Latitude), static_cast<QWidget*>(f.form.Longitude),
                           static_cast<QWidget*>(f.form.TimeZone), static_cast<QWidget*>(f.form.DaylightTime),
                           static_cast<QWidget*>(f.form.Date), static_cast<QWidget*>(f.form.Time),
                           static_cast<QWidget*>(f.form.TimeTrackBar)})
            EXPECT_EQ(w->isEnabled(), c.place) << line << " " << w->objectName().toStdString();
        EXPECT_EQ(f.form.AutoSkyIntensity->isEnabled(), c.skyValues) << line;
        EXPECT_EQ(f.form.SkySaturation->isEnabled(), c.skyValues) << line;
        EXPECT_EQ(f.form.SkyChannel->isEnabled(), c.skyChannel) << line;
        EXPECT_EQ(f.form.SunChannel->isEnabled(), c.sunChannel) << line;
        // North stays enabled in every row, with or without the flag, because it is written in
        // both modes.
        EXPECT_TRUE(f.form.North->isEnabled()) << line;
        EXPECT_TRUE(f.form.m_pNorthDisplay->isEnabled()) << line;
    }
}

// Each control is driven through its widget, as a user's edit would arrive. The Date row uses the
// last day of a leap year, which is stored as 364, and the Time row gives 6 * 60 + 30 = 390 with
// the 45 seconds dropped.
TEST(SunForm2, PlaceDateAndTimeControlsWriteTheSunAndRecomputeTheAngles) {
    struct Case {
        const char* name;
        std::function<void(SunForm2&)> act;
        std::function<bool(const CKySun&)> written;
    } cases[] = {
        {"Latitude", [](SunForm2& s) { s.Latitude->setValue(-33.5); },
         [](const CKySun& sun) { return sun.Latitude() == -33.5f; }},
        {"Longitude", [](SunForm2& s) { s.Longitude->setValue(151.25); },
         [](const CKySun& sun) { return sun.Longitude() == 151.25f; }},
        {"TimeZone", [](SunForm2& s) { s.TimeZone->setValue(10.0); },
         [](const CKySun& sun) { return sun.TimeZone() == 10.0f; }},
        {"DaylightTime", [](SunForm2& s) { s.DaylightTime->setChecked(true); },
         [](const CKySun& sun) { return sun.DaylightTime() == 1; }},
        {"Date", [](SunForm2& s) { s.Date->setDate(QDate(2024, 12, 31)); },
         [](const CKySun& sun) { return sun.Date() == 364; }},
        {"Time", [](SunForm2& s) { s.Time->setTime(QTime(6, 30, 45)); },
         [](const CKySun& sun) { return sun.Time() == 390; }},
        {"TimeTrackBar", [](SunForm2& s) { s.TimeTrackBar->setValue(1439); },
         [](const CKySun& sun) { return sun.Time() == 1439; }},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Ten o'clock differs from both times set in the table, so those edits are real changes; a
        // widget given the value it already has emits no signal.
        f.sun.SetTime(600);
        f.reset();
        c.act(f.form);
        EXPECT_TRUE(c.written(f.sun)) << c.name;
        // The time box and the slider follow each other, so an edit of one also sets the other. A
        // count of one shows that this echo is not announced as a second change.
        EXPECT_EQ(f.changed.count(), 1) << c.name;
        EXPECT_EQ(f.form.TimeTrackBar->value(), f.sun.Time()) << c.name;
        // Compares the displayed text in hours and minutes, so the box must also show no trace of
        // the 45 seconds typed in the Time row.
        EXPECT_EQ(f.form.Time->text(), QTime(f.sun.Time() / 60, f.sun.Time() % 60).toString(QStringLiteral("HH:mm")))
            << c.name;
        f.expectComputedAngles();
    }
}

TEST(SunForm2, SliderAtTheLastMinuteShows2359) {
    Fixture f;
    f.reset();
    f.form.TimeTrackBar->setValue(1439);
    EXPECT_EQ(f.form.Time->text(), QStringLiteral("23:59"));
}

TEST(SunForm2, StrengthAndSkyControlsWriteTheirValues) {
    struct Case {
        // A pointer to member lets one loop body drive five different boxes, while stored reads
        // the matching value from the sun or from the document.
        zem::NumberBox* SunForm2::*box;
        double value;
        std::function<float(const CKyDoc&)> stored;
    } cases[] = {
        {&SunForm2::Cloudiness, 0.35, [](const CKyDoc& d) { return d.Sun()->Cloudiness(); }},
        {&SunForm2::Intensity, 3.125, [](const CKyDoc& d) { return d.Sun()->Intensity(); }},
        {&SunForm2::solarHighlight, 0.5, [](const CKyDoc& d) { return d.Sun()->Highlight(); }},
        {&SunForm2::AutoSkyIntensity, 4.75, [](const CKyDoc& d) { return d.GetSkyIntensity(); }},
        {&SunForm2::SkySaturation, 1.25, [](const CKyDoc& d) { return d.GetSkylightSaturation(); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.reset();
        const CKySun before = f.sun;
        (f.form.*c.box)->setValue(c.value);
        // The document keeps floats, and a value such as 0.35 has no exact binary form, so the
        // expected number is narrowed the same way before comparing.
        EXPECT_FLOAT_EQ(c.stored(f.doc), static_cast<float>(c.value)) << c.value;
        EXPECT_EQ(f.changed.count(), 1) << c.value;
        // Date and latitude stand for the rest of the sun: an edit of a strength must not touch
        // them.
        EXPECT_EQ(f.sun.Date(), before.Date());
        EXPECT_EQ(f.sun.Latitude(), before.Latitude());
    }
}

TEST(SunForm2, AnglesGivenDirectlyAreWrittenByTheBoxesAndTheDials) {
    Fixture f;
    f.sun.SetAzimuth(radians(45.0));
    f.sun.SetAltitude(radians(30.0));
    // The presses below use fixed pixel positions inside the dials, so the window gets a fixed
    // size and is shown before the mouse is used.
    f.form.resize(273, 680);
    f.form.show();
    f.reset();
    f.form.SpecifyAnglesDirectly->setChecked(true);
    EXPECT_EQ(f.sun.Flags() & CKySun::kAnglesGivenDirectly, CKySun::kAnglesGivenDirectly);
    EXPECT_FALSE(f.form.Latitude->isEnabled());
    EXPECT_TRUE(f.form.Azimuth->isEnabled());
    // Ticking the box brings back the stored 45 and 30 degrees in place of the computed angles. It
    // does not take the computed ones over into the sun.
    EXPECT_NEAR(f.form.Azimuth->valueDouble(), 45.0, 1e-4);
    EXPECT_NEAR(f.form.Altitude->valueDouble(), 30.0, 1e-4);
    EXPECT_EQ(f.changed.count(), 1);

    // A press right of the azimuth dial's centre: east.
    QTest::mousePress(f.form.m_pAzimuthDisplay, Qt::LeftButton, {}, QPoint(110, 58));
    // A press on the dial has to reach three places, the box, the sun and the dial's own hand, and
    // they must agree.
    EXPECT_NEAR(f.form.Azimuth->valueDouble(), 90.0, 1e-3);
    EXPECT_NEAR(f.sun.Azimuth(), radians(90.0), 1e-5);
    EXPECT_NEAR(f.form.m_pAzimuthDisplay->m_Azimuth, radians(90.0), 1e-5);
    // A press straight above the altitude dial's centre: the zenith.
    QTest::mousePress(f.form.m_pAltitudeDisplay, Qt::LeftButton, {}, QPoint(53, 2));
    EXPECT_NEAR(f.sun.Altitude(), radians(90.0), 1e-5);
    f.form.Altitude->setValue(-5.0);
    EXPECT_NEAR(f.sun.Altitude(), radians(-5.0), 1e-6);
    // Four announcements: the tick, the two presses and the altitude box. A press also updates its
    // box, and that must not count again.
    EXPECT_EQ(f.changed.count(), 4);
    zem::test::saveScreenshot(&f.form, QStringLiteral("sun_form_direct"));

    // Unticked, the angles come from date, time and place again; the stored ones stay.
    f.form.SpecifyAnglesDirectly->setChecked(false);
    EXPECT_EQ(f.sun.Flags() & CKySun::kAnglesGivenDirectly, 0);
    EXPECT_TRUE(f.form.Latitude->isEnabled());
    f.expectComputedAngles();
    // The 90 degrees set by the dial are still stored although the page now shows a computed
    // azimuth, so ticking the box again can bring them back.
    EXPECT_NEAR(f.sun.Azimuth(), radians(90.0), 1e-5);
}

TEST(SunForm2, WithoutTheDirectFlagTheAngleBoxesOnlyMoveTheDials) {
    Fixture f;
    f.reset();
    const CKySun before = f.sun;
    // Without the flag the angles are results, so typing here has no field of the sun to change;
    // only the picture follows the box.
    f.form.Azimuth->setValue(-60.0);
    f.form.Altitude->setValue(10.0);
    EXPECT_TRUE(f.sun == before);
    EXPECT_NEAR(f.form.m_pAzimuthDisplay->m_Azimuth, radians(-60.0), 1e-6);
    EXPECT_NEAR(f.form.m_pAltitudeDisplay->m_Altitude, radians(10.0), 1e-6);
    f.form.Longitude->setValue(5.0);  // the next recomputation puts the dials back
    // The boxes are checked along with the dials, so the typed -60 and 10 must have been replaced
    // as well.
    f.expectComputedAngles();
}

TEST(SunForm2, NorthIsAlwaysWritten) {
    // Runs once for each mode, since the direct flag decides about azimuth and altitude but must
    // not affect north.
    for (int flags : {0, CKySun::kAnglesGivenDirectly}) {
        Fixture f;
        f.sun.SetFlags(flags);
        f.form.resize(273, 680);
        f.form.show();
        f.reset();
        f.form.North->setValue(-45.0);
        EXPECT_NEAR(f.sun.North(), radians(-45.0), 1e-6) << flags;
        // The north dial (97 wide, centre (48, 48)): a press below the centre is south.
        QTest::mousePress(f.form.m_pNorthDisplay, Qt::LeftButton, {}, QPoint(48, 100));
        // South is reported as 180 and not as -180, although both name the same direction; the
        // check is on the signed value.
        EXPECT_NEAR(f.form.North->valueDouble(), 180.0, 1e-3) << flags;
        EXPECT_NEAR(f.sun.North(), radians(180.0), 1e-5) << flags;
        // One change from the box and one from the press, even though the press also moves the
        // box.
        EXPECT_EQ(f.changed.count(), 2) << flags;
    }
}

TEST(SunForm2, ChannelSelectionsWriteTheSunAndTheSky) {
    Fixture f;
    f.reset();
    // The index in the list is the channel number itself, so entry 3 is stored as channel 3
    // without conversion.
    f.form.SunChannel->setCurrentIndex(3);
    f.form.SkyChannel->setCurrentIndex(2);
    EXPECT_EQ(f.sun.Channel(), 3);
    EXPECT_EQ(f.doc.GetSkyChannel(), 2);
}

TEST(SunForm2, TypedChannelNamesAreStoredWhenTheListLosesTheFocus) {
    Fixture f;
    // The two lists start on different channels, so a name stored under the wrong list's selection
    // would land in the wrong place and be noticed.
    f.sun.SetChannel(2);
    f.doc.SetSkyChannel(1);
    f.reset();
    f.typeChannelName(f.form.SunChannel, QStringLiteral("Daylight"));
    EXPECT_EQ(f.doc.ChannelName(2), u"Daylight");
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 1);
    EXPECT_EQ(f.form.SunChannel->itemText(2), QStringLiteral("Daylight"));
    // Both lists show the same names from the document, so renaming a channel through one list has
    // to refresh the other too.
    EXPECT_EQ(f.form.SkyChannel->itemText(2), QStringLiteral("Daylight"));
    // Refreshing the entries must not move the selection, or a rename would silently assign the
    // sun to another channel.
    EXPECT_EQ(f.sun.Channel(), 2);

    f.typeChannelName(f.form.SkyChannel, QStringLiteral("Dome"));
    EXPECT_EQ(f.doc.ChannelName(1), u"Dome");
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 2);

    // Losing the focus again without typing stores nothing.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.form.SkyChannel, &out);
    // Still two: the count rises for a changed name and not for every loss of focus, so tabbing
    // through the page does not bother the host.
    EXPECT_EQ(f.host.log.count("ChannelNamesChanged"), 2);
}

TEST(SunForm2, InitChannelsKeepsTheSelectionsCappedAtTheLastEntry) {
    Fixture f;
    f.sun.SetChannel(3);
    f.doc.SetSkyChannel(1);
    f.reset();
    // Four channels shrink to two while the sun stays on channel 3. The list can then offer index
    // 1 at most, which is what it shows; the sky's channel 1 still fits and keeps its place.
    f.doc.SetNumLightingChannels(2);
    f.doc.SetChannelName(1, u"Renamed");
    f.form.InitChannels();
    EXPECT_EQ(f.form.SunChannel->count(), 2);
    EXPECT_EQ(f.form.SunChannel->currentIndex(), 1);
    EXPECT_EQ(f.form.SkyChannel->currentIndex(), 1);
    EXPECT_EQ(f.form.SkyChannel->currentText(), QStringLiteral("Renamed"));
    EXPECT_EQ(f.sun.Channel(), 3);  // refilling the lists is no choice of the user
    EXPECT_EQ(f.changed.count(), 0);
}

TEST(SunForm2, CalendarDropDownIsReportedToTheHost) {
    Fixture f;
    f.form.show();
    f.reset();
    // The calendar sits inside the popup, so its top-level window is what opens and closes.
    // Showing and hiding that directly stands in for a click on the arrow.
    QWidget* popup = f.form.Date->calendarWidget()->window();
    popup->show();
    popup->hide();
    const auto calls = f.host.log.callsTo("SetDropDownOpen");
    // An assertion that ends the test, because the lines after it index into the calls and would
    // read past the end if one were absent.
    ASSERT_EQ(calls.size(), 2u);
    // The log keeps arguments as text: "1" when the popup opens, then "0" when it closes.
    EXPECT_EQ(calls[0].args.at(0), "1");
    EXPECT_EQ(calls[1].args.at(0), "0");
}

TEST(SunForm2, IsTranslatedWhenFirstShown) {
    // The language is stored before InitKyWinForms runs and before the form is built; the German
    // texts expected below depend on this setting.
    zem::SettingsKey(zem::SettingsKey::productKeyPath()).writeInt32(QStringLiteral("LCID"), 1031);
    ASSERT_EQ(InitKyWinForms(), 1);
    Fixture f;
    f.form.Reset();
    // Filling the form does not translate it, so the English text is still there; the change comes
    // with the first show.
    EXPECT_EQ(f.form.SpecifyAnglesDirectly->text(), QStringLiteral("Specify Angles Directly"));
    f.form.show();
    EXPECT_EQ(f.form.SpecifyAnglesDirectly->text(), QStringLiteral("Winkel direkt angeben"));
    // The label is looked up by its object name, which stays the same while its text is
    // translated.
    EXPECT_EQ(f.form.findChild<QLabel*>(QStringLiteral("NorthLabel"))->text(), QStringLiteral("Norden"));
    EXPECT_EQ(f.form.SunChannel->itemText(0), QStringLiteral("Sun"));  // channel names are the document's
}

TEST(SunForm2, NoonSunsStandWhereTheyShould) {
    // Noon of the mean sun on each place's meridian (the time zone set to longitude / 15): the sun
    // stands due south (due north south of the tropics) at 90 - |latitude - declination| degrees,
    // give or take the few minutes of the equation of time.
    struct Case {
        const char* place;
        double latitude, longitude, timeZone;
        QDate date;
        double declination;
        bool south;
    } cases[] = {
        {"Greenwich, June solstice", 51.4779, 0.0, 0.0, QDate(2025, 6, 21), 23.44, true},
        {"Cape Town, June solstice", -33.92, 18.42, 1.228, QDate(2025, 6, 21), 23.44, false},
        {"Sydney, December solstice", -33.87, 151.21, 10.0807, QDate(2025, 12, 21), -23.44, false},
    };
    // Cape Town as an example: 18.42 / 15 = 1.228 for the time zone, and 90 - |-33.92 - 23.44|
    // gives a noon altitude of 32.64 degrees.
    for (const Case& c : cases) {
        Fixture f;
        f.reset();
        f.form.Latitude->setValue(c.latitude);
        f.form.Longitude->setValue(c.longitude);
        f.form.TimeZone->setValue(c.timeZone);
        f.form.Date->setDate(c.date);
        // Every setter above triggers its own computation on a partly entered place, so the angles
        // are read only after this last one.
        f.form.Time->setTime(QTime(12, 0));
        const double altitude = 90.0 - std::abs(c.latitude - c.declination);
        EXPECT_NEAR(f.form.Altitude->valueDouble(), altitude, 1.0) << c.place;
        // The absolute value is taken because south may come out just under 180 or just above
        // -180. The margin is wider than for the altitude: with the sun high, as in Sydney at
        // about 79.6 degrees, a few minutes of time turn the azimuth by several times as much as
        // the hour angle.
        EXPECT_NEAR(std::abs(f.form.Azimuth->valueDouble()), c.south ? 180.0 : 0.0, 5.0) << c.place;
    }
}
