// The "Convert to HDRI" dialog: asks for the luminance range with which an ordinary picture is
// turned into an HDR image. Day and Night preset the two values; only Custom lets the user edit
// them. UI thread only; created and run modally by the caller, which reads avgLum and maxLum
// after OK.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QRadioButton;

class ConvertToHdr : public QDialog {
    Q_OBJECT
public:
    explicit ConvertToHdr(QWidget* parent = nullptr);

    QRadioButton* Day = nullptr;
    QRadioButton* Night = nullptr;
    QRadioButton* Custom = nullptr;
    QDoubleSpinBox* avgLum = nullptr;
    QDoubleSpinBox* maxLum = nullptr;

    void Day_CheckedChanged();
    void Night_CheckedChanged();
    void Custom_CheckedChanged();

    // OK: refuses an average above the maximum (with a message), else closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ConvertToHdr_Load();
    void EnableControls();
    bool m_bLoaded = false;
};
