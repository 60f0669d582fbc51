// The modal "Color Picker" dialog: a saturation/value palette, a vertical hue strip, H, S, V,
// R, G, B bars with spin boxes and a swatch of the new colour. Callers SetColor, show it with
// exec() and read GetColor after OK, or subscribe to ColorChanged to follow every edit live.
// UI thread only; the dialog owns its colour model and all its controls.
#pragma once

#include <QDialog>

#include <memory>

class QSpinBox;
class QPushButton;

namespace KyColorPicker {
class CColorPickerNative;
class ColorBar;
class ColorSwatch;
}  // namespace KyColorPicker

class ColorPicker1 : public QDialog {
    Q_OBJECT
public:
    explicit ColorPicker1(QWidget* parent = nullptr);
    ~ColorPicker1() override;

    // Makes rgb (3 floats, 0 to 1) the current colour and refreshes everything; raises nothing.
    void SetColor(const float* rgb);
    void GetColor(float* rgb) const;

    std::unique_ptr<KyColorPicker::CColorPickerNative> m_pNative;
    KyColorPicker::ColorBar* m_pRedBar = nullptr;
    KyColorPicker::ColorBar* m_pGreenBar = nullptr;
    KyColorPicker::ColorBar* m_pBlueBar = nullptr;
    KyColorPicker::ColorBar* m_pHueBar = nullptr;
    KyColorPicker::ColorBar* m_pSaturationBar = nullptr;
    KyColorPicker::ColorBar* m_pValueBar = nullptr;
    KyColorPicker::ColorBar* m_pStaticHueBar = nullptr;
    KyColorPicker::ColorBar* m_pPaletteBar = nullptr;
    KyColorPicker::ColorSwatch* m_pOldColor = nullptr;
    KyColorPicker::ColorSwatch* m_pNewColor = nullptr;
    int m_bIgnore = 0;

signals:
    // Raised after each change the user makes; sender is this dialog.
    void ColorChanged(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QPushButton* Placeholder(const char* name, int x, int y, int w, int h);
    KyColorPicker::ColorBar* BarOver(QPushButton* holder, int type, int index, const char* name);
    QSpinBox* SpinBox(const char* name, const char* label, int y, int maximum);
    void ConnectBar(KyColorPicker::ColorBar* bar);

    void UpdateDisplay();
    void FillRgbEdits();
    void FillHsvEdits();

    void RgbEdit_ValueChanged(int index, int value);
    void HsvEdit_ValueChanged(int index, int value);
    void Bar_Mouse(KyColorPicker::ColorBar* bar, int x, int y, Qt::MouseButtons buttons);
    void Palette_Mouse(int x, int y);
    void ColorPicker1_Load();
    void OK_Click();
    void Cancel_Click();

    QSpinBox* m_pHueEdit = nullptr;
    QSpinBox* m_pSaturationEdit = nullptr;
    QSpinBox* m_pValueEdit = nullptr;
    QSpinBox* m_pRedEdit = nullptr;
    QSpinBox* m_pGreenEdit = nullptr;
    QSpinBox* m_pBlueEdit = nullptr;
    bool m_bLoaded = false;
};
