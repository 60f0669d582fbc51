/*
 * Edits an array of lights in place through a fixed-size dialog; the array belongs to the caller.
 * Init reduces the lights to a bit set in m_Varies, fills the controls from the first light, marks
 * the values that differ and enables what applies. After that each control's handler writes its
 * value straight into the lights, so OK and Cancel only end the dialog with a result. While
 * m_bIgnore is set the handlers return at once, which keeps values shown by the program from being
 * written back as edits. A channel's new name takes another path: it is held until the list loses
 * the focus and then goes to the document, not to the lights.
 */
#include "LightPropsForm.h"

#include "ColorButton.h"

#include "host/CCPServices.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLight.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

ZEM_REGISTER_WINDOW(LightPropsForm);

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kLumensPerWatt = CKyLight::kLumensPerWatt;

// Distribution list entries and the light patterns they stand for.
constexpr int kPatterns[] = {CKyLight::kOmni, CKyLight::kSpot, CKyLight::kDiffuse, CKyLight::kPhotometric};

// Inverse of kPatterns: the entries of the Distribution list, kPatterns and these return values
// must keep the same order. A pattern not listed here shows as entry 0, omnidirectional.
int patternIndex(int distribution) {
    switch (distribution) {
    case CKyLight::kSpot: return 1;
    case CKyLight::kDiffuse: return 2;
    case CKyLight::kPhotometric: return 3;
    default: return 0;
    }
}

// Cuts the fraction off instead of rounding, so 0.5 gives 127 (from 127.5) and only 1.0 or more
// gives 255. The clamp keeps components outside 0 to 1 within a byte.
int truncateByte(float c) { return std::clamp(static_cast<int>(c * 255.0f), 0, 255); }

bool hasBit(int word, int bit) { return (word & bit) != 0; }

// The size is counted in UTF-16 units, so characters made of two units come through whole.
std::u16string toU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// "Name|*.a;*.b" (the string table's form) as a Qt file-dialog filter; a name that already shows
// its patterns in parentheses ("IES File(*.ies)") is one as it stands.
QString qtFilter(const QString& filter) {
    // Parts come in pairs of name and patterns: "Name|*.a;*.b" becomes "Name (*.a *.b)", since Qt
    // separates patterns by spaces and whole filters by ";;".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // The test on i + 1 drops a last name that has no patterns after it.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

LightPropsForm::LightPropsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LightPropsForm"));
    setWindowTitle(tr("Light Properties"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    setFixedSize(415, 461);
    BuildControls();
}

// Creates the controls first and connects them last, so setting ranges, list entries and decimals
// here reaches no handler.
void LightPropsForm::BuildControls() {
    auto label = [](QWidget* parent, const char* name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        return l;
    };
    auto check = [](QWidget* parent, const char* name, const QString& text, QRect geometry) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(geometry);
        return c;
    };
    // The lower limit is 0 for every box made here; BeamAngle gets its own lower limit afterwards.
    auto number = [](QWidget* parent, const char* name, double maximum, double step, int decimals, QRect geometry) {
        auto* box = new zem::NumberBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setRange(0.0, maximum);
        box->setSingleStep(step);
        box->setDecimals(decimals);
        box->setAlignment(Qt::AlignRight);
        box->setGeometry(geometry);
        return box;
    };
    auto group = [this](const char* name, const QString& title, QRect geometry) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(geometry);
        return g;
    };

    OnCheck = check(this, "OnCheck", tr("On"), {12, 10, 80, 22});
    VisCheck = check(this, "VisCheck", tr("Visible"), {100, 10, 120, 22});
    label(this, "NameLabel", tr("Name:"), {12, 40, 64, 24});
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(80, 40, 323, 24);
    NameEdit->setMaxLength(255);
    label(this, "ChannelLabel", tr("Channel:"), {12, 70, 64, 24});
    Channel = new QComboBox(this);
    Channel->setObjectName(QStringLiteral("Channel"));
    Channel->setGeometry(80, 70, 200, 24);
    Channel->setEditable(true);
    // An entry's position in this list is the channel number, so pressing Enter on a typed name
    // must not add an entry.
    Channel->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer a partly typed new name is not filled up to the name of an existing
    // channel.
    Channel->setCompleter(nullptr);
    // What is typed here renames a channel; it must not also pick the channel whose name it matches
    // when the editor loses the focus.
    QObject::disconnect(Channel->lineEdit(), &QLineEdit::editingFinished, Channel, nullptr);
    // An editable combo box keeps the typing focus in its inner line edit, so both are watched for
    // losing it.
    Channel->installEventFilter(this);
    Channel->lineEdit()->installEventFilter(this);

    QGroupBox* pattern = group("LightPatternGroup", tr("Light Pattern"), {12, 102, 391, 128});
    Distribution = new QComboBox(pattern);
    Distribution->setObjectName(QStringLiteral("Distribution"));
    // The order must match kPatterns, which turns the chosen index back into a light pattern.
    Distribution->addItems({tr("Omnidirectional"), tr("Spot"), tr("Diffuse"), tr("Goniometry File")});
    Distribution->setGeometry(12, 24, 200, 24);
    BeamAngleLabel = label(pattern, "BeamAngleLabel", tr("Beam Angle:"), {12, 58, 96, 24});
    BeamAngle = number(pattern, "BeamAngle", 140.0, 1.0, 1, {110, 58, 86, 24});
    BeamAngle->setRange(1.0, 140.0);
    DiffuserLabel = label(pattern, "DiffuserLabel", tr("Diffuser:"), {210, 58, 76, 24});
    Diffuser = number(pattern, "Diffuser", 0.5, 0.01, 3, {288, 58, 86, 24});
    Browse = new QPushButton(tr("Browse..."), pattern);
    Browse->setObjectName(QStringLiteral("Browse"));
    Browse->setGeometry(12, 92, 98, 26);
    FileName = label(pattern, "FileName", QString(), {116, 92, 180, 26});
    FromFileCheck = check(pattern, "FromFileCheck", tr("From File"), {300, 94, 84, 22});

    QGroupBox* brightness = group("BrightnessGroup", tr("Brightness"), {12, 238, 391, 94});
    BrightnessEdit = number(brightness, "BrightnessEdit", 1000000.0, 10.0, 2, {12, 26, 130, 24});
    BrightnessUnits = new QComboBox(brightness);
    BrightnessUnits->setObjectName(QStringLiteral("BrightnessUnits"));
    // Entry 0 must stay watts and entry 1 lumens; ShowBrightness and
    // BrightnessUnits_SelectedIndexChanged rely on these positions.
    BrightnessUnits->addItems({tr("Incandescent Watts"), tr("Lumens")});
    BrightnessUnits->setGeometry(150, 26, 180, 24);
    StrengthLabel = label(brightness, "StrengthLabel", tr("Strength:"), {12, 58, 80, 24});
    Strength = number(brightness, "Strength", 1000000.0, 0.01, 3, {96, 58, 130, 24});

    QGroupBox* colour = group("ColorGroup", tr("Color"), {12, 340, 391, 70});
    Color = new zem::ColorButton(colour);
    Color->setObjectName(QStringLiteral("Color"));
    Color->setGeometry(12, 24, 110, 34);
    ObjectColor = check(colour, "ObjectColor", tr("Use Object Color"), {136, 30, 220, 22});

    OK = new QPushButton(tr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(236, 424, 80, 26);
    OK->setDefault(true);
    Cancel = new QPushButton(tr("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(323, 424, 80, 26);

    connect(BrightnessEdit, &zem::NumberBox::valueChanged, this, &LightPropsForm::BrightnessEdit_ValueChanged);
    connect(BrightnessUnits, &QComboBox::currentIndexChanged, this,
            &LightPropsForm::BrightnessUnits_SelectedIndexChanged);
    connect(OnCheck, &QCheckBox::toggled, this, &LightPropsForm::OnCheck_CheckedChanged);
    connect(VisCheck, &QCheckBox::toggled, this, &LightPropsForm::VisCheck_CheckedChanged);
    connect(FromFileCheck, &QCheckBox::toggled, this, &LightPropsForm::FromFileCheck_CheckedChanged);
    connect(ObjectColor, &QCheckBox::toggled, this, &LightPropsForm::ObjectColor_CheckedChanged);
    connect(NameEdit, &QLineEdit::textChanged, this, &LightPropsForm::NameEdit_TextChanged);
    connect(Distribution, &QComboBox::currentIndexChanged, this, &LightPropsForm::Distribution_SelectedIndexChanged);
    connect(BeamAngle, &zem::NumberBox::valueChanged, this, &LightPropsForm::BeamAngle_ValueChanged);
    connect(Diffuser, &zem::NumberBox::valueChanged, this, &LightPropsForm::Diffuser_ValueChanged);
    connect(Strength, &zem::NumberBox::valueChanged, this, &LightPropsForm::Strength_ValueChanged);
    connect(Channel, &QComboBox::currentIndexChanged, this, &LightPropsForm::Channel_SelectedIndexChanged);
    // textEdited is sent only for typing by the user, not when the program or a selection changes
    // the text, so picking a channel never counts as renaming one.
    connect(Channel->lineEdit(), &QLineEdit::textEdited, this, &LightPropsForm::Channel_TextChanged);
    connect(Color, &QPushButton::clicked, this, &LightPropsForm::Color_Click);
    connect(Browse, &QPushButton::clicked, this, &LightPropsForm::Browse_Click);
    // The lights already hold every edit by now; accept and reject differ only in the result, and
    // undoing after Cancel means that the caller drops its array.
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LightPropsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The form is localized once, at its first showing; later showings keep the texts as they are.
    if (m_bLoaded) return;
    m_bLoaded = true;
    WinFormsLocalizer::LocalizeForm(this);
    // FileName is a label with a name like the others, so the path is set again after the
    // localizer has gone over the form.
    if (m_nLights > 0) ShowFileName(QString::fromStdU16String(Light(0).FileName()));
}

// Only listens: the event still goes on to its widget. Channel_Leave may be called for both the
// combo box and its editor, and does nothing the second time.
bool LightPropsForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == Channel || watched == Channel->lineEdit()))
        Channel_Leave();
    return QDialog::eventFilter(watched, event);
}

// Null without a host or when the host returns no document; callers test for it.
CKyDoc* LightPropsForm::Doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

// Does not check the index: i must be from 0 to m_nLights - 1, so code that uses Light(0) needs at
// least one light.
CKyLight& LightPropsForm::Light(int i) const { return m_pLight[i]; }

// Keeps the pointer, not a copy, so the array must stay in place while the dialog is in use.
// m_pHost has to be set before this call, since the channel list is read from its document here.
void LightPropsForm::Init(CKyLight* lights, int count) {
    zem::IgnoreGuard guard(m_bIgnore);
    m_pLight = lights;
    // A null array or a count of zero or less is treated as no lights, which makes the loops over
    // the lights do nothing.
    m_nLights = lights && count > 0 ? count : 0;
    m_ChannelTextChanged = -1;
    Strength->setSingleStep(0.01);
    BeamAngle->setRange(1.0, 140.0);
    if (m_nLights == 0) {
        // With nothing to edit, Cancel is the one control left enabled. The search also reaches
        // controls inside the group boxes.
        for (QWidget* child : findChildren<QWidget*>())
            if (child != Cancel) child->setEnabled(false);
        return;
    }
    // The order matters: ShowMixed and EnableControls read m_Varies, and ShowMixed has to follow
    // FillControls, which empties the colour button's text and selects the first light's channel.
    ComputeFacts();
    FillControls();
    ShowMixed();
    EnableControls();
}

// Compares each light with the first only, which is enough to find any difference: fluxes 800, 800
// and 1200 set kMixedFlux at the third light. Two plain spots that differ in flux alone give
// kAnyPlain | kSpot | kBrightnessEditable | kMixedFlux, that is 2 + 4 + 16 + 32 = 54.
void LightPropsForm::ComputeFacts() {
    const CKyLight& first = Light(0);
    float firstColor[3];
    first.Color(firstColor);
    int v = 0;
    // kSpot describes the first light alone and leaves out luminaires, unlike kAnyPhotometric
    // below, which a single light of either kind sets.
    if (first.Distribution() == CKyLight::kSpot && !hasBit(first.m_Flags, CKyLight::kLuminaire)) v |= kSpot;
    for (int i = 0; i < m_nLights; ++i) {
        const CKyLight& light = Light(i);
        // Both bits are set when the selection holds luminaires as well as plain lights.
        if (hasBit(light.m_Flags, CKyLight::kLuminaire)) v |= kAnyLuminaire;
        else v |= kAnyPlain;
        if (light.Distribution() == CKyLight::kPhotometric) v |= kAnyPhotometric;
        if (i == 0) continue;
        auto differs = [&](int bit) { return hasBit(light.m_Flags, bit) != hasBit(first.m_Flags, bit); };
        float color[3];
        light.Color(color);
        // Numbers are compared exactly, so the smallest difference counts as mixed, even one too
        // small to show in the control.
        if (light.Flux() != first.Flux()) v |= kMixedFlux;
        if (differs(CKyLight::kIncandescentWatts)) v |= kMixedUnits;
        if (differs(CKyLight::kOn)) v |= kMixedOn;
        if (differs(CKyLight::kVisible)) v |= kMixedVisible;
        if (differs(CKyLight::kBrightnessFromFile)) v |= kMixedFromFile;
        if (!std::equal(color, color + 3, firstColor)) v |= kMixedColor;
        if (light.Distribution() != first.Distribution()) v |= kMixedPattern;
        if (light.Beam() != first.Beam()) v |= kMixedBeam;
        if (light.Diffuser() != first.Diffuser()) v |= kMixedDiffuser;
        if (light.m_Strength != first.m_Strength) v |= kMixedStrength;
        if (hasBit(light.m_Flags2, CKyLight::kUseObjectColor) != hasBit(first.m_Flags2, CKyLight::kUseObjectColor))
            v |= kMixedObjectColor;
        if (light.Channel() != first.Channel()) v |= kMixedChannel;
    }
    m_Varies = v;
    if (ComputeBrightnessEditable()) m_Varies |= kBrightnessEditable;
}

// True as soon as one light does not take its brightness from a file, which needs both the flag
// and the photometric pattern. False when all lights do, and also for no lights.
bool LightPropsForm::ComputeBrightnessEditable() const {
    for (int i = 0; i < m_nLights; ++i) {
        const CKyLight& light = Light(i);
        if (!hasBit(light.m_Flags, CKyLight::kBrightnessFromFile) || light.Distribution() != CKyLight::kPhotometric)
            return true;
    }
    return false;
}

// Has no guard of its own and relies on the one in Init; without it the first light's values would
// be written into all the others.
void LightPropsForm::FillControls() {
    const CKyLight& first = Light(0);
    ShowBrightness();
    OnCheck->setChecked(hasBit(first.m_Flags, CKyLight::kOn));
    VisCheck->setChecked(hasBit(first.m_Flags, CKyLight::kVisible));
    ObjectColor->setChecked(hasBit(first.m_Flags2, CKyLight::kUseObjectColor));
    FromFileCheck->setChecked(hasBit(first.m_Flags, CKyLight::kBrightnessFromFile));
    float rgb[3];
    first.Color(rgb);
    ShowColor(rgb);
    // This placeholder never becomes a name: with several lights NameEdit is disabled and its
    // handler returns.
    NameEdit->setText(m_nLights > 1 ? QStringLiteral("Multiple Lights") : QString::fromStdU16String(first.Name()));
    Distribution->setCurrentIndex(patternIndex(first.Distribution()));
    // Beams are stored in radians and shown in degrees: 0.7854 shows as 45. An angle below 2
    // degrees shows as 2, while the light keeps its own value until the user changes the box.
    BeamAngle->setValue(std::max(2.0, static_cast<double>(first.Beam() * 180.0f / kPi)));
    Diffuser->setValue(static_cast<double>(first.Diffuser()));
    Strength->setValue(static_cast<double>(first.m_Strength));
    FillChannels();
    ShowFileName(QString::fromStdU16String(first.FileName()));
}

// Brightness and units of the first light; the units decide whether flux is shown in watts.
void LightPropsForm::ShowBrightness() {
    // Needs its own guard because it also runs outside Init, after a change of units and after
    // loading a file.
    zem::IgnoreGuard guard(m_bIgnore);
    const CKyLight& first = Light(0);
    const bool watts = hasBit(first.m_Flags, CKyLight::kIncandescentWatts);
    BrightnessEdit->setSingleStep(10.0);
    BrightnessEdit->setDecimals(2);
    // Flux is stored in lumens whatever the units: a flux of 60 * kLumensPerWatt shows as 60 in
    // watts. BrightnessEdit_ValueChanged does the reverse.
    BrightnessEdit->setValue(static_cast<double>(watts ? first.Flux() / kLumensPerWatt : first.Flux()));
    BrightnessUnits->setCurrentIndex(watts ? 0 : 1);
}

void LightPropsForm::ShowColor(const float rgb[3]) {
    Color->setColor(QColor(truncateByte(rgb[0]), truncateByte(rgb[1]), truncateByte(rgb[2])));
    // Removes the "Varies" text, as the button now shows one definite colour.
    Color->setText(QString());
}

void LightPropsForm::ShowFileName(const QString& path) {
    FileName->setText(path);
    FileName->setToolTip(path);
}

void LightPropsForm::FillChannels() {
    // Clearing the list and adding its first entry both change the current index, which would
    // otherwise assign a channel to the lights.
    zem::IgnoreGuard guard(m_bIgnore);
    Channel->clear();
    CKyDoc* doc = Doc();
    const int count = doc ? doc->NumLightingChannels() : 0;
    for (int i = 0; i < count; ++i) Channel->addItem(QString::fromStdU16String(doc->ChannelName(i)));
    // A channel number beyond the list shows the nearest entry: channel 7 of 3 selects index 2.
    // The light's own number stays as it is. Without channels nothing is selected.
    Channel->setCurrentIndex(count > 0 ? std::clamp(Light(0).Channel(), 0, count - 1) : -1);
}

void LightPropsForm::ShowMixed() {
    const std::pair<QWidget*, int> marks[] = {
        {BrightnessEdit, kMixedFlux}, {BrightnessUnits, kMixedUnits}, {OnCheck, kMixedOn},
        {VisCheck, kMixedVisible},    {Distribution, kMixedPattern},  {BeamAngle, kMixedBeam},
        {Strength, kMixedStrength},   {Diffuser, kMixedDiffuser},     {ObjectColor, kMixedObjectColor},
        {FromFileCheck, kMixedFromFile},
    };
    // Runs for the values that agree too, so that a second Init clears marks left by the first.
    for (const auto& [control, bit] : marks) MarkMixed(control, (m_Varies & bit) != 0);
    if (m_Varies & kMixedColor) Color->setText(QStringLiteral("Varies"));
    if (m_Varies & kMixedChannel) {
        zem::IgnoreGuard guard(m_bIgnore);
        // With no entry selected, picking any channel counts as a change and reaches the handler,
        // even the first light's own channel.
        Channel->setCurrentIndex(-1);
    }
}

// Changes only the text colour; a mixed control still shows the first light's value. Handlers
// clear the mark but leave the kMixed bits in m_Varies as Init found them.
void LightPropsForm::MarkMixed(QWidget* control, bool mixed) {
    if (!mixed) {
        // An empty palette makes the control inherit its colours from its parent and the
        // application again.
        control->setPalette(QPalette());
        return;
    }
    QPalette palette = control->palette();
    // Kinds of controls draw their text with different roles, so all three are set. IsMarkedMixed
    // reads just one of them, Text.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(255, 0, 0));
    control->setPalette(palette);
}

// Covers the controls that MarkMixed handles. The colour button and the channel list show mixed
// values by "Varies" and by an empty selection, so they do not count here.
bool LightPropsForm::IsMarkedMixed(const QWidget* control) {
    return control->palette().color(QPalette::Text) == QColor(255, 0, 0);
}

// Works from m_Varies, the number of lights and the document alone, so it can be called again
// whenever a handler has updated those bits. One plain light together with one luminaire enables
// both the brightness controls, if editable, and Strength.
void LightPropsForm::EnableControls() {
    const bool plain = m_Varies & kAnyPlain;
    // The test for plain is needed because Distribution_SelectedIndexChanged sets kSpot without
    // looking at luminaires, and kAnyPhotometric can come from a luminaire.
    const bool spot = (m_Varies & kSpot) && plain;
    const bool photometric = (m_Varies & kAnyPhotometric) && plain;
    const bool luminaire = m_Varies & kAnyLuminaire;
    CKyDoc* doc = Doc();
    NameEdit->setEnabled(m_nLights == 1);
    for (QWidget* w : {static_cast<QWidget*>(BeamAngle), static_cast<QWidget*>(BeamAngleLabel),
                       static_cast<QWidget*>(Diffuser), static_cast<QWidget*>(DiffuserLabel)})
        w->setEnabled(spot);
    for (QWidget* w : {static_cast<QWidget*>(Browse), static_cast<QWidget*>(FileName),
                       static_cast<QWidget*>(FromFileCheck)})
        w->setEnabled(photometric);
    for (QWidget* w : {static_cast<QWidget*>(VisCheck), static_cast<QWidget*>(Color),
                       static_cast<QWidget*>(ObjectColor), static_cast<QWidget*>(Distribution)})
        w->setEnabled(plain);
    BrightnessEdit->setEnabled((m_Varies & kBrightnessEditable) && plain);
    BrightnessUnits->setEnabled((m_Varies & kBrightnessEditable) && plain);
    Strength->setEnabled(luminaire);
    StrengthLabel->setEnabled(luminaire);
    // With a single channel there is nothing to choose, so the list is disabled and that channel
    // cannot be renamed here either.
    Channel->setEnabled(doc && doc->NumLightingChannels() > 1);
}

// The member pointer selects the flag word, m_Flags or m_Flags2. Other bits stay as they are: a
// word of 5 with bit 4 becomes 1 when off and remains 5 when on.
void LightPropsForm::ApplyBit(int CKyLight::*word, int bit, bool on) {
    for (int i = 0; i < m_nLights; ++i) {
        int& flags = Light(i).*word;
        flags = on ? flags | bit : flags & ~bit;
    }
}

void LightPropsForm::BrightnessEdit_ValueChanged() {
    if (m_bIgnore) return;
    MarkMixed(BrightnessEdit, false);
    const float value = static_cast<float>(BrightnessEdit->valueDouble());
    for (int i = 0; i < m_nLights; ++i) {
        CKyLight& light = Light(i);
        // The number is read in each light's own units: with mixed units, 60 gives a light in
        // watts 60 * kLumensPerWatt and a light in lumens 60.
        light.SetFlux(hasBit(light.m_Flags, CKyLight::kIncandescentWatts) ? value * kLumensPerWatt : value);
    }
}

void LightPropsForm::BrightnessUnits_SelectedIndexChanged() {
    if (m_bIgnore || BrightnessUnits->currentIndex() < 0) return;
    MarkMixed(BrightnessUnits, false);
    ApplyBit(&CKyLight::m_Flags, CKyLight::kIncandescentWatts, BrightnessUnits->currentIndex() == 0);
    // Changing units leaves the flux alone and only converts the number shown. The guard in
    // ShowBrightness keeps that number from being written to all lights as a new brightness.
    ShowBrightness();
}

void LightPropsForm::OnCheck_CheckedChanged() {
    if (m_bIgnore) return;
    MarkMixed(OnCheck, false);
    ApplyBit(&CKyLight::m_Flags, CKyLight::kOn, OnCheck->isChecked());
}

void LightPropsForm::VisCheck_CheckedChanged() {
    if (m_bIgnore) return;
    MarkMixed(VisCheck, false);
    ApplyBit(&CKyLight::m_Flags, CKyLight::kVisible, VisCheck->isChecked());
}

void LightPropsForm::FromFileCheck_CheckedChanged() {
    if (m_bIgnore) return;
    MarkMixed(FromFileCheck, false);
    ApplyBit(&CKyLight::m_Flags, CKyLight::kBrightnessFromFile, FromFileCheck->isChecked());
    // The flag just changed may lock or free the brightness controls: when all lights are
    // photometric, ticking the box disables them and clearing it enables them again.
    m_Varies = ComputeBrightnessEditable() ? m_Varies | kBrightnessEditable : m_Varies & ~kBrightnessEditable;
    EnableControls();
}

void LightPropsForm::ObjectColor_CheckedChanged() {
    if (m_bIgnore) return;
    MarkMixed(ObjectColor, false);
    ApplyBit(&CKyLight::m_Flags2, CKyLight::kUseObjectColor, ObjectColor->isChecked());
}

void LightPropsForm::NameEdit_TextChanged() {
    // Tests for exactly one light, so the same name is never given to several.
    if (m_bIgnore || m_nLights != 1) return;
    Light(0).SetName(toU16(NameEdit->text()));
}

void LightPropsForm::Distribution_SelectedIndexChanged() {
    const int index = Distribution->currentIndex();
    if (m_bIgnore || index < 0) return;
    MarkMixed(Distribution, false);
    const int pattern = kPatterns[index];
    // Luminaires in the selection get the pattern as well.
    for (int i = 0; i < m_nLights; ++i) Light(i).SetDistribution(pattern);
    // All lights now share one pattern, so both bits follow from it alone, with no need to go
    // through the lights again.
    m_Varies = pattern == CKyLight::kSpot ? m_Varies | kSpot : m_Varies & ~kSpot;
    m_Varies = pattern == CKyLight::kPhotometric ? m_Varies | kAnyPhotometric : m_Varies & ~kAnyPhotometric;
    // Brightness from the file only counts for photometric lights, so the pattern decides too.
    m_Varies = ComputeBrightnessEditable() ? m_Varies | kBrightnessEditable : m_Varies & ~kBrightnessEditable;
    EnableControls();
}

void LightPropsForm::BeamAngle_ValueChanged() {
    if (m_bIgnore) return;
    MarkMixed(BeamAngle, false);
    // Degrees back to radians: 90 becomes about 1.5708.
    const float radians = static_cast<float>(BeamAngle->valueDouble()) * kPi / 180.0f;
    for (int i = 0; i < m_nLights; ++i) Light(i).SetBeam(radians);
}

void LightPropsForm::Diffuser_ValueChanged() {
    if (m_bIgnore) return;
    MarkMixed(Diffuser, false);
    const float value = static_cast<float>(Diffuser->valueDouble());
    for (int i = 0; i < m_nLights; ++i) Light(i).SetDiffuser(value);
}

void LightPropsForm::Strength_ValueChanged() {
    if (m_bIgnore) return;
    MarkMixed(Strength, false);
    const float value = static_cast<float>(Strength->valueDouble());
    for (int i = 0; i < m_nLights; ++i) Light(i).m_Strength = value;
}

void LightPropsForm::Channel_SelectedIndexChanged() {
    const int index = Channel->currentIndex();
    if (m_bIgnore || index < 0) return;
    // The list index is the channel number itself. The -1 of an empty selection was turned away
    // above, so it never reaches a light.
    for (int i = 0; i < m_nLights; ++i) Light(i).SetChannel(index);
}

// A typed name renames the first light's channel when the list loses the focus; with the lights
// on different channels (no selection) that is the channel of the first light too.
void LightPropsForm::Channel_TextChanged() {
    if (m_bIgnore || m_nLights == 0) return;
    CKyDoc* doc = Doc();
    if (!doc) return;
    const int channel = Light(0).Channel();
    // Typing the old name back cancels the pending rename, because the text is compared with the
    // document's name at every keystroke.
    const bool renamed = Channel->currentText() != QString::fromStdU16String(doc->ChannelName(channel));
    m_ChannelTextChanged = renamed ? channel : -1;
}

// Example: the first light is on channel 2 and "Key" is typed, so m_ChannelTextChanged is 2; on
// leaving, the document's channel 2 and list entry 2 both become "Key". This happens at once and
// does not wait for OK.
void LightPropsForm::Channel_Leave() {
    if (m_ChannelTextChanged < 0) return;
    const int channel = m_ChannelTextChanged;
    // Cleared before anything else, so a second loss of focus, even one during the calls below,
    // does not store the name again.
    m_ChannelTextChanged = -1;
    CKyDoc* doc = Doc();
    if (!doc) return;
    const QString text = Channel->currentText();
    doc->SetChannelName(channel, toU16(text));
    // m_pHost cannot be null here, since Doc() returned a document through it.
    m_pHost->ChannelNamesChanged();
    if (channel < Channel->count()) {
        zem::IgnoreGuard guard(m_bIgnore);
        Channel->setItemText(channel, text);
    }
}

void LightPropsForm::Color_Click() {
    if (m_nLights == 0) return;
    float rgb[3];
    // The picker starts from the first light's colour even when the colours differ; cancelling it
    // leaves every light with its own.
    Light(0).Color(rgb);
    ColorPicker1 picker(this);
    picker.SetColor(rgb);
    if (picker.exec() != QDialog::Accepted) return;
    picker.GetColor(rgb);
    for (int i = 0; i < m_nLights; ++i) Light(i).SetColor(rgb);
    ShowColor(rgb);
}

// The file is loaded into copies of the lights; only when every light accepts it do the lights
// take it, so a refused file leaves all of them as they were.
void LightPropsForm::Browse_Click() {
    if (m_nLights == 0) return;
    QString path;
    {
        // The inner block ends the keeper's life as soon as the file dialog has closed, before the
        // chosen file is loaded.
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), FileName->text(), qtFilter(zem::localString(30)));
    }
    // An empty path means that no file was chosen.
    if (path.isEmpty()) return;
    const std::u16string file = toU16(path);
    std::vector<CKyLight> loaded(m_pLight, m_pLight + m_nLights);
    for (CKyLight& light : loaded)
        if (!light.LoadGoniometry(file)) return;
    // Copies into the caller's array instead of replacing it, so the caller's pointer and m_pLight
    // stay valid.
    std::copy(loaded.begin(), loaded.end(), m_pLight);
    ShowFileName(path);
    // Reads the first light's flux and units again, so the controls match the light as it is after
    // loading.
    ShowBrightness();
}
