// The progress bar with Cancel shown while a model file is read in its child process. The
// dialog appears once a read has taken 300 ms and blocks input to the other windows while the
// read goes on; the windows keep painting.
#pragma once

#include "ModelImporter.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class ImportProgressDialog : public ModelImporter::Progress {
public:
    ImportProgressDialog(QWidget* parent, const QString& path);
    ~ImportProgressDialog() override;
    bool update(double fraction) override;

    // Installs a dialog over the active window for every read made on the windows' thread.
    static void install();

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
};
