// "Edit Plants": the modal dialog that sets the age of one or more plants. The slider writes the
// age into every plant as soon as it moves, so the result only tells the caller which button
// closed the dialog. Its texts are always English. UI thread only; the plants belong to the caller.
#pragma once

#include <QDialog>

class CKyPlant;
class QLineEdit;
class QPushButton;
class QSlider;

class PlantForm : public QDialog {
    Q_OBJECT
public:
    explicit PlantForm(QWidget* parent = nullptr);

    CKyPlant** m_pPlant = nullptr;  // the caller's array, not owned
    int m_nPlants = 0;
    int m_bIgnore = 0;

    QSlider* Age = nullptr;
    QLineEdit* AgeText = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* editDef = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlantForm_Shown();
    void Age_Scroll();
};
