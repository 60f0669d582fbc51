/*
 * Builds the panel that edits a plain or gradient background and keeps its controls and the
 * document in step. Reset copies the document's values into the controls while m_bIgnore is
 * raised, and each handler returns early in that state, so filling never writes back. After a user
 * change a handler stores its one value at once and, except for the channel, emits
 * BackgroundChanged. m_Which picks the background in nearly every document call and is handed on
 * to the nested image form, so it has to be set before Reset. The angle handlers share one rule:
 * bottom may not pass middle, nor middle pass top.
 */
#include "ColorSkyForm.h"

#include "ImageSkyForm.h"
#include "SkyAngles.h"

#include "host/CCPServices.h"
#include "lighting/KyColorPicker/ColorPicker1.h"
#include "lighting/tab/DropDownList.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(ColorSkyForm);

namespace {

// Elevations run from -90 to 90 degrees. This is only the starting range: GradientLayout and the
// angle handlers narrow it later so that the boxes cannot cross each other.
zem::NumberBox* angleBox(QWidget* parent, const char* name) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(-90, 90);
    box->setDecimals(2);
    box->setSingleStep(1.0);
    return box;
}

QPushButton* swatch(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(60, 22);
    return button;
}

}  // namespace

ColorSkyForm::ColorSkyForm(QWidget* parent) : SkyFormBase(parent, "ColorSkyForm", 0) {
    typeDropdown = new zem::DropDownList(this);
    typeDropdown->setObjectName(QStringLiteral("typeDropdown"));
    // The order is fixed, because the list index is stored as the document's background colour
    // type: 0 is solid, 1 two colours and 2 three colours. Inserting an entry in the middle would
    // change the meaning of saved values.
    typeDropdown->addItems({tr("Solid Color"), tr("Two Color Gradient"), tr("Three Color Gradient")});
    topAngle = angleBox(this, "topAngle");
    middleAngle = angleBox(this, "middleAngle");
    bottomAngle = angleBox(this, "bottomAngle");
    topColor = swatch(this, "topColor");
    middleColor = swatch(this, "middleColor");
    bottomColor = swatch(this, "bottomColor");
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    labelTop = label("labelTop", tr("Top:"));
    labelMiddle = label("labelMiddle", tr("Middle:"));
    labelBottom = label("labelBottom", tr("Bottom:"));
    labelIntensity = label("labelIntensity", tr("Intensity:"));
    bgIntensity = new zem::NumberBox(this);
    bgIntensity->setObjectName(QStringLiteral("bgIntensity"));
    bgIntensity->setRange(0, 1000000000);
    bgIntensity->setSingleStep(0.01);
    bgIntensity->setDecimals(3);
    Channel = new QSpinBox(this);
    Channel->setObjectName(QStringLiteral("Channel"));
    // Eight channels can be chosen even when the document has fewer; ColorChannelText marks a
    // number that lies beyond the existing ones.
    Channel->setRange(0, 7);
    useImage = new QCheckBox(tr("Use Image"), this);
    useImage->setObjectName(QStringLiteral("useImage"));
    imagePanel = new QWidget(this);
    imagePanel->setObjectName(QStringLiteral("imagePanel"));
    // FillImagePart adds the image form through imagePanel->layout(), so the panel needs a layout
    // from the start. Zero margins keep the nested form from being indented twice.
    auto* imageLayout = new QVBoxLayout(imagePanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->addWidget(label("labelGradient", tr("Gradient:")), 0, 0);
    grid->addWidget(typeDropdown, 0, 1, 1, 2);
    grid->addWidget(labelTop, 1, 0);
    grid->addWidget(topAngle, 1, 1);
    grid->addWidget(topColor, 1, 2);
    grid->addWidget(labelMiddle, 2, 0);
    grid->addWidget(middleAngle, 2, 1);
    grid->addWidget(middleColor, 2, 2);
    grid->addWidget(labelBottom, 3, 0);
    grid->addWidget(bottomAngle, 3, 1);
    grid->addWidget(bottomColor, 3, 2);
    grid->addWidget(labelIntensity, 4, 0);
    grid->addWidget(bgIntensity, 4, 1, 1, 2);
    grid->addWidget(label("labelChannel", tr("Channel:")), 5, 0);
    grid->addWidget(Channel, 5, 1, 1, 2);
    grid->addWidget(useImage, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(grid);
    layout->addWidget(imagePanel);
    layout->addStretch(1);
    // As wide as the page it is placed on, up to its designed width.
    setMaximumWidth(270);

    // Signals are connected last, after the lists and ranges are set up. Adding the first item to
    // an empty combo box already emits currentIndexChanged, which would otherwise run the handler
    // on a half-built form.
    connect(typeDropdown, &QComboBox::currentIndexChanged, this, &ColorSkyForm::typeDropdown_SelectedIndexChanged);
    // The host is told 1 when the list opens and 0 when it closes, so the two connections belong
    // together. A form without a host skips both.
    connect(typeDropdown, &zem::DropDownList::DropDown, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(1);
    });
    connect(typeDropdown, &zem::DropDownList::DropDownClosed, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(0);
    });
    connect(topAngle, &zem::NumberBox::valueChanged, this, &ColorSkyForm::topAngle_ValueChanged);
    connect(middleAngle, &zem::NumberBox::valueChanged, this, &ColorSkyForm::middleAngle_ValueChanged);
    connect(bottomAngle, &zem::NumberBox::valueChanged, this, &ColorSkyForm::bottomAngle_ValueChanged);
    connect(bottomColor, &QPushButton::clicked, this, [this] { Color_Click(BottomColor); });
    connect(middleColor, &QPushButton::clicked, this, [this] { Color_Click(MiddleColor); });
    connect(topColor, &QPushButton::clicked, this, [this] { Color_Click(TopColor); });
    connect(useImage, &QCheckBox::toggled, this, &ColorSkyForm::useImage_CheckedChanged);
    connect(bgIntensity, &zem::NumberBox::valueChanged, this, &ColorSkyForm::bgIntensity_ValueChanged);
    connect(Channel, &QSpinBox::valueChanged, this, &ColorSkyForm::Channel_ValueChanged);
}

void ColorSkyForm::Load() { WinFormsLocalizer::LocalizeForm(this); }

// Any index other than TopColor and MiddleColor gives the bottom button.
QPushButton* ColorSkyForm::colorButton(int index) const {
    return index == TopColor ? topColor : index == MiddleColor ? middleColor : bottomColor;
}

ImageSkyForm* ColorSkyForm::ImagePanel() const { return m_pImage; }

// Out-of-range indices are clamped, so 5 gives the top colour and -1 the bottom one. Until
// ShowColor has run for an index the result is an invalid QColor.
QColor ColorSkyForm::ButtonColor(int index) const { return m_colors[std::clamp(index, 0, 2)]; }

// Takes components in 0..1 and needs an index of 0 to 2, since m_colors is written without a
// clamp. The colour is kept in m_colors as well because the button itself only carries it as style
// sheet text.
void ColorSkyForm::ShowColor(int index, const float rgb[3]) {
    // The product is truncated, not rounded, and then clamped: 0.5 gives 127.5 and so 127, while
    // 1.5 gives 382 and so 255.
    auto byte = [](float c) { return std::clamp(static_cast<int>(c * 255.0f), 0, 255); };
    const QColor color(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
    m_colors[index] = color;
    colorButton(index)->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #707070; }").arg(color.name()));
}

// Without a document the panel keeps what it shows. The guard covers the whole fill, including the
// handlers that the setters below trigger.
void ColorSkyForm::Reset() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    for (int i = 0; i < 3; ++i) {
        float rgb[3];
        d->GetBackgroundColor(rgb, i, m_Which);
        ShowColor(i, rgb);
    }
    // A stored type outside 0..2 is shown as the nearest entry, and the document is left as it is.
    typeDropdown->setCurrentIndex(std::clamp(d->GetBackgroundColorType(m_Which), 0, 2));
    // Called explicitly because setCurrentIndex emits nothing when the index stays the same, yet
    // the angles may still differ, for example after m_Which has changed.
    GradientLayout();
    FillImagePart();
    // Only the exact value 1 shows the intensity row. The box is filled either way, so the owner
    // must set m_HasIntensity before calling Reset.
    bgIntensity->setVisible(m_HasIntensity == 1);
    labelIntensity->setVisible(m_HasIntensity == 1);
    bgIntensity->setValue(static_cast<double>(d->GetBgMultiplier(m_Which)));
    Channel->setValue(d->GetSkyChannel());
    Channel->setEnabled(d->NumLightingChannels() > 1);
    // Channel_ValueChanged returns early during the fill, so the text colour has to be refreshed
    // here.
    ColorChannelText();
}

void ColorSkyForm::ColorChannelText() {
    CKyDoc* d = doc();
    // Channels count from 0, so with two channels 0 and 1 are normal and 2 is already beyond and
    // turns orange. Without a document the normal colour is used.
    const bool beyond = d && Channel->value() >= d->NumLightingChannels();
    Channel->setStyleSheet(beyond ? QStringLiteral("QSpinBox { color: rgb(255, 127, 0); }") : QString());
}

// Shows the rows the selected type needs and loads their angles. It reads the type from the list,
// not from the document, so it also works while the list is being filled.
void ColorSkyForm::GradientLayout() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    const int type = typeDropdown->currentIndex();
    const bool gradient = type == 1 || type == 2;
    labelTop->setVisible(gradient);
    topAngle->setVisible(gradient);
    topColor->setVisible(gradient);
    bottomAngle->setVisible(gradient);
    labelBottom->setVisible(gradient);
    labelMiddle->setVisible(type == 2);
    middleAngle->setVisible(type == 2);
    middleColor->setVisible(type == 2);
    // A solid colour has no angles, so the hidden boxes keep their old values and ranges.
    if (!gradient) return;
    const double top = zem::toDegrees(d->GetGradientAngle(TopColor, m_Which));
    const double middle = zem::toDegrees(d->GetGradientAngle(MiddleColor, m_Which));
    const double bottom = zem::toDegrees(d->GetGradientAngle(BottomColor, m_Which));
    bottomAngle->setRange(-90, bottomAngle->maximum().toDouble());
    topAngle->setRange(topAngle->minimum().toDouble(), 90);
    topAngle->setValue(top);
    bottomAngle->setValue(bottom);
    if (type == 1) {
        // With two colours the end angles limit each other directly. For top 60 and bottom -10,
        // top may move within -10..90 and bottom within -90..60.
        topAngle->setRange(bottomAngle->valueDouble(), 90);
        bottomAngle->setRange(-90, topAngle->valueDouble());
        // The hidden middle box gets its full range back, so that a limit left from an earlier
        // three-colour gradient does not cut the value set when that type is chosen again.
        middleAngle->setRange(-90, 90);
    } else {
        middleAngle->setValue(middle);
        // With three colours the middle angle separates the ends. For 60, 20 and -10, top gets
        // 20..90, bottom -90..20 and middle -10..60.
        topAngle->setRange(middleAngle->valueDouble(), 90);
        bottomAngle->setRange(-90, middleAngle->valueDouble());
        middleAngle->setRange(bottomAngle->valueDouble(), topAngle->valueDouble());
    }
}

void ColorSkyForm::FillImagePart() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    useImage->setChecked(d->GetUseBackgroundImage(m_Which) != 0);
    // Any earlier image form is dropped and built anew, so it cannot keep a previous target.
    // Deleting it clears the QPointer, which leaves ImagePanel() null when the box is unticked.
    delete m_pImage;
    if (!useImage->isChecked()) return;
    auto* form = new ImageSkyForm(imagePanel);
    // Target and host must be in place before Reset, which fills the form for them.
    form->m_Which = m_Which;
    form->m_pHost = m_pHost;
    imagePanel->layout()->addWidget(form);
    form->Reset();
    form->show();
    m_pImage = form;
}

void ColorSkyForm::typeDropdown_SelectedIndexChanged() {
    CKyDoc* d = doc();
    const int type = typeDropdown->currentIndex();
    if (!d || type < 0) return;
    // Runs while filling too: the layout follows the list.
    if (!m_bIgnore) d->SetBackgroundColorType(type, m_Which);
    GradientLayout();
    if (!m_bIgnore) emit BackgroundChanged(this);
}

void ColorSkyForm::topAngle_ValueChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetGradientAngle(zem::toRadians(topAngle->valueDouble()), TopColor, m_Which);
    if (typeDropdown->currentIndex() == 2) {
        // Only the middle box's upper limit moves. Top could not be set below the middle value, so
        // the new limit never cuts into it.
        middleAngle->setRange(middleAngle->minimum().toDouble(), topAngle->valueDouble());
    } else {
        bottomAngle->setRange(-90, topAngle->valueDouble());
        const float top = d->GetGradientAngle(TopColor, m_Which);
        const float bottom = d->GetGradientAngle(BottomColor, m_Which);
        // The middle angle is hidden with two colours but still stored, and is kept between the
        // ends for a later switch to three. In degrees, with top lowered to 10, bottom -30 and
        // middle 20, it moves to (10 - 30) / 2 = -10.
        if (d->GetGradientAngle(MiddleColor, m_Which) > top) d->SetGradientAngle((top + bottom) / 2, MiddleColor, m_Which);
    }
    emit BackgroundChanged(this);
}

// Mirror image of topAngle_ValueChanged: here the middle box's lower limit follows, or the stored
// middle angle is re-centred once bottom rises above it.
void ColorSkyForm::bottomAngle_ValueChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetGradientAngle(zem::toRadians(bottomAngle->valueDouble()), BottomColor, m_Which);
    if (typeDropdown->currentIndex() == 2) {
        middleAngle->setRange(bottomAngle->valueDouble(), middleAngle->maximum().toDouble());
    } else {
        topAngle->setRange(bottomAngle->valueDouble(), 90);
        const float top = d->GetGradientAngle(TopColor, m_Which);
        const float bottom = d->GetGradientAngle(BottomColor, m_Which);
        if (d->GetGradientAngle(MiddleColor, m_Which) < bottom) d->SetGradientAngle((top + bottom) / 2, MiddleColor, m_Which);
    }
    emit BackgroundChanged(this);
}

void ColorSkyForm::middleAngle_ValueChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetGradientAngle(zem::toRadians(middleAngle->valueDouble()), MiddleColor, m_Which);
    // Both neighbours follow the middle value. Moving it from 20 to 30 lets bottom go up to 30 and
    // stops top from going below 30.
    bottomAngle->setRange(-90, middleAngle->valueDouble());
    topAngle->setRange(middleAngle->valueDouble(), 90);
    emit BackgroundChanged(this);
}

void ColorSkyForm::Color_Click(int index) {
    CKyDoc* d = doc();
    if (!d) return;
    float rgb[3];
    // The picker starts from the document's floats, because m_colors holds only values already cut
    // to 0..255.
    d->GetBackgroundColor(rgb, index, m_Which);
    ColorPicker1 picker(this);
    picker.SetColor(rgb);
    if (picker.exec() == QDialog::Accepted) picker.GetColor(rgb);
    d = doc();
    d->SetBackgroundColor(rgb, index, m_Which);
    ShowColor(index, rgb);
    emit BackgroundChanged(this);
}

void ColorSkyForm::useImage_CheckedChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetUseBackgroundImage(useImage->isChecked() ? 1 : 0, m_Which);
    // The flag must be stored first, since FillImagePart sets the check box from the document and
    // would otherwise undo the user's click.
    FillImagePart();
    emit BackgroundChanged(this);
}

void ColorSkyForm::bgIntensity_ValueChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetBgMultiplier(bgIntensity->value().toFloat(), m_Which);
    emit BackgroundChanged(this);
}

// Stores the channel without emitting BackgroundChanged, unlike the other handlers. The text
// colour is updated here because the number may just have crossed the channel count.
void ColorSkyForm::Channel_ValueChanged() {
    if (m_bIgnore || !doc()) return;
    ColorChannelText();
    doc()->SetSkyChannel(Channel->value());
}
