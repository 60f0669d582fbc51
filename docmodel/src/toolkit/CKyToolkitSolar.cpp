// CKyToolkit::SolarAngleCalculator: the solar position for one reference year, fast.
//
// The location-independent ephemeris (apparent right ascension, declination, sidereal time and
// Earth-sun distance) is tabulated every three hours over the reference year (with margins for
// time zones and daylight time) on first use, and interpolated with four-point Lagrange
// polynomials; the observer's part (parallax, hour angle, refraction) is computed exactly.
// The interpolation error is far below 1e-6 degrees.
#include "kyobjects/CKyToolkit.h"
#include "kyobjects/SolarPosition.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeltaT = 69.0;     // seconds, for the reference year
constexpr double kStepDays = 0.125;  // three hours
constexpr double kFirstDay = -3.0;   // table start, days before 1 January 00:00 UT
constexpr double kLastDay = 369.0;

struct EphemerisTable {
    double jd0 = 0.0;  // 1 January 00:00 UT of the reference year
    std::vector<std::array<double, 4>> rows;  // alpha (unwrapped), delta, nu residual, R

    EphemerisTable()
    {
        jd0 = SolarPosition::julianDay(CKyToolkit::kSolarReferenceYear, 1, 1, 0, 0, 0.0, 0.0);
        const int n = static_cast<int>((kLastDay - kFirstDay) / kStepDays) + 1;
        rows.reserve(static_cast<std::size_t>(n));
        double lastAlpha = 0.0;
        double lastNu = 0.0;
        for (int i = 0; i < n; ++i) {
            const double day = kFirstDay + i * kStepDays;
            const SolarEphemeris e = SolarPosition::ephemeris(jd0 + day, kDeltaT);
            double alpha = e.rightAscension;
            double nu = e.siderealTime - std::fmod(360.98564736629 * day, 360.0);
            if (i > 0) {
                alpha += 360.0 * std::round((lastAlpha - alpha) / 360.0);
                nu += 360.0 * std::round((lastNu - nu) / 360.0);
            }
            lastAlpha = alpha;
            lastNu = nu;
            rows.push_back({alpha, e.declination, nu, e.earthSunDistance});
        }
    }

    // False outside the table.
    bool at(double day, SolarEphemeris& out) const
    {
        const double s = (day - kFirstDay) / kStepDays;
        const auto i = static_cast<long>(std::floor(s)) - 1;  // first of four nodes
        if (!(s >= 1.0) || i + 3 >= static_cast<long>(rows.size()))
            return false;
        const double t = s - static_cast<double>(i + 1);  // position between nodes 1 and 2, 0..1
        // Lagrange weights for nodes at -1, 0, 1, 2.
        const double w0 = -t * (t - 1.0) * (t - 2.0) / 6.0;
        const double w1 = (t + 1.0) * (t - 1.0) * (t - 2.0) / 2.0;
        const double w2 = -(t + 1.0) * t * (t - 2.0) / 2.0;
        const double w3 = (t + 1.0) * t * (t - 1.0) / 6.0;
        const auto& a = rows[static_cast<std::size_t>(i)];
        const auto& b = rows[static_cast<std::size_t>(i + 1)];
        const auto& c = rows[static_cast<std::size_t>(i + 2)];
        const auto& d = rows[static_cast<std::size_t>(i + 3)];
        double v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = w0 * a[k] + w1 * b[k] + w2 * c[k] + w3 * d[k];
        out.rightAscension = v[0];
        out.declination = v[1];
        out.siderealTime = v[2] + std::fmod(360.98564736629 * day, 360.0);
        out.earthSunDistance = v[3];
        return true;
    }
};

const EphemerisTable& table()
{
    static const EphemerisTable t;
    return t;
}

}  // namespace

void CKyToolkit::SolarAngles(int day, double minutes, int daylight, double latitude, double longitude,
                             double timeZone, double& azimuth, double& altitude)
{
    azimuth = 0.0;
    altitude = -kPi / 2.0;
    if (!std::isfinite(minutes) || !std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(timeZone) ||
        std::fabs(latitude) > 90.0 || std::fabs(longitude) > 180.0 || std::fabs(timeZone) > 18.0 ||
        std::fabs(minutes) > 1e9)
        return;
    // Local clock time wrapped into the year, then universal time.
    double local = std::fmod(static_cast<double>(day % 365) * 1440.0 + minutes, 365.0 * 1440.0);
    if (local < 0.0)
        local += 365.0 * 1440.0;
    const double utDays = (local - (daylight ? 60.0 : 0.0) - timeZone * 60.0) / 1440.0;
    SolarEphemeris eph;
    if (!table().at(utDays, eph))
        eph = SolarPosition::ephemeris(table().jd0 + utDays, kDeltaT);
    double zenith = 0.0, az = 0.0, hourAngle = 0.0;
    SolarPosition::observe(eph, latitude, longitude, 0.0, 1010.0, 10.0, 0.5667, zenith, az, hourAngle);
    if (az > 180.0)
        az -= 360.0;
    azimuth = az * (kPi / 180.0);
    altitude = (90.0 - zenith) * (kPi / 180.0);
}

void CKyToolkit::SolarAngleCalculator(int day, int minutes, int daylight, float latitude, float longitude,
                                      float timeZone, float& azimuth, float& altitude)
{
    double az = 0.0, alt = 0.0;
    SolarAngles(day, minutes, daylight, latitude, longitude, timeZone, az, alt);
    azimuth = static_cast<float>(az);
    altitude = static_cast<float>(alt);
}
