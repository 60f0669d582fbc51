/*
 * Turns the converter's reports into progress bar updates and answers 0 once m_bCancel is set,
 * otherwise 1.
 */
#include "CMyConvertLibNotify.h"

#include "ConvertMaterialLib.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProgressBar>

#include <algorithm>

int CMyConvertLibNotify::Notify(int Action, int m_nCompleted, int m_nTotal) {
    if (Action == kFinished && m_pForm) {
        // The window closes once the handler running the conversion has returned.
        QMetaObject::invokeMethod(m_pForm.data(), &ConvertMaterialLib::close, Qt::QueuedConnection);
        m_pForm->m_bFinished = 1;
    }
    if (m_bCancel) return 0;
    if (m_pForm) {
        QProgressBar* bar = m_pForm->progressBar1;
        if (Action == kStart) {
            bar->setMaximum(std::max(m_nTotal, 0));
        } else if (Action == kProgress) {
            bar->setValue(std::clamp(m_nCompleted, bar->minimum(), bar->maximum()));
        }
    }
    // The conversion occupies the UI thread, so a press of "Cancel" is delivered here; the next
    // report then returns 0.
    QCoreApplication::processEvents();
    return 1;
}
