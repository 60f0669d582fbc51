// The "Sun" page of the lighting tab: places the document's sun from a date, a time and a place
// (the document model's toolkit computes the angles) or by azimuth and altitude given directly,
// and sets the sun's strength, highlight and cloudiness, the automatic sky's intensity and
// saturation, north, and the sun's and sky's lighting channels. Every change is written to the
// document's sun (CKyDoc::Sun) or sky values at once and announced with SunChanged.
// UI thread only. The lighting tab creates the form once, sets m_pHost (not owned) and calls
// Reset whenever the page is filled.
#pragma once

#include <QWidget>

#include "shell/SettingBindings.h"

class CCPServices;
class CKyDoc;
class CKySun;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QSlider;
class QTimeEdit;

namespace KyAzDisplay {
class AltDisplay;
class AzDisplay;
}  // namespace KyAzDisplay

namespace zem {
class NumberBox;
}

class SunForm2 : public QWidget {
    Q_OBJECT
public:
    explicit SunForm2(QWidget* parent = nullptr);

    // Fills every control from the document's sun and sky values.
    void Reset();
    // Refills both channel lists from the document's channel names, each keeping its selected
    // index (capped at the last entry).
    void InitChannels();

    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
    KyAzDisplay::AzDisplay* m_pAzimuthDisplay = nullptr;
    KyAzDisplay::AltDisplay* m_pAltitudeDisplay = nullptr;
    KyAzDisplay::AzDisplay* m_pNorthDisplay = nullptr;
    int m_SunTextChanged = 0;  // a name was typed into SunChannel and waits to be stored
    int m_SkyTextChanged = 0;  // the same for SkyChannel

    zem::NumberBox* Azimuth = nullptr;
    zem::NumberBox* Altitude = nullptr;
    QCheckBox* SpecifyAnglesDirectly = nullptr;
    zem::NumberBox* North = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
    QSlider* TimeTrackBar = nullptr;
    zem::NumberBox* Latitude = nullptr;
    zem::NumberBox* Longitude = nullptr;
    zem::NumberBox* TimeZone = nullptr;
    QCheckBox* DaylightTime = nullptr;
    zem::NumberBox* Cloudiness = nullptr;
    zem::NumberBox* Intensity = nullptr;
    zem::NumberBox* solarHighlight = nullptr;
    zem::NumberBox* AutoSkyIntensity = nullptr;
    zem::NumberBox* SkySaturation = nullptr;
    QComboBox* SunChannel = nullptr;
    QComboBox* SkyChannel = nullptr;

    // The controls bound to the sun and to the document's sky values.
    const zem::SettingBindings<CKySun>& SunBindings() const { return m_sunValues; }
    const zem::SettingBindings<CKyDoc>& SkyBindings() const { return m_skyValues; }

signals:
    // Raised after the user changed a sun or sky value; sender is this form.
    void SunChanged(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QLabel* Label(const char* name, const QString& text, int x, int y, int w);
    zem::NumberBox* Box(const char* name, double minimum, double maximum, int decimals, double step);
    QComboBox* ChannelList(const char* name);

    CKyDoc* Doc() const;
    CKySun* Sun() const;
    void EnableControls();
    void SetSunAngles();
    void ShowAngles(float azimuthRadians, float altitudeRadians);
    void ShowTime(int minutes);
    void FillChannelList(QComboBox* list, int selected);
    void StoreChannelName(QComboBox* list, int& mark);
    void RaiseSunChanged();

    void SpecifyAnglesDirectly_CheckedChanged();
    void Azimuth_ValueChanged();
    void Altitude_ValueChanged();
    void North_ValueChanged();
    void TimeTrackBar_Scroll();
    void Time_ValueChanged();
    void Date_ValueChanged();
    void SunChannel_SelectedIndexChanged();
    void SkyChannel_SelectedIndexChanged();
    void Date_DropDown(int open);

    void BindValues();

    QWidget* m_pCalendarPopup = nullptr;
    bool m_bLoaded = false;
    // The sun's place and light, and the sky's light, bound to the document.
    zem::SettingBindings<CKySun> m_sunValues{m_bIgnore, [this] { return Sun(); }};
    zem::SettingBindings<CKyDoc> m_skyValues{m_bIgnore, [this] { return Doc(); }};
};
