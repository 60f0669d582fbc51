// The solar position algorithm of Reda and Andreas (NREL, 2004; revised 2008): topocentric
// solar zenith and azimuth for a date, time and place, uncertainty about 0.0003 degrees for
// the years -2000 ... 6000. This is the full-precision core; CKyToolkit::SolarAngleCalculator
// uses a fast form of it for one fixed year. Pure functions, any thread.
#pragma once

#include "KyVersion.h"

struct SolarPositionInput {
    int year = 2000;      // -2000 ... 6000
    int month = 1;        // 1 ... 12
    int day = 1;          // 1 ... 31 (fractions of days go into the time)
    int hour = 12;        // local clock time 0 ... 24
    int minute = 0;       // 0 ... 59
    double second = 0.0;  // 0 ... < 60
    double timeZone = 0.0;     // hours east of UTC (west negative), -18 ... 18
    double deltaT = 69.0;      // TT - UT1 in seconds
    double longitude = 0.0;    // degrees, east positive, -180 ... 180
    double latitude = 0.0;     // degrees, north positive, -90 ... 90
    double elevation = 0.0;    // metres above sea level
    double pressure = 1010.0;  // annual mean local pressure, millibars
    double temperature = 10.0; // annual mean local temperature, Celsius
    double atmosphericRefraction = 0.5667;  // refraction at sunrise and sunset, degrees
};

struct SolarPositionResult {
    double julianDay = 0.0;
    double zenith = 0.0;             // topocentric zenith angle, degrees, refraction included
    double azimuth = 0.0;            // topocentric azimuth, degrees from north, eastward, 0 ... 360
    double elevation = 0.0;          // 90 - zenith
    double rightAscension = 0.0;     // geocentric, degrees
    double declination = 0.0;        // geocentric, degrees
    double hourAngle = 0.0;          // observer hour angle, degrees
    double earthSunDistance = 0.0;   // astronomical units
};

// The location-independent part of the computation for one instant (terrestrial ephemeris
// quantities), which several observers or a table can share.
struct SolarEphemeris {
    double rightAscension = 0.0;  // apparent geocentric, degrees 0 ... 360
    double declination = 0.0;     // apparent geocentric, degrees
    double siderealTime = 0.0;    // apparent Greenwich sidereal time, degrees 0 ... 360
    double earthSunDistance = 0.0;  // astronomical units
};

class KY_EXPORT SolarPosition {
public:
    // False when an input is out of its range (the result is then untouched).
    static bool compute(const SolarPositionInput& in, SolarPositionResult& out);

    // Julian day (UT) of a civil date and clock time with its time zone (hours east).
    static double julianDay(int year, int month, int day, int hour, int minute, double second, double timeZone);
    // Geocentric apparent position and sidereal time at Julian day jd (UT) with delta T seconds.
    static SolarEphemeris ephemeris(double jd, double deltaT);
    // Topocentric position for an observer from an ephemeris (angles in degrees).
    static void observe(const SolarEphemeris& eph, double latitude, double longitude, double elevation,
                        double pressure, double temperature, double atmosphericRefraction, double& zenith,
                        double& azimuth, double& hourAngle);
};
