// The HDR sky panel: the HDR picture lighting the scene (shown on its button), its rotation,
// intensity, saturation and blur and the sky's lighting channel, for its target m_Which (3, the
// sky). It raises BackgroundChanged after a user change of the picture, rotation, intensity,
// saturation or blur.
#pragma once

#include "SkyFormBase.h"

class QCheckBox;
class QComboBox;

class HdrSkyForm : public SkyPictureForm {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 240;
    static constexpr int kButtonHeight = 120;

    explicit HdrSkyForm(QWidget* parent = nullptr);

    // Refills the channel list, keeping the selected index capped at the last entry.
    void InitChannels();

    QPushButton* BrowseHdr = nullptr;
    QCheckBox* Mirror = nullptr;
    zem::NumberBox* HdrRotation = nullptr;
    zem::NumberBox* SkyIntensity = nullptr;
    zem::NumberBox* Saturation = nullptr;
    zem::NumberBox* HdrBlur = nullptr;
    QComboBox* Channel = nullptr;

    void BrowseHdr_Click();
    void Channel_SelectedIndexChanged();

protected:
    void Load() override;
    // Shows the picture, and the mirror switch for a latitude-longitude one.
    void ShowPicture() override;
    void Refilled(const CKyDoc& d) override;
};
