// "Batch Rendering": edits a batch job, a list of up to 256 tasks that each render one named
// view with its own passes, output file and type, optional lighting file and optional fixed
// size, and names stored batch jobs. It closes with Start (render the tasks here), Farm (write
// them as a farm job) or Close, storing the list as the working job "__LAST__" each time; at
// every showing it reloads that job. Created once per WalkAbout window and reused; owns its task
// array. UI thread only; the navigation object and host services are the WalkAbout window's.
#pragma once

#include "host/CNavInfo.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class CCPServices;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolBar;

namespace zem {
class NumberBox;
}

class BatchForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxTasks = 256;
    // Results besides Accepted (Close) and Rejected.
    static constexpr int kResultRender = 10;
    static constexpr int kResultFarm = 11;
    // Columns of listView1.
    enum Column { kColumnView = 0, kColumnPasses, kColumnLighting, kColumnOutput, kColumnResolution };

    explicit BatchForm(CNavInfo* pInfo = nullptr, CCPServices* pHost = nullptr, QWidget* parent = nullptr);
    ~BatchForm() override;

    CNavInfo* m_pInfo = nullptr;
    CCPServices* m_pHost = nullptr;
    std::unique_ptr<CTaskInfo[]> m_pTask;
    int m_CurrentTask = 0;
    int m_bIgnore = 0;
    std::optional<QString> m_pFarmFolder;
    QString jobPath;
    QString schemePath;

    QToolBar* toolStrip1 = nullptr;
    QAction* AddJobs = nullptr;
    QAction* RemoveJob = nullptr;
    QAction* removeAll = nullptr;
    QAction* saveBatch = nullptr;
    QComboBox* BatchList = nullptr;
    QTableWidget* listView1 = nullptr;
    zem::NumberBox* Passes = nullptr;
    QMenu* contextMenuStrip1 = nullptr;
    QAction* removeLightingScheme = nullptr;
    QPushButton* Start = nullptr;
    QPushButton* Farm = nullptr;
    QPushButton* Close = nullptr;

    // Refills listView1 from the task array and enables the commands.
    void FillList();
    void FillBatchList();
    // Replaces the task array by the host's records (at most 256).
    void CopyTasks(const CTaskInfo* pTasks, int count);
    // The text of a task's row.
    static QStringList RowTexts(const CTaskInfo& task);
    // The name a task's image takes in a farm job: the output file's name without its folder
    // and extension. Two tasks whose names are alike (letter case aside) would overwrite each
    // other's images in a farm job, so such a list is not sent to the farm.
    static QString OutputName(const QString& outputPath);
    // How two outputs collide: locally only when they are the same file ("L1.png" and "L1.exr"
    // are two images), on the farm when their output names are alike.
    enum class Clash { SameFile, SameFarmName };
    // The name (file name, or farm output name) that `outputPath` shares with a task other than
    // `exceptRow`, or empty.
    QString SharedOutputName(const QString& outputPath, int exceptRow = -1, Clash clash = Clash::SameFile) const;
    // The first such name that two tasks of the list share, or empty.
    QString DuplicateOutputName(Clash clash = Clash::SameFile) const;

    void AddJobs_Click();
    void RemoveJob_Click();
    void removeAll_Click();
    void saveBatch_Click();
    void BatchList_SelectedIndexChanged();
    // A click on a cell of the selected row, by column and mouse button.
    void listView1_MouseClick(int row, int column, Qt::MouseButton button, const QPoint& at = {});
    void listView1_SelectedIndexChanged();
    void Passes_ValueChanged();
    void removeLightingScheme_Click();
    void Start_Click();
    void Farm_Click();
    void Close_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedRow() const;
    void enableCommands();
    void showRow(int row);
    void clearBatchSelection();
    void editOutput(int row);
    void editLighting(int row);
    void editPasses(int row);
    void editResolution(int row);
    void closeWith(int result);
    // Shows why a list with two tasks of the output name `name` is refused.
    void refuseSharedOutput(const QString& name);

    bool m_bLocalized = false;
    int m_PassesRow = -1;
};
