// The "Glossy Material" editor: name, colour and live preview, plus reflection intensity and sharpness. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

class _MEGlossy : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _MEGlossy(QWidget* parent = nullptr);

    zem::NumberBox* specIntensity = nullptr;
    QSlider* specIntensitySlider = nullptr;
    zem::NumberBox* Sharpness = nullptr;
    QSlider* sharpnessSlider = nullptr;

protected:
    void InitValues() override;
};
