#include "tabLighting.h"

#include "host/CCPServices.h"
#include "lighting/sky/ColorSkyForm.h"
#include "lighting/sky/ImageSkyForm.h"
#include "lighting/fog/FogForm.h"
#include "lighting/lightprops/LightPropsForm.h"
#include "lighting/sun/SunForm2.h"
#include "lighting/sky/HdrBgForm.h"
#include "lighting/sky/HdrSkyForm.h"
#include "lighting/tab/DeleteLightForm.h"
#include "lighting/tab/DropDownList.h"
#include "lighting/tab/FileFilter.h"
#include "lighting/tab/NameForm.h"
#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/SettingBindings.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemStringTable.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLight.h>
#include <kyobjects/CKyXmlReader.h>
#include <kyobjects/CKyXmlWriter.h>

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(tabLighting);

namespace {

QString str(const char16_t* english, int id) {
    return QString::fromUtf16(ZemStringTable::LocalizeString(english, id));
}

std::u16string_view text16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

QString fromText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Preset codes of the built-in entries 0 to 3 of the preset list.
constexpr int kPresetCodes[] = {CKyDoc::kPresetStudio, CKyDoc::kPresetExterior,
                                CKyDoc::kPresetInteriorDaylight, CKyDoc::kPresetInteriorLighting};

// The engines of the Engine list's entries.
const zem::CodeMap kEngineEntries{CKyDoc::kEngineStandard, CKyDoc::kEnginePathTracer, CKyDoc::kEngineHybrid};

// Entries of the background type list.
enum BgTypeEntry { BgColorAndImage, BgHdri, BgSky, BgVisible };

// Background channels of the Backgrounds page.
enum BgChannel { VisibleChannel, ReflectedChannel, RefractedChannel };

QIcon lightingIcon(const char* name) {
    return QIcon(QStringLiteral(":/zem/lighting/%1.svg").arg(QLatin1String(name)));
}

QSpinBox* intBox(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

zem::NumberBox* numberBox(QWidget* parent, const char* name, double maximum) {
    auto* box = new zem::NumberBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0.0, maximum);
    box->setSingleStep(0.01);
    box->setDecimals(3);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Removes and deletes everything a page or panel holds (the embedded forms go with it).
void emptyPanel(QWidget* panel) {
    const QList<QWidget*> children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

// Puts a form at the top left of a panel, sized to the form's own size.
void placeForm(QWidget* panel, QWidget* form) {
    form->setParent(panel);
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    if (layout) layout->insertWidget(0, form, 0, Qt::AlignLeft | Qt::AlignTop);
    form->show();
}

}  // namespace

tabLighting::tabLighting(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabLighting"));

    buildPresetStrip();

    lightsTabControl = new QTabWidget(this);
    lightsTabControl->setObjectName(QStringLiteral("lightsTabControl"));
    lightsTabControl->setUsesScrollButtons(true);
    // Five pages share the panel's width: compact tabs keep them all in view.
    lightsTabControl->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 3px 2px; border: 1px solid palette(mid); border-bottom: none;"
        " border-top-left-radius: 3px; border-top-right-radius: 3px; background: palette(button);"
        " color: palette(button-text); margin-right: 0px; }"
        "QTabBar::tab:selected { background: palette(window); }"));
    const char* names[PageCount] = {"sunTab", "skyTab", "lightsTab", "backgroundTab", "advancedTab"};
    const QString titles[PageCount] = {tr("Sun"), tr("Sky"), tr("Lights"), tr("Backgrounds"), tr("Advanced")};
    for (int i = 0; i < PageCount; ++i) {
        m_pages[i] = new QWidget();
        m_pages[i]->setObjectName(QLatin1String(names[i]));
        m_pageTitles[i] = titles[i];
        lightsTabControl->addTab(m_pages[i], titles[i]);
    }
    sunTab = m_pages[SunPage];
    skyTab = m_pages[SkyPage];
    lightsTab = m_pages[LightsPage];
    backgroundTab = m_pages[BackgroundsPage];
    advancedTab = m_pages[AdvancedPage];
    for (QWidget* page : {sunTab, skyTab}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addStretch(1);
    }

    buildAdvancedPage();
    buildLightsPage();
    buildBackgroundsPage();
    bindPages();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(presetStrip);
    layout->addWidget(lightsTabControl, 1);
    resize(300, 760);
}

tabLighting::~tabLighting() = default;

// ---- construction ---------------------------------------------------------------------------

void tabLighting::buildPresetStrip() {
    presetStrip = new QToolBar(this);
    presetStrip->setObjectName(QStringLiteral("toolStrip1"));
    presetStrip->setIconSize(QSize(16, 16));
    presetLabel = new QLabel(tr("Preset:"), this);
    presetLabel->setObjectName(QStringLiteral("presetLabel"));
    lightingPreset = new zem::DropDownList(this);
    lightingPreset->setObjectName(QStringLiteral("lightingPreset"));
    lightingPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lightingPreset->setMinimumContentsLength(6);
    // The list takes what the strip leaves, so the preset tools stay in view at the dock's width.
    lightingPreset->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    presetStrip->addWidget(presetLabel);
    presetStrip->addWidget(lightingPreset);
    auto tool = [this](const char* name, const char* icon, const QString& tip) {
        QAction* a = presetStrip->addAction(lightingIcon(icon), QString());
        a->setObjectName(QLatin1String(name));
        a->setToolTip(tip);
        return a;
    };
    storePreset = tool("storePreset", "storepreset", tr("Store Preset..."));
    removePreset = tool("removePreset", "removepreset", tr("Remove Preset"));
    saveLightingScheme = tool("saveLightingScheme", "savescheme", tr("Save Lighting Scheme..."));
    openLightingScheme = tool("openLightingScheme", "openscheme", tr("Open Lighting Scheme..."));
    removePreset->setEnabled(false);

    connect(lightingPreset, &QComboBox::currentIndexChanged, this, &tabLighting::lightingPreset_SelectedIndexChanged);
    connect(storePreset, &QAction::triggered, this, &tabLighting::storePreset_Click);
    connect(removePreset, &QAction::triggered, this, &tabLighting::removePreset_Click);
    connect(saveLightingScheme, &QAction::triggered, this, &tabLighting::saveLightingScheme_Click);
    connect(openLightingScheme, &QAction::triggered, this, &tabLighting::openLightingScheme_Click);
    connectDropDown(lightingPreset, true);
}

void tabLighting::connectDropDown(zem::DropDownList* list, bool repaintOnClose) {
    connect(list, &zem::DropDownList::DropDown, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(1);
    });
    connect(list, &zem::DropDownList::DropDownClosed, this, [this, repaintOnClose] {
        if (m_pHost) m_pHost->SetDropDownOpen(0);
        if (repaintOnClose) repaintPanel();
    });
}

void tabLighting::buildAdvancedPage() {
    QWidget* page = advancedTab;
    auto list = [this, page](const char* name, const QStringList& items) {
        auto* l = new zem::DropDownList(page);
        l->setObjectName(QLatin1String(name));
        l->addItems(items);
        connectDropDown(l, false);
        return l;
    };
    Engine = list("Engine", {str(u"Standard", 13), str(u"Path Tracer", 14), str(u"Hybrid", 15)});
    SkyLight = list("SkyLight", {tr("Off"), tr("Auto"), tr("HDRi"), tr("Color and Image")});
    SunLight = list("SunLight", {tr("Off"), tr("On")});
    ArtificialLights = list("ArtificialLights", {tr("Off"), tr("On")});
    Indirect = list("Indirect", {tr("Off"), tr("Interior"), tr("Exterior")});
    indirectBounces = intBox(page, "indirectBounces", 1, 4);
    Ambient = list("Ambient", {tr("High"), tr("Medium"), tr("Low")});
    AmbientMultiplier = numberBox(page, "AmbientMultiplier", 100000);
    Studio = checkBox(page, "Studio", tr("Studio Brightness"));
    AutoDaylight = checkBox(page, "AutoDaylight", tr("Automatic Daylight Portals"));
    MonteCarlo = checkBox(page, "MonteCarlo", tr("Monte Carlo Reflections:"));
    DisableCaustics = checkBox(page, "DisableCaustics", tr("Disable Caustics:"));
    NoTransAlpha = checkBox(page, "NoTransAlpha", tr("No Transparent Object Alpha:"));
    ReflectiveBounces = intBox(page, "ReflectiveBounces", 0, 100);
    RefractiveBounces = intBox(page, "RefractiveBounces", 0, 100);
    LightsPerPass = intBox(page, "LightsPerPass", 1, 10000);
    LightsPerPass->setValue(1);
    Channels = intBox(page, "Channels", 1, 8);
    Channels->setValue(1);
    MaterialGlowChannel = new QComboBox(page);
    MaterialGlowChannel->setObjectName(QStringLiteral("MaterialGlowChannel"));
    MaterialGlowChannel->setEditable(true);
    MaterialGlowChannel->setInsertPolicy(QComboBox::NoInsert);
    MaterialGlowChannel->installEventFilter(this);
    MaterialGlowChannel->lineEdit()->installEventFilter(this);
    ColorBleed = numberBox(page, "ColorBleed", 1);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;
    auto addRow = [&](const char* name, const QString& text, QWidget* control) {
        grid->addWidget(label(page, name, text), row, 0);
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
    Fog = checkBox(fogGroup, "Fog", tr("Enabled"));
    fogScatter = numberBox(fogGroup, "fogScatter", 1);
    MoreFog = new QPushButton(tr("More..."), fogGroup);
    MoreFog->setObjectName(QStringLiteral("MoreFog"));
    auto* fogLayout = new QGridLayout(fogGroup);
    fogLayout->addWidget(Fog, 0, 0, 1, 2);
    fogLayout->addWidget(label(fogGroup, "labelScattering", tr("Scattering:")), 1, 0);
    fogLayout->addWidget(fogScatter, 1, 1);
    fogLayout->addWidget(MoreFog, 2, 1, Qt::AlignRight);
    fogLayout->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    layout->addWidget(fogGroup);
    layout->addStretch(1);

    connect(MaterialGlowChannel, &QComboBox::currentIndexChanged, this,
            &tabLighting::MaterialGlowChannel_SelectedIndexChanged);
    connect(MaterialGlowChannel->lineEdit(), &QLineEdit::textEdited, this,
            &tabLighting::MaterialGlowChannel_TextChanged);
    connect(MoreFog, &QPushButton::clicked, this, &tabLighting::MoreFog_Click);
}

void tabLighting::bindPages() {
    using zem::PresetRule;
    m_advanced.setPresetRule([this](PresetRule rule) { applyPresetRule(rule); });
    m_backgrounds.setPresetRule([this](PresetRule rule) { applyPresetRule(rule); });
    auto& b = m_advanced;
    b.list(Engine, &CKyDoc::Engine, &CKyDoc::SetEngine, kEngineEntries).then([this] {
        EnableLightingAdvancedControls();
        refreshHost();
    });
    b.list(SkyLight, [](const CKyDoc& d) { return d.GetSkyOn() ? std::clamp(d.GetSkyType(), 0, 3) : 0; },
           [](CKyDoc& d, int entry) {
               d.SetSkyOn(entry > 0 ? 1 : 0);
               if (entry > 0) d.SetSkyType(entry);
           })
        .preset(PresetRule::Custom)
        .then([this] { UpdatePages(true, false); });
    b.list(SunLight, [](const CKyDoc& d) { return d.GetSunOn() ? 1 : 0; },
           [](CKyDoc& d, int entry) { d.SetSunOn(std::max(0, entry)); })
        .preset(PresetRule::Custom)
        .then([this] { UpdatePages(false, false); });
    b.list(ArtificialLights, [](const CKyDoc& d) { return d.GetLuminairesOn() ? 1 : 0; },
           [](CKyDoc& d, int entry) { d.SetLuminairesOn(std::max(0, entry)); })
        .preset(PresetRule::Custom)
        .then([this] { UpdatePages(false, true); });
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
        .then([this] { refreshHost(); });
    b.check(MonteCarlo, &CKyDoc::GetMonteCarloReflectionsOn, &CKyDoc::SetMonteCarloReflectionsOn)
        .preset(PresetRule::LeaveScheme);
    b.check(DisableCaustics, &CKyDoc::GetCausticsDisabled, &CKyDoc::SetCausticsDisabled).then([this] {
        refreshHost();
    });
    b.check(NoTransAlpha, &CKyDoc::NoTransparentAlpha, &CKyDoc::SetNoTransparentAlpha);
    b.number(ReflectiveBounces, &CKyDoc::GetReflectiveBounces, &CKyDoc::SetReflectiveBounces)
        .preset(PresetRule::LeaveScheme);
    b.number(RefractiveBounces, &CKyDoc::GetRefractiveBounces, &CKyDoc::SetRefractiveBounces)
        .preset(PresetRule::LeaveScheme);
    b.number(LightsPerPass, &CKyDoc::GetLightsPerPass, &CKyDoc::SetLightsPerPass);
    b.number(Channels, &CKyDoc::NumLightingChannels, &CKyDoc::SetNumLightingChannels).then([this] {
        ChannelsChanged();
    });
    b.number(ColorBleed, &CKyDoc::GetColorBleed, &CKyDoc::SetColorBleed).preset(PresetRule::LeaveScheme);
    b.check(Fog, &CKyDoc::IsFogEnabled, &CKyDoc::EnableFog).then([this] {
        m_pHost->EnableFog(Fog->isChecked() ? 1 : 0);
        fogScatter->setEnabled(Fog->isEnabled() && Fog->isChecked());
        MoreFog->setEnabled(Fog->isEnabled() && Fog->isChecked());
    });
    b.number(fogScatter, &CKyDoc::FogDensity, &CKyDoc::SetFogDensity).then([this] { refreshHost(); });

    m_backgrounds
        .number(bgIntensity, [this](const CKyDoc& d) { return d.GetBgMultiplier(std::clamp(m_bgChannel, 0, 2)); },
                [this](CKyDoc& d, float value) { d.SetBgMultiplier(value, std::clamp(m_bgChannel, 0, 2)); })
        .preset(PresetRule::LeaveScheme);
}

void tabLighting::applyPresetRule(zem::PresetRule rule) {
    if (rule == zem::PresetRule::Custom) SelectCustomPreset();
    else if (rule == zem::PresetRule::LeaveScheme) LeaveStoredScheme();
}

void tabLighting::refreshHost() { m_pHost->RefreshDocument(doc()); }

void tabLighting::buildLightsPage() {
    QWidget* page = lightsTab;
    lightToolbar = new QToolBar(page);
    lightToolbar->setObjectName(QStringLiteral("lightToolbar"));
    lightToolbar->setIconSize(QSize(16, 16));
    // Only "New Light" shows its name: all four names do not fit the dock's width in every
    // language; the others name themselves in their tooltips.
    lightToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto* newMenu = new QMenu(this);
    newMenu->setObjectName(QStringLiteral("newLightMenu"));
    auto item = [newMenu](const char* name, const QString& text) {
        QAction* a = newMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    omniLight = item("omniLight", tr("Omnidirectional <"));
    spotLight = item("spotLight", tr("Spot <"));
    areaLight = item("areaLight", tr("Area <"));
    photometricLight = item("photometricLight", tr("Photometric <"));
    newLightAction = new QAction(lightingIcon("newlight"), tr("New Light"), lightToolbar);
    newLightAction->setObjectName(QStringLiteral("newLight"));
    newLightAction->setMenu(newMenu);
    lightToolbar->addAction(newLightAction);
    newLight = qobject_cast<QToolButton*>(lightToolbar->widgetForAction(newLightAction));
    if (newLight) {
        newLight->setPopupMode(QToolButton::MenuButtonPopup);
        newLight->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The face of the split button opens its menu: it has no command of its own.
    connect(newLightAction, &QAction::triggered, this, [this] {
        if (newLight) newLight->showMenu();
    });

    lightProperties = lightToolbar->addAction(lightingIcon("properties"), tr("Properties"));
    lightProperties->setObjectName(QStringLiteral("lightProperties"));
    lightProperties->setEnabled(false);
    aimLight = lightToolbar->addAction(lightingIcon("aim"), tr("Aim"));
    aimLight->setObjectName(QStringLiteral("aimLight"));
    deleteLight = lightToolbar->addAction(lightingIcon("delete"), tr("Delete"));
    deleteLight->setObjectName(QStringLiteral("deleteLight"));
    aimLight->setEnabled(false);
    deleteLight->setEnabled(false);

    LightList = new QTreeWidget(page);
    LightList->setObjectName(QStringLiteral("LightList"));
    LightList->setRootIsDecorated(false);
    LightList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LightList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LightList->setAllColumnsShowFocus(true);
    LightList->setUniformRowHeights(true);
    LightList->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }") + zem::selectedRowStyle());

    lightContextMenu = new QMenu(this);
    lightContextMenu->setObjectName(QStringLiteral("lightContextMenu"));
    removeLightMenuItem = lightContextMenu->addAction(tr("Remove..."));
    removeLightMenuItem->setObjectName(QStringLiteral("removeLightMenuItem"));
    aimLightMenuItem = lightContextMenu->addAction(tr("Aim Light <"));
    aimLightMenuItem->setObjectName(QStringLiteral("aimLightMenuItem"));
    lightContextMenu->addSeparator();
    propertiesMenuItem = lightContextMenu->addAction(tr("Properties..."));
    propertiesMenuItem->setObjectName(QStringLiteral("propertiesMenuItem"));
    zem::attachContextMenu(LightList, lightContextMenu);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(lightToolbar);
    layout->addWidget(LightList, 1);

    connect(omniLight, &QAction::triggered, this, &tabLighting::omniLight_Click);
    connect(spotLight, &QAction::triggered, this, &tabLighting::spotLight_Click);
    connect(areaLight, &QAction::triggered, this, &tabLighting::areaLight_Click);
    connect(photometricLight, &QAction::triggered, this, &tabLighting::photometricLight_Click);
    connect(aimLight, &QAction::triggered, this, &tabLighting::aimLight_Click);
    connect(deleteLight, &QAction::triggered, this, &tabLighting::deleteLight_Click);
    connect(removeLightMenuItem, &QAction::triggered, this, &tabLighting::removeLightMenuItem_Click);
    connect(aimLightMenuItem, &QAction::triggered, this, &tabLighting::aimLight_Click);
    connect(lightProperties, &QAction::triggered, this, &tabLighting::lightProperties_Click);
    connect(propertiesMenuItem, &QAction::triggered, this, &tabLighting::lightProperties_Click);
    connect(LightList, &QTreeWidget::itemDoubleClicked, this, &tabLighting::LightList_DoubleClick);
    connect(LightList, &QTreeWidget::itemSelectionChanged, this, &tabLighting::LightList_SelectedIndexChanged);
}

void tabLighting::buildBackgroundsPage() {
    QWidget* page = backgroundTab;
    bgChannel = new zem::DropDownList(page);
    bgChannel->setObjectName(QStringLiteral("bgChannel"));
    bgChannel->addItems({tr("Visible"), tr("Reflected"), tr("Refracted")});
    connectDropDown(bgChannel, true);

    bgGroup = new QGroupBox(tr("Properties"), page);
    bgGroup->setObjectName(QStringLiteral("bgGroup"));
    bgType = new zem::DropDownList(bgGroup);
    bgType->setObjectName(QStringLiteral("bgType"));
    connectDropDown(bgType, true);
    bgIntensity = numberBox(bgGroup, "bgIntensity", 1000000000);
    panel1 = new QWidget(bgGroup);
    panel1->setObjectName(QStringLiteral("panel1"));
    auto* panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addStretch(1);

    auto* groupLayout = new QGridLayout(bgGroup);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    groupLayout->addWidget(label(bgGroup, "labelBgType", tr("Type:")), 0, 0);
    groupLayout->addWidget(bgType, 0, 1);
    groupLayout->addWidget(label(bgGroup, "labelBgIntensity", tr("Intensity:")), 1, 0);
    groupLayout->addWidget(bgIntensity, 1, 1);
    groupLayout->addWidget(panel1, 2, 0, 1, 2);
    groupLayout->setColumnStretch(1, 1);
    groupLayout->setRowStretch(2, 1);

    auto* top = new QHBoxLayout();
    top->addWidget(label(page, "labelBgChannel", tr("Channel:")));
    top->addWidget(bgChannel, 1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(bgGroup, 1);

    connect(bgChannel, &QComboBox::currentIndexChanged, this, &tabLighting::bgChannel_SelectedIndexChanged);
    connect(bgType, &QComboBox::currentIndexChanged, this, &tabLighting::bgType_SelectedIndexChanged);
}

void tabLighting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_bLoaded) return;
    m_bLoaded = true;
    tabLighting_Load();
}

void tabLighting::tabLighting_Load() {
    // Every page takes part in the translation, whether the document shows it now or not.
    {
        zem::IgnoreGuard ignore(m_bIgnore);
        for (int i = 0; i < PageCount; ++i) ShowPage(static_cast<Page>(i));
    }
    WinFormsLocalizer::LocalizeForm(this);
    for (int i = 0; i < PageCount; ++i) m_pageTitles[i] = lightsTabControl->tabText(lightsTabControl->indexOf(m_pages[i]));
    if (doc()) {
        zem::IgnoreGuard ignore(m_bIgnore);
        RebuildPages();
    }
}

bool tabLighting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        (watched == MaterialGlowChannel || watched == MaterialGlowChannel->lineEdit()))
        MaterialGlowChannel_Leave();
    return QWidget::eventFilter(watched, event);
}

CKyDoc* tabLighting::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

void tabLighting::repaintPanel() {
    QWidget* panel = this;
    while (panel->parentWidget() && panel->objectName() != QStringLiteral("ControlPanelForm"))
        panel = panel->parentWidget();
    panel->update();
}

// ---- operations of the control panel -------------------------------------------------------

void tabLighting::Reset() { Reset(1); }

void tabLighting::Reset(int bPresets) {
    if (!doc()) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    if (bPresets) RebuildPresets();
    SelectDocumentPreset();
    RebuildPages();
    if (IsPageShown(AdvancedPage)) FillAdvancedPage();
    if (IsPageShown(SunPage)) FillSunPage();
    if (IsPageShown(SkyPage)) FillSkyPage();
    if (IsPageShown(LightsPage)) UpdateLightingLights();
    FillBackgroundsPage();
}

void tabLighting::AddPreset(const QString& name) {
    QSignalBlocker quiet(lightingPreset);
    lightingPreset->addItem(name);
}

void tabLighting::UpdateLightingLights() {
    lightToolbar->show();
    LightList->clear();
    LightList->setColumnCount(5);
    LightList->setHeaderLabels({str(u"On", 8), str(u"Name", 9), str(u"Pattern", 10), str(u"Output", 11),
                                str(u"Strength", 12)});
    const int widths[] = {30, 160, 80, 60, 60};
    for (int column = 0; column < 5; ++column) LightList->setColumnWidth(column, widths[column]);
    if (m_pHost) m_pHost->ListLights(m_pHost->GetDoc());
    fitLightColumns();
}

void tabLighting::fitLightColumns() {
    if (LightList->columnCount() <= StrengthColumn) return;
    // Only luminaires have a strength: the column shows when one is listed.
    bool strengths = false;
    for (int i = 0; i < LightList->topLevelItemCount() && !strengths; ++i)
        strengths = !LightList->topLevelItem(i)->text(StrengthColumn).isEmpty();
    LightList->setColumnHidden(StrengthColumn, !strengths);
    // Pattern, output and strength show whole; the name takes what is left of the list's width
    // (cut names have their tooltip).
    int used = 0;
    for (int column : {OnColumn, PatternColumn, OutputColumn, StrengthColumn}) {
        if (LightList->isColumnHidden(column)) continue;
        LightList->resizeColumnToContents(column);
        used += LightList->columnWidth(column);
    }
    LightList->setColumnWidth(NameColumn, std::max(60, LightList->viewport()->width() - used));
}

void tabLighting::AddLightRow(QTreeWidgetItem* row) {
    for (int column = 0; column < row->columnCount(); ++column) row->setToolTip(column, row->text(column));
    LightList->addTopLevelItem(row);
    fitLightColumns();
}

int tabLighting::RowId(const QTreeWidgetItem* row) {
    return row->data(OnColumn, Qt::UserRole).toInt();
}

void tabLighting::SetRowId(QTreeWidgetItem* row, int Id) {
    row->setData(OnColumn, Qt::UserRole, Id);
}

QStringList tabLighting::LightRowTexts(const CKyLight& light) {
    const bool luminaire = (light.m_Flags & CKyLight::kLuminaire) != 0;
    QString pattern;
    if (luminaire) {
        pattern = str(u"Luminaire", 198);
    } else {
        switch (light.Distribution()) {
            case CKyLight::kDiffuse: pattern = str(u"Diffuse", 199); break;
            case CKyLight::kSpot: pattern = str(u"Spot", 200); break;
            case CKyLight::kPhotometric: pattern = tr("Photometry File"); break;
            default: pattern = str(u"Omnidirectional", 202); break;
        }
    }
    QString output;
    if (!luminaire) {
        const bool watts = (light.m_Flags & CKyLight::kIncandescentWatts) != 0;
        output = watts ? QString::asprintf("%.1f%s", light.Flux() / 17.0, "W")
                       : QString::asprintf("%.1f%s", static_cast<double>(light.Flux()), "Lm");
    }
    const QString strength =
        luminaire ? QString::asprintf("%.2f", static_cast<double>(light.m_Strength)) : QString();
    return {light.IsOn() ? QStringLiteral("X") : QString(), QString::fromStdU16String(light.Name()), pattern,
            output, strength};
}

QTreeWidgetItem* tabLighting::findRow(int Id) const {
    for (int i = 0; i < LightList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LightList->topLevelItem(i);
        if (RowId(row) == Id) return row;
    }
    return nullptr;
}

void tabLighting::SelectLight(int Id, int bSelect) {
    zem::IgnoreGuard noPick(m_bNoPick);
    if (QTreeWidgetItem* row = findRow(Id)) row->setSelected(bSelect != 0);
}

void tabLighting::SelectAllLights(int bSelect) {
    zem::IgnoreGuard noPick(m_bNoPick);
    for (int i = 0; i < LightList->topLevelItemCount(); ++i)
        LightList->topLevelItem(i)->setSelected(bSelect != 0);
}

int tabLighting::RemoveLight(int Id) {
    QTreeWidgetItem* row = findRow(Id);
    if (!row) return 0;
    delete row;
    return 1;
}

void tabLighting::tabLighting_InitChannels() {
    if (m_pSunForm) m_pSunForm->InitChannels();
    if (pHdrForm) pHdrForm->InitChannels();
    if (!doc()) return;
    FillGlowChannels();
}

// ---- presets --------------------------------------------------------------------------------

void tabLighting::RebuildPresets() {
    // Refilling the list is no choice of the user's: the document's preset stays as it is.
    {
        QSignalBlocker quiet(lightingPreset);
        lightingPreset->clear();
        lightingPreset->addItems({str(u"Studio", 16), str(u"Exterior", 17), str(u"Interior Daylight", 18),
                                  str(u"Interior Lighting", 19), str(u"<Custom>", 20)});
    }
    if (m_pHost) m_pHost->ListLightingSchemes();
    EnablePresetButtons();
}

int tabLighting::FindPreset(const QString& name) const {
    for (int i = CustomEntry; i < lightingPreset->count(); ++i)
        if (lightingPreset->itemText(i) == name) return i;
    return -1;
}

void tabLighting::SelectDocumentPreset() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (d->m_LightingPreset == kPresetCodes[i]) index = i;
    if (index < 0) {
        index = FindPreset(fromText(d->LightingPresetName()));
        if (index < 0) index = CustomEntry;
    }
    if (lightingPreset->currentIndex() == index) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(index);
}

void tabLighting::SelectCustomPreset() {
    zem::IgnoreGuard ignore(m_bIgnore);
    if (lightingPreset->currentIndex() == CustomEntry) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(CustomEntry);
}

void tabLighting::LeaveStoredScheme() {
    if (lightingPreset->currentIndex() > CustomEntry) SelectCustomPreset();
}

void tabLighting::EnablePresetButtons() { removePreset->setEnabled(lightingPreset->currentIndex() > CustomEntry); }

void tabLighting::lightingPreset_SelectedIndexChanged() {
    const int index = lightingPreset->currentIndex();
    EnablePresetButtons();
    CKyDoc* d = doc();
    if (!d) return;
    if (index == -1 || index == CustomEntry) {
        d->SetLightingPresetName(u"");
        d->m_LightingPreset = CKyDoc::kPresetCustom;
    }
    if (m_bIgnore || index < 0 || index == CustomEntry) return;
    ApplyPreset(index);
}

void tabLighting::ApplyPreset(int index) {
    if (index < CustomEntry) {
        CKyDoc* d = doc();
        d->m_LightingPreset = kPresetCodes[index];
        d->SetLightingFromPreset(-1);
        d->SetLightingPresetName(u"");
    } else {
        const QString name = lightingPreset->itemText(index);
        const int loaded = m_pHost->LoadLightingScheme(utf16(name));
        CKyDoc* d = doc();
        if (loaded) d->SetLightingPresetName(text16(name.left(kMaxPresetNameChars)));
        d->m_LightingPreset = CKyDoc::kPresetCustom;
    }
    m_pHost->RefreshDocument(doc());
    Reset(0);
    repaintPanel();
}

void tabLighting::storePreset_Click() {
    if (!doc()) return;
    NameForm dialog(this);
    dialog.setWindowTitle(str(u"Preset Name", 21));
    for (int i = CustomEntry; i < lightingPreset->count(); ++i) dialog.comboBox1->addItem(lightingPreset->itemText(i));
    // The list offers the stored names to overwrite; the box itself starts empty.
    dialog.comboBox1->setCurrentIndex(-1);
    dialog.comboBox1->setEditText(QString());
    QString name;
    while (name.isEmpty()) {
        if (dialog.exec() != QDialog::Accepted) return;
        name = dialog.Name();
        while (name.endsWith(QChar(u'\0'))) name.chop(1);
        if (IsReservedPresetName(name)) {
            zem::dialogs().warning(this, str(u"Preset Name", 21),
                                   str(u"\"%1\" is the name of a built-in entry. Please choose another name.", 519).arg(name));
            name.clear();
        }
    }
    if (!m_pHost->SaveLightingScheme(utf16(name))) return;
    doc()->SetLightingPresetName(text16(name.left(kMaxPresetNameChars)));
    RebuildPresets();
    const int index = FindPreset(name);
    if (index < 0) return;
    if (lightingPreset->currentIndex() == index) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(index);
}

bool tabLighting::IsReservedPresetName(const QString& name) const {
    // The built-in presets and "<Custom>" are list entries, not schemes: a scheme of one of
    // their names could never be selected or removed.
    for (int i = 0; i <= CustomEntry && i < lightingPreset->count(); ++i)
        if (lightingPreset->itemText(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

void tabLighting::removePreset_Click() {
    const int index = lightingPreset->currentIndex();
    if (index <= CustomEntry || !m_pHost) return;
    m_pHost->DeleteLightingScheme(utf16(lightingPreset->itemText(index)));
    {
        QSignalBlocker quiet(lightingPreset);
        lightingPreset->removeItem(index);
    }
    if (lightingPreset->currentIndex() == CustomEntry) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(CustomEntry);
}

void tabLighting::saveLightingScheme_Click() {
    CKyDoc* d = doc();
    if (!d) return;
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().saveFile(this, tr("Save Lighting Scheme"), saveLightingSchemePath,
                                       zem::qtFileFilter(str(u"Lighting Schemes(*.ZemLighting)|*.zemLighting", 61)));
    }
    if (path.isEmpty()) return;
    saveLightingSchemePath = zem::folderOf(path);
    CKyXmlWriter writer;
    const bool written = writer.Init(text16(path), 0, -1) && d->WriteLightingScheme(writer) && writer.Close();
    if (!written)
        zem::dialogs().warning(this, str(u"Lighting Scheme Not Saved", 249),
                               str(u"The lighting scheme could not be written. A file that was there before is "
                                   u"unchanged.",
                                   250));
}

void tabLighting::openLightingScheme_Click() {
    if (!doc()) return;
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, tr("Open Lighting Scheme"), openLightingSchemePath,
                                       zem::qtFileFilter(str(u"Lighting Schemes(*.ZemLighting)|*.zemLighting", 61)));
    }
    if (path.isEmpty()) return;
    openLightingSchemePath = zem::folderOf(path);
    CKyXmlReader reader;
    // A file that is not a scheme of this version is refused whole: the lighting stays as it was.
    if (!reader.Init(text16(path)) || !doc()->ReadLightingScheme(reader)) {
        zem::dialogs().warning(this, str(u"Lighting Scheme Not Opened", 231),
                               str(u"The file is not a lighting scheme this version can read. The lighting has not "
                                   u"been changed.",
                                   232));
        return;
    }
    m_pHost->RefreshDocument(doc());
    Reset();
}

// ---- sub-pages ------------------------------------------------------------------------------

bool tabLighting::IsPageAdmitted(Page page) const {
    CKyDoc* d = doc();
    if (!d) return page == BackgroundsPage || page == AdvancedPage;
    const bool sky = d->GetSkyOn() != 0;
    switch (page) {
        case SunPage: return d->GetSunOn() != 0 || (sky && d->GetSkyType() == CKyDoc::kSkyAuto);
        case SkyPage: return sky && d->GetSkyType() != CKyDoc::kSkyAuto;
        case LightsPage: return d->GetLuminairesOn() != 0;
        default: return true;
    }
}

bool tabLighting::IsPageShown(Page page) const { return lightsTabControl->indexOf(m_pages[page]) >= 0; }

void tabLighting::ShowPage(Page page) {
    if (!IsPageShown(page)) lightsTabControl->addTab(m_pages[page], m_pageTitles[page]);
}

void tabLighting::HidePage(Page page) {
    const int index = lightsTabControl->indexOf(m_pages[page]);
    if (index < 0) return;
    m_pageTitles[page] = lightsTabControl->tabText(index);
    lightsTabControl->removeTab(index);
}

void tabLighting::RebuildPages() {
    for (int i = 0; i < PageCount; ++i) HidePage(static_cast<Page>(i));
    for (int i = 0; i < PageCount; ++i)
        if (IsPageAdmitted(static_cast<Page>(i))) ShowPage(static_cast<Page>(i));
}

void tabLighting::UpdatePages(bool skyChanged, bool lightsChanged) {
    bool lightsAdded = false;
    for (int i = 0; i < PageCount; ++i) {
        const Page page = static_cast<Page>(i);
        const bool admitted = IsPageAdmitted(page);
        if (!admitted) HidePage(page);
        else if (!IsPageShown(page)) {
            ShowPage(page);
            if (page == LightsPage) lightsAdded = true;
        }
    }
    if (IsPageShown(SunPage)) FillSunPage();
    if (skyChanged && IsPageShown(SkyPage)) FillSkyPage();
    if (lightsAdded) UpdateLightingLights();
    if (lightsChanged) lightsTabControl->setCurrentIndex(0);
}

void tabLighting::FillSunPage() {
    if (!doc()) return;
    if (!m_pSunForm) {
        m_pSunForm = new SunForm2();
        connect(m_pSunForm, &SunForm2::SunChanged, this, &tabLighting::BackgroundChanged);
    }
    m_pSunForm->m_pHost = m_pHost;
    if (m_pSunForm->parentWidget() != sunTab) placeForm(sunTab, m_pSunForm);
    m_pSunForm->Reset();
}

void tabLighting::FillSkyPage() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    emptyPanel(skyTab);
    if (d->GetSkyType() == CKyDoc::kSkyImage) {
        d->SetSkyType(CKyDoc::kSkyColorAndImage);
        d->SetUseBackgroundImage(1, CKyDoc::kTargetSky);
    }
    if (d->GetSkyType() == CKyDoc::kSkyHdr) {
        auto* form = new HdrSkyForm();
        form->m_Which = CKyDoc::kTargetSky;
        form->m_pHost = m_pHost;
        connect(form, &HdrSkyForm::BackgroundChanged, this, &tabLighting::BackgroundChanged);
        placeForm(skyTab, form);
        form->Reset();
        pHdrForm = form;
    } else if (d->GetSkyType() == CKyDoc::kSkyColorAndImage) {
        auto* form = new ColorSkyForm();
        form->m_Which = CKyDoc::kTargetSky;
        form->m_pHost = m_pHost;
        form->m_HasIntensity = 1;
        connect(form, &ColorSkyForm::BackgroundChanged, this, &tabLighting::BackgroundChanged);
        placeForm(skyTab, form);
        form->Reset();
    }
}

void tabLighting::FillAdvancedPage() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    EnableLightingAdvancedControls();
    m_advanced.fill();
    const int engine = d->Engine();
    indirectBounces->setEnabled(d->GetIndirectLightingOn() != 0 || engine == CKyDoc::kEnginePathTracer);
    MaterialGlowChannel->setEnabled(d->NumLightingChannels() > 1);
    {
        QSignalBlocker quiet(MaterialGlowChannel);
        MaterialGlowChannel->setCurrentIndex(-1);
    }
    FillGlowChannels();
    const int glow = std::clamp(d->GlowChannel(), 0, std::max(0, MaterialGlowChannel->count() - 1));
    MaterialGlowChannel->setCurrentIndex(MaterialGlowChannel->count() > 0 ? glow : -1);
}

void tabLighting::EnableLightingAdvancedControls() {
    CKyDoc* d = doc();
    if (!d) return;
    const int engine = d->Engine();
    const bool standard = engine != CKyDoc::kEnginePathTracer && engine != CKyDoc::kEngineHybrid;
    for (QWidget* control : {static_cast<QWidget*>(AutoDaylight), static_cast<QWidget*>(Indirect),
                             static_cast<QWidget*>(Ambient), static_cast<QWidget*>(AmbientMultiplier),
                             static_cast<QWidget*>(MonteCarlo), static_cast<QWidget*>(LightsPerPass)})
        control->setEnabled(standard);
    indirectBounces->setEnabled(d->GetIndirectLightingOn() != 0 || engine == CKyDoc::kEnginePathTracer);
    Fog->setEnabled(!standard);
    const bool fogControls = !standard && d->IsFogEnabled() != 0;
    fogScatter->setEnabled(fogControls);
    MoreFog->setEnabled(fogControls);
}

void tabLighting::FillGlowChannels() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    const int selected = MaterialGlowChannel->currentIndex();
    MaterialGlowChannel->setCurrentIndex(-1);
    MaterialGlowChannel->clear();
    const int count = std::clamp(d->NumLightingChannels(), 0, 8);
    for (int i = 0; i < count; ++i) MaterialGlowChannel->addItem(QString::fromStdU16String(d->ChannelName(i)));
    if (count > 0) MaterialGlowChannel->setCurrentIndex(std::clamp(selected, 0, count - 1));
    m_GlowTextChanged = 0;
}

void tabLighting::FillBackgroundsPage() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    const int channel = std::clamp(m_bgChannel, 0, 2);
    bgChannel->setCurrentIndex(channel);
    m_backgrounds.fill();
    emptyPanel(panel1);
    bgType->clear();
    bgType->addItems({str(u"Color and Image", 22), str(u"Hdri", 27), str(u"Sky", 28)});
    if (channel != VisibleChannel) bgType->addItem(str(u"Visible", 29));

    int entry = -1;  // -1: the channel's own background
    if (channel == VisibleChannel) {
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
    if (d->GetBackgroundType(channel) == CKyDoc::kBgImage) {
        d->SetBackgroundType(CKyDoc::kBgColor, channel);
        d->SetUseBackgroundImage(1, channel);
    }
    if (d->GetBackgroundType(channel) == CKyDoc::kBgColor) {
        bgType->setCurrentIndex(BgColorAndImage);
        auto* form = new ColorSkyForm();
        form->m_Which = channel;
        form->m_pHost = m_pHost;
        form->m_HasIntensity = 0;
        connect(form, &ColorSkyForm::BackgroundChanged, this, &tabLighting::BackgroundChanged);
        placeForm(panel1, form);
        form->Reset();
    } else {
        bgType->setCurrentIndex(BgHdri);
        auto* form = new HdrBgForm();
        form->m_Which = channel;
        form->m_pHost = m_pHost;
        connect(form, &HdrBgForm::BackgroundChanged, this, &tabLighting::BackgroundChanged);
        placeForm(panel1, form);
        form->Reset();
    }
}

// ---- Advanced page handlers -----------------------------------------------------------------

void tabLighting::ChannelsChanged() {
    if (m_pSunForm) m_pSunForm->Reset();
    if (IsPageShown(SkyPage)) FillSkyPage();
    MaterialGlowChannel->setEnabled(doc()->NumLightingChannels() > 1);
    FillGlowChannels();
}

void tabLighting::MaterialGlowChannel_SelectedIndexChanged() {
    if (m_bIgnore || !doc()) return;
    const int index = MaterialGlowChannel->currentIndex();
    if (index >= 0) doc()->SetGlowChannel(index);
}

void tabLighting::MaterialGlowChannel_TextChanged() {
    if (m_bIgnore) return;
    m_GlowTextChanged = 1;
}

void tabLighting::MaterialGlowChannel_Leave() {
    if (!m_GlowTextChanged || !doc()) return;
    m_GlowTextChanged = 0;
    doc()->SetChannelName(doc()->GlowChannel(), text16(MaterialGlowChannel->currentText()));
    m_pHost->ChannelNamesChanged();
}

void tabLighting::MoreFog_Click() {
    if (!doc()) return;
    FogForm dialog(this);
    dialog.Fill(*doc());
    if (dialog.exec() != QDialog::Accepted) return;
    // Every fog value, the colour included, is in the document before the host refreshes it.
    dialog.Apply(*doc());
    m_pHost->RefreshDocument(doc());
    zem::IgnoreGuard ignore(m_bIgnore);
    fogScatter->setValue(dialog.fogScatter->value());
}

void tabLighting::BackgroundChanged(QObject*) {
    if (m_bIgnore) return;
    LeaveStoredScheme();
    // The sun and the backgrounds are saved with the drawing.
    if (m_pHost && doc()) m_pHost->RefreshDocument(doc());
}

// ---- Backgrounds page handlers --------------------------------------------------------------

void tabLighting::bgChannel_SelectedIndexChanged() {
    if (m_bIgnore) return;
    m_bgChannel = std::max(0, bgChannel->currentIndex());
    FillBackgroundsPage();
}

void tabLighting::bgType_SelectedIndexChanged() {
    if (m_bIgnore || !doc()) return;
    const int entry = bgType->currentIndex();
    if (entry < 0) return;
    SelectCustomPreset();
    CKyDoc* d = doc();
    const int channel = std::clamp(m_bgChannel, 0, 2);
    const bool own = entry == BgColorAndImage || entry == BgHdri;
    if (channel == VisibleChannel) {
        d->SetCustomVisibleSkyOn(own ? 1 : 0);
    } else if (channel == ReflectedChannel) {
        d->SetCustomReflectedSkyOn(own ? 1 : entry == BgSky ? 0 : 2);
    } else {
        d->SetCustomRefractedSkyOn(own ? 1 : entry == BgSky ? 2 : 0);
    }
    if (entry == BgColorAndImage) d->SetBackgroundType(CKyDoc::kBgColor, channel);
    else if (entry == BgHdri) d->SetBackgroundType(CKyDoc::kBgHdrSpherical, channel);
    FillBackgroundsPage();
}

// ---- Lights page ----------------------------------------------------------------------------

std::vector<int> tabLighting::SelectedIds() const {
    std::vector<int> ids;
    for (int i = 0; i < LightList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LightList->topLevelItem(i);
        if (row->isSelected()) ids.push_back(RowId(row));
    }
    return ids;
}

void tabLighting::LightList_SelectedIndexChanged() {
    std::vector<int> ids = SelectedIds();
    deleteLight->setEnabled(!ids.empty());
    lightProperties->setEnabled(!ids.empty());
    aimLight->setEnabled(ids.size() == 1);
    if (m_bIgnore || m_bNoPick || ids.empty() || !m_pHost) return;
    m_pHost->SelectLights(m_pHost->GetDoc(), static_cast<int>(ids.size()), ids.data());
}

void tabLighting::NewLight(int distribution) {
    if (!doc()) return;
    CKyLight light;
    light.SetGeometry(CKyLight::kFromDrawing);
    light.SetDistribution(distribution);
    if (distribution == CKyLight::kPhotometric) {
        QString path;
        {
            zem::CurrentFolderKeeper keeper;
            path = zem::dialogs().openFile(this, QString(), iesPath,
                                           zem::qtFileFilter(str(u"IES File(*.ies)|*.ies", 30)));
        }
        if (path.isEmpty()) return;
        iesPath = zem::folderOf(path);
        if (!light.LoadGoniometry(text16(path))) return;
    }
    m_pHost->AddLight(doc(), light);
}

void tabLighting::omniLight_Click() { NewLight(CKyLight::kOmni); }
void tabLighting::spotLight_Click() { NewLight(CKyLight::kSpot); }
void tabLighting::areaLight_Click() { NewLight(CKyLight::kDiffuse); }
void tabLighting::photometricLight_Click() { NewLight(CKyLight::kPhotometric); }

void tabLighting::RemoveOrDeleteSelected() {
    const std::vector<int> ids = SelectedIds();
    if (ids.empty() || !doc()) return;
    DeleteLightForm dialog(this);
    const int result = dialog.exec();
    if (result == DeleteLightForm::kDelete) {
        for (int Id : ids) m_pHost->DeleteLight(doc(), Id);
    } else if (result == QDialog::Accepted) {
        for (int Id : ids) {
            m_pHost->RemoveLightInfo(doc(), Id);
            RemoveLight(Id);
        }
    }
}

void tabLighting::deleteLight_Click() { RemoveOrDeleteSelected(); }
void tabLighting::removeLightMenuItem_Click() { RemoveOrDeleteSelected(); }

void tabLighting::AimFirstSelected() {
    const std::vector<int> ids = SelectedIds();
    if (ids.empty() || !doc()) return;
    CKyLight light;
    m_pHost->GetLight(doc(), ids.front(), light);
    m_pHost->AimLight(doc(), ids.front(), light);
}

void tabLighting::aimLight_Click() { AimFirstSelected(); }

void tabLighting::EditSelectedLights() {
    std::vector<int> ids = SelectedIds();
    if (ids.empty() || !doc()) return;
    if (ids.size() > static_cast<size_t>(kMaxEditedLights)) ids.resize(kMaxEditedLights);
    std::vector<CKyLight> lights(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) m_pHost->GetLight(doc(), ids[i], lights[i]);
    LightPropsForm dialog(this);
    dialog.m_pHost = m_pHost;
    dialog.Init(lights.data(), static_cast<int>(lights.size()));
    if (dialog.exec() != QDialog::Accepted) return;
    for (size_t i = 0; i < ids.size(); ++i) {
        m_pHost->SetLight(doc(), ids[i], lights[i]);
        if (QTreeWidgetItem* row = findRow(ids[i])) {
            const QStringList texts = LightRowTexts(lights[i]);
            for (int column = 0; column < texts.size(); ++column) {
                row->setText(column, texts[column]);
                row->setToolTip(column, texts[column]);
            }
        }
    }
}

void tabLighting::lightProperties_Click() { EditSelectedLights(); }

void tabLighting::LightList_DoubleClick() {
    if (!LightList->selectedItems().isEmpty()) EditSelectedLights();
}
