// The colour-and-image panel of a sky or background: a solid colour or a two- or three-colour
// vertical gradient with the elevations at which each colour is reached, an optional intensity,
// the sky's lighting channel and, with "Use Image", the image panel. It edits the document of
// m_pHost for its target m_Which (0 visible, 1 reflected, 2 refracted background, 3 the sky) at
// once and raises BackgroundChanged after a user change. UI thread only; owned by the page that
// shows it; m_pHost is never owned.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class CCPServices;
class CKyDoc;
class ImageSkyForm;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zem {
class DropDownList;
class NumberBox;
}  // namespace zem

class ColorSkyForm : public QWidget {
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

    int m_Which = 0;
    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;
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

signals:
    void BackgroundChanged(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CKyDoc* doc() const;
    void ColorSkyForm_Load();
    void GradientLayout();
    void FillImagePart();
    void ShowColor(int index, const float rgb[3]);
    void ColorChannelText();
    QPushButton* colorButton(int index) const;

    QColor m_colors[3];
    QPointer<ImageSkyForm> m_pImage;
    bool m_bLoaded = false;
};
