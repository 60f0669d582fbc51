// "Decal Properties": the modal dialog that edits a copy of one decal of the selected object.
// The picture shows as it will be masked, over a checkerboard; an eyedropper takes the mask
// colour from the screen. Picture, mask, projection and flag controls change the copy at once;
// strength, bump and finish take effect only on OK. UI thread only. The decal copy belongs to
// the caller, which destroys it after the dialog; the host services are never owned.
#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

class CCPServices;
class CKyDecal;
class QCheckBox;
class QComboBox;
class QCursor;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zem {
class NumberBox;
namespace objects {
class PictureButton;
}
}  // namespace zem

class DecalPropForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 204;
    static constexpr int kButtonHeight = 182;

    explicit DecalPropForm(QWidget* parent = nullptr);
    ~DecalPropForm() override;

    // Fills the dialog from the decal (not owned; edited in place) before it is shown.
    void Init(CKyDecal* decal, CCPServices* host);

    // The button size that shows a picture of this many pixels with its own aspect.
    static QSize ButtonSizeFor(int pictureWidth, int pictureHeight);
    // The picture as masked, composited over an 8-pixel checkerboard, at the button's size.
    static QImage ComposeButtonImage(const CKyDecal& decal, QSize button);

    CKyDecal* m_pDecal = nullptr;
    CCPServices* m_pHost = nullptr;
    QString m_pFileName;
    int m_bIgnore = 0;
    int m_Dropper = 0;
    std::unique_ptr<QCursor> m_pDropperCursor;

    zem::objects::PictureButton* imageButton = nullptr;
    QGroupBox* strengthGroup = nullptr;
    zem::NumberBox* colorSpinner = nullptr;
    zem::NumberBox* bumpSpinner = nullptr;
    QGroupBox* finishGroup = nullptr;
    QCheckBox* Glossy = nullptr;
    QCheckBox* metallicCheck = nullptr;
    zem::NumberBox* specularSpinner = nullptr;
    zem::NumberBox* sharpnessSpinner = nullptr;
    QGroupBox* maskGroup = nullptr;
    QComboBox* maskType = nullptr;
    QCheckBox* reverseCheck = nullptr;
    QCheckBox* transparentCheck = nullptr;
    QPushButton* maskColor = nullptr;
    QPushButton* pickColor = nullptr;
    QLabel* sensitivityLabel = nullptr;
    zem::NumberBox* Sensitivity = nullptr;
    QLabel* blurLabel = nullptr;
    zem::NumberBox* Blur = nullptr;
    QGroupBox* advancedGroup = nullptr;
    QComboBox* ProjectionDir = nullptr;
    QCheckBox* DoubleSided = nullptr;
    QCheckBox* Mirror = nullptr;
    zem::NumberBox* Transparency = nullptr;
    zem::NumberBox* IOR = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // Handlers, also reached by tests.
    void imageButton_Click();
    void imageButton_MouseUp(QPoint global);
    void pickColor_Click();
    void maskColor_Click();
    void okButton_Click();

private:
    void buildControls();
    void ResetImage();
    void SetImageButton();
    void SetMaskControls();
    void ShowMaskColor();
    void LoadDropper();

    void maskType_SelectedIndexChanged();
    void reverseCheck_CheckedChanged();
    void transparentCheck_CheckedChanged();
    void Sensitivity_ValueChanged();
    void Blur_ValueChanged();
    void ProjectionDir_SelectedIndexChanged();
    void Mirror_CheckedChanged();
    void DoubleSided_CheckedChanged();
};
