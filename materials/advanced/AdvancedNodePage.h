// The "Node" page of the advanced editor for the pattern procedures (marble, granite, wood,
// fractal and any other): feature size, blend, turbulence, bump, octaves, veneer, absolute value
// and the pattern's scale, each enabled for the procedures that use it. UI thread only; owns its
// controls (the scale control is made by the editor at scaleControlHolder).
#pragma once

#include <QWidget>

class QCheckBox;
class QSlider;
class _MEAdvanced;

namespace zem {

class AdvancedValuePair;
class NumberBox;

class AdvancedNodePage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedNodePage(_MEAdvanced* editor);

    // Shows the current procedure (type from the material) and enables what it uses.
    void Fill();
    void scaleControl_ScaleChanged();

    NumberBox* proportion = nullptr;
    QSlider* proportionSlider = nullptr;
    NumberBox* blend = nullptr;
    QSlider* blendSlider = nullptr;
    NumberBox* turbulence = nullptr;
    QSlider* turbSlider = nullptr;
    NumberBox* Bump = nullptr;
    QSlider* bumpSlider = nullptr;
    NumberBox* octaves = nullptr;
    QCheckBox* veneer = nullptr;
    QCheckBox* absCheck = nullptr;
    QWidget* scaleControlHolder = nullptr;

private:
    void octaves_ValueChanged();
    void veneer_CheckedChanged();
    void absCheck_CheckedChanged();

    _MEAdvanced* m_pEditor;
    AdvancedValuePair* m_pProportion = nullptr;
    AdvancedValuePair* m_pBlend = nullptr;
    AdvancedValuePair* m_pTurbulence = nullptr;
    AdvancedValuePair* m_pBump = nullptr;
};

}  // namespace zem
