// "Randomize Plant": the modal dialog in which the user chooses how the host varies the plants
// it randomises (a new seed, a random rotation, a scale range). Its controls act on nothing
// while it is open; the caller reads them after OK. UI thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace zem {
class NumberBox;
}

class RandomizePlant : public QDialog {
    Q_OBJECT
public:
    explicit RandomizePlant(QWidget* owner = nullptr);

    QCheckBox* Seed = nullptr;
    QCheckBox* Rotation = nullptr;
    zem::NumberBox* numericUpDown1 = nullptr;  // +/- scale, 0 .. 0.5
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
