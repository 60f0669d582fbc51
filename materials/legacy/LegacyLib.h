// "LegacyLib": the browser of a legacy library file (*.mlib or *.plib). It shows the library's
// folders and entries as a tree and lets the user pick one entry; the caller then reads the
// entry's key from label1 and the library file from FileName. A caller may keep the window and
// show it again: the library and the selection stay. UI thread only; the window owns its reader.
#pragma once

#include <QDialog>

#include <memory>

class CKyLegacyLib;
class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class LegacyLib : public QDialog {
    Q_OBJECT
public:
    explicit LegacyLib(QWidget* parent = nullptr);
    ~LegacyLib() override;

    // Opens a library chosen in the file dialog; also run on showing while no library is open.
    void openToolStripMenuItem_Click();
    // Opens the library file at path; false (nothing changed) when it cannot be read.
    bool OpenLibrary(const QString& path);

    std::unique_ptr<CKyLegacyLib> m_pLib;
    int m_Preface = 0;
    int m_Type = 0;  // 1 material libraries, anything else plant libraries
    QTreeWidgetItem* sel = nullptr;
    QString FileName;
    QString m_Folder;  // where the file dialog starts: the folder last chosen

    QMenuBar* menuStrip1 = nullptr;
    QAction* openToolStripMenuItem = nullptr;
    QTreeWidget* treeView1 = nullptr;
    QLabel* label1 = nullptr;
    QPushButton* button1 = nullptr;

    // Whether a tree node stands for an entry (image 1) rather than a folder.
    static bool IsEntry(const QTreeWidgetItem* node);
    // The node's path from the root down, texts joined by "\".
    static QString FullPath(const QTreeWidgetItem* node);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillNode(QTreeWidgetItem* node, int position);
    void treeView1_AfterSelect();
};
