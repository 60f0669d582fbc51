// "Converting Library": the modal window that runs the conversion of a legacy material library
// into material files when it is first shown, shows its progress and lets the user cancel it.
// The conversion itself is the document model's (CKyToolkit::ConvertOldMaterialLib). UI thread
// only; the window owns its notifier; the library path belongs to the caller, who keeps it alive
// while the window is shown.
#pragma once

#include "host/ZemTypes.h"

#include <QDialog>

#include <memory>

class CCPServices;
class CMyConvertLibNotify;
class QProgressBar;
class QPushButton;

class ConvertMaterialLib : public QDialog {
    Q_OBJECT
public:
    explicit ConvertMaterialLib(QWidget* parent = nullptr);
    ~ConvertMaterialLib() override;

    CCPServices* m_pHost = nullptr;
    const ZChar* m_pLib = nullptr;
    std::unique_ptr<CMyConvertLibNotify> m_pNotify;
    int m_bFinished = 0;  // the converter sent its finish report
    int m_nWritten = -1;  // what the last conversion returned

    QProgressBar* progressBar1 = nullptr;
    QPushButton* button1 = nullptr;

    void button1_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ConvertMaterialLib_Shown();
    bool m_bShown = false;
};
