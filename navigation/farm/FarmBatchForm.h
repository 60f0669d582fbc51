// "Farming Batch Job": the small progress window behind which a batch job is written into the
// farm folder, one model or view file and one task per batch task, each task's lighting file
// applied while its model is written and the document's own lighting restored afterwards. When
// shown it writes the job once (on its first timer tick; m_bWorking keeps a second tick out) and
// closes itself: accepted when the job was written, rejected when it could not be (the reason
// is shown). UI thread only; nothing handed in is owned.
#pragma once

#include <QDialog>

class BatchForm;
class CCPServices;
class CKyDoc;
class CNavInfo;
class FarmCommand;
class FarmJob;
class QProgressBar;
class QTimer;

class FarmBatchForm : public QDialog {
    Q_OBJECT
public:
    FarmBatchForm(FarmJob* pFarmJob = nullptr, CCPServices* pHost = nullptr, CNavInfo* pInfo = nullptr,
                  BatchForm* pBatch = nullptr, int dWidth = 0, int dHeight = 0, CKyDoc* pDoc = nullptr,
                  QWidget* parent = nullptr);

    FarmJob* m_pFarmJob = nullptr;
    CCPServices* m_pHost = nullptr;
    CNavInfo* m_pInfo = nullptr;
    BatchForm* m_pBatch = nullptr;
    int dWidth = 0;
    int dHeight = 0;
    CKyDoc* m_pDoc = nullptr;
    // Reports a failed job; set by the farm command.
    FarmCommand* m_pReporter = nullptr;
    int m_bWorking = 0;

    QProgressBar* progressBar1 = nullptr;
    QTimer* timer1 = nullptr;

    void timer1_Tick();
    // Writes the job; true when it was written and started as chosen.
    bool WriteJob();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bLocalized = false;
};
