// "Exposure" panel of the slide-show dialog: how the exposure is calibrated across the frames
// (every frame, keyframes only, first frame only) and the brightness, burn and saturation of the
// frames, written into the record. UI thread only.
#pragma once

#include "SlidePanel.h"

class QComboBox;

class SlideExposure : public SlidePanel {
    Q_OBJECT
public:
    explicit SlideExposure(QWidget* parent = nullptr);
    void SetControls() override;

    QComboBox* adjustExposure = nullptr;
    zem::NumberBox* Brightness = nullptr;
    zem::NumberBox* Burn = nullptr;
    zem::NumberBox* Saturation = nullptr;

private:
    void adjustExposure_SelectedIndexChanged();
    void Brightness_ValueChanged();
    void Burn_ValueChanged();
    void Saturation_ValueChanged();
};
