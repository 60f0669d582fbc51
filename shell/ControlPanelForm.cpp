/*
 * Builds the control panel, a toolbar with menus above four collapsible sections, and links it to
 * the host. Calls from the host side come in through Reset and the Update, Add, Remove and Select
 * methods, which pass m_pHost on to the pages and let them refill. User commands go the other way:
 * a handler asks for a file or shows a dialog where needed, then calls the host, and commands that
 * need the host do nothing while m_pHost is null. The WalkAbout windows share the pOpenNavForms
 * list with the panel and may outlive it, so the destructor cuts that link.
 */
#include "ControlPanelForm.h"

#include <cmath>

#include "AboutForm.h"
#include "Dialogs.h"
#include "HelpPages.h"
#include "OptionsForm.h"
#include "StringCatalog.h"
#include "ToolstripColors.h"
#include "WindowShadePanel.h"
#include "WindowShadesControl.h"
#include "WinFormsLocalizer.h"
#include "WindowRegistry.h"
#include "ZemStringTable.h"
#include "ToolButtonText.h"

#include "host/CCPInput.h"
#include "host/CCPServices.h"
#include "host/FormHandle.h"
#include "host/FormPtr.h"
#include "host/WindowWrapper.h"
#include "lighting/ConvertToHdr.h"
#include "lighting/tabLighting.h"
#include "materials/legacy/ConvertMaterialLib.h"
#include "materials/legacy/LegacyLib.h"
#include "materials/tabMaterials.h"
#include "navigation/walkabout/NavForm.h"
#include "objects/tabObjectProps.h"
#include "render/tabRenderSettings.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyImageMap.h>
#include <kyobjects/CKyLight.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A text of the string table, with its built-in English text.
QString str(const char16_t* english, int id) {
    return QString::fromUtf16(ZemStringTable::LocalizeString(english, id));
}

// Returns a pointer into text's own buffer. Callers pass named strings that live until the host
// call has returned; a temporary would be gone too early if the pointer were kept in a variable.
const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

// "render" becomes ":/zem/panel/render.svg", a path in the compiled-in Qt resources.
QIcon panelIcon(const char* name) {
    return QIcon(QStringLiteral(":/zem/panel/%1.svg").arg(QLatin1String(name)));
}

}  // namespace

ZEM_REGISTER_WINDOW(ControlPanelForm);

ControlPanelForm::ControlPanelForm(QWidget* parent) : QWidget(parent), m_pInput(new CCPInput()) {
    setObjectName(QStringLiteral("ControlPanelForm"));
    m_pInput->m_pPanel->reset(this);
    m_bIgnore = 0;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(toolStrip1);

    shades = new WindowShadesControl(this);
    layout->addWidget(shades, 1);
    buildSections();
    // On the heap because each NavForm gets the list's address. It holds guarded pointers, so the
    // entry of a destroyed window reads as null and loops over the list must test for that.
    pOpenNavForms = new QList<QPointer<QWidget>>();
    resize(320, 600);  // the host dock's width
}

ControlPanelForm::~ControlPanelForm() {
    // pTabMaterials was handed this pointer as well and must not use it from here on.
    delete m_pInput;
    // WalkAbout windows outlive the panel; they must not reach for its list afterwards.
    for (const QPointer<QWidget>& form : *pOpenNavForms)
        if (auto* nav = qobject_cast<NavForm*>(form.data())) nav->m_pOpenNavForms = nullptr;
    // Only after the loop above, which has to reach every remaining window while the list still
    // exists.
    delete pOpenNavForms;
}

void ControlPanelForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the panel is hidden and shown again; the texts are localized
    // at the first one only, when all controls already exist.
    if (m_bLoaded) return;
    m_bLoaded = true;
    ControlPanelForm_Load();
}

void ControlPanelForm::ControlPanelForm_Load() { WinFormsLocalizer::LocalizeForm(this); }

// ---- construction -------------------------------------------------------------------------

QAction* ControlPanelForm::addMenuItem(QMenu* menu, const char* name, const QString& text,
                                       void (ControlPanelForm::*handler)()) {
    // The menu owns the action. The object name matters beyond this call: the ground plane item,
    // for one, is found again by it. A null handler leaves the action unconnected, for callers
    // that make their own connection.
    auto* action = new QAction(text, menu);
    action->setObjectName(QLatin1String(name));
    if (handler) connect(action, &QAction::triggered, this, handler);
    menu->addAction(action);
    return action;
}

void ControlPanelForm::buildToolbar() {
    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    toolStrip1->setMovable(false);
    toolStrip1->setFloatable(false);
    toolStrip1->setIconSize(QSize(20, 20));
    toolStrip1->setContentsMargins(2, 1, 2, 1);
    ToolstripColors::Install(toolStrip1);

    auto* raytraceButton = toolStrip1->addAction(panelIcon("render"), QString());
    raytraceButton->setObjectName(QStringLiteral("raytraceButton"));
    raytraceButton->setToolTip(zem::withHostName(tr("Render {host} Viewport")));
    connect(raytraceButton, &QAction::triggered, this, &ControlPanelForm::raytraceButton_Click);

    auto* raytraceWindow = toolStrip1->addAction(panelIcon("rendering"), QString());
    raytraceWindow->setObjectName(QStringLiteral("raytraceWindow"));
    raytraceWindow->setToolTip(tr("Show Current Rendering"));
    connect(raytraceWindow, &QAction::triggered, this, &ControlPanelForm::raytraceWindow_Click);

    QAction* separator = toolStrip1->addSeparator();
    separator->setObjectName(QStringLiteral("toolStripSeparator5"));

    auto* walkAbout = toolStrip1->addAction(panelIcon("walkabout"), tr("WalkAbout..."));
    walkAbout->setObjectName(QStringLiteral("walkAbout"));
    zem::keepEllipsis(walkAbout);
    connect(walkAbout, &QAction::triggered, this, &ControlPanelForm::walkAbout_Click);
    // The toolbar creates the button when the action is added, so it can be looked up only
    // afterwards. This is the one button that shows its text next to the icon.
    if (auto* button = qobject_cast<QToolButton*>(toolStrip1->widgetForAction(walkAbout)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* widgets = new QAction(panelIcon("widgets"), QString(), toolStrip1);
    widgets->setObjectName(QStringLiteral("toolStripDropDownButton2"));
    widgets->setToolTip(tr("Widgets"));
    widgets->setMenu(buildWidgetsMenu());
    toolStrip1->addAction(widgets);
    // The action has no handler of its own, so a plain click has to open the menu at once.
    if (auto* button = qobject_cast<QToolButton*>(toolStrip1->widgetForAction(widgets)))
        button->setPopupMode(QToolButton::InstantPopup);

    // Items aligned to the right end: the first one is the rightmost.
    auto* spacer = new QWidget(toolStrip1);
    spacer->setObjectName(QStringLiteral("toolStripSpacer"));
    // Takes up all free width, which pushes Options and then Help, both added after it, to the
    // right end. It lets mouse events through to the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    toolStrip1->addWidget(spacer);

    auto* options = toolStrip1->addAction(panelIcon("options"), QString());
    options->setObjectName(QStringLiteral("Options"));
    options->setToolTip(tr("Options"));
    connect(options, &QAction::triggered, this, &ControlPanelForm::Options_Click);

    auto* help = new QAction(panelIcon("help"), QString(), toolStrip1);
    help->setObjectName(QStringLiteral("toolStripDropDownButton1"));
    help->setToolTip(tr("Help and Information"));
    // The panel is the parent because QAction::setMenu does not take ownership of the menu.
    auto* helpMenu = new QMenu(this);
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    addMenuItem(helpMenu, "OnlineHelp", tr("Online Help..."), &ControlPanelForm::OnlineHelp_Click);
    helpMenu->addSeparator();
    addMenuItem(helpMenu, "About", tr("About Solvane Zem..."), &ControlPanelForm::About_Click);
    help->setMenu(helpMenu);
    toolStrip1->addAction(help);
    if (auto* button = qobject_cast<QToolButton*>(toolStrip1->widgetForAction(help)))
        button->setPopupMode(QToolButton::InstantPopup);
}

QMenu* ControlPanelForm::buildWidgetsMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("widgetsMenu"));
    // The panel repaints itself when the menu closes.
    connect(menu, &QMenu::aboutToHide, this, qOverload<>(&QWidget::update));

    // The submenu comes back without a title; its name and text are set on its menu action, which
    // is what appears as the item in this menu.
    QMenu* plants = buildPlantsMenu(menu);
    QAction* plantsItem = plants->menuAction();
    plantsItem->setObjectName(QStringLiteral("toolStripMenuItem1"));
    plantsItem->setText(tr("Plants"));
    menu->addAction(plantsItem);
    menu->addSeparator();

    // Created without a handler, since it has to become checkable first and is connected
    // separately.
    QAction* groundPlane = addMenuItem(menu, "GroundPlane", tr("Groundplane"), nullptr);
    groundPlane->setCheckable(true);
    // Uses triggered and not toggled: setChecked in UpdateGroundPlane does not emit triggered, so
    // showing the host's state does not send it back as a command.
    connect(groundPlane, &QAction::triggered, this, &ControlPanelForm::GroundPlane_Click);
    menu->addSeparator();

    addMenuItem(menu, "addClippingPlane", tr("Add Clipping Plane <"),
                &ControlPanelForm::addClippingPlane_Click);
    menu->addSeparator();

    auto* meshes = new QMenu(tr("Textured Mesh Objects"), menu);
    meshes->menuAction()->setObjectName(QStringLiteral("toolStripMenuItem4"));
    addMenuItem(meshes, "addToolStripMenuItem", tr("Add..."),
                &ControlPanelForm::addToolStripMenuItem_Click);
    addMenuItem(meshes, "convertToAutoCADMeshToolStripMenuItem", zem::withHostName(tr("Convert to {host} Mesh <")),
                &ControlPanelForm::convertToAutoCADMeshToolStripMenuItem_Click);
    menu->addMenu(meshes);
    menu->addSeparator();

    addMenuItem(menu, "convertKYMaterialLibrary", tr("Convert Legacy KY Material Library..."),
                &ControlPanelForm::convertKYMaterialLibrary_Click);
    addMenuItem(menu, "updateLegacy", tr("Update Legacy Drawing"),
                &ControlPanelForm::updateLegacy_Click);
    menu->addSeparator();
    addMenuItem(menu, "convertToHDRIToolStripMenuItem", tr("Convert to HDRI..."),
                &ControlPanelForm::convertToHDRIToolStripMenuItem_Click);
    return menu;
}

QMenu* ControlPanelForm::buildPlantsMenu(QMenu* parent) {
    auto* plants = new QMenu(parent);
    plants->setObjectName(QStringLiteral("plantsMenu"));
    addMenuItem(plants, "toolStripMenuItem3", tr("Add..."),
                &ControlPanelForm::toolStripMenuItem3_Click);
    plants->addSeparator();
    addMenuItem(plants, "addGroundcoverToolStripMenuItem", tr("Add Groundcover <"),
                &ControlPanelForm::addGroundcoverToolStripMenuItem_Click);
    addMenuItem(plants, "removeGroundcoverToolStripMenuItem", tr("Remove Groundcover <"),
                &ControlPanelForm::removeGroundcoverToolStripMenuItem_Click);
    plants->addSeparator();
    addMenuItem(plants, "addLegacyPlantToolStripMenuItem", tr("Add Legacy Plant..."),
                &ControlPanelForm::addLegacyPlantToolStripMenuItem_Click);
    addMenuItem(plants, "editLegacyPlantToolStripMenuItem", tr("Edit Legacy Plant <"),
                &ControlPanelForm::editLegacyPlantToolStripMenuItem_Click);
    plants->addSeparator();
    addMenuItem(plants, "toolStripMenuItem2", tr("Id <"),
                &ControlPanelForm::toolStripMenuItem2_Click);
    addMenuItem(plants, "randomizePlant", tr("Randomize <"),
                &ControlPanelForm::randomizePlant_Click);
    return plants;
}

void ControlPanelForm::buildSections() {
    // Renders the icons at the screen's real resolution: with a ratio of 2, a 16 by 16 image has
    // 32 by 32 pixels.
    const qreal ratio = devicePixelRatioF();
    // Collapsed first, expanded second. The list must be filled before the first addSection, which
    // passes it to every section.
    windowShadeImages = {panelIcon("shade_collapsed").pixmap(QSize(16, 16), ratio),
                         panelIcon("shade_expanded").pixmap(QSize(16, 16), ratio)};
    pTabObjectProps = new tabObjectProps();
    pTabRenderSettings = new tabRenderSettings();
    pTabMaterials = new tabMaterials();
    pTabLighting = new tabLighting();
    addSection(str(u"Object Properties", 1), pTabObjectProps);
    addSection(str(u"Render Settings", 2), pTabRenderSettings);
    addSection(str(u"Materials", 3), pTabMaterials);
    addSection(str(u"Lighting", 4), pTabLighting);
    // Called once after all four sections are in, not for each of them.
    shades->Update();
}

WindowShadePanel* ControlPanelForm::addSection(const QString& title, QWidget* page) {
    // The page is made without a parent and put into a section that starts collapsed.
    auto* section = WindowShadePanel::collapsedOver(page, title, windowShadeImages);
    shades->AddShade(section);
    return section;
}

// ---- bridge operations -----------------------------------------------------------------------

void ControlPanelForm::Reset() {
    // Each call hands m_pHost to its page again, so a host set or replaced since the last Reset
    // reaches all pages. UpdateGroundPlane follows UpdateLighting because it also puts the fog
    // state on the lighting page, after that page has been refilled.
    UpdateLighting();
    UpdateMaterials();
    UpdateRenderSettings();
    UpdateGroundPlane();
    UpdateObjectProperties();
}

void ControlPanelForm::UpdateMaterials() {
    pTabMaterials->m_pHost = m_pHost;
    pTabMaterials->m_pInput = m_pInput;
    pTabMaterials->Reset();
}

// Refills just the layers; UpdateMaterials resets the whole page. Both pass the two pointers
// first, so either may be the first call the page gets.
void ControlPanelForm::UpdateLayers() {
    pTabMaterials->m_pHost = m_pHost;
    pTabMaterials->m_pInput = m_pInput;
    pTabMaterials->ResetLayers();
}

void ControlPanelForm::UpdateLighting() {
    pTabLighting->m_pHost = m_pHost;
    pTabLighting->Reset();
}

void ControlPanelForm::UpdateRenderSettings() {
    pTabRenderSettings->m_pHost = m_pHost;
    pTabRenderSettings->Reset();
}

void ControlPanelForm::UpdateObjectProperties() {
    pTabObjectProps->m_pHost = m_pHost;
    pTabObjectProps->Reset();
}

void ControlPanelForm::UpdateGroundPlane() {
    if (!m_pHost) return;
    // Searches all descendants by object name, as the item lies inside a menu and no member points
    // to it. The name must stay the same as in buildWidgetsMenu and GroundPlane_Click.
    if (auto* item = findChild<QAction*>(QStringLiteral("GroundPlane")))
        item->setChecked(m_pHost->IsGroundPlaneEnabled() != 0);
    pTabLighting->ShowFog(m_pHost->IsFogEnabled() != 0);
}

void ControlPanelForm::UpdateLights() {
    pTabLighting->m_pHost = m_pHost;
    pTabLighting->UpdateLightingLights();
}

// The row belongs to no tree yet; whoever receives it has to insert or delete it. AddLight passes
// it straight to the lighting page.
QTreeWidgetItem* ControlPanelForm::LightRow(const CKyLight& light, int Id) {
    auto* row = new QTreeWidgetItem(tabLighting::LightRowTexts(light, str(u"Goniometry File", 201)));
    tabLighting::SetRowId(row, Id);
    return row;
}

// A null light adds no row.
void ControlPanelForm::AddLight(const CKyLight* pLight, int Id) {
    if (pLight) pTabLighting->AddLightRow(LightRow(*pLight, Id));
}

void ControlPanelForm::RemoveLight(int Id) { pTabLighting->RemoveLight(Id); }
void ControlPanelForm::SelectAllLights(int bSelect) { pTabLighting->SelectAllLights(bSelect); }
void ControlPanelForm::SelectLight(int Id, int bSelect) { pTabLighting->SelectLight(Id, bSelect); }
void ControlPanelForm::ResetChannelNames() { pTabLighting->tabLighting_InitChannels(); }

void ControlPanelForm::AddLightingScheme(const ZChar* pName) {
    // fromUtf16 gets no length here, so the name must end with a zero character.
    if (pName) pTabLighting->AddPreset(QString::fromUtf16(pName));
}

void ControlPanelForm::AddMaterialItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected) {
    pTabMaterials->AddItem(pName, pMat, bSelected);
}

int ControlPanelForm::AddLayerItem(const ZChar* pName, const ZChar* pMat) {
    return pTabMaterials->AddLayer(pName, pMat);
}

// A form whose window is already gone is ignored. The window can also refuse in its close event
// and then stays open.
void ControlPanelForm::CloseForm(CGenericFormPtr* pForm) {
    // Closing runs the window's own closing handlers, as if the user had closed it.
    if (QWidget* window = pForm ? pForm->window() : nullptr) window->close();
}

void ControlPanelForm::ShowForm(CGenericFormPtr* pForm) {
    QWidget* window = pForm ? pForm->window() : nullptr;
    if (!window) return;
    // show alone would leave a minimized window minimized. Only that one bit is cleared, so a
    // window that was maximized before comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

void ControlPanelForm::Nav(CNavInfo* pInfo) {
    if (!pInfo) return;
    // The window is owned by the host's main window and not by the panel, which is why it can
    // outlive the panel. Without a host it has no owner.
    QWidget* owner = m_pHost ? zem::WindowWrapper(m_pHost->GetMainWindow()).widget() : nullptr;
    auto* form = new NavForm(owner);
    // All pointers are set before show, so that the window finds them when its first show event
    // arrives.
    form->m_pInfo = pInfo;
    form->m_pHost = m_pHost;
    form->m_pOpenNavForms = pOpenNavForms;
    pOpenNavForms->append(form);
    // Holds the window opened last; the earlier ones are reachable through the list only.
    pNav = form;
    form->show();
}

void ControlPanelForm::EnableNavForms(bool bEnable) {
    for (const QPointer<QWidget>& form : *pOpenNavForms)
        if (form) form->setEnabled(bEnable);
}

// ---- toolbar and menu commands ---------------------------------------------------------------

void ControlPanelForm::raytraceButton_Click() {
    if (!m_pHost) return;
    // An edit field finishes its input when it loses the focus, so a pass count just typed can
    // reach the document before GetMaxPass reads it below.
    setFocus();
    CKyDoc* doc = m_pHost->GetDoc();
    if (doc) m_pHost->LaunchRender(doc, doc->GetMaxPass(), 1, 1);
}

void ControlPanelForm::raytraceWindow_Click() {
    // Same call as for a new rendering, but with -1 in place of the document's number of passes.
    if (m_pHost) m_pHost->LaunchRender(m_pHost->GetDoc(), -1, 1, 1);
}

void ControlPanelForm::OnlineHelp_Click() {
    // The order of the tests tells the failures apart: an error text means the guide could not be
    // written, no page means it is not installed, and a page without an error means only the
    // browser failed, so its path is shown for opening by hand.
    QString page, error;
    if (zem::HelpPages::open(&page, &error)) return;
    if (!error.isEmpty())
        zem::dialogs().warning(this, str(u"Online Help", 500),
                               str(u"The user guide could not be written to the cache folder:\n%1", 520).arg(error));
    else if (page.isEmpty())
        zem::dialogs().warning(this, str(u"Online Help", 500), str(u"The user guide is not installed.", 501));
    else
        zem::dialogs().information(this, str(u"Online Help", 500),
                                   str(u"No web browser could be started. The user guide is the file\n%1", 502)
                                       .arg(QDir::toNativeSeparators(page)));
}

void ControlPanelForm::About_Click() {
    AboutForm about(m_pHost, this);
    about.exec();
}

void ControlPanelForm::Options_Click() {
    OptionsForm options(this);
    // Set before exec, which returns only after the dialog has been closed.
    options.m_pHost = m_pHost;
    options.exec();
}

void ControlPanelForm::walkAbout_Click() {
    if (m_pHost) m_pHost->StartWalkAbout();
}

void ControlPanelForm::GroundPlane_Click() {
    // Qt has already switched the check mark when triggered arrives, so isChecked is the state the
    // user asks for, not the previous one.
    auto* item = findChild<QAction*>(QStringLiteral("GroundPlane"));
    if (m_pHost && item) m_pHost->EnableGroundPlane(item->isChecked() ? 1 : 0);
}

void ControlPanelForm::addClippingPlane_Click() {
    if (m_pHost) m_pHost->AddClippingPlane();
}

void ControlPanelForm::addToolStripMenuItem_Click() {
    if (m_pHost) m_pHost->AddTexturedMesh();
}

void ControlPanelForm::convertToAutoCADMeshToolStripMenuItem_Click() {
    if (m_pHost) m_pHost->ConvertToAutoCADMesh();
}

void ControlPanelForm::updateLegacy_Click() {
    if (m_pHost) m_pHost->UpdateLegacyDrawing(m_pHost->GetDoc());
}

void ControlPanelForm::convertToHDRIToolStripMenuItem_Click() {
    QString source;
    {
        // The inner block ends the keeper's life as soon as the file dialog closes, before any
        // further work on the file.
        zem::CurrentFolderKeeper keeper;
        source = zem::dialogs().openFile(this, QString(), pConvertHdrPath,
                                         zem::Dialogs::fromPairs(str(u"Image Files|*.jpg;*.png;*.tif;*.bmp", 89)));
    }
    if (source.isEmpty()) return;
    ConvertImageToHdr(source);
    // Reached whenever a picture was chosen, even if the conversion then failed or was cancelled,
    // so the next choice starts in the same folder.
    pConvertHdrPath = QFileInfo(source).absolutePath();
}

void ControlPanelForm::ConvertImageToHdr(const QString& source) {
    CKyImageMap image;
    // Loaded before any question is asked, so an unreadable picture is reported before the user
    // enters luminances or a target. From here on, leaving either dialog without a choice ends the
    // conversion silently.
    if (!image.LoadImageFile(utf16(source))) {
        zem::dialogs().warning(this, str(u"Convert to HDRI", 511), str(u"The picture could not be read:\n%1", 512).arg(source));
        return;
    }
    ConvertToHdr dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QFileInfo sourceInfo(source);
    QString target;
    {
        zem::CurrentFolderKeeper keeper;
        // Suggests the source's folder and name without its last extension: "sky.jpg" offers
        // "sky".
        target = zem::dialogs().saveFile(this, QString(),
                                         sourceInfo.dir().filePath(sourceInfo.completeBaseName()),
                                         zem::Dialogs::fromPairs(str(u"HDR Files|*.hdr", 247)));
    }
    if (target.isEmpty()) return;
    // Added only when the name has no extension at all: "sky" becomes "sky.hdr", while "sky.pic"
    // stays as typed.
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".hdr");
    const float avgLum = static_cast<float>(dialog.avgLum->value());
    const float maxLum = static_cast<float>(dialog.maxLum->value());
    // A write that fails must not look like a finished conversion.
    float reached = 0.0f;
    // On success the brightest value reached is compared with the chosen one, with 1 percent of
    // leeway. For a maximum of 5000 that is 50: reaching 4960 counts as met, 4900 brings the
    // message.
    if (!image.WriteHdrFile(utf16(target), avgLum, maxLum, &reached))
        zem::dialogs().warning(this, str(u"Convert to HDRI", 511), str(u"The HDR file could not be written:\n%1", 513).arg(target));
    else if (std::abs(reached - maxLum) > 0.01f * maxLum)
        // A flat picture has no bright parts to make brighter than its average.
        zem::dialogs().information(
            this, str(u"Convert to HDRI", 511),
            str(u"The HDR file has the chosen average luminance, but this picture's brightest value could only be brought to %1 (chosen: %2).", 514)
                .arg(QString::number(double(reached), 'f', 0), QString::number(double(maxLum), 'f', 0)));
}

// Plants and groundcovers share this and therefore one remembered folder. An empty result means
// the user cancelled; the folder then stays as it was.
QString ControlPanelForm::choosePlantFile(const QString& filter) {
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), pPlantPath, zem::Dialogs::fromPairs(filter));
    }
    if (!path.isEmpty()) pPlantPath = QFileInfo(path).absolutePath();
    return path;
}

void ControlPanelForm::toolStripMenuItem3_Click() {
    const QString path = choosePlantFile(str(u"Plant Files|*.KyPlant", 5));
    if (!path.isEmpty() && m_pHost) m_pHost->AddPlant(utf16(path));
}

void ControlPanelForm::addGroundcoverToolStripMenuItem_Click() {
    const QString path = choosePlantFile(str(u"Groundcover Files|*.KyGroundcover", 6));
    if (!path.isEmpty() && m_pHost) m_pHost->SetGroundcover(utf16(path));
}

void ControlPanelForm::removeGroundcoverToolStripMenuItem_Click() {
    // Null instead of a file name removes the groundcover.
    if (m_pHost) m_pHost->SetGroundcover(nullptr);
}

void ControlPanelForm::addLegacyPlantToolStripMenuItem_Click() {
    // Made at first use and then kept, so the window retains its state between calls. m_Type is
    // set again before each run.
    if (!pPlantLib) pPlantLib = new LegacyLib(this);
    pPlantLib->m_Type = 0;
    if (pPlantLib->exec() != QDialog::Accepted || !m_pHost) return;
    const QFileInfo file(pPlantLib->FileName);
    // Drops the last extension and keeps the folder: a file "/lib/trees.x" gives "/lib/trees",
    // written with the platform's separators. Both strings are locals because the host receives
    // bare pointers into them.
    const QString base = QDir::toNativeSeparators(file.absolutePath() + QLatin1Char('/') + file.completeBaseName());
    const QString key = pPlantLib->label1->text();
    m_pHost->AddLegacyPlant(utf16(base), utf16(key));
}

void ControlPanelForm::convertKYMaterialLibrary_Click() {
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), pMaterialLibPath, zem::Dialogs::fromPairs(str(u"KY Material Library|*.mlib", 7)));
    }
    if (path.isEmpty()) return;
    pMaterialLibPath = QFileInfo(path).absolutePath();
    ConvertMaterialLib window(this);
    window.m_pHost = m_pHost;
    // m_pLib points into path. path is declared before window and so is destroyed after it, which
    // keeps the pointer valid for the window's whole life.
    window.m_pLib = utf16(path);
    window.exec();
}

// This command and the two below leave all the work to the host; the panel refreshes no page
// afterwards.
void ControlPanelForm::editLegacyPlantToolStripMenuItem_Click() {
    if (m_pHost) m_pHost->EditLegacyPlant();
}

void ControlPanelForm::toolStripMenuItem2_Click() {
    if (m_pHost) m_pHost->EditPlant();
}

void ControlPanelForm::randomizePlant_Click() {
    if (m_pHost) m_pHost->RandomizePlants();
}
