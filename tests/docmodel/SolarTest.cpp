// Solar position: the published reference case of the full algorithm, the fast calculator
// against the full algorithm, and the sign conventions of the calculator.
#include "kyobjects/CKySun.h"
#include "kyobjects/CKyToolkit.h"
#include "kyobjects/SolarPosition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The calculator works in radians and the full algorithm in degrees; this factor joins the two in
// the comparisons.
constexpr double kToDeg = 180.0 / kPi;
// Day number of the first of each month, counted from 0 in a year without 29 February: 59 is 1
// March.
const int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The full algorithm for a day number of the reference year, in the calculator's conventions.
void reference(int day, int minutes, double lat, double lon, double tz, double& azDeg, double& altDeg)
{
    // Finds the last month that starts on or before the day. Day 171 lies between 151 and 181, so
    // it is in June, and 171 - 151 + 1 makes it the 21st. The limit of 11 keeps month + 1 inside
    // the table for December.
    int month = 0;
    while (month < 11 && day >= kMonthStart[month + 1])
        ++month;
    SolarPositionInput in;
    in.year = CKyToolkit::kSolarReferenceYear;
    in.month = month + 1;
    in.day = day - kMonthStart[month] + 1;
    in.hour = minutes / 60;
    in.minute = minutes % 60;
    in.timeZone = tz;
    in.deltaT = 69.0;
    in.latitude = lat;
    in.longitude = lon;
    SolarPositionResult out;
    // ASSERT works only in a function returning void, hence the results through references. A
    // failure ends this helper, not the test that called it.
    ASSERT_TRUE(SolarPosition::compute(in, out));
    // Turns 0 to 360 degrees into -180 to 180, so west becomes negative: 270 gives -90. Altitude
    // is measured up from the horizon, so a zenith angle of 40 gives 50.
    azDeg = out.azimuth > 180.0 ? out.azimuth - 360.0 : out.azimuth;
    altDeg = 90.0 - out.zenith;
}

}  // namespace

TEST(SolarPosition, PublishedReferenceCase)
{
    SolarPositionInput in;
    in.year = 2003;
    in.month = 10;
    in.day = 17;
    in.hour = 12;
    in.minute = 30;
    in.second = 30;
    in.timeZone = -7.0;
    in.deltaT = 67.0;
    in.longitude = -105.1786;
    in.latitude = 39.742476;
    in.elevation = 1830.14;
    in.pressure = 820.0;
    in.temperature = 11.0;
    in.atmosphericRefraction = 0.5667;
    SolarPositionResult out;
    ASSERT_TRUE(SolarPosition::compute(in, out));
    EXPECT_NEAR(out.julianDay, 2452930.312847, 1e-6);
    EXPECT_NEAR(out.zenith, 50.11162, 1e-4);
    EXPECT_NEAR(out.azimuth, 194.34024, 1e-4);
}

TEST(SolarPosition, RefusesInputsOutOfRange)
{
    SolarPositionResult out;
    // A marker value: a refused input must leave the result untouched.
    out.zenith = -7;
    // The plus sign turns each lambda into a plain function pointer. Without it the four would
    // have different types and could not share one list. NaN is worth its own case because
    // comparisons such as "greater than 180" are false for it.
    for (auto change : {+[](SolarPositionInput& i) { i.latitude = 90.5; }, +[](SolarPositionInput& i) { i.month = 13; },
                        +[](SolarPositionInput& i) { i.timeZone = 19; },
                        +[](SolarPositionInput& i) { i.longitude = std::nan(""); }}) {
        SolarPositionInput in;
        change(in);
        EXPECT_FALSE(SolarPosition::compute(in, out));
        EXPECT_EQ(out.zenith, -7);
    }
}

TEST(SolarAngleCalculator, MatchesTheFullAlgorithm)
{
    struct Case {
        const char* what;
        int day, minutes;
        double lat, lon, tz;
    };
    // Days count from 0, so 171 is 21 June, 354 is 21 December and 78 is 20 March. The last rows
    // cover both ends of the year, longitudes near the date line and a zone with a fraction of an
    // hour.
    const Case cases[] = {
        {"June solstice noon, London", 171, 720, 51.48, -0.0, 0.0},
        {"December solstice morning, Denver", 354, 8 * 60 + 15, 39.74, -105.18, -7.0},
        {"equinox, equator, Quito", 78, 12 * 60 + 5, -0.18, -78.47, -5.0},
        {"midnight sun, Tromso", 171, 23 * 60 + 50, 69.65, 18.96, 1.0},
        {"polar night noon, Longyearbyen", 354, 720, 78.22, 15.65, 1.0},
        {"Sydney afternoon", 20, 15 * 60 + 40, -33.87, 151.21, 10.0},
        {"Tokyo sunrise", 100, 5 * 60 + 20, 35.68, 139.69, 9.0},
        {"1 January 00:00, date line", 0, 0, -15.0, 179.9, 12.0},
        {"31 December 23:59, west", 364, 1439, 21.3, -157.9, -10.0},
        {"fractional zone, Kathmandu", 200, 600, 27.7, 85.3, 5.75},
    };
    for (const auto& c : cases) {
        double az = 0, alt = 0, refAz = 0, refAlt = 0;
        CKyToolkit::SolarAngles(c.day, c.minutes, 0, c.lat, c.lon, c.tz, az, alt);
        reference(c.day, c.minutes, c.lat, c.lon, c.tz, refAz, refAlt);
        EXPECT_NEAR(alt * kToDeg, refAlt, 1e-4) << c.what;
        // Reduces the difference to at most half a turn. 179.9999 against -179.9999 differ by
        // 359.9998 as numbers but by only 0.0002 as directions.
        double dAz = std::remainder(az * kToDeg - refAz, 360.0);
        EXPECT_NEAR(dAz, 0.0, 1e-4) << c.what;
        float faz = 0, falt = 0;
        // The version with float inputs and results is checked more loosely, as rounding alone
        // costs accuracy. The small margin on the azimuth range is needed because pi rounded to
        // float is slightly larger than pi.
        CKyToolkit::SolarAngleCalculator(c.day, c.minutes, 0, float(c.lat), float(c.lon), float(c.tz), faz, falt);
        EXPECT_NEAR(falt * kToDeg, refAlt, 2e-3) << c.what;
        EXPECT_GE(faz, -kPi - 1e-6);
        EXPECT_LE(faz, kPi + 1e-6);
    }
}

TEST(SolarAngleCalculator, SignConventions)
{
    struct Case {
        const char* what;
        int day, minutes;
        float lat, lon, tz;
        double azLo, azHi, altLo, altHi;  // degrees
    };
    const Case cases[] = {
        {"north, summer noon: south, high", 171, 12 * 60 + 2, 45.0f, 0.0f, 0.0f, 175, 185, 68, 69},
        {"south, December noon: north, high", 354, 12 * 60, -33.87f, 151.21f, 10.0f, -20, 20, 75, 80},
        {"morning: east (positive)", 78, 8 * 60, 40.0f, -75.0f, -5.0f, 90, 120, 5, 30},
        {"evening: west (negative)", 78, 16 * 60, 40.0f, -75.0f, -5.0f, -120, -90, 5, 40},
        {"east longitude, east zone, Tokyo noon: south", 100, 11 * 60 + 40, 35.68f, 139.69f, 9.0f, 170, 180.01, 55, 65},
        {"midnight: below the horizon", 100, 0, 48.0f, 11.0f, 1.0f, -181, 181, -60, -20},
    };
    for (const auto& c : cases) {
        float az = 0, alt = 0;
        CKyToolkit::SolarAngleCalculator(c.day, c.minutes, 0, c.lat, c.lon, c.tz, az, alt);
        double azDeg = az * kToDeg;
        // For a range around south, -178 and 182 are the same direction; adding a full turn makes
        // it fit bounds such as 175 to 185.
        if (c.azHi > 179 && azDeg < -90)
            azDeg += 360.0;  // south lies at the seam of -pi ... pi
        EXPECT_GE(azDeg, c.azLo) << c.what;
        EXPECT_LE(azDeg, c.azHi) << c.what;
        EXPECT_GE(alt * kToDeg, c.altLo) << c.what;
        EXPECT_LE(alt * kToDeg, c.altHi) << c.what;
    }
}

TEST(SolarAngleCalculator, DaylightTimeWrapAndBadInput)
{
    float az1, alt1, az2, alt2;
    // With daylight time on, 13:00 on the clock is 12:00 standard time, so both calls have to give
    // the same angles.
    CKyToolkit::SolarAngleCalculator(150, 13 * 60, 1, 52.0f, 13.4f, 1.0f, az1, alt1);
    CKyToolkit::SolarAngleCalculator(150, 12 * 60, 0, 52.0f, 13.4f, 1.0f, az2, alt2);
    EXPECT_FLOAT_EQ(az1, az2);
    EXPECT_FLOAT_EQ(alt1, alt2);
    // 1440 + 600 minutes on day 0 is 10:00 on day 1; further down, day 375 likewise wraps round to
    // day 10.
    CKyToolkit::SolarAngleCalculator(0, 1440 + 600, 0, 52.0f, 13.4f, 1.0f, az1, alt1);
    CKyToolkit::SolarAngleCalculator(1, 600, 0, 52.0f, 13.4f, 1.0f, az2, alt2);
    EXPECT_FLOAT_EQ(alt1, alt2);
    CKyToolkit::SolarAngleCalculator(365 + 10, 600, 0, 52.0f, 13.4f, 1.0f, az1, alt1);
    CKyToolkit::SolarAngleCalculator(10, 600, 0, 52.0f, 13.4f, 1.0f, az2, alt2);
    EXPECT_FLOAT_EQ(alt1, alt2);
    for (float lat : {91.0f, std::nanf("")}) {
        CKyToolkit::SolarAngleCalculator(10, 600, 0, lat, 13.4f, 1.0f, az1, alt1);
        // Invalid latitudes, NaN included, give a fixed answer: azimuth 0 and a sun straight
        // below.
        EXPECT_EQ(az1, 0.0f);
        EXPECT_FLOAT_EQ(alt1, float(-kPi / 2));
    }
}

TEST(CKySun, InitComputesAnglesUnlessGivenDirectly)
{
    CKySun sun;
    sun.SetLatitude(45.0f);
    sun.SetLongitude(0.0f);
    sun.SetTimeZone(0.0f);
    sun.SetDate(171);
    // 2164 minutes is one day and 724 minutes, so Init has to move the date from 171 to 172 and
    // leave 12:04 as the time.
    sun.SetTime(1440 + 724);  // carries into the next day
    sun.Init();
    EXPECT_EQ(sun.Date(), 172);
    EXPECT_EQ(sun.Time(), 724);
    float az, alt;
    CKyToolkit::SolarAngleCalculator(172, 724, 0, 45.0f, 0.0f, 0.0f, az, alt);
    EXPECT_FLOAT_EQ(sun.Azimuth(), az);
    EXPECT_FLOAT_EQ(sun.Altitude(), alt);

    // With this flag Init must keep the angles set by hand instead of working them out from place
    // and time.
    sun.SetFlags(CKySun::kAnglesGivenDirectly);
    sun.SetAzimuth(0.25f);
    sun.SetAltitude(0.5f);
    sun.Init();
    EXPECT_FLOAT_EQ(sun.Azimuth(), 0.25f);
    EXPECT_FLOAT_EQ(sun.Altitude(), 0.5f);
}

TEST(SolarAngleCalculator, AgreesWithTheFullAlgorithmEverywhere)
{
    // A deterministic spread over the year, the globe and the time zones.
    unsigned state = 12345u;
    // Each call advances the shared state, so adding or reordering calls changes all later
    // samples. The multiplication wraps at 32 bits by design, and the upper 24 bits are scaled to
    // a fraction below 1. The upper limit is therefore not reached in the integer draws: days end
    // at 364 and minutes at 1439.
    auto next = [&state](double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (state >> 8) / double(1u << 24);
    };
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const int day = int(next(0, 365));
        const int minutes = int(next(0, 1440));
        // Latitude stops short of the poles, where the azimuth has no meaning.
        const double lat = next(-89.9, 89.9), lon = next(-180, 180);
        // Rounded to quarter hours, the step real time zones use: 5.68 becomes 5.75.
        const double tz = std::round(next(-12, 14) * 4.0) / 4.0;
        double az, alt, refAz, refAlt;
        CKyToolkit::SolarAngles(day, minutes, 0, lat, lon, tz, az, alt);
        reference(day, minutes, lat, lon, tz, refAz, refAlt);
        // Keeps the largest error of all samples for the single check at the end. The azimuth
        // error is scaled by the cosine of the altitude, because a turn of the same size covers
        // less sky the higher the sun stands; at 60 degrees it counts half.
        worst = std::max(worst, std::fabs(alt * kToDeg - refAlt));
        // Azimuth is undefined straight overhead; compare it where the sun is off the zenith.
        if (refAlt < 89.0)
            worst = std::max(worst, std::fabs(std::remainder(az * kToDeg - refAz, 360.0)) * std::cos(refAlt / kToDeg));
    }
    EXPECT_LT(worst, 1e-4);
}
