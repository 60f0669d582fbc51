/*
 * Builds the page's controls and keeps them in step with the lighting values of the current
 * document. The constructor creates and lays out the widgets, then bindControls ties most of them
 * to a getter and setter of the document, some with a follow-up such as a host refresh or a signal
 * to the tab. Fill goes the other way, from document to controls, with the shared ignore flag
 * raised so that the page's own updates are not taken for user edits. The glow channel list works
 * outside the bindings: picking an entry selects the channel, while a typed name is marked and
 * stored when the list loses focus.
 */
#include "AdvancedPage.h"

#include "host/CCPServices.h"
#include "lighting/fog/FogForm.h"
#include "lighting/tab/DropDownList.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyDoc.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The result points into the QString's own buffer without copying it, so it must not outlive the
// string. A temporary argument lasts just until the end of the full expression that makes the
// call.
std::u16string_view text16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The engines of the Engine list's entries.
const zem::CodeMap kEngineEntries{CKyDoc::kEngineStandard, CKyDoc::kEnginePathTracer, CKyDoc::kEngineHybrid};

}  // namespace

// The ignore flag is a reference to the one in the context, so raising it here also quiets
// whatever else checks the context's flag.
AdvancedPage::AdvancedPage(zem::LightingPageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_bIgnore(context.ignore) {
    setObjectName(QStringLiteral("advancedTab"));
    QWidget* page = this;
    auto list = [this, page](const char* name, const QStringList& items) {
        auto* l = new zem::DropDownList(page);
        l->setObjectName(QLatin1String(name));
        l->addItems(items);
        zem::connectDropDown(l, m_context, false);
        return l;
    };
    Engine = list("Engine", {zem::lightingString(u"Standard", 13), zem::lightingString(u"Path Tracer", 14), zem::lightingString(u"Hybrid", 15)});
    SkyLight = list("SkyLight", {tr("Off"), tr("Auto"), tr("HDRi"), tr("Color and Image")});
    SunLight = list("SunLight", {tr("Off"), tr("On")});
    ArtificialLights = list("ArtificialLights", {tr("Off"), tr("On")});
    Indirect = list("Indirect", {tr("Off"), tr("Interior"), tr("Exterior")});
    indirectBounces = zem::lightingIntBox(page, "indirectBounces", 1, 4);
    Ambient = list("Ambient", {tr("High"), tr("Medium"), tr("Low")});
    AmbientMultiplier = zem::lightingNumberBox(page, "AmbientMultiplier", 100000);
    Studio = zem::lightingCheckBox(page, "Studio", tr("Studio Brightness"));
    AutoDaylight = zem::lightingCheckBox(page, "AutoDaylight", tr("Automatic Daylight Portals"));
    MonteCarlo = zem::lightingCheckBox(page, "MonteCarlo", tr("Monte Carlo Reflections:"));
    DisableCaustics = zem::lightingCheckBox(page, "DisableCaustics", tr("Disable Caustics:"));
    NoTransAlpha = zem::lightingCheckBox(page, "NoTransAlpha", tr("No Transparent Object Alpha:"));
    ReflectiveBounces = zem::lightingIntBox(page, "ReflectiveBounces", 0, 100);
    RefractiveBounces = zem::lightingIntBox(page, "RefractiveBounces", 0, 100);
    LightsPerPass = zem::lightingIntBox(page, "LightsPerPass", 1, 10000);
    LightsPerPass->setValue(1);
    Channels = zem::lightingIntBox(page, "Channels", 1, 8);
    Channels->setValue(1);
    MaterialGlowChannel = new QComboBox(page);
    MaterialGlowChannel->setObjectName(QStringLiteral("MaterialGlowChannel"));
    MaterialGlowChannel->setEditable(true);
    // Typed text renames a channel and never adds one, so pressing Enter must not append it as a
    // new entry.
    MaterialGlowChannel->setInsertPolicy(QComboBox::NoInsert);
    // The combo box and its inner line edit are both watched, so leaving is noticed whichever of
    // the two receives the focus-out event.
    MaterialGlowChannel->installEventFilter(this);
    MaterialGlowChannel->lineEdit()->installEventFilter(this);
    ColorBleed = zem::lightingNumberBox(page, "ColorBleed", 1);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;
    // Captures row by reference and advances it, so the order of the calls below is the order on
    // the page.
    auto addRow = [&](const char* name, const QString& text, QWidget* control) {
        grid->addWidget(zem::lightingLabel(page, name, text), row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    auto addWide = [&](QWidget* control) {
        grid->addWidget(control, row, 0, 1, 2);
        ++row;
    };
    addRow("labelEngine", tr("Engine:"), Engine);
    addRow("labelSky", tr("Sky:"), SkyLight);
    addRow("labelSun", tr("Sun:"), SunLight);
    addRow("labelLights", tr("Lights:"), ArtificialLights);
    addRow("labelIndirect", tr("Indirect:"), Indirect);
    addRow("labelIndirectBounces", tr("Indirect Bounces:"), indirectBounces);
    addRow("labelAmbient", tr("Ambient:"), Ambient);
    // Has no label of its own: it sits in the control column directly under the Ambient list.
    grid->addWidget(AmbientMultiplier, row++, 1);
    addWide(Studio);
    addWide(AutoDaylight);
    addWide(MonteCarlo);
    addWide(DisableCaustics);
    addWide(NoTransAlpha);
    addRow("labelReflectiveBounces", tr("Reflective Bounces:"), ReflectiveBounces);
    addRow("labelRefractiveBounces", tr("Refractive Bounces:"), RefractiveBounces);
    addRow("labelLightsPerPass", tr("Lights Per Pass:"), LightsPerPass);
    addRow("labelChannels", tr("Channels:"), Channels);
    addRow("labelGlowChannel", tr("Glow Channel:"), MaterialGlowChannel);
    addRow("labelColorBleed", tr("Color Bleed:"), ColorBleed);
    grid->setColumnStretch(1, 1);

    fogGroup = new QGroupBox(tr("Fog"), page);
    fogGroup->setObjectName(QStringLiteral("fogGroup"));
    Fog = zem::lightingCheckBox(fogGroup, "Fog", tr("Enabled"));
    fogScatter = zem::lightingNumberBox(fogGroup, "fogScatter", 1);
    MoreFog = new QPushButton(tr("More..."), fogGroup);
    MoreFog->setObjectName(QStringLiteral("MoreFog"));
    auto* fogLayout = new QGridLayout(fogGroup);
    fogLayout->addWidget(Fog, 0, 0, 1, 2);
    fogLayout->addWidget(zem::lightingLabel(fogGroup, "labelScattering", tr("Scattering:")), 1, 0);
    fogLayout->addWidget(fogScatter, 1, 1);
    fogLayout->addWidget(MoreFog, 2, 1, Qt::AlignRight);
    fogLayout->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    layout->addWidget(fogGroup);
    layout->addStretch(1);

    connect(MaterialGlowChannel, &QComboBox::currentIndexChanged, this,
            &AdvancedPage::MaterialGlowChannel_SelectedIndexChanged);
    // Qt emits textEdited for typing but not when the text is set by code, so picking an entry or
    // refilling the list does not mark a name as changed.
    connect(MaterialGlowChannel->lineEdit(), &QLineEdit::textEdited, this,
            &AdvancedPage::MaterialGlowChannel_TextChanged);
    connect(MoreFog, &QPushButton::clicked, this, &AdvancedPage::MoreFog_Click);
    // Comes last because the bindings take the control pointers, which must all exist by now.
    bindControls();
}

void AdvancedPage::bindControls() {
    using zem::PresetRule;
    m_bindings.setPresetRule(m_context.presetRule);
    auto& b = m_bindings;
    // The engine decides which controls are usable, so they are enabled anew before the host
    // refreshes the document.
    b.list(Engine, &CKyDoc::Engine, &CKyDoc::SetEngine, kEngineEntries).then([this] {
        EnableControls();
        host()->RefreshDocument(doc());
    });
    // Entry 0 stands for a switched-off sky, and entries 1 to 3 equal the sky type. A sky that is
    // on with type 2 shows HDRi, and a type of 5 is capped to entry 3. Choosing Off clears the
    // switch but leaves the stored type alone.
    b.list(SkyLight, [](const CKyDoc& d) { return d.GetSkyOn() ? std::clamp(d.GetSkyType(), 0, 3) : 0; },
           [](CKyDoc& d, int entry) {
               d.SetSkyOn(entry > 0 ? 1 : 0);
               if (entry > 0) d.SetSkyType(entry);
           })
        .preset(PresetRule::Custom)
        .then([this] { emit SourcesChanged(true, false); });
    // A list without a selection gives -1, which max turns into 0, so it counts as Off. The signal
    // carries false for both sky and lights, which leaves the sun as the source that changed.
    b.list(SunLight, [](const CKyDoc& d) { return d.GetSunOn() ? 1 : 0; },
           [](CKyDoc& d, int entry) { d.SetSunOn(std::max(0, entry)); })
        .preset(PresetRule::Custom)
        .then([this] { emit SourcesChanged(false, false); });
    b.list(ArtificialLights, [](const CKyDoc& d) { return d.GetLuminairesOn() ? 1 : 0; },
           [](CKyDoc& d, int entry) { d.SetLuminairesOn(std::max(0, entry)); })
        .preset(PresetRule::Custom)
        .then([this] { emit SourcesChanged(false, true); });
    // The follow-up needs no exception for the path tracer as in EnableControls, because this list
    // is disabled while that engine is chosen.
    b.list(Indirect, [](const CKyDoc& d) { return std::clamp(d.GetIndirectLightingOn(), 0, 2); },
           [](CKyDoc& d, int entry) { d.SetIndirectLightingOn(std::max(0, entry)); })
        .preset(PresetRule::Custom)
        .then([this] { indirectBounces->setEnabled(doc()->GetIndirectLightingOn() != 0); });
    b.number(indirectBounces, &CKyDoc::GetNumIndirectBounces, &CKyDoc::SetNumIndirectBounces)
        .preset(PresetRule::LeaveScheme);
    // Ambient types are 1 to 3.
    b.list(Ambient, [](const CKyDoc& d) { return std::clamp(d.GetAmbientType() - 1, 0, 2); },
           [](CKyDoc& d, int entry) { d.SetAmbientType(std::max(0, entry) + 1); })
        .preset(PresetRule::Custom);
    b.number(AmbientMultiplier, &CKyDoc::GetAmbientMultiplier, &CKyDoc::SetAmbientMultiplier)
        .preset(PresetRule::LeaveScheme);
    b.check(Studio, &CKyDoc::GetSkyStudioOn, &CKyDoc::SetSkyStudioOn).preset(PresetRule::Custom);
    b.check(AutoDaylight, &CKyDoc::GetAutoDaylightPortalsOn, &CKyDoc::SetAutoDaylightPortalsOn)
        .preset(PresetRule::Custom)
        .then([this] { host()->RefreshDocument(doc()); });
    b.check(MonteCarlo, &CKyDoc::GetMonteCarloReflectionsOn, &CKyDoc::SetMonteCarloReflectionsOn)
        .preset(PresetRule::LeaveScheme);
    b.check(DisableCaustics, &CKyDoc::GetCausticsDisabled, &CKyDoc::SetCausticsDisabled).then([this] {
        host()->RefreshDocument(doc());
    });
    b.check(NoTransAlpha, &CKyDoc::NoTransparentAlpha, &CKyDoc::SetNoTransparentAlpha);
    b.number(ReflectiveBounces, &CKyDoc::GetReflectiveBounces, &CKyDoc::SetReflectiveBounces)
        .preset(PresetRule::LeaveScheme);
    b.number(RefractiveBounces, &CKyDoc::GetRefractiveBounces, &CKyDoc::SetRefractiveBounces)
        .preset(PresetRule::LeaveScheme);
    b.number(LightsPerPass, &CKyDoc::GetLightsPerPass, &CKyDoc::SetLightsPerPass);
    // The new count is in the document before ChannelsChanged runs, which reads it back to rebuild
    // the glow list.
    b.number(Channels, &CKyDoc::NumLightingChannels, &CKyDoc::SetNumLightingChannels).then([this] {
        ChannelsChanged();
    });
    b.number(ColorBleed, &CKyDoc::GetColorBleed, &CKyDoc::SetColorBleed).preset(PresetRule::LeaveScheme);
    // The host is told as well as the document. Density and the More button need a fog box that is
    // both enabled and ticked, since a tick can remain while the standard engine has the box
    // disabled.
    b.check(Fog, &CKyDoc::IsFogEnabled, &CKyDoc::EnableFog).then([this] {
        host()->EnableFog(Fog->isChecked() ? 1 : 0);
        fogScatter->setEnabled(Fog->isEnabled() && Fog->isChecked());
        MoreFog->setEnabled(Fog->isEnabled() && Fog->isChecked());
    });
    // The box labelled Scattering edits the document's fog density.
    b.number(fogScatter, &CKyDoc::FogDensity, &CKyDoc::SetFogDensity).then([this] { host()->RefreshDocument(doc()); });

}

// Without a document the controls keep what they show. The guard covers the whole fill, so that
// handlers testing the flag do not write half-filled values back.
void AdvancedPage::Fill() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    EnableControls();
    m_bindings.fill();
    const int engine = d->Engine();
    indirectBounces->setEnabled(d->GetIndirectLightingOn() != 0 || engine == CKyDoc::kEnginePathTracer);
    // With a single lighting channel there is nothing to choose, so the list is disabled.
    MaterialGlowChannel->setEnabled(d->NumLightingChannels() > 1);
    {
        // Drops the old selection first, since FillGlowChannels would otherwise carry it over. The
        // blocker silences the combo box for every listener, not just for handlers that check the
        // ignore flag.
        QSignalBlocker quiet(MaterialGlowChannel);
        MaterialGlowChannel->setCurrentIndex(-1);
    }
    FillGlowChannels();
    // The inner max keeps the upper bound from falling below 0 when the list is empty, as clamp
    // requires. A stored channel 5 with three entries selects index 2, and an empty list gets -1.
    const int glow = std::clamp(d->GlowChannel(), 0, std::max(0, MaterialGlowChannel->count() - 1));
    MaterialGlowChannel->setCurrentIndex(MaterialGlowChannel->count() > 0 ? glow : -1);
}

// Called when the engine changes and at the start of Fill. It changes which controls are usable,
// not their values.
void AdvancedPage::EnableControls() {
    CKyDoc* d = doc();
    if (!d) return;
    const int engine = d->Engine();
    // Defined by exclusion, so an engine code other than these two is treated as standard.
    const bool standard = engine != CKyDoc::kEnginePathTracer && engine != CKyDoc::kEngineHybrid;
    // The casts give the braced list one common element type, which the loop needs to deduce it
    // from pointers to different widget classes.
    for (QWidget* control : {static_cast<QWidget*>(AutoDaylight), static_cast<QWidget*>(Indirect),
                             static_cast<QWidget*>(Ambient), static_cast<QWidget*>(AmbientMultiplier),
                             static_cast<QWidget*>(MonteCarlo), static_cast<QWidget*>(LightsPerPass)})
        control->setEnabled(standard);
    // The path tracer keeps the bounce count editable even when indirect lighting is off.
    indirectBounces->setEnabled(d->GetIndirectLightingOn() != 0 || engine == CKyDoc::kEnginePathTracer);
    Fog->setEnabled(!standard);
    const bool fogControls = !standard && d->IsFogEnabled() != 0;
    fogScatter->setEnabled(fogControls);
    MoreFog->setEnabled(fogControls);
}

// Keeps the selected index across the refill where it still fits. The guard matters because
// clearing and refilling a combo box moves its current index, which the selection handler would
// otherwise store as the glow channel.
void AdvancedPage::FillGlowChannels() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    const int selected = MaterialGlowChannel->currentIndex();
    MaterialGlowChannel->setCurrentIndex(-1);
    MaterialGlowChannel->clear();
    // The cap of 8 matches the upper limit of the Channels box.
    const int count = std::clamp(d->NumLightingChannels(), 0, 8);
    for (int i = 0; i < count; ++i) MaterialGlowChannel->addItem(QString::fromStdU16String(d->ChannelName(i)));
    // With index 5 selected and three channels left, index 2 is chosen; with no earlier selection
    // (-1), index 0.
    if (count > 0) MaterialGlowChannel->setCurrentIndex(std::clamp(selected, 0, count - 1));
    // The list now shows the document's names, so a typed name that was not yet stored is dropped.
    m_GlowTextChanged = 0;
}

// The tab is told first, then the glow list is rebuilt from the names of the new set of channels.
void AdvancedPage::ChannelsChanged() {
    emit LightingChannelsChanged();
    MaterialGlowChannel->setEnabled(doc()->NumLightingChannels() > 1);
    FillGlowChannels();
}

// The list index is the channel number itself. An index of -1, as when the list is empty, leaves
// the document unchanged.
void AdvancedPage::MaterialGlowChannel_SelectedIndexChanged() {
    if (m_bIgnore || !doc()) return;
    const int index = MaterialGlowChannel->currentIndex();
    if (index >= 0) doc()->SetGlowChannel(index);
}

// Just sets the mark; writing at each keystroke would store and announce half-typed names.
void AdvancedPage::MaterialGlowChannel_TextChanged() {
    if (m_bIgnore) return;
    m_GlowTextChanged = 1;
}

// Does nothing unless a name was typed, so merely passing through the list does not touch the
// document.
void AdvancedPage::MaterialGlowChannel_Leave() {
    if (!m_GlowTextChanged || !doc()) return;
    // Cleared before storing, so a second focus-out from the other watched widget does not store
    // the name again.
    m_GlowTextChanged = 0;
    // The temporary QString lives until this statement ends, which keeps the view passed to
    // SetChannelName valid during the call.
    doc()->SetChannelName(doc()->GlowChannel(), text16(MaterialGlowChannel->currentText()));
    host()->ChannelNamesChanged();
}

// The dialog is filled from the document, and Apply is reached only when it is accepted.
void AdvancedPage::MoreFog_Click() {
    if (!doc()) return;
    FogForm dialog(this);
    dialog.Fill(*doc());
    if (dialog.exec() != QDialog::Accepted) return;
    // Every fog value, the colour included, is in the document before the host refreshes it.
    dialog.Apply(*doc());
    host()->RefreshDocument(doc());
    // The document already holds this value. Without the guard, showing it in the box would count
    // as an edit and lead to a second refresh.
    zem::IgnoreGuard ignore(m_bIgnore);
    fogScatter->setValue(dialog.fogScatter->value());
}

// Merely observes: the event is passed on to the base class, so the list still handles losing
// focus itself.
bool AdvancedPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        (watched == MaterialGlowChannel || watched == MaterialGlowChannel->lineEdit()))
        MaterialGlowChannel_Leave();
    return QWidget::eventFilter(watched, event);
}

// Host and document are asked of the context at each call rather than kept, so the page follows a
// change of document.
CCPServices* AdvancedPage::host() const { return m_context.host(); }
CKyDoc* AdvancedPage::doc() const { return m_context.doc(); }

// Qt reports no toggle when the box already has this state, so a host report that echoes the
// page's own switch ends here.
void AdvancedPage::ShowFog(bool on) { Fog->setChecked(on); }
