/*
 * Computes the sun's zenith, azimuth and related angles for a moment and a place on Earth. compute
 * checks the input, julianDay turns the date into a day number, ephemeris derives from it what
 * depends on time alone, and observe then applies the observer's position and the air. Results are
 * passed on in degrees and turned into radians for the trigonometric calls. No state is kept
 * between calls.
 */
#include "kyobjects/SolarPosition.h"

#include "sun/SolarTerms.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSunRadius = 0.26667;  // degrees

double rad(double deg)
{
    return deg * (kPi / 180.0);
}

double deg(double r)
{
    return r * (180.0 / kPi);
}

// fmod keeps the sign of its argument, so a negative remainder needs one more turn: -30 gives 330,
// and 725 gives 5.
double limit360(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

template <std::size_t N>
double series(const ky::spa::Term (&terms)[N], double jme)
{
    double sum = 0.0;
    for (const auto& t : terms)
        sum += t.a * std::cos(t.b + t.c * jme);
    return sum;
}

}  // namespace

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the year's end. For 1 January 2000, 12:00, timeZone 0, the sum is 2452653 + 428 + 1.5 - 1524.5 =
// 2451558; the calendar correction 2 - 19 + 4 = -13 then gives 2451545.
double SolarPosition::julianDay(int year, int month, int day, int hour, int minute, double second, double timeZone)
{
    const double dayFraction = day + (hour - timeZone + (minute + second / 60.0) / 60.0) / 24.0;
    int y = year;
    int m = month;
    if (m < 3) {
        m += 12;
        --y;
    }
    double jd = std::floor(365.25 * (y + 4716.0)) + std::floor(30.6001 * (m + 1)) + dayFraction - 1524.5;
    // Up to this day number the date counts as Julian calendar and gets no correction for century
    // years.
    if (jd > 2299160.0) {
        const double a = std::floor(y / 100.0);
        jd += 2.0 - a + std::floor(a / 4.0);
    }
    return jd;
}

SolarEphemeris SolarPosition::ephemeris(double jd, double deltaT)
{
    using namespace ky::spa;
    const double jc = (jd - 2451545.0) / 36525.0;
    // deltaT is in seconds. Orbit and nutation use this shifted time, while the sidereal time
    // below follows the Earth's rotation and uses jd and jc.
    const double jde = jd + deltaT / 86400.0;
    const double jce = (jde - 2451545.0) / 36525.0;
    const double jme = jce / 10.0;

    // Earth heliocentric longitude, latitude (degrees) and radius vector (AU).
    const double lSum = series(L0, jme) +
                        jme * (series(L1, jme) + jme * (series(L2, jme) + jme * (series(L3, jme) +
                                                                                  jme * (series(L4, jme) + jme * series(L5, jme)))));
    const double l = limit360(deg(lSum / 1e8));
    const double b = deg((series(B0, jme) + jme * series(B1, jme)) / 1e8);
    const double r = (series(R0, jme) +
                      jme * (series(R1, jme) + jme * (series(R2, jme) + jme * (series(R3, jme) + jme * series(R4, jme))))) /
                     1e8;

    // Geocentric longitude and latitude.
    const double theta = limit360(l + 180.0);
    // From the Earth the sun is seen in the opposite direction, hence the half turn above and the
    // changed sign here.
    const double beta = -b;

    // Nutation in longitude and obliquity (degrees).
    const double jce2 = jce * jce, jce3 = jce2 * jce;
    const double x[5] = {
        297.85036 + 445267.111480 * jce - 0.0019142 * jce2 + jce3 / 189474.0,
        357.52772 + 35999.050340 * jce - 0.0001603 * jce2 - jce3 / 300000.0,
        134.96298 + 477198.867398 * jce + 0.0086972 * jce2 + jce3 / 56250.0,
        93.27191 + 483202.017538 * jce - 0.0036825 * jce2 + jce3 / 327270.0,
        125.04452 - 1934.136261 * jce + 0.0020708 * jce2 + jce3 / 450000.0,
    };
    double dPsi = 0.0, dEps = 0.0;
    for (const auto& t : Nutation) {
        double arg = 0.0;
        for (int j = 0; j < 5; ++j)
            arg += x[j] * t.y[j];
        arg = rad(arg);
        dPsi += (t.a + t.b * jce) * std::sin(arg);
        dEps += (t.c + t.d * jce) * std::cos(arg);
    }
    // The sums are in ten-thousandths of an arcsecond; dividing by 3600 * 10000 brings them to
    // degrees.
    dPsi /= 36000000.0;
    dEps /= 36000000.0;

    // True obliquity of the ecliptic.
    const double u = jme / 10.0;
    const double eps0 =
        84381.448 +
        u * (-4680.93 +
             u * (-1.55 + u * (1999.25 + u * (-51.38 + u * (-249.67 + u * (-39.05 + u * (7.12 + u * (27.87 + u * (5.79 + u * 2.45)))))))));
    const double eps = eps0 / 3600.0 + dEps;

    // Aberration correction and apparent sun longitude.
    const double dTau = -20.4898 / (3600.0 * r);
    const double lambda = theta + dPsi + dTau;

    // Apparent sidereal time at Greenwich.
    const double nu0 = limit360(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * jc * jc -
                                jc * jc * jc / 38710000.0);
    const double nu = nu0 + dPsi * std::cos(rad(eps));

    const double lr = rad(lambda), er = rad(eps), br = rad(beta);
    SolarEphemeris out;
    out.rightAscension = limit360(deg(std::atan2(std::sin(lr) * std::cos(er) - std::tan(br) * std::sin(er), std::cos(lr))));
    out.declination = deg(std::asin(std::sin(br) * std::cos(er) + std::cos(br) * std::sin(er) * std::sin(lr)));
    out.siderealTime = limit360(nu);
    out.earthSunDistance = r;
    return out;
}

void SolarPosition::observe(const SolarEphemeris& eph, double latitude, double longitude, double elevation,
                            double pressure, double temperature, double atmosphericRefraction, double& zenith,
                            double& azimuth, double& hourAngle)
{
    // Longitude counts positive to the east. The hour angle is 0 when the sun crosses the
    // meridian.
    const double h = limit360(eph.siderealTime + longitude - eph.rightAscension);
    hourAngle = h;
    // Parallax, because the observer is not at the Earth's centre. x and y below give the place on
    // the flattened Earth in units of its equatorial radius, with the elevation in metres.
    const double xi = rad(8.794 / (3600.0 * eph.earthSunDistance));
    const double phi = rad(latitude);
    const double uu = std::atan(0.99664719 * std::tan(phi));
    const double x = std::cos(uu) + elevation / 6378140.0 * std::cos(phi);
    const double y = 0.99664719 * std::sin(uu) + elevation / 6378140.0 * std::sin(phi);
    const double hr = rad(h);
    const double dr = rad(eph.declination);
    const double denom = std::cos(dr) - x * std::sin(xi) * std::cos(hr);
    const double dAlpha = std::atan2(-x * std::sin(xi) * std::sin(hr), denom);
    const double dPrime = std::atan2((std::sin(dr) - y * std::sin(xi)) * std::cos(dAlpha), denom);
    const double hPrime = hr - dAlpha;

    const double e0 = deg(std::asin(std::sin(phi) * std::sin(dPrime) + std::cos(phi) * std::cos(dPrime) * std::cos(hPrime)));
    double dE = 0.0;
    // Refraction is added while the sun's upper edge can still be seen. At e0 = 0, pressure 1010
    // and temperature 10 it is 1.02 / (60 * tan(2.016 degrees)), about 0.483 degrees. Further down
    // dE stays 0 and the zenith angle is the geometric one.
    if (e0 >= -(kSunRadius + atmosphericRefraction))
        dE = (pressure / 1010.0) * (283.0 / (273.0 + temperature)) * 1.02 / (60.0 * std::tan(rad(e0 + 10.3 / (e0 + 5.11))));
    zenith = 90.0 - (e0 + dE);
    // gamma counts from south towards west; the half turn makes the azimuth count clockwise from
    // north, so a noon sun in the south gives 180.
    const double gamma = deg(std::atan2(std::sin(hPrime), std::cos(hPrime) * std::sin(phi) - std::tan(dPrime) * std::cos(phi)));
    azimuth = limit360(gamma + 180.0);
}

// On bad input it returns false and leaves out untouched.
bool SolarPosition::compute(const SolarPositionInput& in, SolarPositionResult& out)
{
    const double numbers[] = {in.second,    in.timeZone,  in.deltaT,      in.longitude,
                              in.latitude,  in.elevation, in.pressure,    in.temperature,
                              in.atmosphericRefraction};
    // This has to precede the range tests: comparisons with NaN are false, so NaN would pass them.
    for (double v : numbers)
        if (!std::isfinite(v))
            return false;
    // 24:00:00 is accepted as the end of a day. The temperature limit keeps the divisor 273 +
    // temperature in observe above zero.
    if (in.year < -2000 || in.year > 6000 || in.month < 1 || in.month > 12 || in.day < 1 || in.day > 31 ||
        in.hour < 0 || in.hour > 24 || in.minute < 0 || in.minute > 59 || in.second < 0 || in.second >= 60 ||
        (in.hour == 24 && (in.minute > 0 || in.second > 0)) || in.pressure < 0 || in.pressure > 5000 ||
        in.temperature <= -273 || in.temperature > 6000 || std::fabs(in.deltaT) > 8000 || std::fabs(in.timeZone) > 18 ||
        std::fabs(in.longitude) > 180 || std::fabs(in.latitude) > 90 || std::fabs(in.atmosphericRefraction) > 5 ||
        in.elevation < -6500000)
        return false;
    SolarPositionResult r;
    r.julianDay = julianDay(in.year, in.month, in.day, in.hour, in.minute, in.second, in.timeZone);
    const SolarEphemeris eph = ephemeris(r.julianDay, in.deltaT);
    observe(eph, in.latitude, in.longitude, in.elevation, in.pressure, in.temperature, in.atmosphericRefraction,
            r.zenith, r.azimuth, r.hourAngle);
    r.elevation = 90.0 - r.zenith;
    r.rightAscension = eph.rightAscension;
    r.declination = eph.declination;
    r.earthSunDistance = eph.earthSunDistance;
    out = r;
    return true;
}
