/*
 * Builds the three-way question about the chosen lights and turns each button into its own exec()
 * result, with texts localized on the first show.
 */
#include "DeleteLightForm.h"

#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZEM_REGISTER_WINDOW(DeleteLightForm);

DeleteLightForm::DeleteLightForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DeleteLightForm"));
    setWindowTitle(tr("Remove Light"));

    label1 = new QLabel(tr("Choose Remove to remove lighting information from the objects."), this);
    label1->setObjectName(QStringLiteral("label1"));
    label2 = new QLabel(tr("Choose Delete to delete the objects from the model."), this);
    label2->setObjectName(QStringLiteral("label2"));

    // Each button closes the dialog through done() with its own code, so exec() can tell Remove
    // (Accepted) from Delete (kDelete) and Cancel (Rejected).
    auto button = [this](const char* name, const QString& text, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    Remove = button("Remove", tr("Remove"), QDialog::Accepted);
    Delete = button("Delete", tr("Delete"), kDelete);
    Cancel = button("Cancel", tr("Cancel"), QDialog::Rejected);
    Remove->setDefault(true);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(Remove);
    buttons->addWidget(Delete);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(label2);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The window takes the size its layout asks for, so longer localized texts widen it instead of
    // being cut.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DeleteLightForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once; m_bLoaded limits the localization to the first time.
    if (m_bLoaded) return;
    m_bLoaded = true;
    DeleteLightForm_Load();
}

void DeleteLightForm::DeleteLightForm_Load() { WinFormsLocalizer::LocalizeForm(this); }
