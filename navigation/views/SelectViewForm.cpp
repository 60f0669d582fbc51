/*
 * Shows the stored view names in a list box and hands back the chosen ones. FillFrom has the host
 * add the names through a callback tied to this window, and SelectedNames reads the selection once
 * the dialog has closed. OK without a selection gives an empty list of names.
 */
#include "SelectViewForm.h"

#include "host/CNavInfo.h"
#include "host/CNavViewCB.h"
#include "host/WindowTokens.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(SelectViewForm);

SelectViewForm::SelectViewForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectViewForm"));
    setWindowTitle(QStringLiteral("Select View"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    listBox1 = new QListWidget(this);
    listBox1->setObjectName(QStringLiteral("listBox1"));
    listBox1->setSortingEnabled(true);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listBox1, 1);
    layout->addLayout(buttons);
    resize(260, 320);
    SetMultiSelect(true);
    connect(OK, &QPushButton::clicked, this, &SelectViewForm::OK_Click);
    // A double click on a row acts as OK with the current selection.
    connect(listBox1, &QListWidget::itemDoubleClicked, this, &SelectViewForm::OK_Click);
    WinFormsLocalizer::LocalizeForm(this);
}

void SelectViewForm::FillFrom(CNavInfo* pInfo) {
    // Clearing first keeps a second call from listing names twice; without a record the list stays
    // empty.
    listBox1->clear();
    if (!pInfo) return;
    zem::ScopedWindowToken token(this);
    CSelectViewCB callback(token.token());
    pInfo->ListViews(&callback);
}

QStringList SelectViewForm::SelectedNames() const {
    QStringList names;
    // Rows are walked from top to bottom because selectedItems() promises no order.
    for (int row = 0; row < listBox1->count(); ++row)
        if (listBox1->item(row)->isSelected()) names << listBox1->item(row)->text();
    return names;
}

void SelectViewForm::SetMultiSelect(bool several) {
    listBox1->setSelectionMode(several ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void SelectViewForm::OK_Click() { accept(); }
