/*
 * Edits the HDR picture that lights the scene, along with its numeric settings and lighting
 * channel. Number boxes are bound to document getters and setters through m_values, and most
 * bindings end in a step that emits BackgroundChanged. The channel list works differently:
 * InitChannels rebuilds it from the document's channel names under the ignore guard, Refilled then
 * selects the stored channel, and its handler writes a choice back without a notification.
 */
#include "HdrSkyForm.h"

#include "SkyAngles.h"

#include "lighting/sun/AzDisplay.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyHdrImage.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(HdrSkyForm);

namespace {

// Shared by boxes whose lower limit is 0; only the upper limit differs, 1 for saturation and
// 100000 for intensity and blur.
zem::NumberBox* valueBox(QWidget* parent, const char* name, double maximum) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setSingleStep(0.01);
    box->setDecimals(3);
    return box;
}

}  // namespace

HdrSkyForm::HdrSkyForm(QWidget* parent)
    : SkyPictureForm(parent, "HdrSkyForm", CKyDoc::kTargetSky, "BrowseHdr", tr("Select HDRi File..."), kButtonWidth,
                     kButtonHeight, "HdrRotation") {
    BrowseHdr = m_picture;
    HdrRotation = m_rotation;
    Mirror = new QCheckBox(tr("Don't Reverse Left and Right"), this);
    Mirror->setObjectName(QStringLiteral("Mirror"));
    // Hidden until ShowPicture has found a latitude-longitude picture.
    Mirror->setVisible(false);
    SkyIntensity = valueBox(this, "SkyIntensity", 100000);
    Saturation = valueBox(this, "Saturation", 1);
    HdrBlur = valueBox(this, "HdrBlur", 100000);
    Channel = new QComboBox(this);
    Channel->setObjectName(QStringLiteral("Channel"));

    auto* grid = new QGridLayout();
    int row = 0;
    grid->addWidget(BrowseHdr, row++, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(Mirror, row++, 0, 1, 2);
    grid->addWidget(m_pAzDisplay, row++, 0, 1, 2, Qt::AlignHCenter);
    // Uses the same row counter as the three full-width widgets above, which took rows 0 to 2, so
    // rotation lands on row 3 and channel on row 7. The order of the calls is the order on screen.
    auto addRow = [&](const char* name, const QString& text, QWidget* control) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    addRow("labelRotation", tr("Rotation:"), HdrRotation);
    addRow("labelIntensity", tr("Intensity:"), SkyIntensity);
    addRow("labelSaturation", tr("Saturation:"), Saturation);
    addRow("labelBlur", tr("Blur:"), HdrBlur);
    addRow("labelChannel", tr("Channel:"), Channel);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(grid);
    layout->addStretch(1);
    // The 240 pixel button and the two 4 pixel margins take 248, so the button fits at its size
    // without a picture.
    setFixedWidth(260);
    // Tab goes from the picture to the mirror switch, then down the panel.
    setTabOrder(BrowseHdr, Mirror);

    connect(BrowseHdr, &QPushButton::clicked, this, &HdrSkyForm::BrowseHdr_Click);
    BindRotation(&CKyDoc::GetBgHdrRotation, &CKyDoc::SetBgHdrRotation, false, true);
    auto notify = [this] { emit BackgroundChanged(this); };
    // Intensity and saturation belong to the sky; another target shows them at 1, disabled.
    m_values
        .number(SkyIntensity,
                [this](const CKyDoc& d) { return m_Which == CKyDoc::kTargetSky ? d.GetHdrIntensity() : 1.0f; },
                &CKyDoc::SetHdrIntensity)
        .then(notify);
    m_values
        .number(Saturation,
                [this](const CKyDoc& d) {
                    return m_Which == CKyDoc::kTargetSky ? d.GetBgHdrSaturation(CKyDoc::kTargetSky) : 1.0f;
                },
                [](CKyDoc& d, float saturation) { d.SetBgHdrSaturation(saturation, CKyDoc::kTargetSky); })
        .then(notify);
    // Blur is bound without a target, so it has one value whatever m_Which is.
    m_values.number(HdrBlur, &CKyDoc::GetHdrBlur, &CKyDoc::SetHdrBlur).then(notify);
    connect(Channel, &QComboBox::currentIndexChanged, this, &HdrSkyForm::Channel_SelectedIndexChanged);
}

void HdrSkyForm::Load() {
    Localize();
    ShowPicture();
}

void HdrSkyForm::Refilled(const CKyDoc& d) {
    const bool sky = m_Which == CKyDoc::kTargetSky;
    SkyIntensity->setEnabled(sky);
    Saturation->setEnabled(sky);
    // The list must be rebuilt before the stored channel is selected, because the limit below
    // comes from its new length.
    InitChannels();
    const int last = Channel->count() - 1;
    // With three entries a stored channel 5 selects index 2. An empty list gives last = -1 and no
    // selection.
    Channel->setCurrentIndex(last >= 0 ? std::clamp(d.GetSkyChannel(), 0, last) : -1);
}

void HdrSkyForm::InitChannels() {
    CKyDoc* d = doc();
    if (!d) return;
    // Clearing and refilling the combo box changes its index several times; without the guard the
    // handler would store those passing values as the sky's channel.
    zem::IgnoreGuard ignore(m_bIgnore);
    const int selected = Channel->currentIndex();
    Channel->clear();
    const int count = std::clamp(d->NumLightingChannels(), 0, 8);
    for (int i = 0; i < count; ++i) Channel->addItem(QString::fromStdU16String(d->ChannelName(i)));
    // The former index survives where it can: 4 becomes 1 when two channels remain, and -1 from an
    // empty list becomes 0.
    if (count > 0) Channel->setCurrentIndex(std::clamp(selected, 0, count - 1));
    // A single channel leaves nothing to choose.
    Channel->setEnabled(count > 1);
}

void HdrSkyForm::ShowPicture() { Mirror->setVisible(ShowHdrPicture() == CKyHdrImage::kLatLong); }

void HdrSkyForm::BrowseHdr_Click() {
    if (!ChooseHdrPicture()) return;
    // Goes through ShowPicture, not ShowHdrPicture, so that the mirror switch follows the kind of
    // the new picture.
    ShowPicture();
    emit BackgroundChanged(this);
}

void HdrSkyForm::Channel_SelectedIndexChanged() {
    CKyDoc* d = doc();
    // An empty list reports index -1, which must not reach the document as a channel.
    if (m_bIgnore || !d || Channel->currentIndex() < 0) return;
    d->SetSkyChannel(Channel->currentIndex());
}
