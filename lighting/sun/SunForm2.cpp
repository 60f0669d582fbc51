/*
 * Shows and edits the sun and the automatic sky of the host's document. Reset copies the document
 * into the controls with m_bIgnore raised; a user's change is written back at once and, except for
 * the channel lists, followed by SunChanged. The sun's angles have two sources: with
 * kAnglesGivenDirectly set they are the sun's own azimuth and altitude, otherwise
 * SolarAngleCalculator works them out from date, time and place. Calculated angles are displayed
 * but not written to the sun. Without m_pHost there is no document, and Reset leaves the controls
 * as they are.
 */
#include "SunForm2.h"

#include "AltDisplay.h"
#include "AzDisplay.h"
#include "SunCalendar.h"

#include "host/CCPServices.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKySun.h>
#include <kyobjects/CKyToolkit.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QTimeEdit>

#include <algorithm>

ZEM_REGISTER_WINDOW(SunForm2);

namespace {

// Angles cross between the document (radians) and the spin boxes (degrees) with this pi.
constexpr float kPi = 3.1415927410125732f;

// The arithmetic is done in float and widened at the end, so a box receives float precision:
// 1.5707964 radians give about 90. Nothing is limited to a box's range here.
double toDegrees(float radians) { return static_cast<double>(radians * 180.0f / kPi); }
float toRadians(double degrees) { return static_cast<float>(degrees) * kPi / 180.0f; }

// Labels span 9 to 147 and boxes 150 to 262, which fits the form's minimum width of 273.
constexpr int kLabelX = 9;
constexpr int kLabelWidth = 138;
constexpr int kBoxX = 150;
constexpr int kBoxWidth = 112;
constexpr int kRowHeight = 24;

}  // namespace

SunForm2::SunForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SunForm2"));
    resize(273, 680);
    // The controls stand at fixed positions without a layout, so a smaller form would cut them
    // off.
    setMinimumSize(273, 680);
    BuildControls();
}

// The form is the label's parent and deletes it; the returned pointer is needed just for the
// heading, which is made bold.
QLabel* SunForm2::Label(const char* name, const QString& text, int x, int y, int w) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, w, kRowHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

zem::NumberBox* SunForm2::Box(const char* name, double minimum, double maximum, int decimals, double step) {
    auto* box = new zem::NumberBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QComboBox* SunForm2::ChannelList(const char* name) {
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String(name));
    list->setEditable(true);
    // List positions serve as channel numbers, so Enter in the editor must not insert an entry of
    // its own.
    list->setInsertPolicy(QComboBox::NoInsert);
    // A typed name is a new name for the selected channel, not a pick of the channel it matches:
    // no completion, and no selection by the text when the editor loses the focus.
    list->setCompleter(nullptr);
    QObject::disconnect(list->lineEdit(), &QLineEdit::editingFinished, list, nullptr);
    // The focus can leave from the list or from its line edit, so eventFilter watches both.
    list->installEventFilter(this);
    list->lineEdit()->installEventFilter(this);
    return list;
}

void SunForm2::BuildControls() {
    Label("AzimuthLabel", tr("Azimuth"), 9, 8, 116);
    Label("AltitudeLabel", tr("Altitude"), 156, 8, 106);
    m_pAzimuthDisplay = new KyAzDisplay::AzDisplay(this);
    m_pAzimuthDisplay->setObjectName(QStringLiteral("AzimuthDisplay"));
    m_pAzimuthDisplay->setGeometry(9, 30, 116, 110);
    m_pAltitudeDisplay = new KyAzDisplay::AltDisplay(this);
    m_pAltitudeDisplay->setObjectName(QStringLiteral("AltitudeDisplay"));
    m_pAltitudeDisplay->setGeometry(156, 30, 106, 110);
    Azimuth = Box("Azimuth", -180, 180, 2, 1);
    Azimuth->setGeometry(9, 144, 116, kRowHeight);
    Altitude = Box("Altitude", -90, 90, 2, 1);
    Altitude->setGeometry(156, 144, 106, kRowHeight);
    SpecifyAnglesDirectly = new QCheckBox(tr("Specify Angles Directly"), this);
    SpecifyAnglesDirectly->setObjectName(QStringLiteral("SpecifyAnglesDirectly"));
    SpecifyAnglesDirectly->setGeometry(9, 174, 253, 22);

    Label("NorthLabel", tr("North"), 9, 198, 97);
    m_pNorthDisplay = new KyAzDisplay::AzDisplay(this);
    m_pNorthDisplay->setObjectName(QStringLiteral("NorthDisplay"));
    m_pNorthDisplay->setGeometry(9, 220, 97, 107);
    North = Box("North", -180, 180, 2, 1);
    North->setGeometry(9, 331, 97, kRowHeight);

    // The sun stores a day number without a year. The year comes from this picker: it starts as
    // the current one, and Reset keeps whichever year is showing.
    Date = new QDateEdit(QDate::currentDate(), this);
    Date->setObjectName(QStringLiteral("Date"));
    Date->setCalendarPopup(true);
    zem::localizeDateEdit(Date);
    Date->setGeometry(120, 226, 142, kRowHeight);
    // The calendar's top-level window is the popup itself. Its show and hide events are how the
    // form learns that the date list opens and closes.
    m_pCalendarPopup = Date->calendarWidget()->window();
    m_pCalendarPopup->installEventFilter(this);
    Time = new QTimeEdit(QTime(12, 0), this);
    Time->setObjectName(QStringLiteral("Time"));
    Time->setDisplayFormat(QStringLiteral("HH:mm"));
    Time->setGeometry(120, 258, 142, kRowHeight);

    Label("TimeTrackBarLabel", tr("Time"), 9, 362, 48);
    TimeTrackBar = new QSlider(Qt::Horizontal, this);
    TimeTrackBar->setObjectName(QStringLiteral("TimeTrackBar"));
    TimeTrackBar->setGeometry(58, 358, 204, 32);
    // One step is a minute of the day, 0 to 1439 for 00:00 to 23:59; ticks and page steps are an
    // hour apart. The start value 720 is noon, the same as the time box's 12:00.
    TimeTrackBar->setRange(0, 1439);
    TimeTrackBar->setTickInterval(60);
    TimeTrackBar->setPageStep(60);
    TimeTrackBar->setTickPosition(QSlider::TicksBelow);
    TimeTrackBar->setValue(720);

    struct Row {
        const char* label;
        const char* name;
        QString text;
        // Points at the form's own member, so the loops below can store each new box in its field.
        zem::NumberBox** box;
        double minimum, maximum;
        int decimals;
        double step;
    };
    const Row location[] = {
        {"LatitudeLabel", "Latitude", tr("Latitude"), &Latitude, -90, 90, 2, 1},
        {"LongitudeLabel", "Longitude", tr("Longitude"), &Longitude, -180, 180, 2, 1},
        {"TimeZoneLabel", "TimeZone", tr("Time Zone"), &TimeZone, -12, 12, 2, 1},
    };
    // The three rows start at 394, 419 and 444, and the last ends at 468, just above the heading
    // at 472.
    int y = 394;
    for (const Row& row : location) {
        Label(row.label, row.text, kLabelX, y, kLabelWidth);
        *row.box = Box(row.name, row.minimum, row.maximum, row.decimals, row.step);
        (*row.box)->setGeometry(kBoxX, y, kBoxWidth, kRowHeight);
        y += 25;
    }
    // Stands under the time box but is created after the location rows. Qt tabs in creation order
    // unless told otherwise, so the focus reaches it after the time zone.
    DaylightTime = new QCheckBox(tr("Daylight Time"), this);
    DaylightTime->setObjectName(QStringLiteral("DaylightTime"));
    DaylightTime->setGeometry(120, 290, 142, 22);

    QLabel* heading = Label("MoreSettingsLabel", tr("More Settings"), kLabelX, 472, 253);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    const Row more[] = {
        {"CloudinessLabel", "Cloudiness", tr("Cloudiness"), &Cloudiness, 0, 1, 2, 0.01},
        {"IntensityLabel", "Intensity", tr("Sun Intensity"), &Intensity, 0, 10000, 3, 0.01},
        {"solarHighlightLabel", "solarHighlight", tr("Sun Highlight"), &solarHighlight, 0, 10000, 3, 0.01},
        {"AutoSkyIntensityLabel", "AutoSkyIntensity", tr("Sky Intensity"), &AutoSkyIntensity, 0, 10000, 3, 0.01},
        {"SkySaturationLabel", "SkySaturation", tr("Skylight Saturation"), &SkySaturation, 0, 10000, 3, 0.01},
    };
    y = 500;
    for (const Row& row : more) {
        Label(row.label, row.text, kLabelX, y, kLabelWidth);
        *row.box = Box(row.name, row.minimum, row.maximum, row.decimals, row.step);
        (*row.box)->setGeometry(kBoxX, y, kBoxWidth, kRowHeight);
        y += 25;
    }
    // Five rows of 25 have moved y from 500 to 625. The channel rows therefore stand at 625 and
    // 650, and the last ends at 674, inside the minimum height of 680.
    Label("SunChannelLabel", tr("Sun Channel"), kLabelX, y, kLabelWidth);
    SunChannel = ChannelList("SunChannel");
    SunChannel->setGeometry(kBoxX, y, kBoxWidth, kRowHeight);
    y += 25;
    Label("SkyChannelLabel", tr("Sky Channel"), kLabelX, y, kLabelWidth);
    SkyChannel = ChannelList("SkyChannel");
    SkyChannel->setGeometry(kBoxX, y, kBoxWidth, kRowHeight);

    // Connected after the controls have their start values, so that setting those runs none of
    // these handlers.
    connect(SpecifyAnglesDirectly, &QCheckBox::toggled, this, &SunForm2::SpecifyAnglesDirectly_CheckedChanged);
    connect(Azimuth, &zem::NumberBox::valueChanged, this, &SunForm2::Azimuth_ValueChanged);
    connect(Altitude, &zem::NumberBox::valueChanged, this, &SunForm2::Altitude_ValueChanged);
    connect(North, &zem::NumberBox::valueChanged, this, &SunForm2::North_ValueChanged);
    // A dial hands its angle to its box and does no more; the box's handler then turns the dial
    // and writes to the sun.
    connect(m_pAzimuthDisplay, &KyAzDisplay::AzDisplay::AngleChosen, this,
            [this](double degrees) { Azimuth->setValue(degrees); });
    connect(m_pAltitudeDisplay, &KyAzDisplay::AltDisplay::AngleChosen, this,
            [this](double degrees) { Altitude->setValue(degrees); });
    connect(m_pNorthDisplay, &KyAzDisplay::AzDisplay::AngleChosen, this,
            [this](double degrees) { North->setValue(degrees); });
    connect(TimeTrackBar, &QSlider::valueChanged, this, &SunForm2::TimeTrackBar_Scroll);
    connect(Time, &QTimeEdit::timeChanged, this, &SunForm2::Time_ValueChanged);
    connect(Date, &QDateEdit::dateChanged, this, &SunForm2::Date_ValueChanged);
    BindValues();
    connect(SunChannel, &QComboBox::currentIndexChanged, this, &SunForm2::SunChannel_SelectedIndexChanged);
    connect(SkyChannel, &QComboBox::currentIndexChanged, this, &SunForm2::SkyChannel_SelectedIndexChanged);
    // textEdited comes from typing and not from text set by code, so a pick from the list or a
    // refill does not mark the name as changed.
    connect(SunChannel->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!m_bIgnore) m_SunTextChanged = 1;
    });
    connect(SkyChannel->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!m_bIgnore) m_SkyTextChanged = 1;
    });
}

void SunForm2::BindValues() {
    // The place and the date decide where the sun stands.
    auto place = [this] {
        // SetSunAngles replaces the displayed angles without looking at the flag. EnableControls
        // disables the place controls while the angles are given directly, which keeps an edit
        // here from hiding the given ones.
        SetSunAngles();
        RaiseSunChanged();
    };
    // These values leave the sun where it stands, so the angles need no new calculation.
    auto light = [this] { RaiseSunChanged(); };
    m_sunValues.number(Latitude, &CKySun::Latitude, &CKySun::SetLatitude).then(place);
    m_sunValues.number(Longitude, &CKySun::Longitude, &CKySun::SetLongitude).then(place);
    m_sunValues.number(TimeZone, &CKySun::TimeZone, &CKySun::SetTimeZone).then(place);
    m_sunValues.check(DaylightTime, &CKySun::DaylightTime, &CKySun::SetDaylightTime).then(place);
    m_skyValues.number(AutoSkyIntensity, &CKyDoc::GetSkyIntensity, &CKyDoc::SetSkyIntensity).then(light);
    m_skyValues.number(SkySaturation, &CKyDoc::GetSkylightSaturation, &CKyDoc::SetSkylightSaturation).then(light);
    m_sunValues.number(Intensity, &CKySun::Intensity, &CKySun::SetIntensity).then(light);
    m_sunValues.number(solarHighlight, &CKySun::Highlight, &CKySun::SetHighlight).then(light);
    m_sunValues.number(Cloudiness, &CKySun::Cloudiness, &CKySun::SetCloudiness).then(light);
}

void SunForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The texts are translated at the first show alone; later shows would hand already translated
    // texts to LocalizeForm.
    if (m_bLoaded) return;
    m_bLoaded = true;
    WinFormsLocalizer::LocalizeForm(this);
}

bool SunForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pCalendarPopup) {
        if (event->type() == QEvent::Show) Date_DropDown(1);
        else if (event->type() == QEvent::Hide) Date_DropDown(0);
    } else if (event->type() == QEvent::FocusOut) {
        // If list and editor both report the loss of focus, the second report finds the mark
        // cleared and stores nothing.
        if (watched == SunChannel || watched == SunChannel->lineEdit()) StoreChannelName(SunChannel, m_SunTextChanged);
        else if (watched == SkyChannel || watched == SkyChannel->lineEdit()) StoreChannelName(SkyChannel, m_SkyTextChanged);
    }
    // The events are just observed: the base class returns false, so they still reach the popup,
    // the list or the editor.
    return QWidget::eventFilter(watched, event);
}

CKyDoc* SunForm2::Doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

// Looked up afresh for each use and not kept, so a handler works on the sun of the document the
// host has at that moment.
CKySun* SunForm2::Sun() const {
    CKyDoc* doc = Doc();
    return doc ? doc->Sun() : nullptr;
}

void SunForm2::Reset() {
    CKyDoc* doc = Doc();
    if (!doc) return;
    const CKySun& sun = *doc->Sun();
    EnableControls();
    // Held to the end of Reset. ShowTime, FillChannelList and ShowAngles raise guards of their own
    // inside it, so an inner guard's end must leave the outer one in force.
    zem::IgnoreGuard guard(m_bIgnore);
    m_sunValues.fill();
    m_skyValues.fill();
    // Day 59 is 1 March whatever year the picker holds, because the day number counts in a 365-day
    // year.
    Date->setDate(zem::SunCalendar::DateOf(sun.Date(), Date->date().year()));
    ShowTime(sun.Time());
    FillChannelList(SunChannel, sun.Channel());
    FillChannelList(SkyChannel, doc->GetSkyChannel());
    // A north of 3.5 radians is about 200.5 degrees and shows as 180, the end of the box's range.
    // The sun keeps its value, since North_ValueChanged returns early under the guard.
    North->setValue(std::clamp(toDegrees(sun.North()), -180.0, 180.0));
    // Must follow setValue: North_ValueChanged turns the dial to the box's rounded and limited
    // value even under the guard, and this puts the sun's exact angle back.
    m_pNorthDisplay->m_Azimuth = sun.North();
    m_pNorthDisplay->update();
    const bool direct = (sun.Flags() & CKySun::kAnglesGivenDirectly) != 0;
    SpecifyAnglesDirectly->setChecked(direct);
    // SetSunAngles reads the sun and not the controls, so the branch depends on the flag and not
    // on the filling above.
    if (direct) ShowAngles(sun.Azimuth(), sun.Altitude());
    else SetSunAngles();
}

void SunForm2::InitChannels() {
    zem::IgnoreGuard guard(m_bIgnore);
    // The index is read as an argument, before FillChannelList clears the list, so the selected
    // position survives the refill. The guard keeps the channel stored in the document as it was.
    FillChannelList(SunChannel, SunChannel->currentIndex());
    FillChannelList(SkyChannel, SkyChannel->currentIndex());
    EnableControls();
}

void SunForm2::FillChannelList(QComboBox* list, int selected) {
    // Clearing and refilling moves the current index. Unguarded, the index handlers would store
    // such a passing position as the sun's or the sky's channel.
    zem::IgnoreGuard guard(m_bIgnore);
    list->clear();
    CKyDoc* doc = Doc();
    const int count = doc ? doc->NumLightingChannels() : 0;
    for (int i = 0; i < count; ++i) list->addItem(QString::fromStdU16String(doc->ChannelName(i)));
    // A selection of 5 with three channels left becomes 2; without channels the index is -1, which
    // the index handlers skip.
    list->setCurrentIndex(count > 0 ? std::clamp(selected, 0, count - 1) : -1);
}

// Reads the document and changes no values, so it needs no guard. The angle controls and the place
// and time controls are enabled in opposition; North is in neither group and stays usable in both
// modes. Without a document or a sun the states stay as they were.
void SunForm2::EnableControls() {
    CKyDoc* doc = Doc();
    CKySun* sun = Sun();
    if (!doc || !sun) return;
    const bool direct = (sun->Flags() & CKySun::kAnglesGivenDirectly) != 0;
    for (QWidget* control : {static_cast<QWidget*>(Azimuth), static_cast<QWidget*>(Altitude),
                             static_cast<QWidget*>(m_pAzimuthDisplay), static_cast<QWidget*>(m_pAltitudeDisplay)})
        control->setEnabled(direct);
    for (QWidget* control : {static_cast<QWidget*>(Longitude), static_cast<QWidget*>(Latitude),
                             static_cast<QWidget*>(TimeZone), static_cast<QWidget*>(DaylightTime),
                             static_cast<QWidget*>(Date), static_cast<QWidget*>(Time),
                             static_cast<QWidget*>(TimeTrackBar)})
        control->setEnabled(!direct);
    const bool autoSky = doc->GetSkyOn() != 0 && doc->GetSkyType() == CKyDoc::kSkyAuto;
    // With a single channel there is nothing to choose, so both lists are disabled. The sky's list
    // also needs the automatic sky to be on.
    const bool channels = doc->NumLightingChannels() > 1;
    AutoSkyIntensity->setEnabled(autoSky);
    SkySaturation->setEnabled(autoSky);
    SkyChannel->setEnabled(autoSky && channels);
    SunChannel->setEnabled(channels);
}

// Takes its input from the sun, so a handler has to store the new date, time or place before
// calling this; otherwise the previous position would be displayed.
void SunForm2::SetSunAngles() {
    CKySun* sun = Sun();
    if (!sun) return;
    float azimuth = 0.0f;
    float altitude = 0.0f;
    CKyToolkit::SolarAngleCalculator(sun->Date(), sun->Time(), sun->DaylightTime(), sun->Latitude(),
                                     sun->Longitude(), sun->TimeZone(), azimuth, altitude);
    ShowAngles(azimuth, altitude);
}

// The angle boxes and their dials show the given angles; nothing is written to the sun.
void SunForm2::ShowAngles(float azimuthRadians, float altitudeRadians) {
    {
        // Without the guard the box handlers would take these values for a user's edit, raise
        // SunChanged and, in direct mode, write the rounded angles back to the sun.
        zem::IgnoreGuard guard(m_bIgnore);
        Azimuth->setValue(toDegrees(azimuthRadians));
        Altitude->setValue(toDegrees(altitudeRadians));
    }
    // Set after the boxes, whose handlers have just turned the dials to values rounded to two
    // decimals; the dials end on the exact angles.
    m_pAzimuthDisplay->m_Azimuth = azimuthRadians;
    m_pAzimuthDisplay->update();
    m_pAltitudeDisplay->m_Altitude = altitudeRadians;
    m_pAltitudeDisplay->update();
}

// Slider and time box show the same minute: 870 becomes 14:30, and 1500 is limited to 1439, so
// 23:59. The guard keeps each from running the other's handler.
void SunForm2::ShowTime(int minutes) {
    zem::IgnoreGuard guard(m_bIgnore);
    const int clamped = std::clamp(minutes, 0, 1439);
    TimeTrackBar->setValue(clamped);
    Time->setTime(QTime(clamped / 60, clamped % 60));
}

void SunForm2::RaiseSunChanged() { emit SunChanged(this); }

void SunForm2::SpecifyAnglesDirectly_CheckedChanged() {
    CKySun* sun = Sun();
    if (m_bIgnore || !sun) return;
    const int flags = sun->Flags();
    // Sets or clears this one bit and keeps the sun's other flags. It comes before EnableControls,
    // which reads the flag back from the sun.
    sun->SetFlags(SpecifyAnglesDirectly->isChecked() ? flags | CKySun::kAnglesGivenDirectly
                                                     : flags & ~CKySun::kAnglesGivenDirectly);
    EnableControls();
    // Ticking the box displays the angles the sun holds, which can differ from the calculated ones
    // on display until then.
    if (SpecifyAnglesDirectly->isChecked()) ShowAngles(sun->Azimuth(), sun->Altitude());
    else SetSunAngles();
    RaiseSunChanged();
}

// The angle boxes move their dials whenever they change; only a user's change with the angles
// given directly reaches the sun.
void SunForm2::Azimuth_ValueChanged() {
    // A press level with the dial's centre on its right arrives as 90 and becomes about 1.5708
    // radians for the dial and, in direct mode, the sun.
    const float radians = toRadians(Azimuth->valueDouble());
    m_pAzimuthDisplay->m_Azimuth = radians;
    m_pAzimuthDisplay->update();
    if (m_bIgnore) return;
    CKySun* sun = Sun();
    if (sun && (sun->Flags() & CKySun::kAnglesGivenDirectly)) sun->SetAzimuth(radians);
    RaiseSunChanged();
}

void SunForm2::Altitude_ValueChanged() {
    // -5 becomes about -0.087 radians; at zero or below, the altitude dial draws its hand in red.
    const float radians = toRadians(Altitude->valueDouble());
    m_pAltitudeDisplay->m_Altitude = radians;
    m_pAltitudeDisplay->update();
    if (m_bIgnore) return;
    CKySun* sun = Sun();
    if (sun && (sun->Flags() & CKySun::kAnglesGivenDirectly)) sun->SetAltitude(radians);
    RaiseSunChanged();
}

void SunForm2::North_ValueChanged() {
    const float radians = toRadians(North->valueDouble());
    m_pNorthDisplay->m_Azimuth = radians;
    m_pNorthDisplay->update();
    if (m_bIgnore) return;
    // Stored whatever the angle flag says, since north is given by the user in both modes.
    if (CKySun* sun = Sun()) sun->SetNorth(radians);
    RaiseSunChanged();
}

// Connected to valueChanged, so keys and page steps come here as well as drags.
void SunForm2::TimeTrackBar_Scroll() {
    CKySun* sun = Sun();
    if (m_bIgnore || !sun) return;
    sun->SetTime(TimeTrackBar->value());
    // The time is read back from the sun, so both controls show what it holds after SetTime.
    ShowTime(sun->Time());
    SetSunAngles();
    RaiseSunChanged();
}

void SunForm2::Time_ValueChanged() {
    CKySun* sun = Sun();
    if (m_bIgnore || !sun) return;
    const QTime picked = Time->time();
    sun->SetTime(picked.hour() * 60 + picked.minute());
    {
        // Just the slider is set, not the time box through ShowTime, so the box being edited is
        // left alone. 14:30 puts the slider at 870, and the guard keeps TimeTrackBar_Scroll from
        // storing it again.
        zem::IgnoreGuard guard(m_bIgnore);
        TimeTrackBar->setValue(sun->Time());
    }
    SetSunAngles();
    RaiseSunChanged();
}

void SunForm2::Date_ValueChanged() {
    CKySun* sun = Sun();
    if (m_bIgnore || !sun) return;
    // 1 January gives 0 and 31 December gives 364, in a leap year too, because day 366 counts as
    // 365.
    sun->SetDate(zem::SunCalendar::DayNumber(Date->date()));
    SetSunAngles();
    RaiseSunChanged();
}

void SunForm2::SunChannel_SelectedIndexChanged() {
    CKySun* sun = Sun();
    // An index of -1 means that nothing is selected, as in an empty list, and is no channel
    // number.
    if (m_bIgnore || !sun || SunChannel->currentIndex() < 0) return;
    sun->SetChannel(SunChannel->currentIndex());
}

void SunForm2::SkyChannel_SelectedIndexChanged() {
    CKyDoc* doc = Doc();
    if (m_bIgnore || !doc || SkyChannel->currentIndex() < 0) return;
    // The sky's channel belongs to the document, not to the sun; as with the sun's channel,
    // SunChanged is not raised.
    doc->SetSkyChannel(SkyChannel->currentIndex());
}

// The name typed into a channel list is stored for the channel the sun or the sky lights when
// the list loses the focus.
void SunForm2::StoreChannelName(QComboBox* list, int& mark) {
    if (!mark) return;
    // The mark is the form's own field for this list, passed by reference. It is cleared before
    // anything else, so a further loss of focus during the calls below stores nothing twice.
    mark = 0;
    CKyDoc* doc = Doc();
    if (!doc) return;
    const int channel = list == SunChannel ? doc->Sun()->Channel() : doc->GetSkyChannel();
    // The view passed below points into this string, so the string has to live until
    // SetChannelName returns. Its size counts UTF-16 units, as the view expects.
    const QString text = list->currentText();
    doc->SetChannelName(channel, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                     static_cast<size_t>(text.size())));
    m_pHost->ChannelNamesChanged();
    // Both lists show the same channel names, so both are refilled, not just the one that was
    // edited.
    InitChannels();
}

void SunForm2::Date_DropDown(int open) {
    if (!m_pHost) return;
    m_pHost->SetDropDownOpen(open);
    // On closing, the parent is asked to repaint; update() schedules this for the event loop and
    // does not paint here.
    if (!open && parentWidget()) parentWidget()->update();
}
