// The HDR background panel of a visible, reflected or refracted background: the HDR picture
// (shown on its button), its projection (spherical, or planar or cylindrical with their
// placement), rotation and blur. It raises BackgroundChanged after a user change of the picture
// or its rotation. The reflected background is always spherical.
#pragma once

#include "SkyFormBase.h"

class HdrBgForm : public SkyPictureForm {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 265;
    static constexpr int kButtonHeight = 120;

    explicit HdrBgForm(QWidget* parent = nullptr);

    QPushButton* BrowseHdr = nullptr;
    zem::NumberBox* HdrRotation = nullptr;
    zem::NumberBox* HdrBlur = nullptr;

    void BrowseHdr_Click();

protected:
    void Load() override;
    void ShowPicture() override;
    void Refilled(const CKyDoc& d) override;
};
