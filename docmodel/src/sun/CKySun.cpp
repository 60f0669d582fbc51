#include "kyobjects/CKySun.h"

#include "kyobjects/CKyToolkit.h"

CKySun::CKySun() = default;

void CKySun::Init()
{
    // Bring the day and time into their ranges, carrying whole days from the minutes.
    long long minutes = m_Time;
    long long day = m_Date + minutes / 1440;
    minutes %= 1440;
    if (minutes < 0) {
        minutes += 1440;
        --day;
    }
    day %= 365;
    if (day < 0)
        day += 365;
    m_Date = static_cast<int>(day);
    m_Time = static_cast<int>(minutes);
    if ((m_Flags & kAnglesGivenDirectly) == 0)
        CKyToolkit::SolarAngleCalculator(m_Date, m_Time, m_DaylightTime, m_Latitude, m_Longitude, m_TimeZone,
                                         m_Azimuth, m_Altitude);
}
