/*
 * Lays out the progress dialog at fixed positions and turns a Cancel click into a flag. The code
 * that drives the bar polls cancelled() and has to process events for the click to arrive.
 */
#include "ProgressForm.h"

#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <QProgressBar>
#include <QPushButton>

ZEM_REGISTER_WINDOW(ProgressForm);

ProgressForm::ProgressForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("ProgressForm"));
    setFixedSize(340, 92);
    progressBar1 = new QProgressBar(this);
    progressBar1->setObjectName(QStringLiteral("progressBar1"));
    progressBar1->setGeometry(14, 16, 312, 22);
    // The bar counts whole percent, the unit CWriteNativeFileProgress::Update sets.
    progressBar1->setRange(0, 100);
    progressBar1->setTextVisible(false);
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(126, 52, 88, 28);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // The flag outlives the hidden dialog, so the next poll still sees the cancel.
        m_bCancelled = true;
        reject();
    });
    WinFormsLocalizer::LocalizeForm(this);
}
