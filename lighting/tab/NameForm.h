// The generic name dialog: "Type or Select a Name:" over an editable list that the caller fills
// and reads, and an "OK" button. The caller sets the title and runs it with exec(); OK gives
// Accepted, closing the window gives Rejected. Used for lighting presets and view names.
// UI thread only; the caller owns the dialog.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class NameForm : public QDialog {
    Q_OBJECT
public:
    explicit NameForm(QWidget* parent = nullptr);

    // The name as typed or selected.
    QString Name() const;

    QLabel* label1 = nullptr;
    QComboBox* comboBox1 = nullptr;
    QPushButton* OK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void NameForm_Load();
    void OK_Click();

    bool m_bLoaded = false;
};
