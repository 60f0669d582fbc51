// A small fixed dialog with a progress bar and "Cancel", shown while a native image is written.
#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

class ProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit ProgressForm(QWidget* owner = nullptr);

    QProgressBar* progressBar1 = nullptr;
    QPushButton* cancelButton = nullptr;
    bool cancelled() const { return m_bCancelled; }

private:
    bool m_bCancelled = false;
};
