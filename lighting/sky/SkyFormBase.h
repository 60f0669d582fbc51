// What the sky and background panels share: the target they edit (m_Which: 0 visible,
// 1 reflected, 2 refracted background, 3 the sky), the host whose document they edit at once,
// the ignore flag of their handlers, the notification of a user change and the translation when
// first shown. SkyPictureForm adds the picture button and the picture's rotation with its dial,
// and for the image and HDR background panels the projection list with its placement controls.
// UI thread only; a panel is owned by the page that shows it; m_pHost is never owned.
#pragma once

#include <QString>
#include <QWidget>

#include <string>

class CCPServices;
class CKyDoc;
class QGridLayout;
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

class SkyFormBase : public QWidget {
    Q_OBJECT
public:
    int m_Which = 0;
    CCPServices* m_pHost = nullptr;
    int m_bIgnore = 0;

signals:
    // Raised after a user change that the panel reports; sender is the panel.
    void BackgroundChanged(QObject* sender);

protected:
    SkyFormBase(QWidget* parent, const char* name, int which);
    CKyDoc* doc() const;
    // Runs once, when the panel is first shown.
    virtual void Load() = 0;
    void showEvent(QShowEvent* event) override;

private:
    bool m_bLoaded = false;
};

class SkyPictureForm : public SkyFormBase {
    Q_OBJECT
public:
    // Turns to the picture's rotation; a press on it sets the rotation box.
    KyAzDisplay::AzDisplay* m_pAzDisplay = nullptr;
    // The projection of the picture and its placement (the image and HDR background panels).
    zem::DropDownList* Projection = nullptr;
    zem::ProjectionControls* placement = nullptr;

protected:
    // The picture button (buttonWidth x buttonHeight while it shows no picture), the rotation
    // box of -180 to 180 degrees and the dial, named as each panel names them.
    SkyPictureForm(QWidget* parent, const char* name, int which, const char* buttonName, const QString& browseTip,
                   int buttonWidth, int buttonHeight, const char* rotationName);

    // Adds the projection list (planar, cylindrical, spherical) with its label.
    void AddProjectionList(QGridLayout* grid, int row);
    // Adds the placement controls from `row` on.
    void AddPlacement(QGridLayout* grid, int row);
    // Rotation shows for the projections around the scene; the placement for the others.
    void SetVisibility(QLabel* rotationLabel);

    // Translates the panel; the button keeps its browse text and tip for when no picture shows.
    void Localize();
    // The rotation box's range and step as a refill sets them again.
    void ResetRotationBox();
    // The dial follows the rotation box, while the panel fills itself too.
    void ShowRotationOnDial();
    // Shows the target's HDR picture on the button: its kind (CKyHdrImage), or 0.
    int ShowHdrPicture();
    // Asks for an HDR picture and stores it for the target (the caller shows it); false when none
    // was chosen.
    bool ChooseHdrPicture();

    QPushButton* m_picture = nullptr;
    zem::NumberBox* m_rotation = nullptr;
    QString m_BrowseText;
    QString m_BrowseTip;
    int m_buttonWidth = 0;
};
