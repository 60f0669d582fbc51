#include "tabLighting.h"

#include "lighting/tab/AdvancedPage.h"
#include "lighting/tab/BackgroundsPage.h"
#include "lighting/tab/LightsPage.h"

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
#include "shell/FileFilter.h"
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

// fromUtf16 without a length reads up to the terminating zero and copies, so the QString does not
// depend on the buffer that LocalizeString returned.
QString str(const char16_t* english, int id) {
    return QString::fromUtf16(ZemStringTable::LocalizeString(english, id));
}

// The view points into the QString's own buffer and must not outlive it. A temporary such as
// name.left(n) lives to the end of the full expression, so it can be passed straight into a call,
// but the view must not be kept in a variable.
std::u16string_view text16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Gives the zero-terminated form for calls that take a pointer without a length. Like the view
// from text16, it is valid only while the string exists and stays unchanged.
const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

QString fromText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Preset codes of the built-in entries 0 to 3 of the preset list.
constexpr int kPresetCodes[] = {CKyDoc::kPresetStudio, CKyDoc::kPresetExterior,
                                CKyDoc::kPresetInteriorDaylight, CKyDoc::kPresetInteriorLighting};

QIcon lightingIcon(const char* name) {
    return QIcon(QStringLiteral(":/zem/lighting/%1.svg").arg(QLatin1String(name)));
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
    // The sun and sky pages hold the form of the document's sun or sky.
    sunTab = new QWidget();
    skyTab = new QWidget();
    for (QWidget* page : {sunTab, skyTab}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addStretch(1);
    }
    lightsTab = new ::LightsPage(m_context);
    backgroundTab = new ::BackgroundsPage(m_context);
    advancedTab = new ::AdvancedPage(m_context);
    m_pages[SunPage] = sunTab;
    m_pages[SkyPage] = skyTab;
    m_pages[LightsPage] = lightsTab;
    m_pages[BackgroundsPage] = backgroundTab;
    m_pages[AdvancedPage] = advancedTab;
    for (int i = 0; i < PageCount; ++i) {
        m_pages[i]->setObjectName(QLatin1String(names[i]));
        m_pageTitles[i] = titles[i];
        lightsTabControl->addTab(m_pages[i], titles[i]);
    }
    connect(advancedTab, &::AdvancedPage::SourcesChanged, this, &tabLighting::UpdatePages);
    connect(advancedTab, &::AdvancedPage::LightingChannelsChanged, this, &tabLighting::ChannelsChanged);
    connect(backgroundTab, &::BackgroundsPage::BackgroundChanged, this, &tabLighting::BackgroundChanged);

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
    zem::connectDropDown(lightingPreset, m_context, true);
}

void tabLighting::applyPresetRule(zem::PresetRule rule) {
    if (rule == zem::PresetRule::Custom) SelectCustomPreset();
    else if (rule == zem::PresetRule::LeaveScheme) LeaveStoredScheme();
}

void tabLighting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tab can be hidden and shown many times; the loading step must run once, since it adds
    // all pages and localizes them.
    if (m_bLoaded) return;
    m_bLoaded = true;
    tabLighting_Load();
}

void tabLighting::tabLighting_Load() {
    // Every page takes part in the translation, whether the document shows it now or not.
    {
        // Adding tabs changes controls without the user's doing, so the guard keeps the handlers
        // from writing to the document.
        zem::IgnoreGuard ignore(m_bIgnore);
        for (int i = 0; i < PageCount; ++i) ShowPage(static_cast<Page>(i));
    }
    WinFormsLocalizer::LocalizeForm(this);
    // Keeps the localized titles, because a hidden page has no tab to read its text from. indexOf
    // finds each page here since all were shown just above; this must therefore come before
    // RebuildPages.
    for (int i = 0; i < PageCount; ++i) m_pageTitles[i] = lightsTabControl->tabText(lightsTabControl->indexOf(m_pages[i]));
    if (doc()) {
        zem::IgnoreGuard ignore(m_bIgnore);
        RebuildPages();
    }
}

// Null without a host or without an open document. A non-null result also proves that m_pHost is
// set, which is why code that has checked doc() uses m_pHost without a test of its own.
CKyDoc* tabLighting::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

// Climbs the parents until it meets the widget named "ControlPanelForm" and redraws that. If there
// is none on the way, the loop ends at the topmost parent, which is redrawn instead.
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
    if (IsPageShown(AdvancedPage)) advancedTab->Fill();
    if (IsPageShown(SunPage)) FillSunPage();
    if (IsPageShown(SkyPage)) FillSkyPage();
    if (IsPageShown(LightsPage)) UpdateLightingLights();
    backgroundTab->Fill();
}

// Adding the first item to an empty combo box makes Qt select it, so signals are blocked to keep
// that from looking like a choice.
void tabLighting::AddPreset(const QString& name) {
    QSignalBlocker quiet(lightingPreset);
    lightingPreset->addItem(name);
}

void tabLighting::UpdateLightingLights() { lightsTab->UpdateLightingLights(); }

void tabLighting::AddLightRow(QTreeWidgetItem* row) { lightsTab->AddLightRow(row); }

int tabLighting::RowId(const QTreeWidgetItem* row) {
    // The light's id is kept as user data on the first column. A row that was never given one
    // reads as 0, because an empty QVariant converts to 0.
    return row->data(OnColumn, Qt::UserRole).toInt();
}

void tabLighting::SetRowId(QTreeWidgetItem* row, int Id) {
    row->setData(OnColumn, Qt::UserRole, Id);
}

QStringList tabLighting::LightRowTexts(const CKyLight& light, const QString& photometricName) {
    const bool luminaire = (light.m_Flags & CKyLight::kLuminaire) != 0;
    QString pattern;
    if (luminaire) {
        pattern = str(u"Luminaire", 198);
    } else {
        switch (light.Distribution()) {
            case CKyLight::kDiffuse: pattern = str(u"Diffuse", 199); break;
            case CKyLight::kSpot: pattern = str(u"Spot", 200); break;
            case CKyLight::kPhotometric:
                pattern = photometricName.isEmpty() ? tr("Photometry File") : photometricName;
                break;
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

void tabLighting::SelectLight(int Id, int bSelect) { lightsTab->SelectLight(Id, bSelect); }

void tabLighting::SelectAllLights(int bSelect) { lightsTab->SelectAllLights(bSelect); }

int tabLighting::RemoveLight(int Id) { return lightsTab->RemoveLight(Id); }

void tabLighting::ShowFog(bool on) { advancedTab->ShowFog(on); }

const zem::SettingBindings<CKyDoc>& tabLighting::AdvancedBindings() const { return advancedTab->Bindings(); }

const zem::SettingBindings<CKyDoc>& tabLighting::BackgroundBindings() const { return backgroundTab->Bindings(); }

void tabLighting::tabLighting_InitChannels() {
    if (m_pSunForm) m_pSunForm->InitChannels();
    if (pHdrForm) pHdrForm->InitChannels();
    if (!doc()) return;
    advancedTab->FillGlowChannels();
}

// ---- presets --------------------------------------------------------------------------------

void tabLighting::RebuildPresets() {
    // Refilling the list is no choice of the user's: the document's preset stays as it is.
    {
        QSignalBlocker quiet(lightingPreset);
        lightingPreset->clear();
        // The first four entries must match kPresetCodes index by index, since ApplyPreset and
        // SelectDocumentPreset translate between the two. "<Custom>" follows as entry 4, and
        // stored schemes come after it.
        lightingPreset->addItems({str(u"Studio", 16), str(u"Exterior", 17), str(u"Interior Daylight", 18),
                                  str(u"Interior Lighting", 19), str(u"<Custom>", 20)});
    }
    if (m_pHost) m_pHost->ListLightingSchemes();
    // The blocked signals also kept the handler from setting the Remove button, so it is set here
    // from the entry that is now current.
    EnablePresetButtons();
}

int tabLighting::FindPreset(const QString& name) const {
    // Starts at CustomEntry and passes over the built-in entries, so a stored scheme that is named
    // like one, such as "Studio", is found at its own place.
    for (int i = CustomEntry; i < lightingPreset->count(); ++i)
        if (lightingPreset->itemText(i) == name) return i;
    return -1;
}

// Shows the preset the document is on. A built-in code decides first; otherwise the stored scheme
// name is looked up, and if no entry bears it "<Custom>" is selected. The guard stops the handler
// short of ApplyPreset, so the preset is displayed and not applied again.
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
    // Qt sends currentIndexChanged only if the index really changes. When the entry is already
    // current the handler is called directly, so that the buttons and the custom state are still
    // brought up to date.
    if (lightingPreset->currentIndex() == index) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(index);
}

// Moves the list and the document to "<Custom>" after a manual change. The work is done by the
// handler, which clears the preset name and sets the custom code; the guard keeps it from going
// further.
void tabLighting::SelectCustomPreset() {
    zem::IgnoreGuard ignore(m_bIgnore);
    if (lightingPreset->currentIndex() == CustomEntry) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(CustomEntry);
}

// The milder form of SelectCustomPreset: it gives up a stored scheme but leaves a built-in preset
// selected. With entry 1, Exterior, nothing happens; with entry 6, a stored scheme, the list goes
// to "<Custom>".
void tabLighting::LeaveStoredScheme() {
    if (lightingPreset->currentIndex() > CustomEntry) SelectCustomPreset();
}

void tabLighting::EnablePresetButtons() { removePreset->setEnabled(lightingPreset->currentIndex() > CustomEntry); }

// Runs for the user's choices as well as for selections made in code. The buttons and the custom
// state are updated in both cases, but a preset is applied only when m_bIgnore is clear.
void tabLighting::lightingPreset_SelectedIndexChanged() {
    const int index = lightingPreset->currentIndex();
    EnablePresetButtons();
    CKyDoc* d = doc();
    if (!d) return;
    // No selection counts as custom too. Clearing the name matters because SelectDocumentPreset
    // would otherwise find the old scheme again by it.
    if (index == -1 || index == CustomEntry) {
        d->SetLightingPresetName(u"");
        d->m_LightingPreset = CKyDoc::kPresetCustom;
    }
    if (m_bIgnore || index < 0 || index == CustomEntry) return;
    ApplyPreset(index);
}

// Applies a built-in preset by its code, or a stored scheme through the host by its name. Entries
// below CustomEntry index kPresetCodes; the caller has already turned away -1 and CustomEntry
// itself.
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
        // A stored scheme has the custom code and is recognized by its name alone. If loading
        // fails the document keeps its earlier name, and Reset(0) selects the entry that belongs
        // to it.
        if (loaded) d->SetLightingPresetName(text16(name.left(kMaxPresetNameChars)));
        d->m_LightingPreset = CKyDoc::kPresetCustom;
    }
    m_pHost->RefreshDocument(doc());
    // The preset may have switched the sun, sky or lights, so the tabs and their contents are
    // rebuilt. Reset holds m_bIgnore, so selecting the entry again does not lead back here.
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
    // Only entries after "<Custom>" are stored schemes; the built-in ones cannot be removed.
    if (index <= CustomEntry || !m_pHost) return;
    m_pHost->DeleteLightingScheme(utf16(lightingPreset->itemText(index)));
    {
        // Removing the current entry makes Qt select a neighbour, which could be another stored
        // scheme. With signals blocked, that scheme is not applied by accident.
        QSignalBlocker quiet(lightingPreset);
        lightingPreset->removeItem(index);
    }
    // When the only stored scheme, entry 5, is removed, Qt falls back to entry 4, which is already
    // "<Custom>". setCurrentIndex would then send no signal, so the handler is called directly to
    // clear the document's preset name.
    if (lightingPreset->currentIndex() == CustomEntry) lightingPreset_SelectedIndexChanged();
    else lightingPreset->setCurrentIndex(CustomEntry);
}

void tabLighting::saveLightingScheme_Click() {
    CKyDoc* d = doc();
    if (!d) return;
    QString path;
    {
        // The inner scope puts the process's current folder back as soon as the dialog closes,
        // before the file is written.
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().saveFile(this, tr("Save Lighting Scheme"), saveLightingSchemePath,
                                       zem::qtFileFilter(str(u"Lighting Schemes(*.ZemLighting)|*.zemLighting", 61)));
    }
    if (path.isEmpty()) return;
    // Remembered even if writing fails later, so the next attempt starts in the folder just
    // chosen.
    saveLightingSchemePath = zem::folderOf(path);
    CKyXmlWriter writer;
    // The steps run in this order and stop at the first failure. Close() is part of the test
    // because a write error may show up only when the file is finished.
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
    // The scheme may bring its own preset state, so the full Reset runs and the preset list is
    // rebuilt as well.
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
    // Adds the tab at the end, so pages appear in the order of the calls and not in the order of
    // the Page values.
    if (!IsPageShown(page)) lightsTabControl->addTab(m_pages[page], m_pageTitles[page]);
}

void tabLighting::HidePage(Page page) {
    const int index = lightsTabControl->indexOf(m_pages[page]);
    if (index < 0) return;
    // The title has to be read before removeTab, because ShowPage needs it to create the tab
    // again. removeTab does not delete the page widget.
    m_pageTitles[page] = lightsTabControl->tabText(index);
    lightsTabControl->removeTab(index);
}

// Takes all tabs away before adding the admitted ones, since ShowPage can only append. This
// restores the order of the Page values.
void tabLighting::RebuildPages() {
    for (int i = 0; i < PageCount; ++i) HidePage(static_cast<Page>(i));
    for (int i = 0; i < PageCount; ++i)
        if (IsPageAdmitted(static_cast<Page>(i))) ShowPage(static_cast<Page>(i));
}

// Adjusts the tabs after a switch on the Advanced page. Unlike RebuildPages it leaves admitted
// tabs where they are, so the page being used is not pulled away. A new tab goes to the end:
// Backgrounds, Advanced becomes Backgrounds, Advanced, Sun when the sun is turned on.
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
    // Filling the Sky page deletes its form and builds another, so it is done only when the sky
    // itself was switched.
    if (skyChanged && IsPageShown(SkyPage)) FillSkyPage();
    // The light list is read again only when its tab has just appeared; otherwise its rows and
    // selection are kept.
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
    if (m_pSunForm->parentWidget() != sunTab) zem::placeForm(sunTab, m_pSunForm);
    m_pSunForm->Reset();
}

void tabLighting::FillSkyPage() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    zem::emptyPanel(skyTab);
    if (d->GetSkyType() == CKyDoc::kSkyImage) {
        d->SetSkyType(CKyDoc::kSkyColorAndImage);
        d->SetUseBackgroundImage(1, CKyDoc::kTargetSky);
    }
    if (d->GetSkyType() == CKyDoc::kSkyHdr) {
        auto* form = new HdrSkyForm();
        form->m_Which = CKyDoc::kTargetSky;
        form->m_pHost = m_pHost;
        connect(form, &HdrSkyForm::BackgroundChanged, this, &tabLighting::BackgroundChanged);
        zem::placeForm(skyTab, form);
        form->Reset();
        pHdrForm = form;
    } else if (d->GetSkyType() == CKyDoc::kSkyColorAndImage) {
        auto* form = new ColorSkyForm();
        form->m_Which = CKyDoc::kTargetSky;
        form->m_pHost = m_pHost;
        form->m_HasIntensity = 1;
        connect(form, &ColorSkyForm::BackgroundChanged, this, &tabLighting::BackgroundChanged);
        zem::placeForm(skyTab, form);
        form->Reset();
    }
}

void tabLighting::ChannelsChanged() {
    if (m_pSunForm) m_pSunForm->Reset();
    if (IsPageShown(SkyPage)) FillSkyPage();
}

void tabLighting::BackgroundChanged(QObject*) {
    if (m_bIgnore) return;
    LeaveStoredScheme();
    // The sun and the backgrounds are saved with the drawing.
    if (m_pHost && doc()) m_pHost->RefreshDocument(doc());
}


