#include "ConvertMaterialLib.h"

#include "CMyConvertLibNotify.h"

#include "host/CCPServices.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyToolkit.h>

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

ZEM_REGISTER_WINDOW(ConvertMaterialLib);

ConvertMaterialLib::ConvertMaterialLib(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConvertMaterialLib"));
    setWindowTitle(tr("Converting Library"));
    // A title but no close, minimise or maximise box: "Cancel" is the only control.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(360, 96);
    progressBar1 = new QProgressBar(this);
    progressBar1->setObjectName(QStringLiteral("progressBar1"));
    progressBar1->setGeometry(12, 14, 336, 23);
    progressBar1->setRange(0, 100);
    progressBar1->setValue(0);
    button1 = new QPushButton(tr("Cancel"), this);
    button1->setObjectName(QStringLiteral("button1"));
    button1->setGeometry(142, 56, 75, 25);
    connect(button1, &QPushButton::clicked, this, &ConvertMaterialLib::button1_Click);
    WinFormsLocalizer::LocalizeForm(this);
}

ConvertMaterialLib::~ConvertMaterialLib() = default;

void ConvertMaterialLib::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || m_bShown) return;
    m_bShown = true;
    // Runs once the window is on the screen, as its "shown" step.
    QTimer::singleShot(0, this, &ConvertMaterialLib::ConvertMaterialLib_Shown);
}

void ConvertMaterialLib::ConvertMaterialLib_Shown() {
    m_pNotify = std::make_unique<CMyConvertLibNotify>();
    m_pNotify->m_bCancel = 0;
    m_pNotify->m_pForm = this;
    CKyToolkit* toolkit = m_pHost ? m_pHost->GetToolkit() : nullptr;
    if (toolkit && m_pLib) m_nWritten = toolkit->ConvertOldMaterialLib(m_pLib, 1, 1, m_pNotify.get());
    // A converter that ended without its finish report still ends the window.
    if (!m_bFinished) close();
}

void ConvertMaterialLib::button1_Click() {
    if (m_pNotify) m_pNotify->m_bCancel = 1;
}

void ConvertMaterialLib::keyPressEvent(QKeyEvent* event) {
    // Escape cancels the conversion like the button; the window closes when it has ended.
    if (event->key() == Qt::Key_Escape) {
        button1_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
