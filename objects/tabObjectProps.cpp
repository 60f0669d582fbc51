/*
 * Shows what the host reports about the current selection and writes the user's changes back to
 * it. Reset reads a property record into m_pInfo and copies of the decals into m_ppDecalList, then
 * fills the controls from both. An edited flag or tessellation changes one field of the record and
 * sends the whole record. A decal change either edits the local list and sends all of it, or is
 * made by the host, after which the list is fetched again. While code fills the controls m_bIgnore
 * is raised, so that their change signals send nothing back.
 */
#include "tabObjectProps.h"

#include "DecalPropForm.h"
#include "ObjectsText.h"

#include "host/CCPServices.h"
#include "host/CObjPropInfo.h"
#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyDecal.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

ZEM_REGISTER_WINDOW(tabObjectProps);

using zem::objects::str;

namespace {

// Maps a record flag to a box state: 0 is unchecked, 2 means the selected objects differ and shows
// as partial, and another non-zero value is checked.
Qt::CheckState checkStateOf(std::int32_t flag) {
    if (flag == 2) return Qt::PartiallyChecked;
    return flag ? Qt::Checked : Qt::Unchecked;
}

}  // namespace

// Works without a host, since m_pHost is still null here. The record is allocated before any
// control exists, and the final fill with an empty list leaves the decal menu entries that need a
// selection disabled.
tabObjectProps::tabObjectProps(QWidget* parent) : QWidget(parent), m_pInfo(new CObjPropInfo()) {
    setObjectName(QStringLiteral("tabObjectProps"));
    buildControls();
    WinFormsLocalizer::LocalizeForm(this);
    FillDecalList(-1);
}

tabObjectProps::~tabObjectProps() { delete m_pInfo; }

void tabObjectProps::buildControls() {
    resize(318, 452);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    zem::keepText(Status);
    layout->addWidget(Status);

    labelDecal = new QLabel(tr("Decals"), this);
    labelDecal->setObjectName(QStringLiteral("labelDecal"));
    layout->addWidget(labelDecal);
    listDecal = new QTreeWidget(this);
    listDecal->setObjectName(QStringLiteral("listDecal"));
    listDecal->setColumnCount(1);
    listDecal->setHeaderLabels({str(u"Name", 9)});
    listDecal->header()->resizeSection(0, 400);
    listDecal->setRootIsDecorated(false);
    listDecal->setSelectionMode(QAbstractItemView::SingleSelection);
    listDecal->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Keeps the selected row in the highlight colours while the list is not active, so the decal
    // that the menu acts on stays recognisable.
    listDecal->setStyleSheet(QStringLiteral(
        "QTreeView::item:selected:!active { background: palette(highlight); color: palette(highlighted-text); }"));
    listDecal->setMinimumHeight(120);
    layout->addWidget(listDecal, 1);
    // Follows the user's selection. FillDecalList blocks this signal and calls EnableDecalMenu
    // itself.
    connect(listDecal, &QTreeWidget::itemSelectionChanged, this, &tabObjectProps::EnableDecalMenu);
    // The clicked item and column are dropped, because the handler works from the selected row.
    connect(listDecal, &QTreeWidget::itemDoubleClicked, this, [this] { decalProperties_Click(); });

    decalMenu = new QMenu(this);
    decalMenu->setObjectName(QStringLiteral("decalMenu"));
    auto item = [this](QMenu* menu, const char* name, const QString& text, void (tabObjectProps::*handler)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (handler) connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto* newMenu = new QMenu(tr("New"), decalMenu);
    newMenu->setObjectName(QStringLiteral("newDecalMenu"));
    newDecal = decalMenu->addMenu(newMenu);
    newDecal->setObjectName(QStringLiteral("newDecal"));
    planarDecal = item(newMenu, "planarDecal", tr("Planar Decal..."), &tabObjectProps::planarDecal_Click);
    cylindricalDecal =
        item(newMenu, "cylindricalDecal", tr("Cylindrical Decal..."), &tabObjectProps::cylindricalDecal_Click);
    decalProperties = item(decalMenu, "decalProperties", tr("Properties..."), &tabObjectProps::decalProperties_Click);
    editDecalPosition = item(decalMenu, "editDecalPosition", tr("Edit Position and Orientation <"),
                             &tabObjectProps::editDecalPosition_Click);
    decalMenu->addSeparator();
    moveDecalUp = item(decalMenu, "moveDecalUp", tr("Move Up"), &tabObjectProps::moveDecalUp_Click);
    moveDecalDown = item(decalMenu, "moveDecalDown", tr("Move Down"), &tabObjectProps::moveDecalDown_Click);
    decalMenu->addSeparator();
    removeDecal = item(decalMenu, "removeDecal", tr("Remove"), &tabObjectProps::removeDecal_Click);
    zem::attachContextMenu(listDecal, decalMenu);

    tabControl1 = new QTabWidget(this);
    tabControl1->setObjectName(QStringLiteral("tabControl1"));
    auto* tabPage1 = new QWidget();
    tabPage1->setObjectName(QStringLiteral("tabPage1"));
    auto* tabPage2 = new QWidget();
    tabPage2->setObjectName(QStringLiteral("tabPage2"));
    tabControl1->addTab(tabPage1, tr("Advanced"));
    tabControl1->addTab(tabPage2, tr("Luminaire"));
    layout->addWidget(tabControl1);
    // Takes the room the hidden list and pages leave, so that the status stays at the top; with
    // the decal list shown, the list's stretch wins.
    layout->addStretch(0);

    auto check = [](QWidget* page, const char* name, const QString& text) {
        auto* box = new QCheckBox(text, page);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto* advanced = new QGridLayout(tabPage1);
    auto* tesselationRow = new QHBoxLayout();
    auto* tesselationLabel = new QLabel(tr("Tesselation: "), tabPage1);
    tesselationLabel->setObjectName(QStringLiteral("labelTesselation"));
    Tesselation = new zem::NumberBox(tabPage1);
    Tesselation->setObjectName(QStringLiteral("Tesselation"));
    Tesselation->setRange(0.01, 10.0);
    Tesselation->setDecimals(2);
    Tesselation->setSingleStep(0.5);
    Tesselation->setValue(1.0);
    const QString tessellationTip =
        tr("How finely curved surfaces made for rendering are cut into triangles: spheres and cylindrical "
           "decals (1 normal, higher finer). Imported meshes arrive as triangles and keep them.");
    Tesselation->setToolTip(tessellationTip);
    tesselationLabel->setToolTip(tessellationTip);
    tesselationRow->addWidget(tesselationLabel);
    tesselationRow->addWidget(Tesselation);
    tesselationRow->addStretch(1);
    advanced->addLayout(tesselationRow, 0, 0, 1, 2);
    Gather = check(tabPage1, "Gather", tr("Gather"));
    monteCarlo = check(tabPage1, "monteCarlo", tr("Monte Carlo Reflections"));
    ReverseNormals = check(tabPage1, "ReverseNormals", tr("Reverse Normals"));
    Faceted = check(tabPage1, "Faceted", tr("Faceted"));
    Alpha = check(tabPage1, "Alpha", tr("Alpha Channel"));
    Caustics = check(tabPage1, "Caustics", tr("Caustics"));
    checkThin = check(tabPage1, "checkThin", tr("Thin"));
    DaylightPortal = check(tabPage1, "DaylightPortal", tr("Daylight Portal"));
    NoTransparentAlpha = check(tabPage1, "NoTransparentAlpha", tr("No Transparent Alpha"));
    const QCheckBox* column[] = {Gather, monteCarlo, ReverseNormals, Faceted, Alpha,
                                 Caustics, checkThin, DaylightPortal, NoTransparentAlpha};
    // The tessellation row holds grid row 0, so the nine boxes take rows 1 to 9, and row 10 below
    // them gets the stretch that keeps them at the top.
    for (int i = 0; i < int(std::size(column)); ++i) advanced->addWidget(const_cast<QCheckBox*>(column[i]), 1 + i, 0);
    advanced->setRowStretch(int(std::size(column)) + 1, 1);
    advanced->setVerticalSpacing(2);

    auto* luminaire = new QVBoxLayout(tabPage2);
    luminaireNoLighting = check(tabPage2, "luminaireNoLighting", tr("Dont Receive"));
    luminaireGlow = check(tabPage2, "luminaireGlow", tr("Glow"));
    luminaireNoShadows = check(tabPage2, "luminaireNoShadows", tr("Dont Shadow"));
    luminaire->addWidget(luminaireNoLighting);
    luminaire->addWidget(luminaireGlow);
    luminaire->addWidget(luminaireNoShadows);
    luminaire->addStretch(1);

    // Connected last: flagBoxes reads the box pointers, so all boxes must exist by now, and the
    // starting tessellation set above must not reach its handler. Box and field are captured by
    // value, because the table is a temporary that is gone after the loop.
    for (const FlagBox& f : flagBoxes()) {
        connect(f.box, &QCheckBox::stateChanged, this,
                [this, box = f.box, field = f.field] { Flag_CheckedChanged(box, field); });
    }
    connect(Tesselation, &zem::NumberBox::valueChanged, this, &tabObjectProps::Tesselation_ValueChanged);
}

// The one table that pairs a check box with its record field. buildControls uses it for the wiring
// and FillProperties for the display, so a flag left out here would be neither shown nor sent. It
// copies the current pointers, so it is of use only once the boxes are built.
std::vector<tabObjectProps::FlagBox> tabObjectProps::flagBoxes() const {
    return {{DaylightPortal, &CObjPropInfo::m_DaylightPortal},
            {checkThin, &CObjPropInfo::m_Thin},
            {Caustics, &CObjPropInfo::m_Caustics},
            {Alpha, &CObjPropInfo::m_Alpha},
            {Faceted, &CObjPropInfo::m_Faceted},
            {luminaireGlow, &CObjPropInfo::m_LuminaireGlow},
            {luminaireNoShadows, &CObjPropInfo::m_LuminaireNoShadows},
            {luminaireNoLighting, &CObjPropInfo::m_LuminaireNoLighting},
            {ReverseNormals, &CObjPropInfo::m_ReverseNormals},
            {monteCarlo, &CObjPropInfo::m_MonteCarlo},
            {Gather, &CObjPropInfo::m_Gather},
            {NoTransparentAlpha, &CObjPropInfo::m_NoTransparentAlpha}};
}

// Without a host the page stays as it is. The guard lasts to the end of the method, so it covers
// the filling of all controls. With 3 objects selected the property pages show but the decal list
// does not; with none, just the status text remains.
void tabObjectProps::Reset() {
    if (!m_pHost) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    m_pHost->GetObjectProperties(m_pHost->GetDoc(), m_pInfo);
    const int selected = m_pInfo->m_nSelected;
    labelDecal->setVisible(selected == 1);
    listDecal->setVisible(selected == 1);
    tabControl1->setVisible(selected >= 1);
    // Runs for any selection count, so that the copies of an earlier object do not linger behind
    // the hidden list.
    FetchDecals();
    FillProperties();
}

// Must run with m_bIgnore raised, as in Reset; otherwise each box it changes would send the
// half-shown record back to the host.
void tabObjectProps::FillProperties() {
    for (const FlagBox& f : flagBoxes()) {
        const std::int32_t flag = m_pInfo->*f.field;
        // Three states are allowed just where the objects differ; elsewhere a click toggles
        // between on and off.
        f.box->setTristate(flag == 2);
        f.box->setCheckState(checkStateOf(flag));
    }
    // A negative value marks that the selected objects differ, and its magnitude is what gets
    // shown: -2.0 appears as 2.0 in red.
    const float tesselation = m_pInfo->m_Tesselation;
    Tesselation->setValue(double(std::fabs(tesselation)));
    setTesselationColor(tesselation < 0.0f);

    const int selected = m_pInfo->m_nSelected;
    if (selected <= 0) {
        Status->setText(str(u"No Objects Selected", 31));
    } else if (selected == 1) {
        // Forces a terminator into the last place, since fromUtf16 without a length reads on until
        // it meets a zero.
        m_pInfo->m_Name[zem::kNameChars - 1] = 0;
        Status->setText(QString::fromUtf16(m_pInfo->m_Name) + QLatin1Char(' ') + str(u"Selected", 45));
    } else {
        Status->setText(str(u"Multiple Objects Selected", 46));
    }
}

void tabObjectProps::setTesselationColor(bool differs) {
    // Red when the selected objects differ, else the theme's text colour.
    QPalette palette = Tesselation->palette();
    if (differs) palette.setColor(QPalette::Text, QColor(255, 0, 0));
    // Only the editor is ever turned red, while the palette is copied from the number box around
    // it. A call with false therefore brings the normal colour back.
    Tesselation->editor()->setPalette(palette);
}

// Stores the user's choice as 1 or 0 and sends it. A box that showed "differ" (2) moves from
// partial to checked on the first click, loses its third state, and its field goes from 2 to 1.
void tabObjectProps::Flag_CheckedChanged(QCheckBox* box, std::int32_t CObjPropInfo::*field) {
    if (m_bIgnore) return;
    {
        // Once the user has chosen, the box cannot go back to "the objects differ".
        zem::IgnoreGuard ignore(m_bIgnore);
        // The partial state counts as on. The guard keeps setCheckState from entering this handler
        // a second time.
        if (box->isTristate()) {
            const bool on = box->checkState() != Qt::Unchecked;
            box->setTristate(false);
            box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_pInfo->*field = box->checkState() == Qt::Checked ? 1 : 0;
    SendProperties();
}

// A typed value applies to the whole selection, so the red goes, and the positive number replaces
// a negative "differ" mark in the record.
void tabObjectProps::Tesselation_ValueChanged() {
    if (m_bIgnore) return;
    setTesselationColor(false);
    m_pInfo->m_Tesselation = float(Tesselation->valueDouble());
    SendProperties();
}

// Sends the full record, not just the edited field. Fields the user has not touched go out as
// Reset read them, including a 2 or a negative tessellation.
void tabObjectProps::SendProperties() {
    if (m_pHost) m_pHost->SetObjectProperties(m_pHost->GetDoc(), m_pInfo);
}

// ---- Decals -------------------------------------------------------------------------------------

void tabObjectProps::FetchDecals() {
    // The old copies go first, so with no host or no decals the list ends up empty.
    m_ppDecalList.clear();
    m_nDecals = 0;
    if (m_pHost) {
        CKyDecal** list = nullptr;
        const int count = m_pHost->GetDecals(list);
        // Null entries are skipped, which is why m_nDecals is taken from the copies made and not
        // from count.
        if (count > 0 && list) {
            for (int i = 0; i < count; ++i)
                if (list[i]) m_ppDecalList.push_back(std::make_unique<CKyDecal>(*list[i]));
        }
        // The host's array is handed back with the count it came with, even if that was 0, and
        // only after the copying. Nothing kept here points into it.
        if (list) m_pHost->ReleaseDecals(count, list);
        m_nDecals = int(m_ppDecalList.size());
    }
    FillDecalList(-1);
}

// Rebuilds the rows in the order of m_ppDecalList, so that a row's index is also its decal's
// index. m_nDecals must already match the list. Pass -1 to select nothing; an index out of range
// does the same.
void tabObjectProps::FillDecalList(int select) {
    {
        // Clearing and selecting would otherwise run EnableDecalMenu against a half-built list; it
        // runs once afterwards instead.
        const QSignalBlocker block(listDecal);
        listDecal->clear();
        for (const auto& decal : m_ppDecalList) {
            auto* row = new QTreeWidgetItem(listDecal);
            row->setText(0, QString::fromUtf16(decal->FileName()));
        }
        if (select >= 0 && select < m_nDecals) listDecal->topLevelItem(select)->setSelected(true);
    }
    EnableDecalMenu();
}

// Returns the index into m_ppDecalList, or -1 when no row is selected. Callers must test for -1
// before they index the list.
int tabObjectProps::selectedDecal() const {
    const QList<QTreeWidgetItem*> rows = listDecal->selectedItems();
    if (rows.isEmpty()) return -1;
    const int index = listDecal->indexOfTopLevelItem(rows.front());
    return index < m_nDecals ? index : -1;
}

// With 3 decals, index 0 can only move down, index 2 only up, and index 1 both ways. A single
// decal can do neither.
void tabObjectProps::EnableDecalMenu() {
    const int index = selectedDecal();
    const bool any = index >= 0;
    decalProperties->setEnabled(any);
    editDecalPosition->setEnabled(any);
    removeDecal->setEnabled(any);
    moveDecalUp->setEnabled(any && index > 0);
    moveDecalDown->setEnabled(any && index < m_nDecals - 1);
}

void tabObjectProps::planarDecal_Click() { NewDecal(CKyDecal::kPlanar); }

void tabObjectProps::cylindricalDecal_Click() { NewDecal(CKyDecal::kCylindrical); }

// The new decal is not added to the local list. The host places it, and on success the whole list
// is fetched again, so the copies match what the host holds.
void tabObjectProps::NewDecal(int projection) {
    if (!m_pHost) return;
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), decalPath,
                                       zem::Dialogs::fromPairs(str(u"Image Files|*.jpg;*.png;*.tif;*.bmp", 56)));
    }
    // An empty path means the user cancelled; the remembered folder then stays unchanged.
    if (path.isEmpty()) return;
    decalPath = QFileInfo(path).absolutePath();
    CKyDecal decal;
    // A picture the library cannot read still goes to the host, which places the decal anyway.
    decal.Load(zem::objects::utf16(path));
    if (projection == CKyDecal::kCylindrical) decal.SetProjection(CKyDecal::kCylindrical);
    const CKyDecal* placed = &decal;
    // The decal is a local object that lives until this method returns. A zero result leaves the
    // list as it was.
    if (m_pHost->AddDecal(placed)) FetchDecals();
}

void tabObjectProps::decalProperties_Click() {
    const int index = selectedDecal();
    if (index < 0 || !m_pHost) return;
    // The dialog changes its decal while it is open, so it gets a copy, and Cancel simply drops
    // that copy. It is declared before the form so that it outlives it.
    auto copy = std::make_unique<CKyDecal>(*m_ppDecalList[std::size_t(index)]);
    DecalPropForm form(this);
    form.Init(copy.get(), m_pHost);
    if (form.exec() == QDialog::Accepted) {
        *m_ppDecalList[std::size_t(index)] = *copy;
        SendDecals();
        // The picture's file name may have changed, so the rows are rebuilt, with the same decal
        // selected again.
        FillDecalList(index);
    }
}

void tabObjectProps::editDecalPosition_Click() {
    const int index = selectedDecal();
    if (index < 0 || !m_pHost) return;
    // The edit is made on the host's own decal, found by its index, so the local copies are out of
    // date afterwards and are read anew. This clears the selection.
    if (m_pHost->EditDecalPosition(index)) FetchDecals();
}

void tabObjectProps::moveDecalUp_Click() {
    const int index = selectedDecal();
    // The test also turns away -1, the answer for no selection.
    if (index > 0) MoveDecal(index, index - 1);
}

void tabObjectProps::moveDecalDown_Click() {
    const int index = selectedDecal();
    if (index >= 0 && index < m_nDecals - 1) MoveDecal(index, index + 1);
}

// Both indexes must be valid; the two callers check this. Moving decal 2 up swaps entries 2 and 1
// and selects row 1, so the selection follows the decal and the command can be repeated.
void tabObjectProps::MoveDecal(int from, int to) {
    std::swap(m_ppDecalList[std::size_t(from)], m_ppDecalList[std::size_t(to)]);
    SendDecals();
    FillDecalList(to);
}

void tabObjectProps::removeDecal_Click() {
    const int index = selectedDecal();
    if (index < 0) return;
    m_ppDecalList.erase(m_ppDecalList.begin() + index);
    // Must be updated before FillDecalList, which uses it for the range check and the menu state.
    // No row is selected afterwards, so a second Remove needs a new choice.
    m_nDecals = int(m_ppDecalList.size());
    SendDecals();
    FillDecalList(-1);
}

// Replaces the object's decals with the full local list in its present order. The pointers are
// borrowed from m_ppDecalList and the array ends with this call. After the last decal is removed
// the host gets 0 and a null pointer.
void tabObjectProps::SendDecals() {
    if (!m_pHost) return;
    std::vector<const CKyDecal*> list;
    list.reserve(m_ppDecalList.size());
    for (const auto& decal : m_ppDecalList) list.push_back(decal.get());
    m_pHost->SetDecals(int(list.size()), list.empty() ? nullptr : list.data());
}
