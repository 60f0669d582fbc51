// The colour-and-image panel of a sky or background: a solid colour or a two- or three-colour
// vertical gradient with the elevations at which each colour is reached, an optional intensity,
// the sky's lighting channel and, with "Use Image", the image panel. It raises BackgroundChanged
// after a user change.
#pragma once

#include "SkyFormBase.h"

#include <QColor>
#include <QPointer>

class ImageSkyForm;
class QCheckBox;
class QSpinBox;

class ColorSkyForm : public SkyFormBase {
    Q_OBJECT
public:
    // Colour indices of the gradient.
    enum ColorIndex { BottomColor = 0, MiddleColor = 1, TopColor = 2 };

    explicit ColorSkyForm(QWidget* parent = nullptr);

    // Fills the panel from the document for m_Which.
    void Reset();
    // The colour a colour button shows.
    QColor ButtonColor(int index) const;
    // The image panel shown while "Use Image" is ticked, or null.
    ImageSkyForm* ImagePanel() const;

    int m_HasIntensity = 0;

    zem::DropDownList* typeDropdown = nullptr;
    zem::NumberBox* topAngle = nullptr;
    zem::NumberBox* middleAngle = nullptr;
    zem::NumberBox* bottomAngle = nullptr;
    QPushButton* topColor = nullptr;
    QPushButton* middleColor = nullptr;
    QPushButton* bottomColor = nullptr;
    QLabel* labelTop = nullptr;
    QLabel* labelMiddle = nullptr;
    QLabel* labelBottom = nullptr;
    QLabel* labelIntensity = nullptr;
    zem::NumberBox* bgIntensity = nullptr;
    QSpinBox* Channel = nullptr;
    QCheckBox* useImage = nullptr;
    QWidget* imagePanel = nullptr;

    void typeDropdown_SelectedIndexChanged();
    void topAngle_ValueChanged();
    void middleAngle_ValueChanged();
    void bottomAngle_ValueChanged();
    void Color_Click(int index);
    void useImage_CheckedChanged();
    void bgIntensity_ValueChanged();
    void Channel_ValueChanged();

protected:
    void Load() override;

private:
    void GradientLayout();
    void FillImagePart();
    void ShowColor(int index, const float rgb[3]);
    void ColorChannelText();
    QPushButton* colorButton(int index) const;

    QColor m_colors[3];
    QPointer<ImageSkyForm> m_pImage;
};
