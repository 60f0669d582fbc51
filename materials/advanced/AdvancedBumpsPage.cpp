/*
 * Shows a node's bump patterns as a list of ticks and edits the strength and scale of the selected
 * row. A row's position in listView1 is the pattern number given to the node's bump methods, so
 * FillPatterns must have built the rows before Fill can tick them. Fill, a change of selection and
 * a tick by the user all end in ShowSelected, which decides whether the strength and scale
 * controls appear. Edits go to the pattern that SelectedPattern returns.
 */
#include "AdvancedBumpsPage.h"

#include "AdvancedControls.h"
#include "_MEAdvanced.h"
#include "materials/editors/_MEScaleControl.h"
#include "shell/ControlKinds.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace zem {

using namespace advanced;

AdvancedBumpsPage::AdvancedBumpsPage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabBumps"));
    listView1 = new QTreeWidget(this);
    listView1->setObjectName(QStringLiteral("listView1"));
    listView1->setGeometry(6, 6, 344, 150);
    listView1->setColumnCount(1);
    listView1->setRootIsDecorated(false);
    listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    markListView(listView1);
    bumpStrengthLabel = label(this, QStringLiteral("bumpStrengthLabel"), tr("Strength:"), 10, 166);
    bumpStrength = numberBox(this, QStringLiteral("bumpStrength"), -5, 5, 0.01, 3, 100, 166);
    bumpScaleHolder = new QWidget(this);
    bumpScaleHolder->setObjectName(QStringLiteral("bumpScaleHolder"));
    bumpScaleHolder->setGeometry(10, 198, 180, 120);

    connect(listView1, &QTreeWidget::itemChanged, this, &AdvancedBumpsPage::listView1_ItemChecked);
    connect(listView1, &QTreeWidget::itemSelectionChanged, this, &AdvancedBumpsPage::ShowSelected);
    connect(bumpStrength, &NumberBox::valueChanged, this, &AdvancedBumpsPage::bumpStrength_ValueChanged);
}

void AdvancedBumpsPage::FillPatterns() {
    // Setting a check state on a row already in the list fires itemChanged; the guard stops that
    // from switching patterns off in the current node.
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    listView1->clear();
    listView1->setHeaderLabels({text(u"Pattern", 191)});
    listView1->setColumnWidth(0, 320);
    // The order is fixed by the pattern numbers, since a row's index is used as one: Marbled in
    // row 3 stands for pattern 3. Reordering the names would attach them to other patterns.
    const QString names[CKyMaterial::kBumpPatterns] = {text(u"Sandpaper", 160), text(u"Rubble", 161),
                                                       text(u"Wrinkled", 162), text(u"Marbled", 163),
                                                       text(u"Pyramid", 164)};
    for (const QString& name : names) {
        auto* item = new QTreeWidgetItem(listView1, {name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

int AdvancedBumpsPage::SelectedPattern() const {
    const QList<QTreeWidgetItem*> selected = listView1->selectedItems();
    return selected.isEmpty() ? -1 : listView1->indexOfTopLevelItem(selected.first());
}

void AdvancedBumpsPage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    {
        // The guard covers only the ticking. ShowSelected runs after it is released and takes its
        // own.
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        for (int i = 0; i < listView1->topLevelItemCount(); ++i)
            listView1->topLevelItem(i)->setCheckState(0, m->BumpEnabled(i) ? Qt::Checked : Qt::Unchecked);
    }
    ShowSelected();
}

void AdvancedBumpsPage::ShowSelected() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int pattern = SelectedPattern();
    // The controls appear only for a selected row that is also ticked. Since this includes the
    // material test, m can be used freely after the early return.
    const bool shown = m && pattern >= 0 && listView1->topLevelItem(pattern)->checkState(0) == Qt::Checked;
    bumpStrength->setVisible(shown);
    bumpStrengthLabel->setVisible(shown);
    if (m_pEditor->bumpScale) m_pEditor->bumpScale->setVisible(shown);
    if (!shown) return;
    // Taken so that loading the strength and scale of a newly selected pattern is not stored as an
    // edit.
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    bumpStrength->setValue(static_cast<double>(m->BumpStrength(pattern)));
    if (m_pEditor->bumpScale) {
        // The Z box is hidden for the pyramid pattern alone, and comes back when another pattern
        // is selected.
        m_pEditor->bumpScale->SetVisibleZ(pattern != CKyMaterial::kPyramid);
        float scale[3];
        m->BumpScale(pattern, scale);
        m_pEditor->bumpScale->SetScale(scale);
    }
}

void AdvancedBumpsPage::listView1_ItemChecked(QTreeWidgetItem* item) {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || !item) return;
    const int pattern = listView1->indexOfTopLevelItem(item);
    if (pattern < 0) return;
    m->SetBumpEnabled(pattern, item->checkState(0) == Qt::Checked ? 1 : 0);
    m_pEditor->materialChanged(0);
    {
        IgnoreGuard ignore(m_pEditor->m_bIgnore);
        // Clicking a check box need not select its row, so the row is made current here; otherwise
        // the strength shown could belong to another pattern.
        listView1->setCurrentItem(item);
    }
    // Needed even though a selection change calls it too: if the row was already selected, no such
    // signal comes, and the controls would not follow the new tick.
    ShowSelected();
}

void AdvancedBumpsPage::bumpStrength_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int pattern = SelectedPattern();
    if (m_pEditor->m_bIgnore || !m || pattern < 0) return;
    m->SetBumpStrength(pattern, static_cast<float>(bumpStrength->valueDouble()));
    m_pEditor->materialChanged(0);
}

void AdvancedBumpsPage::bumpScale_ScaleChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    const int pattern = SelectedPattern();
    if (m_pEditor->m_bIgnore || !m || pattern < 0 || !m_pEditor->bumpScale) return;
    float scale[3];
    m_pEditor->bumpScale->GetScale(scale);
    m->SetBumpScale(pattern, scale);
    m_pEditor->materialChanged(0);
}

}  // namespace zem
