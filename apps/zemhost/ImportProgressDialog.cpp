/*
 * Shows how far a model read has come and carries the user's Cancel back to the reader. install()
 * gives ModelImporter a factory that makes one dialog per call, over the window active at that
 * moment. From then on update() moves the bar, decides when the dialog first appears and returns
 * false once the read should stop.
 */
#include "ImportProgressDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {
constexpr int kShowAfterMs = 300;
}

ImportProgressDialog::ImportProgressDialog(QWidget* parent, const QString& path)
    : m_dialog(new QProgressDialog(parent)) {
    m_dialog->setObjectName(QStringLiteral("importProgress"));
    m_dialog->setWindowTitle(QCoreApplication::translate("ImportProgressDialog", "Import"));
    m_dialog->setLabelText(QCoreApplication::translate("ImportProgressDialog", "Reading %1 ...")
                               .arg(QDir::toNativeSeparators(QFileInfo(path).fileName())));
    m_dialog->setCancelButtonText(QCoreApplication::translate("ImportProgressDialog", "Cancel"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // At the full value the dialog would otherwise hide and reset itself, though the read may
    // still be going on.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Shown by update() alone, never by the dialog's own timer.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setRange(0, 0);
    m_dialog->reset();
    m_clock.start();
}

// The parent window may have deleted the dialog already; the QPointer is then null and the delete
// does nothing.
ImportProgressDialog::~ImportProgressDialog() { delete m_dialog.data(); }

bool ImportProgressDialog::update(double fraction) {
    if (!m_dialog) return false;
    // A negative fraction means the progress is unknown: the empty range 0..0 shows a busy bar.
    // Otherwise 0.4567 becomes 456 of 1000.
    if (fraction < 0.0) {
        m_dialog->setRange(0, 0);
    } else {
        m_dialog->setRange(0, 1000);
        m_dialog->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0));
    }
    if (!m_dialog->isVisible() && m_clock.elapsed() >= kShowAfterMs) m_dialog->show();
    return !m_dialog->wasCanceled();
}

void ImportProgressDialog::install() {
    ModelImporter::setProgressFactory([](const QString& path) -> std::unique_ptr<ModelImporter::Progress> {
        return std::make_unique<ImportProgressDialog>(QApplication::activeWindow(), path);
    });
}
