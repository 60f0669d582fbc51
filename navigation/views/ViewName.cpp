/*
 * Asks for one name and passes it through m_pName: showEvent copies it into the text box, and OK
 * copies the text back before the dialog closes. Cancel and the close button leave m_pName as it
 * was. An empty name is accepted, so a caller that cannot use one must check, as
 * saveSunStudy_Click does.
 */
#include "ViewName.h"

#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(ViewName);

ViewName::ViewName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ViewName"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    label1 = new QLabel(QStringLiteral("Name: "), this);
    label1->setObjectName(QStringLiteral("label1"));
    editName = new QLineEdit(this);
    editName->setObjectName(QStringLiteral("editName"));
    editName->setMaxLength(255);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    // Keeps Enter on OK even while Cancel has the focus.
    Cancel->setAutoDefault(false);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label1);
    nameRow->addWidget(editName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    setFixedSize(320, 96);

    connect(OK, &QPushButton::clicked, this, &ViewName::OK_Click);
    connect(Cancel, &QPushButton::clicked, this, &ViewName::Cancel_Click);
    WinFormsLocalizer::LocalizeForm(this);
}

// Filling the box here rather than in the constructor lets the caller set m_pName after creating
// the dialog. The old name is selected, so typing replaces it.
void ViewName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    editName->setText(m_pName);
    editName->selectAll();
    editName->setFocus();
}

void ViewName::OK_Click() {
    m_pName = editName->text();
    accept();
}

void ViewName::Cancel_Click() { reject(); }
