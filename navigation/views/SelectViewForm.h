// "Select View": a sorted list of the stored view names from which the user picks one or several
// (with Shift and Ctrl). The caller fills listBox1 through ListViews with a CSelectViewCB bound
// to this dialog, shows it modally and reads the selected items after OK. UI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

class CNavInfo;
class QListWidget;
class QPushButton;

class SelectViewForm : public QDialog {
    Q_OBJECT
public:
    explicit SelectViewForm(QWidget* parent = nullptr);

    // Clears the list and has the host list its stored views into it.
    void FillFrom(CNavInfo* pInfo);
    // The selected names in the list's order.
    QStringList SelectedNames() const;
    // The slide-show dialog picks several views; the batch dialog one.
    void SetMultiSelect(bool several);

    QListWidget* listBox1 = nullptr;
    QPushButton* OK = nullptr;

private:
    void OK_Click();
};
