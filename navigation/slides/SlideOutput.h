// "Output" panel of the slide-show dialog: the first frame to render, the frame limit and the
// alpha channel of the frames, written into the record. UI thread only.
#pragma once

#include "SlidePanel.h"

class QCheckBox;

class SlideOutput : public SlidePanel {
    Q_OBJECT
public:
    explicit SlideOutput(QWidget* parent = nullptr);
    void SetControls() override;

    zem::NumberBox* StartFrame = nullptr;
    zem::NumberBox* MaxFrame = nullptr;
    QCheckBox* Alpha = nullptr;

private:
    void StartFrame_ValueChanged();
    void MaxFrame_ValueChanged();
    void Alpha_CheckedChanged();
};
