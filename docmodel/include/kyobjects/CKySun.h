// The document's sun: where it stands (from a date, time and place, or from angles given
// directly), how strong it is and which lighting channel it lights. Owned by its CKyDoc
// (CKyDoc::Sun); a plain value otherwise, copyable. Called on the user-interface thread; the
// renderer reads a copy taken while no window writes.
//
// Angles are radians, except latitude and longitude (degrees, as the sun page shows them).
// The solar position is not stored here: CKyToolkit::SolarAngleCalculator computes it from
// Date, Time, DaylightTime, Latitude, Longitude and TimeZone whenever Flags bit 0 is clear.
#pragma once

#include "KyVersion.h"

class KY_EXPORT CKySun {
public:
    // Flags bit 0: the renderer uses Azimuth/Altitude as stored instead of computing them.
    static constexpr int kAnglesGivenDirectly = 1;

    CKySun();

    // Called before every render: makes the stored values usable by the renderer (day number
    // and minutes brought into range, angles computed when they are not given directly).
    void Init();

    // Degrees; north positive / east positive.
    float Latitude() const { return m_Latitude; }
    void SetLatitude(float degrees) { m_Latitude = degrees; }
    float Longitude() const { return m_Longitude; }
    void SetLongitude(float degrees) { m_Longitude = degrees; }
    // Hours east of UTC (UTC+1 is 1, UTC-5 is -5).
    float TimeZone() const { return m_TimeZone; }
    void SetTimeZone(float hours) { m_TimeZone = hours; }

    // Day of a 365-day year, 0 = 1 January ... 364 = 31 December.
    int Date() const { return m_Date; }
    void SetDate(int day) { m_Date = day; }
    // Local clock time in minutes after midnight, 0 ... 1439.
    int Time() const { return m_Time; }
    void SetTime(int minutes) { m_Time = minutes; }
    // 1: the clock runs one hour ahead (daylight-saving time).
    int DaylightTime() const { return m_DaylightTime; }
    void SetDaylightTime(int on) { m_DaylightTime = on; }

    // Radians. Azimuth from north, clockwise seen from above (east = +pi/2); altitude above the
    // horizon. Used by the renderer only when kAnglesGivenDirectly is set; Init fills them
    // with the computed position otherwise.
    float Azimuth() const { return m_Azimuth; }
    void SetAzimuth(float radians) { m_Azimuth = radians; }
    float Altitude() const { return m_Altitude; }
    void SetAltitude(float radians) { m_Altitude = radians; }

    // Radians: the direction of north in the drawing, measured clockwise from the drawing's +Y
    // axis seen from above (0 = north is +Y).
    float North() const { return m_North; }
    void SetNorth(float radians) { m_North = radians; }

    // Sun strength multiplier (1 = physical sun), strength of the sun's specular highlight
    // multiplier (1 = physical), and cloudiness 0 (clear) ... 1 (overcast: no direct sun).
    float Intensity() const { return m_Intensity; }
    void SetIntensity(float value) { m_Intensity = value; }
    float Highlight() const { return m_Highlight; }
    void SetHighlight(float value) { m_Highlight = value; }
    float Cloudiness() const { return m_Cloudiness; }
    void SetCloudiness(float value) { m_Cloudiness = value; }

    // Lighting channel 0 ... 7 that the sun's light is accumulated in.
    int Channel() const { return m_Channel; }
    void SetChannel(int channel) { m_Channel = channel; }

    int Flags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }

    bool operator==(const CKySun&) const = default;

private:
    float m_Latitude = 51.4779f;   // Greenwich
    float m_Longitude = 0.0f;
    float m_TimeZone = 0.0f;
    int m_Date = 171;               // 21 June
    int m_Time = 720;               // noon
    int m_DaylightTime = 0;
    float m_Azimuth = 3.1415927f;   // south
    float m_Altitude = 1.0472f;     // 60 degrees
    float m_North = 0.0f;
    float m_Intensity = 1.0f;
    float m_Highlight = 1.0f;
    float m_Cloudiness = 0.0f;
    int m_Channel = 0;
    int m_Flags = 0;
};
