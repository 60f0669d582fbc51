#include "LightsPage.h"

#include "host/CCPServices.h"
#include "lighting/lightprops/LightPropsForm.h"
#include "lighting/tab/DeleteLightForm.h"
#include "shell/FileFilter.h"
#include "lighting/tabLighting.h"
#include "shell/ContextMenu.h"
#include "shell/ControlKinds.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"

#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyLight.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

std::u16string_view text16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QIcon lightingIcon(const char* name) {
    return QIcon(QStringLiteral(":/zem/lighting/%1.svg").arg(QLatin1String(name)));
}

}  // namespace

LightsPage::LightsPage(zem::LightingPageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_bIgnore(context.ignore) {
    setObjectName(QStringLiteral("lightsTab"));
    QWidget* page = this;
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

    connect(omniLight, &QAction::triggered, this, &LightsPage::omniLight_Click);
    connect(spotLight, &QAction::triggered, this, &LightsPage::spotLight_Click);
    connect(areaLight, &QAction::triggered, this, &LightsPage::areaLight_Click);
    connect(photometricLight, &QAction::triggered, this, &LightsPage::photometricLight_Click);
    connect(aimLight, &QAction::triggered, this, &LightsPage::aimLight_Click);
    connect(deleteLight, &QAction::triggered, this, &LightsPage::deleteLight_Click);
    connect(removeLightMenuItem, &QAction::triggered, this, &LightsPage::removeLightMenuItem_Click);
    connect(aimLightMenuItem, &QAction::triggered, this, &LightsPage::aimLight_Click);
    connect(lightProperties, &QAction::triggered, this, &LightsPage::lightProperties_Click);
    connect(propertiesMenuItem, &QAction::triggered, this, &LightsPage::lightProperties_Click);
    connect(LightList, &QTreeWidget::itemDoubleClicked, this, &LightsPage::LightList_DoubleClick);
    connect(LightList, &QTreeWidget::itemSelectionChanged, this, &LightsPage::LightList_SelectedIndexChanged);
}

void LightsPage::UpdateLightingLights() {
    lightToolbar->show();
    LightList->clear();
    LightList->setColumnCount(5);
    LightList->setHeaderLabels({zem::lightingString(u"On", 8), zem::lightingString(u"Name", 9), zem::lightingString(u"Pattern", 10), zem::lightingString(u"Output", 11),
                                zem::lightingString(u"Strength", 12)});
    const int widths[] = {30, 160, 80, 60, 60};
    for (int column = 0; column < 5; ++column) LightList->setColumnWidth(column, widths[column]);
    if (host()) host()->ListLights(host()->GetDoc());
    fitLightColumns();
}

void LightsPage::fitLightColumns() {
    if (LightList->columnCount() <= tabLighting::StrengthColumn) return;
    // Only luminaires have a strength: the column shows when one is listed.
    bool strengths = false;
    for (int i = 0; i < LightList->topLevelItemCount() && !strengths; ++i)
        strengths = !LightList->topLevelItem(i)->text(tabLighting::StrengthColumn).isEmpty();
    LightList->setColumnHidden(tabLighting::StrengthColumn, !strengths);
    // Pattern, output and strength show whole; the name takes what is left of the list's width
    // (cut names have their tooltip).
    int used = 0;
    for (int column : {tabLighting::OnColumn, tabLighting::PatternColumn, tabLighting::OutputColumn, tabLighting::StrengthColumn}) {
        if (LightList->isColumnHidden(column)) continue;
        LightList->resizeColumnToContents(column);
        used += LightList->columnWidth(column);
    }
    LightList->setColumnWidth(tabLighting::NameColumn, std::max(60, LightList->viewport()->width() - used));
}

void LightsPage::AddLightRow(QTreeWidgetItem* row) {
    for (int column = 0; column < row->columnCount(); ++column) row->setToolTip(column, row->text(column));
    LightList->addTopLevelItem(row);
    fitLightColumns();
}

QTreeWidgetItem* LightsPage::findRow(int Id) const {
    for (int i = 0; i < LightList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LightList->topLevelItem(i);
        if (tabLighting::RowId(row) == Id) return row;
    }
    return nullptr;
}

void LightsPage::SelectLight(int Id, int bSelect) {
    zem::IgnoreGuard noPick(m_bNoPick);
    if (QTreeWidgetItem* row = findRow(Id)) row->setSelected(bSelect != 0);
}

void LightsPage::SelectAllLights(int bSelect) {
    zem::IgnoreGuard noPick(m_bNoPick);
    for (int i = 0; i < LightList->topLevelItemCount(); ++i)
        LightList->topLevelItem(i)->setSelected(bSelect != 0);
}

int LightsPage::RemoveLight(int Id) {
    QTreeWidgetItem* row = findRow(Id);
    if (!row) return 0;
    delete row;
    return 1;
}

std::vector<int> LightsPage::SelectedIds() const {
    std::vector<int> ids;
    for (int i = 0; i < LightList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LightList->topLevelItem(i);
        if (row->isSelected()) ids.push_back(tabLighting::RowId(row));
    }
    return ids;
}

void LightsPage::LightList_SelectedIndexChanged() {
    std::vector<int> ids = SelectedIds();
    deleteLight->setEnabled(!ids.empty());
    lightProperties->setEnabled(!ids.empty());
    aimLight->setEnabled(ids.size() == 1);
    if (m_bIgnore || m_bNoPick || ids.empty() || !host()) return;
    host()->SelectLights(host()->GetDoc(), static_cast<int>(ids.size()), ids.data());
}

void LightsPage::NewLight(int distribution) {
    if (!doc()) return;
    CKyLight light;
    light.SetGeometry(CKyLight::kFromDrawing);
    light.SetDistribution(distribution);
    if (distribution == CKyLight::kPhotometric) {
        QString path;
        {
            zem::CurrentFolderKeeper keeper;
            path = zem::dialogs().openFile(this, QString(), iesPath,
                                           zem::qtFileFilter(zem::lightingString(u"IES File(*.ies)|*.ies", 30)));
        }
        if (path.isEmpty()) return;
        iesPath = zem::folderOf(path);
        if (!light.LoadGoniometry(text16(path))) return;
    }
    host()->AddLight(doc(), light);
}

void LightsPage::omniLight_Click() { NewLight(CKyLight::kOmni); }
void LightsPage::spotLight_Click() { NewLight(CKyLight::kSpot); }
void LightsPage::areaLight_Click() { NewLight(CKyLight::kDiffuse); }
void LightsPage::photometricLight_Click() { NewLight(CKyLight::kPhotometric); }

void LightsPage::RemoveOrDeleteSelected() {
    const std::vector<int> ids = SelectedIds();
    if (ids.empty() || !doc()) return;
    DeleteLightForm dialog(this);
    const int result = dialog.exec();
    if (result == DeleteLightForm::kDelete) {
        for (int Id : ids) host()->DeleteLight(doc(), Id);
    } else if (result == QDialog::Accepted) {
        for (int Id : ids) {
            host()->RemoveLightInfo(doc(), Id);
            RemoveLight(Id);
        }
    }
}

void LightsPage::deleteLight_Click() { RemoveOrDeleteSelected(); }
void LightsPage::removeLightMenuItem_Click() { RemoveOrDeleteSelected(); }

void LightsPage::AimFirstSelected() {
    const std::vector<int> ids = SelectedIds();
    if (ids.empty() || !doc()) return;
    CKyLight light;
    host()->GetLight(doc(), ids.front(), light);
    host()->AimLight(doc(), ids.front(), light);
}

void LightsPage::aimLight_Click() { AimFirstSelected(); }

void LightsPage::EditSelectedLights() {
    std::vector<int> ids = SelectedIds();
    if (ids.empty() || !doc()) return;
    if (ids.size() > static_cast<size_t>(tabLighting::kMaxEditedLights)) ids.resize(tabLighting::kMaxEditedLights);
    std::vector<CKyLight> lights(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) host()->GetLight(doc(), ids[i], lights[i]);
    LightPropsForm dialog(this);
    dialog.m_pHost = host();
    dialog.Init(lights.data(), static_cast<int>(lights.size()));
    if (dialog.exec() != QDialog::Accepted) return;
    for (size_t i = 0; i < ids.size(); ++i) {
        host()->SetLight(doc(), ids[i], lights[i]);
        if (QTreeWidgetItem* row = findRow(ids[i])) {
            const QStringList texts = tabLighting::LightRowTexts(lights[i]);
            for (int column = 0; column < texts.size(); ++column) {
                row->setText(column, texts[column]);
                row->setToolTip(column, texts[column]);
            }
        }
    }
}

void LightsPage::lightProperties_Click() { EditSelectedLights(); }

void LightsPage::LightList_DoubleClick() {
    if (!LightList->selectedItems().isEmpty()) EditSelectedLights();
}

CCPServices* LightsPage::host() const { return m_context.host(); }
CKyDoc* LightsPage::doc() const { return m_context.doc(); }
