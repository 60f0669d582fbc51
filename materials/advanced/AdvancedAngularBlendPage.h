// The "Angular Blend" page of the advanced editor: the angles between which the first child blends
// into the second, in degrees (stored in radians), and the shape of the ramp. Each angle box keeps
// the other's range consistent (start <= stop). UI thread only; owns its controls.
#pragma once

#include <QWidget>

class _MEAdvanced;

namespace zem {

class NumberBox;

class AdvancedAngularBlendPage : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedAngularBlendPage(_MEAdvanced* editor);

    void Fill();

    NumberBox* startAngle = nullptr;
    NumberBox* stopAngle = nullptr;
    NumberBox* exponent = nullptr;

private:
    void startAngle_ValueChanged();
    void stopAngle_ValueChanged();
    void exponent_ValueChanged();

    _MEAdvanced* m_pEditor;
};

}  // namespace zem
