// "Resolution": the small modal dialog with which the batch window overrides one job's image size.
// The caller presets overrideView, XRes and YRes, runs the dialog and reads the three back after
// OK. The size boxes are usable only while overrideView is checked. UI thread only; created per use.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zem {
class NumberBox;
}

class ResolutionOverride : public QDialog {
    Q_OBJECT
public:
    explicit ResolutionOverride(QWidget* parent = nullptr);

    QCheckBox* overrideView = nullptr;
    QLabel* labelX = nullptr;
    zem::NumberBox* XRes = nullptr;
    QLabel* labelY = nullptr;
    zem::NumberBox* YRes = nullptr;
    QPushButton* OK = nullptr;

    void overrideView_CheckedChanged();
    void OK_Click();

protected:
    void showEvent(QShowEvent* event) override;
};
