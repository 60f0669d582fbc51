// The "Remove Light" dialog: asks whether the chosen lights lose only their lighting
// information (Remove, result Accepted) or are deleted from the model (Delete, result kDelete);
// Cancel or closing gives Rejected. UI thread only; the caller owns the dialog and runs exec().
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class DeleteLightForm : public QDialog {
    Q_OBJECT
public:
    // exec() results: Accepted (Remove), kDelete, Rejected (Cancel).
    static constexpr int kDelete = 2;

    explicit DeleteLightForm(QWidget* parent = nullptr);

    QLabel* label1 = nullptr;
    QLabel* label2 = nullptr;
    QPushButton* Remove = nullptr;
    QPushButton* Delete = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DeleteLightForm_Load();

    bool m_bLoaded = false;
};
