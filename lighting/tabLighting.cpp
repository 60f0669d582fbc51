#include "tabLighting.h"

#include "host/CCPServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Sets a flag for the lifetime of the guard.
class FlagGuard {
public:
    explicit FlagGuard(int& flag) : m_flag(flag), m_previous(std::exchange(flag, 1)) {}
    ~FlagGuard() { m_flag = m_previous; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    int& m_flag;
    int m_previous;
};

}  // namespace

tabLighting::tabLighting(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabLighting"));

    auto* presetRow = new QHBoxLayout();
    auto* presetLabel = new QLabel(tr("Preset:"), this);
    presetLabel->setObjectName(QStringLiteral("presetLabel"));
    lightingPreset = new QComboBox(this);
    lightingPreset->setObjectName(QStringLiteral("lightingPreset"));
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(lightingPreset, 1);

    lightsTabControl = new QTabWidget(this);
    lightsTabControl->setObjectName(QStringLiteral("lightsTabControl"));

    auto* lightsTab = new QWidget();
    lightsTab->setObjectName(QStringLiteral("lightsTab"));
    LightList = new QTreeWidget(lightsTab);
    LightList->setObjectName(QStringLiteral("LightList"));
    LightList->setRootIsDecorated(false);
    LightList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LightList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LightList->setAllColumnsShowFocus(true);
    LightList->setUniformRowHeights(true);
    LightList->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"));
    auto* lightsLayout = new QVBoxLayout(lightsTab);
    lightsLayout->setContentsMargins(2, 2, 2, 2);
    lightsLayout->addWidget(LightList);
    lightsTabControl->addTab(lightsTab, tr("Lights"));

    auto* advancedTab = new QWidget();
    advancedTab->setObjectName(QStringLiteral("advancedTab"));
    auto* fogGroup = new QGroupBox(tr("Fog"), advancedTab);
    fogGroup->setObjectName(QStringLiteral("fogGroup"));
    Fog = new QCheckBox(tr("Enabled"), fogGroup);
    Fog->setObjectName(QStringLiteral("Fog"));
    auto* fogLayout = new QVBoxLayout(fogGroup);
    fogLayout->addWidget(Fog);
    auto* advancedLayout = new QVBoxLayout(advancedTab);
    advancedLayout->addWidget(fogGroup);
    advancedLayout->addStretch(1);
    lightsTabControl->addTab(advancedTab, tr("Advanced"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(presetRow);
    layout->addWidget(lightsTabControl, 1);
    resize(300, 260);
}

void tabLighting::Reset() { UpdateLightingLights(); }

void tabLighting::UpdateLightingLights() {
    LightList->clear();
    LightList->setColumnCount(5);
    LightList->setHeaderLabels({tr("On"), tr("Name"), tr("Pattern"), tr("Output"), tr("Strength")});
    const int widths[] = {30, 160, 80, 60, 60};
    for (int column = 0; column < 5; ++column) LightList->setColumnWidth(column, widths[column]);
    if (m_pHost) m_pHost->ListLights(m_pHost->GetDoc());
}

void tabLighting::AddPreset(const QString& name) { lightingPreset->addItem(name); }

void tabLighting::AddLightRow(QTreeWidgetItem* row) { LightList->addTopLevelItem(row); }

int tabLighting::RowId(const QTreeWidgetItem* row) {
    return row->data(OnColumn, Qt::UserRole).toInt();
}

void tabLighting::SetRowId(QTreeWidgetItem* row, int Id) {
    row->setData(OnColumn, Qt::UserRole, Id);
}

QTreeWidgetItem* tabLighting::findRow(int Id) const {
    for (int i = 0; i < LightList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LightList->topLevelItem(i);
        if (RowId(row) == Id) return row;
    }
    return nullptr;
}

void tabLighting::SelectLight(int Id, int bSelect) {
    FlagGuard noPick(m_bNoPick);
    if (QTreeWidgetItem* row = findRow(Id)) row->setSelected(bSelect != 0);
}

void tabLighting::SelectAllLights(int bSelect) {
    FlagGuard noPick(m_bNoPick);
    for (int i = 0; i < LightList->topLevelItemCount(); ++i)
        LightList->topLevelItem(i)->setSelected(bSelect != 0);
}

int tabLighting::RemoveLight(int Id) {
    QTreeWidgetItem* row = findRow(Id);
    if (!row) return 0;
    delete row;
    return 1;
}
