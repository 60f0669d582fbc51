/*
 * Edits one of three backgrounds at a time, with m_bgChannel naming the one shown. Fill reads the
 * channel's mode and type from the document, translates them into an entry of the type list and,
 * for a background of the channel's own, embeds a matching form in the panel. The two list
 * handlers store the choice and call Fill again, so the page is rebuilt from the document rather
 * than patched. Fill raises the shared ignore flag, which keeps its own list changes from
 * re-entering those handlers.
 */
#include "BackgroundsPage.h"

#include "host/CCPServices.h"
#include "lighting/sky/ColorSkyForm.h"
#include "lighting/sky/HdrBgForm.h"
#include "lighting/tab/DropDownList.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyDoc.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Entries of the background type list.
enum BgTypeEntry { BgColorAndImage, BgHdri, BgSky, BgVisible };

// Background channels of the page.
enum BgChannel { VisibleChannel, ReflectedChannel, RefractedChannel };

}  // namespace

BackgroundsPage::BackgroundsPage(zem::LightingPageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_bIgnore(context.ignore) {
    setObjectName(QStringLiteral("backgroundTab"));
    QWidget* page = this;
    bgChannel = new zem::DropDownList(page);
    bgChannel->setObjectName(QStringLiteral("bgChannel"));
    // The order must match the BgChannel values, because the list index is used directly as the
    // channel number.
    bgChannel->addItems({tr("Visible"), tr("Reflected"), tr("Refracted")});
    zem::connectDropDown(bgChannel, m_context, true);

    bgGroup = new QGroupBox(tr("Properties"), page);
    bgGroup->setObjectName(QStringLiteral("bgGroup"));
    bgType = new zem::DropDownList(bgGroup);
    bgType->setObjectName(QStringLiteral("bgType"));
    zem::connectDropDown(bgType, m_context, true);
    bgIntensity = zem::lightingNumberBox(bgGroup, "bgIntensity", 1000000000);
    // Holds the embedded form of the chosen type; Fill empties it and places a new form as needed.
    panel1 = new QWidget(bgGroup);
    panel1->setObjectName(QStringLiteral("panel1"));
    auto* panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addStretch(1);

    auto* groupLayout = new QGridLayout(bgGroup);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    groupLayout->addWidget(zem::lightingLabel(bgGroup, "labelBgType", tr("Type:")), 0, 0);
    groupLayout->addWidget(bgType, 0, 1);
    groupLayout->addWidget(zem::lightingLabel(bgGroup, "labelBgIntensity", tr("Intensity:")), 1, 0);
    groupLayout->addWidget(bgIntensity, 1, 1);
    groupLayout->addWidget(panel1, 2, 0, 1, 2);
    groupLayout->setColumnStretch(1, 1);
    groupLayout->setRowStretch(2, 1);

    auto* top = new QHBoxLayout();
    top->addWidget(zem::lightingLabel(page, "labelBgChannel", tr("Channel:")));
    top->addWidget(bgChannel, 1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(bgGroup, 1);

    connect(bgChannel, &QComboBox::currentIndexChanged, this, &BackgroundsPage::bgChannel_SelectedIndexChanged);
    connect(bgType, &QComboBox::currentIndexChanged, this, &BackgroundsPage::bgType_SelectedIndexChanged);

    m_bindings.setPresetRule(m_context.presetRule);
    // The lambdas read m_bgChannel when they run, so this single box serves all three channels and
    // must be refilled when the channel changes.
    m_bindings
        .number(bgIntensity, [this](const CKyDoc& d) { return d.GetBgMultiplier(std::clamp(m_bgChannel, 0, 2)); },
                [this](CKyDoc& d, float value) { d.SetBgMultiplier(value, std::clamp(m_bgChannel, 0, 2)); })
        .preset(zem::PresetRule::LeaveScheme);
}

// Also run after each choice in the two lists, so it has to cope with being repeated at any time.
void BackgroundsPage::Fill() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    const int channel = std::clamp(m_bgChannel, 0, 2);
    bgChannel->setCurrentIndex(channel);
    m_bindings.fill();
    // Emptied before the type is known, so that Sky and Visible, which return early below, leave
    // no form from an earlier choice.
    zem::emptyPanel(panel1);
    bgType->clear();
    bgType->addItems({zem::lightingString(u"Color and Image", 22), zem::lightingString(u"Hdri", 27), zem::lightingString(u"Sky", 28)});
    // The visible background cannot refer to itself, so the fourth entry is offered for the other
    // two channels only. Entries must stay in BgTypeEntry order.
    if (channel != VisibleChannel) bgType->addItem(zem::lightingString(u"Visible", 29));

    int entry = -1;  // -1: the channel's own background
    if (channel == VisibleChannel) {
        // The modes are numbered differently per channel. For reflections 0 is the sky and 2 the
        // visible background; for refractions it is the reverse. So mode 2 selects entry 3
        // (Visible) for reflections but entry 2 (Sky) for refractions. bgType_SelectedIndexChanged
        // holds the opposite mapping, and both must change together.
        if (d->GetCustomVisibleSkyOn() == 0) entry = BgSky;
    } else if (channel == ReflectedChannel) {
        const int mode = d->GetCustomReflectedSkyOn();
        if (mode == 0) entry = BgSky;
        else if (mode == 2) entry = BgVisible;
    } else {
        const int mode = d->GetCustomRefractedSkyOn();
        if (mode == 0) entry = BgVisible;
        else if (mode == 2) entry = BgSky;
    }
    if (entry >= 0) {
        bgType->setCurrentIndex(entry);
        return;
    }
    // Colour and image share one list entry, so an image type is rewritten as colour with the
    // image switch on. This changes the document while the page is being filled, and lets the next
    // test handle both.
    if (d->GetBackgroundType(channel) == CKyDoc::kBgImage) {
        d->SetBackgroundType(CKyDoc::kBgColor, channel);
        d->SetUseBackgroundImage(1, channel);
    }
    if (d->GetBackgroundType(channel) == CKyDoc::kBgColor) {
        bgType->setCurrentIndex(BgColorAndImage);
        auto* form = new ColorSkyForm();
        // Channel and host are set before Reset is called on the form. The form's own intensity is
        // switched off, as the page has a box for it.
        form->m_Which = channel;
        form->m_pHost = host();
        form->m_HasIntensity = 0;
        connect(form, &ColorSkyForm::BackgroundChanged, this, &BackgroundsPage::BackgroundChanged);
        zem::placeForm(panel1, form);
        form->Reset();
    } else {
        // Reached for a type that is neither image nor colour; such a type is shown as an HDR
        // picture.
        bgType->setCurrentIndex(BgHdri);
        auto* form = new HdrBgForm();
        form->m_Which = channel;
        form->m_pHost = host();
        connect(form, &HdrBgForm::BackgroundChanged, this, &BackgroundsPage::BackgroundChanged);
        zem::placeForm(panel1, form);
        form->Reset();
    }
}

void BackgroundsPage::bgChannel_SelectedIndexChanged() {
    if (m_bIgnore) return;
    // Stored even without a document, so a later Fill opens on the chosen channel. No selection
    // (-1) becomes channel 0, the visible background.
    m_bgChannel = std::max(0, bgChannel->currentIndex());
    Fill();
}

void BackgroundsPage::bgType_SelectedIndexChanged() {
    if (m_bIgnore || !doc()) return;
    const int entry = bgType->currentIndex();
    // An empty list reports -1, which is no choice of the user's.
    if (entry < 0) return;
    m_context.presetRule(zem::PresetRule::Custom);
    CKyDoc* d = doc();
    const int channel = std::clamp(m_bgChannel, 0, 2);
    // These two entries give the channel a background of its own, which is mode 1 in all three
    // channels.
    const bool own = entry == BgColorAndImage || entry == BgHdri;
    if (channel == VisibleChannel) {
        d->SetCustomVisibleSkyOn(own ? 1 : 0);
    } else if (channel == ReflectedChannel) {
        d->SetCustomReflectedSkyOn(own ? 1 : entry == BgSky ? 0 : 2);
    } else {
        // Choosing Sky stores 2 and Visible stores 0, which Fill reads back as the same entries.
        d->SetCustomRefractedSkyOn(own ? 1 : entry == BgSky ? 2 : 0);
    }
    // The type is written just for the channel's own backgrounds, so choosing Sky or Visible
    // leaves the stored type as it was.
    if (entry == BgColorAndImage) d->SetBackgroundType(CKyDoc::kBgColor, channel);
    else if (entry == BgHdri) d->SetBackgroundType(CKyDoc::kBgHdrSpherical, channel);
    // Swaps the embedded form for one that fits the new type.
    Fill();
}

CCPServices* BackgroundsPage::host() const { return m_context.host(); }
CKyDoc* BackgroundsPage::doc() const { return m_context.doc(); }
