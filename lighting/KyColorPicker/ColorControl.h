// The embeddable colour control of the editors: R, G, B rows (spin box and bar) and a large swatch
// that opens ColorPicker1 for live editing, reverting to the previous colour when the picker is
// cancelled. UI thread only; the control owns its colour model and controls.
#pragma once

#include <QWidget>

#include <memory>

class QSpinBox;

namespace KyColorPicker {
class CColorPickerNative;
class ColorBar;
class ColorSwatch;
}  // namespace KyColorPicker

class ColorControl : public QWidget {
    Q_OBJECT
public:
    explicit ColorControl(QWidget* parent = nullptr);
    ~ColorControl() override;

    // Makes rgb (3 floats, 0 to 1) the control's colour; raises ColorChanged when raiseEvent.
    void SetColor(const float* rgb, bool raiseEvent);
    void SetColor(const float* rgb) { SetColor(rgb, true); }
    void GetColor(float* rgb) const;

    std::unique_ptr<KyColorPicker::CColorPickerNative> m_pNative;
    KyColorPicker::ColorBar* m_pRedBar = nullptr;
    KyColorPicker::ColorBar* m_pGreenBar = nullptr;
    KyColorPicker::ColorBar* m_pBlueBar = nullptr;
    KyColorPicker::ColorSwatch* m_pNewColor = nullptr;
    int m_bIgnore = 0;
    bool bLocalized = false;  // translated on the first focus

signals:
    // Raised after each change of the colour; sender is this control.
    void ColorChanged(QObject* sender);

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KyColorPicker::ColorBar* Bar(int index, int y, const char* name);
    QSpinBox* SpinBox(const char* name, const char* label, int y);
    void FillEdits();
    void ColorControl_Enter();

    void Edit_ValueChanged(int index, int value);
    void Bar_Mouse(KyColorPicker::ColorBar* bar, int x, int y, Qt::MouseButtons buttons);
    void m_pNewColor_Click();

    QSpinBox* m_pEdits[3] = {nullptr, nullptr, nullptr};
};
