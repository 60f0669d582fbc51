/*
 * Builds a two-pane page, a material list above a layer list, and turns clicks, menu commands and
 * drags into calls on the host. Listing runs in a circle: the page clears a list and asks the host
 * to list its content, and the entries come back through AddItem and AddLayer. Commands on
 * existing materials read the selected item's text and pass that name on, while new materials are
 * allocated here, named, edited and then given to the host or deleted. The two selection handlers
 * decide which commands are enabled, so code that changes a layer's text without changing the
 * selection calls the layer handler itself. A drag is shared between the panes through m_bCaptured
 * and the current selections, with eventFilter watching both viewports.
 */
#include "tabMaterials.h"

#include "host/CCPInput.h"
#include "host/CCPServices.h"
#include "materials/editors/_METextureSet.h"
#include "materials/preview/MaterialThumbnails.h"
#include "materials/preview/_MEPreview.h"
#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/ZemStringTable.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyMaterial.h>
#include <kyobjects/CKyMaterialImage.h>
#include <kyobjects/CKyToolkit.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

ZEM_REGISTER_WINDOW(tabMaterials);

namespace {

// The characters are copied into the QString, so the result does not depend on how long the table
// keeps its own string.
QString str(const char16_t* english, int id) { return QString::fromUtf16(ZemStringTable::LocalizeString(english, id)); }

// The pointer leads into the QString's own storage and is valid only while that string lives
// unchanged. A temporary passed straight into a host call is fine, because it lives until the call
// returns; storing the pointer beyond that is not.
const ZChar* utf16(const QString& text) { return reinterpret_cast<const ZChar*>(text.utf16()); }

// Cuts the text to fit and ends it with a zero. The size counts characters, not bytes, and must be
// at least 1. With size 4 and "Metal", n is 3, so the buffer receives "Met" and the zero goes to
// index 3.
void copyInto(ZChar* buffer, int size, const QString& text) {
    const int n = std::min<int>(size - 1, static_cast<int>(text.size()));
    std::copy_n(utf16(text), n, buffer);
    buffer[n] = 0;
}

}  // namespace

// The host pointer is still null while this runs, so nothing is listed here. The connected lambdas
// capture the page rather than the host and test m_pHost when they fire, which lets them pick up a
// host that is set later.
tabMaterials::tabMaterials(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabMaterials"));
    m_pThumbnails = new MaterialThumbnails(this);
    // A rendered picture can arrive after the list was cleared or rebuilt, so the item is looked
    // up by its text instead of by a remembered pointer. A name that is no longer listed is
    // dropped, and items sharing a name get the same picture.
    connect(m_pThumbnails, &MaterialThumbnails::ready, this, [this](const QString& name, const QImage& picture) {
        for (int i = 0; i < materialList->count(); ++i)
            if (QListWidgetItem* item = materialList->item(i); item->text() == name)
                item->setIcon(QIcon(QPixmap::fromImage(picture)));
    });
    resize(300, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    materialStrip = new QToolBar(this);
    materialStrip->setObjectName(QStringLiteral("toolStrip1"));
    materialStrip->setIconSize(QSize(16, 16));
    auto* newMenu = new QMenu(this);
    newMenu->setObjectName(QStringLiteral("newMaterialMenu"));
    auto item = [newMenu](const char* name, const QString& text) {
        QAction* a = newMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    simpleMaterial = item("simpleMaterial", tr("Solid Color..."));
    metalMaterial = item("metalMaterial", tr("Metal..."));
    glassMaterial = item("glassMaterial", tr("Glass..."));
    plasticMaterial = item("plasticMaterial", tr("Plastic..."));
    glossyMaterial = item("glossyMaterial", tr("Glossy..."));
    glazedMaterial = item("glazedMaterial", tr("Clear Finish..."));
    texturedMaterial = item("texturedMaterial", tr("Textured..."));
    textureSetMaterial = item("textureSetMaterial", tr("Texture Set..."));
    newMenu->addSeparator();
    advancedMaterial = item("advancedMaterial", tr("Advanced..."));
    // The button face does nothing; its drop-down holds the template commands.
    auto* newAction = new QAction(QIcon(QStringLiteral(":/zem/materials/new.svg")), QString(), materialStrip);
    newAction->setObjectName(QStringLiteral("newMaterial"));
    newAction->setToolTip(tr("New Material"));
    newAction->setMenu(newMenu);
    materialStrip->addAction(newAction);
    // The tool bar creates the button for an action itself, so it has to be fetched back after
    // addAction. MenuButtonPopup splits it into a face and an arrow, and the arrow opens the menu.
    newMaterial = qobject_cast<QToolButton*>(materialStrip->widgetForAction(newAction));
    if (newMaterial) newMaterial->setPopupMode(QToolButton::MenuButtonPopup);
    connect(newMenu, &QMenu::aboutToHide, this, [this] { update(); });

    // A button with a tool tip only, or (asText) with a text that also serves as its tool tip.
    auto tool = [](QToolBar* strip, const char* name, const char* icon, const QString& tip, bool asText = false) {
        QAction* a = strip->addAction(QIcon(QStringLiteral(":/zem/materials/") + QLatin1String(icon)),
                                      asText ? tip : QString());
        a->setObjectName(QString::fromLatin1(name));
        if (!asText) a->setToolTip(tip);
        return a;
    };
    materialOpen = tool(materialStrip, "materialOpen", "open.svg", tr("Get Material from File"));
    saveMaterial = tool(materialStrip, "saveMaterial", "save.svg", tr("Save Material to a File"));
    materialEdit = tool(materialStrip, "materialEdit", "edit.svg", tr("Edit Material"));
    attachMaterial = tool(materialStrip, "attachMaterial", "attach.svg", tr("Attach Material to Objects"));
    removeMaterial = tool(materialStrip, "removeMaterial", "remove.svg", tr("Remove Material from Objects"));
    materialMapping = tool(materialStrip, "materialMapping", "mapping.svg", tr("Material Mapping"));
    simpleMapping = tool(materialStrip, "simpleMapping", "quickmapping.svg", tr("Quick Mapping"), true);
    layout->addWidget(materialStrip);

    splitter1 = new QSplitter(Qt::Vertical, this);
    splitter1->setObjectName(QStringLiteral("splitter1"));
    layout->addWidget(splitter1, 1);

    materialList = new QListWidget(splitter1);
    materialList->setObjectName(QStringLiteral("materialList"));
    zem::markListView(materialList);
    materialList->setViewMode(QListView::IconMode);
    materialList->setIconSize(QSize(50, 50));
    materialList->setGridSize(QSize(82, 78));
    materialList->setResizeMode(QListView::Adjust);
    materialList->setMovement(QListView::Static);
    materialList->setWordWrap(true);
    // The list places items by text, so the order in which the host lists materials does not
    // matter and an item's row can change on insertion. Code here therefore holds on to item
    // pointers, not row numbers.
    materialList->setSortingEnabled(true);
    materialList->setSelectionMode(QAbstractItemView::SingleSelection);
    materialList->setAcceptDrops(true);
    // Mouse and drag events of an item view go to its viewport, so the filter has to sit there;
    // eventFilter compares against the same viewport pointer.
    materialList->viewport()->installEventFilter(this);
    // Keeps the chosen material in full highlight while the focus is in the layer list, since
    // attaching to a layer needs a selection in both lists at once.
    materialList->setStyleSheet(QStringLiteral(
        "QListWidget::item:selected:!active { background: palette(highlight); color: palette(highlighted-text); }"));

    materialMenu = new QMenu(this);
    materialMenu->setObjectName(QStringLiteral("contextMenuStrip1"));
    auto menuItem = [](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    showList = menuItem(materialMenu, "showList", tr("List"));
    showIcons = menuItem(materialMenu, "showIcons", tr("Icons"));
    // The two view entries are checkable but belong to no action group, so nothing makes them
    // exclusive except their handlers. The initial check on the icon entry matches the IconMode
    // set above.
    showList->setCheckable(true);
    showIcons->setCheckable(true);
    showIcons->setChecked(true);
    materialMenu->addSeparator();
    RefreshMaterials = menuItem(materialMenu, "RefreshMaterials", tr("Refresh"));
    materialMenu->addSeparator();
    materialSave = menuItem(materialMenu, "materialSave", tr("Save Material to a File..."));
    editMaterial = menuItem(materialMenu, "editMaterial", tr("Edit..."));
    copyMaterial = menuItem(materialMenu, "copyMaterial", tr("Copy and Edit..."));
    reloadMaterial = menuItem(materialMenu, "reloadMaterial", tr("Reload..."));
    zem::attachContextMenu(materialList, materialMenu);

    auto* lower = new QWidget(splitter1);
    lower->setObjectName(QStringLiteral("layerPane"));
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    layerStrip = new QToolBar(lower);
    layerStrip->setObjectName(QStringLiteral("toolStrip2"));
    layerStrip->setIconSize(QSize(16, 16));
    attachToLayer = tool(layerStrip, "attachToLayer", "tolayer.svg", tr("Attach Material to Layer"), true);
    detachFromLayer = tool(layerStrip, "detachFromLayer", "fromlayer.svg", tr("Remove Material from Layer"), true);
    layerScheme = tool(layerStrip, "layerScheme", "layerschemes.svg", tr("Layer Schemes"), true);
    lowerLayout->addWidget(layerStrip);
    layerList = new QTreeWidget(lower);
    layerList->setObjectName(QStringLiteral("layerList"));
    layerList->setColumnCount(2);
    layerList->setHeaderLabels({tr("Layer"), tr("Material")});
    layerList->header()->resizeSection(0, 150);
    layerList->header()->resizeSection(1, 150);
    layerList->setRootIsDecorated(false);
    layerList->setSortingEnabled(true);
    layerList->sortByColumn(0, Qt::AscendingOrder);
    layerList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layerList->setSelectionBehavior(QAbstractItemView::SelectRows);
    layerList->setAllColumnsShowFocus(true);
    layerList->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #dcdcdc; }") + zem::selectedRowStyle());
    layerList->setAcceptDrops(true);
    layerList->viewport()->setAcceptDrops(true);
    layerList->viewport()->installEventFilter(this);
    lowerLayout->addWidget(layerList, 1);
    layerMenu = new QMenu(this);
    layerMenu->setObjectName(QStringLiteral("contextMenuStrip2"));
    RefreshLayers = menuItem(layerMenu, "RefreshLayers", tr("Refresh"));
    zem::attachContextMenu(layerList, layerMenu);
    // Extra height is shared 3 to 2: of 100 additional pixels the material list takes 60 and the
    // layer pane 40.
    splitter1->setStretchFactor(0, 3);
    splitter1->setStretchFactor(1, 2);

    // Nothing is selected yet, so the commands that need a selection start disabled. The selection
    // handlers switch them on later, except layerScheme, which ResetLayers sets from the host's
    // answer. Removing from objects and the two mapping commands need no selected material and
    // stay enabled.
    for (QAction* a : {attachMaterial, saveMaterial, materialEdit, materialSave, editMaterial, copyMaterial,
                       reloadMaterial, attachToLayer, detachFromLayer, layerScheme})
        a->setEnabled(false);

    // Template commands.
    connect(simpleMaterial, &QAction::triggered, this, [this] {
        // The settings lambdas capture nothing, because NewFromTemplate takes a plain function
        // pointer; a lambda with a capture would not convert to one.
        NewFromTemplate(CKyMaterial::kSolidColor, u"Solid Color", 204, [](CKyMaterial* m) { m->SetColor(0.75f, 0.75f, 0.75f); });
    });
    connect(metalMaterial, &QAction::triggered, this, [this] {
        NewFromTemplate(CKyMaterial::kMetal, u"Metal", 205, [](CKyMaterial* m) {
            m->SetReflectionIntensity(1.0f);
            m->SetHighlightType(1);
        });
    });
    connect(glassMaterial, &QAction::triggered, this, [this] {
        NewFromTemplate(CKyMaterial::kGlass, u"Glass", 206, [](CKyMaterial* m) {
            m->SetReflectionIntensity(1.0f);
            m->SetTransparency(1.0f);
            m->SetColor(0.95f, 0.95f, 0.95f);
        });
    });
    connect(plasticMaterial, &QAction::triggered, this, [this] {
        NewFromTemplate(CKyMaterial::kPlastic, u"Plastic", 207, [](CKyMaterial* m) {
            m->SetColor(0.75f, 0.75f, 0.75f);
            m->SetReflectionIntensity(0.15f);
            m->SetReflectionSharpness(0.4f);
        });
    });
    connect(glossyMaterial, &QAction::triggered, this, [this] {
        NewFromTemplate(CKyMaterial::kGlossy, u"Glossy", 212, [](CKyMaterial* m) {
            m->SetColor(0.75f, 0.75f, 0.75f);
            m->SetReflectionIntensity(0.4f);
            m->SetReflectionSharpness(0.19f);
            m->SetGlossy(1);
        });
    });
    connect(glazedMaterial, &QAction::triggered, this, [this] {
        NewFromTemplate(CKyMaterial::kClearFinish, u"Clear Finish", 208, [](CKyMaterial* m) {
            m->SetReflectionIntensity(0.15f);
            m->SetColor(0.75f, 0.75f, 0.75f);
        });
    });
    // The empty settings function leaves the material exactly as its constructor made it.
    connect(advancedMaterial, &QAction::triggered, this,
            [this] { NewFromTemplate(CKyMaterial::kAdvanced, u"Advanced", 211, [](CKyMaterial*) {}); });
    connect(texturedMaterial, &QAction::triggered, this, &tabMaterials::NewTextured);
    connect(textureSetMaterial, &QAction::triggered, this, &tabMaterials::NewTextureSet);

    // Material commands.
    auto onSelected = [this](void (*run)(tabMaterials*, const QString&)) {
        return [this, run] {
            const QString name = selectedName();
            if (!name.isEmpty() && m_pHost) run(this, name);
        };
    };
    // One handler serves both the tool bar button and the context menu entry. The last argument
    // tells plain editing (0) from copy and edit (1).
    auto edit = onSelected([](tabMaterials* t, const QString& n) { t->m_pHost->EditMaterial(t->doc(), utf16(n), 0); });
    connect(materialEdit, &QAction::triggered, this, edit);
    connect(editMaterial, &QAction::triggered, this, edit);
    connect(copyMaterial, &QAction::triggered, this,
            onSelected([](tabMaterials* t, const QString& n) { t->m_pHost->EditMaterial(t->doc(), utf16(n), 1); }));
    connect(attachMaterial, &QAction::triggered, this,
            onSelected([](tabMaterials* t, const QString& n) { t->m_pHost->AttachMaterial(t->doc(), utf16(n)); }));
    // An empty name in place of a material's name asks for removal, and detachFromLayer_Click uses
    // the same convention for layers. No material has to be selected for this.
    connect(removeMaterial, &QAction::triggered, this, [this] {
        if (m_pHost) m_pHost->AttachMaterial(doc(), u"");
    });
    connect(materialMapping, &QAction::triggered, this, [this] {
        if (m_pHost) m_pHost->MaterialMapping(doc(), 0);
    });
    connect(simpleMapping, &QAction::triggered, this, [this] {
        if (m_pHost) m_pHost->MaterialMapping(doc(), 1);
    });
    // Takes the name from the selection rather than from the item the signal delivers, so it
    // follows the same rule as the Edit commands.
    connect(materialList, &QListWidget::itemDoubleClicked, this, [this] {
        const QString name = selectedName();
        if (!name.isEmpty() && m_pHost) m_pHost->EditMaterial(doc(), utf16(name), 0);
    });
    connect(materialOpen, &QAction::triggered, this, &tabMaterials::materialOpen_Click);
    connect(reloadMaterial, &QAction::triggered, this, &tabMaterials::reloadMaterial_Click);
    connect(saveMaterial, &QAction::triggered, this, &tabMaterials::saveMaterial_Click);
    connect(materialSave, &QAction::triggered, this, &tabMaterials::saveMaterial_Click);
    connect(showList, &QAction::triggered, this, &tabMaterials::showList_Click);
    connect(showIcons, &QAction::triggered, this, &tabMaterials::showIcons_Click);
    connect(RefreshMaterials, &QAction::triggered, this, &tabMaterials::RefreshMaterials_Click);
    connect(RefreshLayers, &QAction::triggered, this, &tabMaterials::ResetLayers);
    connect(attachToLayer, &QAction::triggered, this, &tabMaterials::attachToLayer_Click);
    connect(detachFromLayer, &QAction::triggered, this, &tabMaterials::detachFromLayer_Click);
    connect(layerScheme, &QAction::triggered, this, [this] {
        if (m_pHost) m_pHost->ShowLayerSchemes();
    });
    connect(materialList, &QListWidget::itemSelectionChanged, this, &tabMaterials::materialList_SelectedIndexChanged);
    connect(layerList, &QTreeWidget::itemSelectionChanged, this, &tabMaterials::layerList_SelectedIndexChanged);

    // Comes last, when the tool bars, menus and lists have been created and given their object
    // names.
    WinFormsLocalizer::LocalizeForm(this);
}

CKyDoc* tabMaterials::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

// The item's text is the only key the page keeps for a material, so an item with an empty text
// counts as no selection. The result is the caller's own string and stays usable even if the list
// is rebuilt during a host call or while a dialog is open.
QString tabMaterials::selectedName() const {
    const QList<QListWidgetItem*> selected = materialList->selectedItems();
    return selected.size() == 1 ? selected.first()->text() : QString();
}

// The list is emptied first because AddItem appends without looking for an existing entry; listing
// twice without clearing would show each material twice. Without a host both lists simply end up
// empty.
void tabMaterials::Reset() {
    materialList->clear();
    if (m_pHost) m_pHost->ListMaterials(doc(), m_pInput);
    ResetLayers();
}

void tabMaterials::ResetLayers() {
    layerList->clear();
    if (!m_pHost) return;
    m_pHost->ListLayers(doc(), m_pInput);
    // Asked again on every rebuild, because the answer belongs to the host's current state.
    // Without a host the method returns earlier and the button keeps its previous state.
    layerScheme->setEnabled(m_pHost->HasLayerSchemes() != 0);
}

// Chooses between two sources: stored bytes win, and the base colour is used only when there are
// none. Stored bytes that cannot be decoded give a null image, not the colour square, and AddItem
// then leaves the item without an icon.
QImage tabMaterials::Thumbnail(const CKyMaterial* pMat) {
    if (pMat->m_pThumbnail && pMat->m_ThumbnailLength > 0) {
        // The stored bytes are a JPEG picture: decoded from memory, no temporary file.
        QImage picture;
        if (!picture.loadFromData(pMat->m_pThumbnail, pMat->m_ThumbnailLength, "JPEG")) return {};
        // The picture is stretched over the whole square and its proportions are not kept: a 100 x
        // 50 picture is squeezed to half its width.
        QImage square(50, 50, picture.format());
        square.fill(Qt::black);
        QPainter painter(&square);
        painter.drawImage(QRect(0, 0, 50, 50), picture);
        return square;
    }
    float rgb[3];
    pMat->Color(rgb);
    // Converts a colour part to a byte by cutting off the fraction, then limits it: 0.75 gives
    // 191.25 and so 191, 1.2 gives 306 and so 255, and a negative value ends at 0.
    auto channel = [](float c) { return std::clamp(static_cast<int>(c * 255.0f), 0, 255); };
    QImage square(50, 50, QImage::Format_RGB888);
    square.fill(QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2])));
    return square;
}

// The item keeps just the name and an icon, not the material pointer. A null name gives an empty
// text, and a null material gives an item without a picture.
int tabMaterials::AddItem(const ZChar* pName, const CKyMaterial* pMat, int bSelected) {
    auto* item = new QListWidgetItem(pName ? QString::fromUtf16(pName) : QString());
    // The grid cuts long names: the whole name is the item's tooltip.
    item->setToolTip(item->text());
    if (pMat) {
        QImage picture;
        // The background renderer is asked only for materials without stored bytes. When it has no
        // picture to return yet, the result is null and the colour square below stands in until
        // the ready signal replaces it.
        if (!(pMat->m_pThumbnail && pMat->m_ThumbnailLength > 0)) picture = m_pThumbnails->thumbnail(item->text(), *pMat);
        // Reached with a null picture in two cases: the material has stored bytes, which Thumbnail
        // decodes, or the renderer returned nothing, and Thumbnail paints the base colour.
        if (picture.isNull()) picture = Thumbnail(pMat);
        if (!picture.isNull()) item->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
    materialList->addItem(item);
    // This has to follow addItem, since an item outside a list cannot be selected. Sorting may
    // have put it anywhere, hence the scroll. Selecting it also fires the selection handler, which
    // enables the commands for a newly created material.
    if (bSelected) {
        materialList->clearSelection();
        item->setSelected(true);
        materialList->setCurrentItem(item);
        materialList->scrollToItem(item);
    }
    return 1;
}

// Constructing the row with the tree as its parent already inserts it, so no separate add call
// follows. Column 0 is later read back as the layer's key and an empty column 1 means that no
// material is attached, so neither text may be decorated for display.
int tabMaterials::AddLayer(const ZChar* pName, const ZChar* pMat) {
    auto* row = new QTreeWidgetItem(layerList);
    row->setText(0, pName ? QString::fromUtf16(pName) : QString());
    row->setText(1, pMat ? QString::fromUtf16(pMat) : QString());
    row->setToolTip(0, row->text(0));
    row->setToolTip(1, row->text(1));
    return 1;
}

void tabMaterials::materialList_SelectedIndexChanged() {
    const bool one = materialList->selectedItems().size() == 1;
    for (QAction* a : {attachMaterial, editMaterial, materialEdit, materialSave, saveMaterial, copyMaterial, reloadMaterial})
        a->setEnabled(one);
    // Attaching needs a choice in both lists, so each of the two selection handlers works out this
    // state anew, whichever list changed.
    attachToLayer->setEnabled(one && !layerList->selectedItems().isEmpty());
}

// Also called directly after a row's material text was changed, because such a change does not
// fire the selection signal. Detaching is enabled as soon as one selected layer has a material:
// with one row empty and one showing "Oak" it is on, and the empty row is skipped later.
void tabMaterials::layerList_SelectedIndexChanged() {
    const QList<QTreeWidgetItem*> layers = layerList->selectedItems();
    attachToLayer->setEnabled(!materialList->selectedItems().isEmpty() && !layers.isEmpty());
    detachFromLayer->setEnabled(std::any_of(layers.begin(), layers.end(),
                                            [](QTreeWidgetItem* row) { return !row->text(1).isEmpty(); }));
}

// The localized default name goes into a fixed buffer, which the host may rewrite in place to
// avoid a name already in use. Without a host the default is taken as it is. It must run before
// the material is offered, because the name is what the list shows and what later commands pass
// on.
void tabMaterials::NameNewMaterial(CKyMaterial* pMat, const char16_t* defaultName, int nameId) {
    ZChar buffer[zem::kNameChars] = {};
    copyInto(buffer, zem::kNameChars, str(defaultName, nameId));
    if (m_pHost) m_pHost->MakeUniqueMaterialName(doc(), buffer, zem::kNameChars);
    // Guarantees an end mark whatever the host wrote, so that SetName cannot read past the buffer.
    buffer[zem::kNameChars - 1] = 0;
    pMat->SetName(buffer, 1);
}

// Takes over the material: callers must not touch or delete it afterwards. It is deleted when
// there is no host, when the edit is declined or when adding fails; after a successful add it must
// not be deleted here.
void tabMaterials::OfferNewMaterial(CKyMaterial* pMat) {
    if (!m_pHost || !m_pHost->EditNewMaterial(doc(), pMat) || !pMat) {
        delete pMat;
        return;
    }
    if (!m_pHost->AddMaterial(doc(), pMat)) {
        delete pMat;
        return;
    }
    // The host owns it now.
    AddItem(pMat->Name(1), pMat, 1);
}

// The settings run first, then the template and the name are set, and the offer comes last because
// it opens the host's editor on the finished material and may delete it. Nothing may use the
// pointer after that call.
void tabMaterials::NewFromTemplate(int editorTemplate, const char16_t* defaultName, int nameId,
                                   void (*settings)(CKyMaterial*)) {
    auto* material = new CKyMaterial();
    settings(material);
    material->m_EditorTemplate = editorTemplate;
    NameNewMaterial(material, defaultName, nameId);
    OfferNewMaterial(material);
}

void tabMaterials::NewTextured() {
    CKyToolkit* toolkit = m_pHost ? m_pHost->GetToolkit() : nullptr;
    const QString start = toolkit ? QString::fromUtf16(toolkit->m_LastTexturePath) : QString();
    const QString path = zem::dialogs().openFile(
        this, QString(), start, zem::qtFileFilter(str(u"Image Files(*.PNG;*.BMP;*.JPG;*.TIF)|*.BMP;*.JPG;*.PNG;*.TIF", 23)));
    if (path.isEmpty()) return;
    // Remembered before the image is loaded, so the next dialog starts at this place even if the
    // file turns out to be unsupported. A path that is too long is cut to the buffer.
    if (toolkit) copyInto(toolkit->m_LastTexturePath, zem::kPathChars, path);
    auto* material = new CKyMaterial();
    CKyMaterialImage image;
    // Without a toolkit to ask, the image is embedded.
    image.SetEmbedded(toolkit ? toolkit->AutoEmbed() : 1);
    // The width is tested along with the load result because it is the divisor in the tile height
    // below.
    if (image.Load(utf16(path)) <= 0 || image.Width() <= 0) {
        zem::dialogs().warning(this, QString(), str(u"Unsupported Image Type", 24));
        delete material;
        return;
    }
    image.SetTileWidth(0.3048f);
    // The height follows the image's proportions so that the texture is not distorted: an image of
    // 400 x 200 pixels gets a tile 0.3048 wide and 0.3048 * 200 / 400 = 0.1524 high.
    image.SetTileHeight(0.3048f * static_cast<float>(image.Height()) / static_cast<float>(image.Width()));
    material->SetImage(0, &image);
    material->m_EditorTemplate = CKyMaterial::kTextured;
    NameNewMaterial(material, u"Textured", 210);
    OfferNewMaterial(material);
}

// Unlike the other templates this one runs its own editor here, so the method keeps ownership of
// the material through each exit: it deletes it, gives it to the host or passes it to
// OfferNewMaterial.
void tabMaterials::NewTextureSet() {
    auto* material = new CKyMaterial();
    material->m_EditorTemplate = CKyMaterial::kTextureSet;
    material->m_PreviewGeometry = CKyMaterial::kCube;
    NameNewMaterial(material, u"Texture Set", 209);
    const float toMeters = m_pHost ? m_pHost->DrawingUnitsToMeters(doc(), 1.0f) : 1.0f;
    // A drawing unit of 0.0254 metres gets a preview scale of 0.4572, which is 18 of those units.
    // Other units, and the fallback of 1.0 without a host, get 0.5.
    material->m_PreviewScale = toMeters == 0.0254f ? 0.4572f : 0.5f;
    CKyToolkit* toolkit = m_pHost ? m_pHost->GetToolkit() : nullptr;

    _METextureSet editor(this);
    editor.m_pMaterial = material;
    editor.m_ToMeters = toMeters;
    if (toolkit) editor.m_pInitialDirectory = QString::fromUtf16(toolkit->m_LastTexturePath);
    material->SetIOR(1.0f);
    // The maps are chosen before the dialog opens; if that is declined, the editor is never shown
    // and the material is dropped.
    if (!editor.GetMaps()) {
        delete material;
        return;
    }
    // GetMaps has run by now, so the editor's directory is read back and stored as the starting
    // point for the next texture dialog, which NewTextured shares.
    if (toolkit) copyInto(toolkit->m_LastTexturePath, zem::kPathChars, editor.m_pInitialDirectory);
    const int result = editor.exec();
    if (result == QDialog::Accepted) {
        // The preview's picture is put on the material before it is added, so AddItem finds stored
        // bytes and does not ask the background renderer.
        if (editor.m_pPreview->m_pThumbnail && editor.m_pPreview->m_ThumbnailLength > 0)
            CKyMaterial::SetThumbnail(material, editor.m_pPreview->m_pThumbnail.get(), editor.m_pPreview->m_ThumbnailLength);
        // Added directly, without the host's edit step, because the user has already edited and
        // accepted the material in this dialog.
        if (!m_pHost || !m_pHost->AddMaterial(doc(), material)) {
            delete material;
            return;
        }
        AddItem(material->Name(1), material, 1);
    } else if (result == zem::SimpleMaterialEditor::kIgnore) {
        material->m_EditorTemplate = CKyMaterial::kAdvanced;
        OfferNewMaterial(material);
    } else {
        delete material;
    }
}

void tabMaterials::materialOpen_Click() {
    const QStringList files = zem::dialogs().openFiles(this, QString(), openMaterialPath,
                                                       zem::qtFileFilter(str(u"Material Files(*.KyMaterial)|*.KyMaterial", 25)));
    if (files.isEmpty()) return;
    for (const QString& path : files)
        if (m_pHost) m_pHost->LoadMaterialFile(doc(), utf16(path), 0, nullptr);
    // Only the folder is kept, and it is shared with the reload dialog, so both start where the
    // last material file was picked.
    openMaterialPath = QFileInfo(files.first()).absolutePath();
}

void tabMaterials::reloadMaterial_Click() {
    // The target is fixed before the dialog opens, so it is the material that was selected when
    // the command was given.
    const QString name = selectedName();
    if (name.isEmpty()) return;
    // Message 27 is taken by another text in the string table; the reload dialog shares the
    // open dialog's filter text.
    const QString path = zem::dialogs().openFile(this, QString(), openMaterialPath,
                                                 zem::qtFileFilter(str(u"Material Files(*.KyMaterial)|*.KyMaterial", 25)));
    if (path.isEmpty()) return;
    if (m_pHost) m_pHost->LoadMaterialFile(doc(), utf16(path), 1, utf16(name));
    openMaterialPath = QFileInfo(path).absolutePath();
}

void tabMaterials::saveMaterial_Click() {
    const QString name = selectedName();
    if (name.isEmpty() || !m_pHost) return;
    // Starts zeroed, so if the host writes nothing the text is empty and the material's own name
    // becomes the proposal.
    ZChar suggested[zem::kPathChars] = {};
    m_pHost->MaterialFileName(doc(), utf16(name), suggested);
    suggested[zem::kPathChars - 1] = 0;
    QString proposal = QString::fromUtf16(suggested);
    if (proposal.isEmpty()) proposal = name;
    // After a first save the folder used then takes the place of the suggested one and only the
    // file name is kept: with "saved" remembered, "lib/Oak.KyMaterial" becomes
    // "saved/Oak.KyMaterial".
    if (!saveMaterialPath.isEmpty()) proposal = saveMaterialPath + u'/' + QFileInfo(proposal).fileName();
    const QString path = zem::dialogs().saveFile(this, QString(), proposal,
                                                 zem::qtFileFilter(str(u"Material Files(*.KyMaterial)|*.KyMaterial", 26)));
    if (path.isEmpty()) return;
    m_pHost->SaveMaterialFile(doc(), utf16(name), utf16(path));
    saveMaterialPath = QFileInfo(path).absolutePath();
}

void tabMaterials::attachToLayer_Click() {
    const QString material = selectedName();
    if (material.isEmpty() || !m_pHost) return;
    // The selected rows are a list taken before the loop. Changing column 1 can re-sort the tree
    // when it is ordered by material, but the row pointers remain valid, so each selected layer is
    // still handled once.
    for (QTreeWidgetItem* row : layerList->selectedItems()) {
        m_pHost->SetLayerMaterial(doc(), utf16(row->text(0)), utf16(material));
        row->setText(1, material);
    }
    // Now that the rows show a material, detaching becomes possible; the selection itself did not
    // change, so no signal would update the button.
    layerList_SelectedIndexChanged();
}

void tabMaterials::detachFromLayer_Click() {
    if (!m_pHost) return;
    for (QTreeWidgetItem* row : layerList->selectedItems()) {
        // Layers without a material are passed over, which spares the host a call that would
        // change nothing.
        if (row->text(1).isEmpty()) continue;
        m_pHost->SetLayerMaterial(doc(), utf16(row->text(0)), u"");
        row->setText(1, QString());
    }
    layerList_SelectedIndexChanged();
}

void tabMaterials::showList_Click() {
    // Clicking a checkable action toggles it before this runs, so choosing the view already in use
    // would clear its check mark. Setting both marks explicitly puts that right and keeps exactly
    // one checked.
    showList->setChecked(true);
    showIcons->setChecked(false);
    materialList->setViewMode(QListView::ListMode);
    materialList->setIconSize(QSize(16, 16));
    // An empty size turns the fixed grid off, so rows take their natural height instead of the 78
    // pixels used for icons.
    materialList->setGridSize(QSize());
    materialList->setWordWrap(false);
}

void tabMaterials::showIcons_Click() {
    showIcons->setChecked(true);
    showList->setChecked(false);
    materialList->setViewMode(QListView::IconMode);
    // These sizes repeat those in the constructor; change both places together, or the view will
    // look different after switching to the list and back.
    materialList->setIconSize(QSize(50, 50));
    materialList->setGridSize(QSize(82, 78));
    materialList->setWordWrap(true);
}

// Leaves the layer list and its selection alone, unlike Reset, which rebuilds both.
void tabMaterials::RefreshMaterials_Click() {
    materialList->clear();
    if (m_pHost) m_pHost->ListMaterials(doc(), m_pInput);
}

// Returning true ends an event here, while breaking out of the switch lets the widget handle it as
// usual. A press on a material arms a drag, a large enough move starts it through the host, and
// the layer list takes part only while m_bCaptured is set.
bool tabMaterials::eventFilter(QObject* watched, QEvent* event) {
    if (watched == materialList->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a press on an item arms the drag. The event is passed on afterwards, so the
            // list still selects the item as usual.
            if (QListWidgetItem* item = materialList->itemAt(mouse->position().toPoint())) {
                m_bCaptured = 1;
                m_CapturedLocation = mouse->position().toPoint();
                m_pCapturedItem = item;
            }
            break;
        }
        case QEvent::MouseButtonRelease: m_bCaptured = 0; break;
        case QEvent::MouseMove: {
            if (!m_bCaptured || !m_pCapturedItem) break;
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // A move of more than 3 pixels along either axis counts as a drag, so a slightly shaky
            // click does not start one. From a press at (10, 10), reaching (13, 13) is still a
            // click and (14, 10) is a drag.
            if (std::abs(at.x() - m_CapturedLocation.x()) > 3 || std::abs(at.y() - m_CapturedLocation.y()) > 3) {
                QListWidgetItem* item = m_pCapturedItem;
                const QString name = item->text();
                if (m_pHost) m_pHost->DragMaterial(doc(), utf16(name));
                materialList->clearSelection();
                item->setSelected(true);
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // An enter event is a kind of move event in Qt, so this one cast is valid for both
            // cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: static_cast<QDropEvent*>(event)->ignore(); return true;  // files are not taken
        default: break;
        }
    } else if (watched == layerList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // m_bCaptured is set only by a press in the material list, so drags that began
            // elsewhere are refused.
            if (!m_bCaptured) {
                drag->ignore();
                return true;
            }
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            // The row under the pointer becomes the selection, which serves both as the visible
            // mark and as the target that the drop reads. Over empty space the selection stays as
            // it was.
            if (QTreeWidgetItem* row = layerList->itemAt(drag->position().toPoint())) {
                layerList->clearSelection();
                row->setSelected(true);
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QTreeWidgetItem*> layers = layerList->selectedItems();
            const QList<QListWidgetItem*> materials = materialList->selectedItems();
            // The drop takes the material and the layer from the two selections, not from the
            // dragged data. Only the first layer is used, and the action is accepted only when a
            // layer, a material and a host are present.
            if (!layers.isEmpty() && !materials.isEmpty() && m_pHost) {
                const QString material = materials.first()->text();
                m_pHost->SetLayerMaterial(doc(), utf16(layers.first()->text(0)), utf16(material));
                layers.first()->setText(1, material);
                drop->acceptProposedAction();
            }
            // The drag is over whether or not anything was attached, so the flag is cleared in
            // both cases; the button states are then refreshed because the row's text may have
            // changed.
            m_bCaptured = 0;
            layerList_SelectedIndexChanged();
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
