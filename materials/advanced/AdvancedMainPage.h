// The "Main" page of the advanced editor for a plain material node: the base colour and the
// reflective finish and highlight. Writes into the editor's material at once. UI thread only;
// the page is a child of the editor's page area and owns its controls.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class _MEAdvanced;

namespace KyColorPicker {
class ColorSwatch;
}

namespace zem {

class AdvancedValuePair;
class NumberBox;

class AdvancedMainPage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedMainPage(_MEAdvanced* editor);

    // Shows the current node: colour (silently), the four values, highlight, shader and bounces.
    void Fill();
    // The sharpness pair shows the stored reflection sharpness again (after a roughness change).
    void ShowSharpness();
    // The base colour changed in the colour control.
    void colorControl_ColorChanged();
    // Shows a colour of three components 0..1 on the highlight colour button.
    void ShowHighlightColor(const float* rgb);

    QGroupBox* colorGroup = nullptr;
    QWidget* colorControlHolder = nullptr;
    QGroupBox* reflectGroup = nullptr;
    NumberBox* specIntensity = nullptr;
    QSlider* specIntensitySlider = nullptr;
    NumberBox* Sharpness = nullptr;
    QSlider* sharpnessSlider = nullptr;
    NumberBox* highlightSat = nullptr;
    QSlider* highlightSatSlider = nullptr;
    NumberBox* Fresnel = nullptr;
    QSlider* fresnelSlider = nullptr;
    QComboBox* highLightType = nullptr;
    KyColorPicker::ColorSwatch* highlightColor = nullptr;
    QComboBox* ReflectionShader = nullptr;
    QComboBox* ReflectiveBounces = nullptr;

private:
    void highLightType_SelectedIndexChanged(int index);
    void highlightColor_Click();
    void ReflectionShader_SelectedIndexChanged(int index);
    void ReflectiveBounces_SelectedIndexChanged(int index);

    _MEAdvanced* m_pEditor;
    AdvancedValuePair* m_pIntensity = nullptr;
    AdvancedValuePair* m_pSharpness = nullptr;
    AdvancedValuePair* m_pSaturation = nullptr;
    AdvancedValuePair* m_pFresnel = nullptr;
};

}  // namespace zem
