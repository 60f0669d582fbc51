/*
 * Runs the dialog that edits a material as a tree of procedures and plain nodes, with property
 * pages and a preview beside it. The material itself holds the current node: selecting a tree
 * entry moves it there, and the pages then read and write that node directly. Changes go to the
 * preview through materialChanged. m_bIgnore keeps values set by code from being stored as edits,
 * and m_bBuilding silences the selection handler during a tree rebuild. SetMaterial has to come
 * before the first show, because the preview, tree and timer are started only then.
 */
#include "_MEAdvanced.h"

#include "AdvancedControls.h"
#include "AdvancedAngularBlendPage.h"
#include "AdvancedBlendPage.h"
#include "AdvancedBumpsPage.h"
#include "AdvancedMainPage.h"
#include "AdvancedMapsPage.h"
#include "AdvancedNodePage.h"
#include "AdvancedTilePage.h"
#include "AdvancedTransparencyPage.h"
#include "lighting/KyColorPicker/ColorControl.h"
#include "materials/editors/_MEScaleControl.h"
#include "materials/editors/_MEScaleControl2d.h"
#include "materials/preview/_MEPreview.h"
#include "shell/ContextMenu.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/StringCatalog.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyMaterial.h>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

ZEM_REGISTER_WINDOW(_MEAdvanced);

using namespace zem::advanced;

namespace {

// Item data role under which each tree entry keeps its node's packed depth and path; see AddNode
// for the layout.
constexpr int kPositionRole = Qt::UserRole;

// How the tree names a procedure and its two children.
struct ProcedureLabels {
    // Compared with the node type by labelsOf; the table needs no particular order.
    int type;
    const char16_t* label;
    // Each id is passed to text() together with the literal before it, so the two have to be
    // changed as a pair.
    int labelId;
    const char16_t* first;
    int firstId;
    const char16_t* second;
    int secondId;
};

constexpr ProcedureLabels kProcedures[] = {
    {CKyMaterial::kMarble, u"Marble", 131, u"Base", 139, u"Stripe", 140},
    {CKyMaterial::kGranite, u"Granite", 132, u"Base", 141, u"Spot", 142},
    {CKyMaterial::kWood, u"Wood", 133, u"Base", 143, u"Ring", 144},
    {CKyMaterial::kTile, u"Tile", 136, u"Base", 149, u"Joint", 150},
    {CKyMaterial::kBlend, u"Blend", 135, u"First", 147, u"Second", 148},
    {CKyMaterial::kAngularBlend, u"Angular Blend", 134, u"First", 145, u"Second", 146},
    {CKyMaterial::kFractal, u"Fractal", 137, u"First", 151, u"Second", 152},
};
// Stands in for any node type that the table does not list; its own type field is not compared.
constexpr ProcedureLabels kAnyProcedure = {-1, u"Procedure", 138, u"First", 153, u"Second", 154};

// Returns a reference into the constant tables, so it stays valid for the whole run, and an
// unlisted type still gets usable labels.
const ProcedureLabels& labelsOf(int type) {
    for (const ProcedureLabels& p : kProcedures)
        if (p.type == type) return p;
    return kAnyProcedure;
}

// The procedures the "New" menu and the "Add Procedure" drop-down offer, in their order.
struct NewItem {
    int type;
    // Used without translation to form object names, such as "newAngularBlend" and
    // "addAngularBlend", so it has no spaces. The text field is what the user sees.
    const char* name;
    const char* text;
};
// QT_TRANSLATE_NOOP only marks the texts for translation. BuildTreeCommands translates them with
// tr(), so the context given here must remain the class name.
constexpr NewItem kNewItems[] = {
    {CKyMaterial::kMarble, "Marble", QT_TRANSLATE_NOOP("_MEAdvanced", "Marble")},
    {CKyMaterial::kGranite, "Granite", QT_TRANSLATE_NOOP("_MEAdvanced", "Granite")},
    {CKyMaterial::kWood, "Wood", QT_TRANSLATE_NOOP("_MEAdvanced", "Wood")},
    {CKyMaterial::kBlend, "Blend", QT_TRANSLATE_NOOP("_MEAdvanced", "Blend")},
    {CKyMaterial::kAngularBlend, "AngularBlend", QT_TRANSLATE_NOOP("_MEAdvanced", "Angular Blend")},
    {CKyMaterial::kTile, "Tile", QT_TRANSLATE_NOOP("_MEAdvanced", "Tile")},
    {CKyMaterial::kFractal, "Fractal", QT_TRANSLATE_NOOP("_MEAdvanced", "Fractal")},
};

}  // namespace

// BuildControls must come before the preview is created, because the preview takes its position
// from the placeholder made there. The material is not needed yet; all that depends on it waits
// for the first show.
_MEAdvanced::_MEAdvanced(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("_MEAdvanced"));
    setWindowTitle(tr("Advanced Material"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(860, 540);
    BuildControls();
    BuildTreeCommands();

    m_ToMeters = 1.0f;
    m_pPreview = new _MEPreview(this);
    m_pPreview->setGeometry(PreviewPlaceHolder->geometry());
    connect(m_pPreview, &_MEPreview::PreviewGeometryChanged, this, &_MEAdvanced::m_pPreview_PreviewGeometryChanged);
    m_TileX = m_TileY = 0.3048f;

    // Only configured here; FirstShown starts the timer once there is a material to poll.
    timer1.setInterval(100);
    connect(&timer1, &QTimer::timeout, this, &_MEAdvanced::timer1_Tick);
}

_MEAdvanced::~_MEAdvanced() = default;

void _MEAdvanced::BuildControls() {
    nameLabel = label(this, QStringLiteral("nameLabel"), tr("Name:"), 12, 12, 44);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setGeometry(58, 12, 250, 24);
    nameEdit->setMaxLength(CKyMaterial::kMaxName);
    templateLabel = label(this, QStringLiteral("templateLabel"), tr("Template:"), 360, 12, 70);
    // The index of the chosen item is stored in m_EditorTemplate, so entries cannot be reordered
    // without changing what a stored index refers to.
    Template = comboBox(this, QStringLiteral("Template"),
                        {tr("Advanced"), tr("Metal"), tr("Glass"), tr("Textured"), tr("Clear Finish"), tr("Solid Color"),
                         tr("Plastic"), tr("Glossy"), tr("Texture Set"), QString()},
                        432, 12, 180);

    toolStrip1 = new QToolBar(this);
    toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
    toolStrip1->setGeometry(12, 46, 250, 28);
    toolStrip1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    treeView1 = new QTreeWidget(this);
    treeView1->setObjectName(QStringLiteral("treeView1"));
    treeView1->setGeometry(12, 76, 250, 410);
    treeView1->setHeaderHidden(true);
    treeView1->setColumnCount(1);
    // The handlers take the first selected entry as the only one, which relies on single
    // selection.
    treeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    tabControl1 = new QTabWidget(this);
    tabControl1->setObjectName(QStringLiteral("tabControl1"));
    tabControl1->setGeometry(272, 46, 370, 480);
    // The pages keep a pointer to this editor. AddPage puts them into the tab widget, and
    // ShowPages later takes tabs out and in again without destroying the page widgets.
    mainPage = new zem::AdvancedMainPage(this);
    transparencyPage = new zem::AdvancedTransparencyPage(this);
    // Every page is in the page area while the window is translated, so each one's title and
    // controls are found; the tree selection then shows the pages that fit the current node.
    mapsPage = new zem::AdvancedMapsPage(this);
    bumpsPage = new zem::AdvancedBumpsPage(this);
    nodePage = new zem::AdvancedNodePage(this);
    angularBlendPage = new zem::AdvancedAngularBlendPage(this);
    tilePage = new zem::AdvancedTilePage(this);
    blendPage = new zem::AdvancedBlendPage(this);
    AddPage(mainPage, tr("Main"));
    AddPage(transparencyPage, tr("Transparency"));
    AddPage(mapsPage, tr("Texture Maps"));
    AddPage(bumpsPage, tr("Bumps"));
    AddPage(nodePage, tr("Node"));
    AddPage(tilePage, tr("Tile"));
    AddPage(blendPage, tr("Blend"));
    AddPage(angularBlendPage, tr("Angular Blend"));

    PreviewPlaceHolder = new QWidget(this);
    PreviewPlaceHolder->setObjectName(QStringLiteral("PreviewPlaceHolder"));
    PreviewPlaceHolder->setGeometry(656, 46, 192, 192);
    // Serves only as a source of geometry for the real preview, so it is never visible.
    PreviewPlaceHolder->hide();

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(700, 500, 70, 26);
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(778, 500, 70, 26);

    // Connected after the controls are filled, so adding the template entries above does not run
    // the handler.
    connect(nameEdit, &QLineEdit::textChanged, this, &_MEAdvanced::nameEdit_TextChanged);
    connect(Template, &QComboBox::currentIndexChanged, this, &_MEAdvanced::Template_SelectedIndexChanged);
    connect(treeView1, &QTreeWidget::itemSelectionChanged, this, &_MEAdvanced::treeView1_AfterSelect);
    connect(okButton, &QPushButton::clicked, this, &_MEAdvanced::okButton_Click);
    // Cancel only closes the dialog with a rejected result; edits have by then been written into
    // the material, and nothing here takes them back.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds the toolbar and the context menu of the tree. Both offer the same list of procedures and
// end in the same handlers, so a command behaves alike from either place.
void _MEAdvanced::BuildTreeCommands() {
    auto* addMenu = new QMenu(this);
    addMenu->setObjectName(QStringLiteral("addProcedureMenu"));
    addProcedure = new QAction(tr("Add Procedure"), this);
    addProcedure->setObjectName(QStringLiteral("addProcedure"));
    addProcedure->setMenu(addMenu);
    toolStrip1->addAction(addProcedure);
    addProcedureButton = qobject_cast<QToolButton*>(toolStrip1->widgetForAction(addProcedure));
    // With InstantPopup a click opens the menu at once. The action itself has no handler, so the
    // click would otherwise do nothing.
    if (addProcedureButton) addProcedureButton->setPopupMode(QToolButton::InstantPopup);
    removeProcedure = toolStrip1->addAction(tr("Remove Procedure"));
    removeProcedure->setObjectName(QStringLiteral("removeProcedure"));
    connect(removeProcedure, &QAction::triggered, this, &_MEAdvanced::RemoveProcedure);

    contextMenuStrip1 = new QMenu(this);
    contextMenuStrip1->setObjectName(QStringLiteral("contextMenuStrip1"));
    newToolStripMenuItem = contextMenuStrip1->addMenu(tr("New"));
    newToolStripMenuItem->setObjectName(QStringLiteral("newToolStripMenuItem"));
    // A submenu's entry in its parent is a separate action object, so it is named separately from
    // the menu.
    newToolStripMenuItem->menuAction()->setObjectName(QStringLiteral("newToolStripMenuItem"));
    for (const NewItem& item : kNewItems) {
        QAction* inMenu = newToolStripMenuItem->addAction(tr(item.text));
        inMenu->setObjectName(QStringLiteral("new") + QString::fromLatin1(item.name));
        QAction* inStrip = addMenu->addAction(tr(item.text));
        inStrip->setObjectName(QStringLiteral("add") + QString::fromLatin1(item.name));
        // Copied so that the lambdas hold a plain number and no reference to the loop variable.
        const int type = item.type;
        connect(inMenu, &QAction::triggered, this, [this, type] { NewProcedure(type); });
        connect(inStrip, &QAction::triggered, this, [this, type] { NewProcedure(type); });
    }
    removeToolStripMenuItem = contextMenuStrip1->addAction(tr("Remove"));
    removeToolStripMenuItem->setObjectName(QStringLiteral("removeToolStripMenuItem"));
    loadToolStripMenuItem = contextMenuStrip1->addAction(tr("Load..."));
    loadToolStripMenuItem->setObjectName(QStringLiteral("loadToolStripMenuItem"));
    saveToolStripMenuItem = contextMenuStrip1->addAction(tr("Save..."));
    saveToolStripMenuItem->setObjectName(QStringLiteral("saveToolStripMenuItem"));
    matchSiblingToolStripMenuItem = contextMenuStrip1->addAction(tr("Match Sibling"));
    matchSiblingToolStripMenuItem->setObjectName(QStringLiteral("matchSiblingToolStripMenuItem"));
    zem::attachContextMenu(treeView1, contextMenuStrip1);
    connect(contextMenuStrip1, &QMenu::aboutToShow, this, &_MEAdvanced::contextMenuStrip1_Opening);
    connect(removeToolStripMenuItem, &QAction::triggered, this, &_MEAdvanced::RemoveProcedure);
    connect(loadToolStripMenuItem, &QAction::triggered, this, &_MEAdvanced::LoadNode);
    connect(saveToolStripMenuItem, &QAction::triggered, this, &_MEAdvanced::SaveNode);
    connect(matchSiblingToolStripMenuItem, &QAction::triggered, this, &_MEAdvanced::MatchSibling);
}

// m_Pages and m_PageTitles are parallel lists: a page's index in one finds its title in the other,
// so they must grow together.
void _MEAdvanced::AddPage(QWidget* page, const QString& title) {
    m_Pages << page;
    m_PageTitles << title;
    tabControl1->addTab(page, title);
}

// May be called before the scale controls exist. The factor is then just remembered, and
// FirstShown calls this again with it once they have been created.
void _MEAdvanced::SetToMeters(float toMeters) {
    m_ToMeters = toMeters;
    if (m_pPreview) m_pPreview->m_ToMeters = toMeters;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // factors.
    if (!(toMeters > 0.0f)) return;  // the scale controls count only in positive units
    for (zem::ScaleControlCore* c : std::initializer_list<zem::ScaleControlCore*>{
             scaleControl, bumpScale, tileScale, jointScale, texTileSize, blendTileSize})
        if (c) c->SetToMeters(toMeters);
}

// Replaces the material pointer but leaves the tree and pages as they are; their content comes
// from BuildTree. With bChange the preview is told at once, as for a change of geometry.
void _MEAdvanced::SetMaterial(CKyMaterial* material, int bChange) {
    m_pMaterial = material;
    if (bChange && m_pPreview && m_pMaterial) m_pPreview->Change(*m_pMaterial, 1);
}

// The common way for edits to reach the preview. The caller passes 1 when the geometry has to
// change too and 0 when only the material did.
void _MEAdvanced::materialChanged(int bGeometryChange) {
    if (m_pPreview && m_pMaterial) m_pPreview->Change(*m_pMaterial, bGeometryChange);
}

void _MEAdvanced::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again, while the setup below must run only
    // once.
    if (m_bShown) return;
    m_bShown = true;
    Load();
    FirstShown();
}

void _MEAdvanced::Load() {
    // Has to run before the titles are read back below, and while all pages are still in the tab
    // widget.
    WinFormsLocalizer::LocalizeForm(this);
    for (int i = 0; i < m_Pages.size(); ++i) {
        const int index = tabControl1->indexOf(m_Pages[i]);
        // Saves the translated title, because ShowPages removes the tabs and has to supply the
        // title when it adds a page again.
        if (index >= 0) m_PageTitles[i] = tabControl1->tabText(index);
    }
    CreateScaleControls();
    bumpsPage->FillPatterns();
    mapsPage->FillColumns();
}

namespace {

// A scale control over its placeholder: locked, titled from the string table.
template <typename Control>
Control* scaleControlAt(QWidget* holder, const char* name, const char16_t* title, int titleId) {
    // Shares the holder's parent, so the holder's position can be used unchanged.
    auto* control = new Control(holder->parentWidget());
    control->setObjectName(QString::fromLatin1(name));
    control->move(holder->pos());
    // The holder's size is a minimum; a control that asks for more room gets it.
    control->resize(holder->size().expandedTo(control->sizeHint()));
    control->SetLocked(true);
    control->SetTitle(text(title, titleId));
    holder->hide();
    control->show();
    return control;
}

}  // namespace

void _MEAdvanced::CreateScaleControls() {
    // The first pointer stands for the whole set, which is always created together.
    if (scaleControl) return;
    scaleControl = scaleControlAt<_MEScaleControl>(nodePage->scaleControlHolder, "scaleControl", u"Scale", 155);
    tileScale = scaleControlAt<_MEScaleControl2d>(tilePage->tileScaleHolder, "tileScale", u"Scale", 157);
    jointScale = scaleControlAt<_MEScaleControl2d>(tilePage->jointScaleHolder, "jointScale", u"Joint", 33);
    bumpScale = scaleControlAt<_MEScaleControl>(bumpsPage->bumpScaleHolder, "bumpScale", u"Scale", 156);
    texTileSize = scaleControlAt<_MEScaleControl2d>(mapsPage->texTileSizeHolder, "texTileSize", u"Scale", 158);
    blendTileSize = scaleControlAt<_MEScaleControl2d>(blendPage->blendTileSizeHolder, "blendTileSize", u"Scale", 159);
    // Connected only after the controls have been set up, so locking and titling them does not
    // reach the pages' handlers.
    connect(bumpScale, &_MEScaleControl::ScaleChanged, bumpsPage, &zem::AdvancedBumpsPage::bumpScale_ScaleChanged);
    connect(texTileSize, &_MEScaleControl2d::ScaleChanged, mapsPage, &zem::AdvancedMapsPage::texTileSize_ScaleChanged);
    connect(scaleControl, &_MEScaleControl::ScaleChanged, nodePage, &zem::AdvancedNodePage::scaleControl_ScaleChanged);
    connect(tileScale, &_MEScaleControl2d::ScaleChanged, tilePage, &zem::AdvancedTilePage::tileScale_ScaleChanged);
    connect(jointScale, &_MEScaleControl2d::ScaleChanged, tilePage, &zem::AdvancedTilePage::jointScale_ScaleChanged);
    connect(blendTileSize, &_MEScaleControl2d::ScaleChanged, blendPage,
            &zem::AdvancedBlendPage::blendTileSize_ScaleChanged);
}

void _MEAdvanced::FirstShown() {
    // 1. The colour control in the "Color" group of the Main page.
    CreateColorControl();
    // Without a material nothing below runs, and showEvent does not come here a second time.
    if (!m_pMaterial) return;
    // 2. The preview renders the material with its own geometry, scale and engine.
    m_pPreview->m_ToMeters = m_ToMeters;
    // The material's saved preview settings are handed over before Start, so the first picture
    // already uses them. CopyPreviewSettings takes them the other way.
    m_pPreview->m_PreviewGeometry = m_pMaterial->m_PreviewGeometry;
    m_pPreview->m_PreviewScale = m_pMaterial->m_PreviewScale;
    m_pPreview->m_PreviewEngine = m_pMaterial->m_PreviewEngine;
    m_pPreview->Start(*m_pMaterial);
    // 3.
    SetToMeters(m_ToMeters);
    // 4.
    {
        // Keeps the initial name and template from being written back to the material as if the
        // user had entered them.
        zem::IgnoreGuard ignore(m_bIgnore);
        const char16_t* name = m_pMaterial->Name(1);
        // The name may be null or empty; the edit box is then left as it is.
        if (name && *name) nameEdit->setText(QString::fromUtf16(name));
        Template->setCurrentIndex(0);
    }
    // 5.
    BuildTree();
    {
        zem::IgnoreGuard ignore(m_bIgnore);
        Template->setCurrentIndex(0);
    }
    // Started last, when the tree has been built and the current node is settled.
    timer1.start();
}

void _MEAdvanced::CreateColorControl() {
    // Makes a repeated call harmless; a second control would cover the first one.
    if (colorControl) return;
    colorControl = new ColorControl(mainPage->colorGroup);
    colorControl->setObjectName(QStringLiteral("colorControl"));
    colorControl->setGeometry(mainPage->colorControlHolder->geometry());
    mainPage->colorControlHolder->hide();
    colorControl->show();
    connect(colorControl, &ColorControl::ColorChanged, mainPage, &zem::AdvancedMainPage::colorControl_ColorChanged);
}

// A missing item counts as 0, which unpacks to depth 0 and path 0, the root.
int _MEAdvanced::packedPosition(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPositionRole).toInt() : 0;
}

// Rebuilds all entries from the material and ends with the top one selected. Any earlier selection
// is lost, and the root is the current node afterwards.
void _MEAdvanced::BuildTree() {
    if (!m_pMaterial) return;
    {
        // Selection changes while the tree is rebuilt must not move the current node.
        QScopedValueRollback<bool> building(m_bBuilding, true);
        treeView1->clear();
        // AddNode describes whatever node is current, so the walk has to start at the root.
        m_pMaterial->SetMaterialTreePtr(CKyMaterial::kRoot);
        AddNode(nullptr, text(u"Base", 139));
        m_pMaterial->SetMaterialTreePtr(CKyMaterial::kRoot);
        treeView1->expandAll();
    }
    // Selecting the top entry runs the selection handler, which shows the root's pages.
    QTreeWidgetItem* top = treeView1->topLevelItem(0);
    treeView1->setCurrentItem(top);
    // Covers the case in which the top entry did not get selected and no signal ran the handler;
    // the pages must be shown all the same.
    if (!top || !top->isSelected()) treeView1_AfterSelect();
}

// Adds an entry for the material's current node and then recurses into its children. A plain node
// is named after its role in the parent, a procedure after itself: a marble shows "Base" and
// "Stripe", but if the base is replaced by a wood, that entry reads "Wood". On return the current
// node is the same as on entry, which the caller relies on.
void _MEAdvanced::AddNode(QTreeWidgetItem* parent, const QString& label) {
    const bool leaf = m_pMaterial->IsLeaf() != 0;
    const ProcedureLabels& labels = labelsOf(m_pMaterial->NodeType());
    const QString entryText = leaf ? label : text(labels.label, labels.labelId);
    auto* item = parent ? new QTreeWidgetItem(parent, {entryText}) : new QTreeWidgetItem(treeView1, {entryText});
    int depth = 0;
    int path = 0;
    m_pMaterial->GetMaterialTreePtr(depth, path);
    // Depth goes into the low 16 bits and path into the high 16: depth 2 with path 3 gives 2 + 3 x
    // 65536 = 196610. The path must therefore fit into 16 bits.
    item->setData(0, kPositionRole, (depth & 0xFFFF) | (path << 16));
    if (leaf) return;
    // The move back to the parent is made only if the move to the child succeeded; otherwise the
    // walk would climb one level too far.
    if (m_pMaterial->SetMaterialTreePtr(CKyMaterial::kFirstChild)) {
        AddNode(item, text(labels.first, labels.firstId));
        m_pMaterial->SetMaterialTreePtr(CKyMaterial::kParent);
    }
    if (m_pMaterial->SetMaterialTreePtr(CKyMaterial::kSecondChild)) {
        AddNode(item, text(labels.second, labels.secondId));
        m_pMaterial->SetMaterialTreePtr(CKyMaterial::kParent);
    }
}

// The link between tree and pages: it moves the material's current node to the selected entry
// before the pages are filled, since they read from that node.
void _MEAdvanced::treeView1_AfterSelect() {
    if (m_bBuilding || !m_pMaterial) return;
    const QList<QTreeWidgetItem*> selected = treeView1->selectedItems();
    if (selected.isEmpty()) {
        // With nothing selected the root becomes current, so the pages still have a node to show.
        m_pMaterial->SetMaterialTreePtr(CKyMaterial::kRoot);
    } else {
        const int packed = packedPosition(selected.first());
        // Reverses the packing in AddNode: 196610 gives depth 2 and path 3. The mask after the
        // shift drops the sign bits that a path with its top bit set would bring in.
        m_pMaterial->SetMaterialTreePtr(packed & 0xFFFF, (packed >> 16) & 0xFFFF);
    }
    ShowPages();
    // A plain node has no procedure to remove.
    removeProcedure->setEnabled(m_pMaterial->IsLeaf() == 0);
}

// Empties the tab widget and adds only the pages that fit the current node, filling each one. The
// first page added becomes the current tab, so the tab the user had open is not kept.
void _MEAdvanced::ShowPages() {
    while (tabControl1->count() > 0) tabControl1->removeTab(0);
    auto show = [this](QWidget* page, const QString& title) {
        if (!page) return;
        tabControl1->addTab(page, title);
    };
    // Gives an empty title for a page that is not in m_Pages, because value() accepts the index
    // -1.
    auto titleOf = [this](QWidget* page) { return m_PageTitles.value(m_Pages.indexOf(page)); };
    // A plain node gets the four material pages; a procedure gets exactly one page, chosen by its
    // type below.
    if (m_pMaterial->IsLeaf()) {
        show(mainPage, titleOf(mainPage));
        mainPage->Fill();
        show(transparencyPage, titleOf(transparencyPage));
        transparencyPage->Fill();
        show(mapsPage, titleOf(mapsPage));
        mapsPage->FillList();
        show(bumpsPage, titleOf(bumpsPage));
        bumpsPage->Fill();
        return;
    }
    switch (m_pMaterial->NodeType()) {
    case CKyMaterial::kTile:
        show(tilePage, titleOf(tilePage));
        tilePage->Fill();
        break;
    case CKyMaterial::kBlend:
        show(blendPage, titleOf(blendPage));
        blendPage->Fill();
        break;
    case CKyMaterial::kAngularBlend:
        show(angularBlendPage, titleOf(angularBlendPage));
        angularBlendPage->Fill();
        break;
    // Marble, granite, wood, fractal and any unlisted type share one page, so its title is taken
    // from the type and not from m_PageTitles.
    default:
        show(nodePage, NodeTitle(m_pMaterial->NodeType()));
        nodePage->Fill();
        break;
    }
}

QString _MEAdvanced::NodeTitle(int type) {
    switch (type) {
    case CKyMaterial::kMarble: return text(u"Marble", 240);
    case CKyMaterial::kGranite: return text(u"Granite", 241);
    case CKyMaterial::kWood: return text(u"Wood", 242);
    case CKyMaterial::kFractal: return text(u"Fractal", 243);
    default: return text(u"Pattern", 191);
    }
}

// Refreshes the pages for the current node without rebuilding the tree, so the selection stays
// where it is, unlike after BuildTree.
void _MEAdvanced::RefillPages() {
    if (!m_pMaterial) return;
    ShowPages();
}

// Polls the current node at the timer's 100 ms interval, so the sub-surface controls follow its
// transparency whichever page or command changed it.
void _MEAdvanced::timer1_Tick() {
    if (m_pMaterial && transparencyPage) transparencyPage->EnableSubSurface(m_pMaterial->Transparency() > 0.0f);
}

void _MEAdvanced::nameEdit_TextChanged(const QString& name) {
    if (m_bIgnore || !m_pMaterial) return;
    m_pMaterial->SetName(utf16(name), 1);
}

void _MEAdvanced::Template_SelectedIndexChanged(int index) {
    if (m_bIgnore || !m_pMaterial || index < 0) return;
    // Only records the choice; the material's other values are not touched here.
    m_pMaterial->m_EditorTemplate = index;
}

// Sets the states just before the menu opens. Only a procedure can be removed, and the root, at
// depth 0, has no sibling to match.
void _MEAdvanced::contextMenuStrip1_Opening() {
    if (!m_pMaterial) return;
    removeToolStripMenuItem->setEnabled(m_pMaterial->IsLeaf() == 0);
    matchSiblingToolStripMenuItem->setEnabled(m_pMaterial->MaterialTreeDepth() != 0);
}

void _MEAdvanced::NewProcedure(int type) {
    if (!m_pMaterial) return;
    // CreateNode is given no position, so it depends on the current node left by the last
    // selection.
    m_pMaterial->CreateNode(type, 0);
    BuildTree();
    materialChanged(0);
}

void _MEAdvanced::RemoveProcedure() {
    if (!m_pMaterial) return;
    const QList<QTreeWidgetItem*> selected = treeView1->selectedItems();
    // Moves to the selected entry explicitly before collapsing. No selection gives 0, so the root
    // is then the one collapsed.
    const int packed = selected.isEmpty() ? 0 : packedPosition(selected.first());
    m_pMaterial->SetMaterialTreePtr(packed & 0xFFFF, (packed >> 16) & 0xFFFF);
    m_pMaterial->CollapseNode();
    BuildTree();
    materialChanged(0);
}

void _MEAdvanced::LoadNode() {
    if (!m_pMaterial) return;
    const QString path = zem::dialogs().openFile(this, QString(), m_MaterialDirectory,
                                                 zem::qtFileFilter(text(u"Material Files(*.KyMaterial)|*.KyMaterial", 34)));
    // An empty path means the dialog was cancelled; the remembered directory then stays as it was.
    if (path.isEmpty()) return;
    // Shared by loading and saving, so the next file dialog of either kind starts in this
    // directory.
    m_MaterialDirectory = QFileInfo(path).absolutePath();
    // The file is read into a separate material first, so a failed read leaves the edited one
    // untouched. This temporary is freed when the function returns.
    auto loaded = std::make_unique<CKyMaterial>();
    // A file that cannot be read, or whose tree would grow too deep here, changes nothing.
    if (!loaded->Read(utf16(path)) || !m_pMaterial->Replace(*loaded)) {
        zem::dialogs().warning(this, windowTitle(), zem::localString(165));
        return;
    }
    BuildTree();
    materialChanged(0);
}

void _MEAdvanced::SaveNode() {
    if (!m_pMaterial) return;
    const QString path = zem::dialogs().saveFile(this, QString(), m_MaterialDirectory,
                                                 zem::qtFileFilter(text(u"Material Files(*.KyMaterial)|*.KyMaterial", 35)));
    if (path.isEmpty()) return;
    m_MaterialDirectory = QFileInfo(path).absolutePath();
    // A node below the root takes its name from the file: "Oak.v2.KyMaterial" gives "Oak.v2", as
    // only the last suffix is cut off. The root keeps its own name.
    if (m_pMaterial->MaterialTreeDepth() != 0) m_pMaterial->SetName(utf16(QFileInfo(path).completeBaseName()), 0);
    // Done before Write, because the preview may hold newer settings than the material.
    CopyPreviewSettings();
    if (!m_pMaterial->Write(utf16(path), 1)) zem::dialogs().warning(this, windowTitle(), zem::localString(166));
}

void _MEAdvanced::MatchSibling() {
    if (!m_pMaterial) return;
    const int depth = m_pMaterial->MaterialTreeDepth();
    // The root has no sibling, and the shift by depth - 1 below would be by a negative amount. At
    // depth 2, path 2 gives index 1 and path 1 gives index 0.
    if (depth == 0) return;
    // Bit depth - 1 of the path is the child this node is of its parent.
    const int index = (m_pMaterial->MaterialTreePath() >> (depth - 1)) & 1;
    m_pMaterial->MatchSibling(index);
    BuildTree();
    materialChanged(0);
}

// Does not test its pointers; both callers have made sure that there is a material.
void _MEAdvanced::CopyPreviewSettings() {
    m_pMaterial->m_PreviewGeometry = m_pPreview->m_PreviewGeometry;
    m_pMaterial->m_PreviewScale = m_pPreview->m_PreviewScale;
    m_pMaterial->m_PreviewEngine = m_pPreview->m_PreviewEngine;
}

void _MEAdvanced::m_pPreview_PreviewGeometryChanged() {
    if (!m_pMaterial) return;
    // Stores the new settings in the material first, so that it agrees with the preview before the
    // redraw for changed geometry.
    CopyPreviewSettings();
    m_pPreview->Change(*m_pMaterial, 1);
}

void _MEAdvanced::okButton_Click() {
    // Called while the dialog is still open and only on OK; Cancel goes straight to reject.
    m_pPreview->GetThumbnail();
    accept();
}
