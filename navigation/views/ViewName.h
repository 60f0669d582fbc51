// "Name" dialog of the navigation tools: one text box for the name under which a slide show,
// sun study, animation or batch job is stored. The caller sets the title and m_pName, shows it
// modally and reads m_pName back after OK. UI thread only.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class ViewName : public QDialog {
    Q_OBJECT
public:
    explicit ViewName(QWidget* parent = nullptr);

    // The name shown when the dialog opens and, after OK, the name typed.
    QString m_pName;

    QLabel* label1 = nullptr;
    QLineEdit* editName = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OK_Click();
    void Cancel_Click();
};
