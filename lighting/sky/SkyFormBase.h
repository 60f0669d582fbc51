// What the sky and background panels share: the target they edit (m_Which: 0 visible,
// 1 reflected, 2 refracted background, 3 the sky), the host whose document they edit at once,
// the ignore flag of their handlers, the notification of a user change and the translation when
// first shown. SkyPictureForm adds the picture button and the picture's rotation with its dial,
// and for the image and HDR background panels the projection list with its placement controls.
// UI thread only; a panel is owned by the page that shows it; m_pHost is never owned.
#pragma once

#include "shell/SettingBindings.h"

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

    // The panel's controls bound to its target's values.
    const zem::SettingBindings<CKyDoc>& Bindings() const { return m_values; }

signals:
    // Raised after a user change that the panel reports; sender is the panel.
    void BackgroundChanged(QObject* sender);

protected:
    SkyFormBase(QWidget* parent, const char* name, int which);
    CKyDoc* doc() const;
    // Runs once, when the panel is first shown.
    virtual void Load() = 0;
    void showEvent(QShowEvent* event) override;

    zem::SettingBindings<CKyDoc> m_values{m_bIgnore, [this] { return doc(); }};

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

    // Refills the panel from its target: the rotation box, the picture, the bound controls, then
    // what the panel fills itself. Nothing happens without a document.
    void Reset();

protected:
    // The picture button (buttonWidth x buttonHeight while it shows no picture), the rotation
    // box of -180 to 180 degrees and the dial, named as each panel names them.
    SkyPictureForm(QWidget* parent, const char* name, int which, const char* buttonName, const QString& browseTip,
                   int buttonWidth, int buttonHeight, const char* rotationName);

    // Lays out the image and HDR background panels: the picture, the projection list (planar,
    // cylindrical, spherical), the dial, the rotation box under a label of that name and the
    // placement controls; the panel adds its own rows from placement->NextRow().
    QGridLayout* LayOutProjected(const char* rotationLabelName);
    // Rotation shows for the projections around the scene; the placement for the others.
    void SetVisibility();
    // Shows the projection's controls of a panel laid out by LayOutProjected, as the document
    // places the picture.
    void FillProjection(const CKyDoc& d);
    // Shows the target's picture on the button.
    virtual void ShowPicture() = 0;
    // What the panel fills itself at the end of Reset, its handlers still ignoring changes.
    virtual void Refilled(const CKyDoc& d) = 0;

    // Translates the panel; the button keeps its browse text and tip for when no picture shows.
    void Localize();
    // Binds the rotation box to the target's picture rotation (radians in the document, degrees
    // in the box, shown within -180 to 180 with clampShown); a user's change is reported with
    // notify. The dial follows the box, while the panel fills itself too.
    void BindRotation(float (CKyDoc::*get)(int) const, void (CKyDoc::*set)(float, int), bool clampShown, bool notify);
    // The rotation box's range and step as a refill sets them again.
    void ResetRotationBox();
    // Shows the target's HDR picture on the button: its kind (CKyHdrImage), or 0.
    int ShowHdrPicture();
    // Asks for an HDR picture and stores it for the target (the caller shows it); false when none
    // was chosen.
    bool ChooseHdrPicture();

    QPushButton* m_picture = nullptr;
    zem::NumberBox* m_rotation = nullptr;
    QLabel* m_rotationLabel = nullptr;
    QString m_BrowseText;
    QString m_BrowseTip;
    int m_buttonWidth = 0;
};
