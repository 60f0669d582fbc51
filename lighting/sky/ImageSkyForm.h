// The image panel inside a colour-and-image sky or background: the picture (shown on its
// button), how it is projected (planar, cylindrical, spherical), its rotation and the cylinder
// or plane placement. It raises no notification; owned by its ColorSkyForm.
#pragma once

#include "SkyFormBase.h"

class ImageSkyForm : public SkyPictureForm {
    Q_OBJECT
public:
    // Size of the image button without a picture.
    static constexpr int kButtonWidth = 159;
    static constexpr int kButtonHeight = 120;

    explicit ImageSkyForm(QWidget* parent = nullptr);

    QPushButton* imageButton = nullptr;
    zem::NumberBox* ImageAz = nullptr;

    void imageButton_Click();

protected:
    void Load() override;
    void ShowPicture() override;
    void Refilled(const CKyDoc& d) override;
};
