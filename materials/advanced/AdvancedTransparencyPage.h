// The "Transparency" page of the advanced editor for a plain material node: the surface's
// transparency, refraction, translucency, roughness, glow and the sub-surface scattering.
// Writes into the editor's material at once. UI thread only; owns its controls.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class _MEAdvanced;

namespace zem {

class AdvancedValuePair;
class NumberBox;

class AdvancedTransparencyPage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedTransparencyPage(_MEAdvanced* editor);

    void Fill();
    // The roughness pair shows 1 - the stored reflection sharpness again (after a sharpness change).
    void ShowRoughness();
    // The sub-surface controls are usable only for a transparent node.
    void EnableSubSurface(bool enabled);
    // "%.0f cd/m^2" of glow^4 x 200000.
    static QString Luminance(float glow);

    QGroupBox* surfaceGroup = nullptr;
    QGroupBox* subSurfaceGroup = nullptr;
    NumberBox* transparency = nullptr;
    QSlider* transparencySlider = nullptr;
    NumberBox* ior = nullptr;
    QSlider* iorSlider = nullptr;
    NumberBox* translucency = nullptr;
    QSlider* translucencySlider = nullptr;
    NumberBox* fresnelD = nullptr;
    QSlider* fresnelDSlider = nullptr;
    NumberBox* Roughness = nullptr;
    QSlider* roughnessSlider = nullptr;
    NumberBox* dispersion = nullptr;
    QSlider* dispersionSlider = nullptr;
    NumberBox* saturation = nullptr;
    QSlider* saturationSlider = nullptr;
    NumberBox* glow = nullptr;
    QSlider* glowSlider = nullptr;
    QLabel* cd_per_m2 = nullptr;
    QCheckBox* blurryTrans = nullptr;
    QCheckBox* NoDaylightPortal = nullptr;
    QCheckBox* ReflectiveCaustics = nullptr;
    NumberBox* scattering = nullptr;
    QSlider* scatteringSlider = nullptr;
    QComboBox* scatteringUnits = nullptr;
    NumberBox* attenuation = nullptr;
    QSlider* absorptionSlider = nullptr;
    QComboBox* absorptionUnits = nullptr;
    NumberBox* scatteringDirection = nullptr;
    QSlider* directionSlider = nullptr;

private:
    void ShowGlow();
    void IndirectLightingFrom(float value);
    void blurryTrans_CheckedChanged();
    void NoDaylightPortal_CheckedChanged();
    void ReflectiveCaustics_CheckedChanged();
    void scatteringUnits_SelectedIndexChanged(int index);
    void absorptionUnits_SelectedIndexChanged(int index);

    _MEAdvanced* m_pEditor;
    QList<AdvancedValuePair*> m_Pairs;
    AdvancedValuePair* m_pRoughness = nullptr;
};

}  // namespace zem
