/*
 * Asks for one name through an editable list and hands back the typed or chosen text, localizing
 * itself on the first show.
 */
#include "NameForm.h"

#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(NameForm);

NameForm::NameForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("NameForm"));
    setSizeGripEnabled(false);

    label1 = new QLabel(tr("Type or Select a Name:"), this);
    label1->setObjectName(QStringLiteral("label1"));
    comboBox1 = new QComboBox(this);
    comboBox1->setObjectName(QStringLiteral("comboBox1"));
    comboBox1->setEditable(true);
    // Pressing Enter on typed text must not add it to the list, which holds just the entries the
    // caller put there.
    comboBox1->setInsertPolicy(QComboBox::NoInsert);
    comboBox1->setMinimumWidth(240);
    OK = new QPushButton(tr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, &NameForm::OK_Click);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(comboBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Returns the text of the edit field, which may be empty; the caller decides whether that is
// acceptable.
QString NameForm::Name() const { return comboBox1->currentText(); }

void NameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bLoaded) {
        m_bLoaded = true;
        NameForm_Load();
    }
    // Runs on each show, not just the first, so a dialog opened again after an empty name is ready
    // for typing.
    comboBox1->setFocus(Qt::OtherFocusReason);
}

void NameForm::NameForm_Load() { WinFormsLocalizer::LocalizeForm(this); }

void NameForm::OK_Click() { accept(); }
