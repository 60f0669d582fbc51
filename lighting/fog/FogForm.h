// The "Fog" dialog: scattering, absorption, scattering direction and colour of the document's
// fog. It only holds the values: the caller fills it (Fill, or the controls directly), runs it
// with exec() and writes the values back after OK (Apply). Its texts are never translated.
// UI thread only.
#pragma once

#include <QDialog>

class CKyDoc;
class QPushButton;

namespace zem {
class ColorButton;
class NumberBox;
}  // namespace zem

class FogForm : public QDialog {
    Q_OBJECT
public:
    explicit FogForm(QWidget* parent = nullptr);

    zem::NumberBox* fogScatter = nullptr;     // fog density 0 ... 1
    zem::NumberBox* FogAbsorption = nullptr;  // 0 ... 1
    zem::NumberBox* FogDirection = nullptr;   // scattering direction -1 ... 1
    zem::ColorButton* FogColor = nullptr;     // the fog colour, in bytes
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

    // The controls from the document's fog: each colour component c as truncate(c * 255 + 0.5).
    void Fill(const CKyDoc& doc);
    // The values into the document: the colour's bytes / 255.
    void Apply(CKyDoc& doc) const;

protected:
    // Centres the dialog on the screen.
    void showEvent(QShowEvent* event) override;

private:
    void FogColor_Click();
};
