// The "Metal Material" editor: name, colour and live preview, plus the reflection sharpness. UI thread only.
#pragma once

#include "materials/editors/SimpleMaterialEditor.h"

class _MEMetal : public zem::SimpleMaterialEditor {
    Q_OBJECT
public:
    explicit _MEMetal(QWidget* parent = nullptr);

    zem::NumberBox* Sharpness = nullptr;
    QSlider* sharpnessSlider = nullptr;

protected:
    void InitValues() override;
};
