// A window holding one control of every kind the localizer knows, built in code for the tests.
#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QTreeWidget;

class SampleForm : public QDialog {
    Q_OBJECT
public:
    explicit SampleForm(QWidget* parent = nullptr);

    // Every text the window shows, "name=text" one per property, for comparing whole states.
    QStringList texts() const;

    QListWidget* listBox1 = nullptr;
    QComboBox* combo1 = nullptr;
    QTreeWidget* listView1 = nullptr;
    QListWidget* iconList = nullptr;
    QListWidget* markedList = nullptr;
    QLineEdit* edit1 = nullptr;
    QMenu* contextMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* plainAction = nullptr;
};
