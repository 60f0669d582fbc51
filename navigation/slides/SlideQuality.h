// "Quality" panel of the slide-show dialog: frames per second and passes per frame (stored by
// the host) and the frame size (written into the record). UI thread only.
#pragma once

#include "SlidePanel.h"

class SlideQuality : public SlidePanel {
    Q_OBJECT
public:
    explicit SlideQuality(QWidget* parent = nullptr);
    void SetControls() override;

    zem::NumberBox* framesPerSecond = nullptr;
    zem::NumberBox* passesPerFrame = nullptr;
    zem::NumberBox* ResX = nullptr;
    zem::NumberBox* ResY = nullptr;

private:
    void framesPerSecond_ValueChanged();
    void passesPerFrame_ValueChanged();
    void ResX_ValueChanged();
    void ResY_ValueChanged();
};
