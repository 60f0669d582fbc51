// The image panel inside a colour-and-image sky or background: the picture (shown on its
// button), how it is projected (planar, cylindrical, spherical), its rotation and the cylinder
// or plane placement. It edits the document of m_pHost for its target m_Which at once and raises
// no notification. UI thread only; owned by its ColorSkyForm; m_pHost is never owned.
#pragma once

#include <QString>
#include <QWidget>

class CCPServices;
class CKyDoc;
class QLabel;
class QPushButton;

namespace KyAzDisplay {
class AzDisplay;
}  // namespace KyAzDisplay

namespace zem {
class DropDownList;
class NumberBox;
class ProjectionControls;
}  // namespace zem

class ImageSkyForm : public QWidget {
    Q_OBJECT
public:
    // Size of the image button without a picture.
    static constexpr int kButtonWidth = 159;
    static constexpr int kButtonHeight = 120;

    explicit ImageSkyForm(QWidget* parent = nullptr);

    void Reset();

    int m_Which = 0;
    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;

    QPushButton* imageButton = nullptr;
    zem::DropDownList* Projection = nullptr;
    KyAzDisplay::AzDisplay* m_pAzDisplay = nullptr;
    zem::NumberBox* ImageAz = nullptr;
    QLabel* labelImageAz = nullptr;
    zem::ProjectionControls* placement = nullptr;

    void imageButton_Click();
    void Projection_SelectedIndexChanged();
    void ImageAz_ValueChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CKyDoc* doc() const;
    void ImageSkyForm_Load();
    void RefreshImageButton();
    void SetVisibility();

    QString m_BrowseText;
    QString m_BrowseTip;
    bool m_bLoaded = false;
};
