/*
 * Builds the controls the sky and background panels share and keeps them in step with the host's
 * document. The document is reached through doc(), which gives null without a host, so document
 * work is skipped until one is set. Reset raises m_bIgnore while it copies the document into the
 * controls; the bindings in m_values carry a user's edits the other way. Dial and rotation box
 * form a chain: a press on the dial sets the box, and the box's change turns the dial.
 * LayOutProjected has to run before SetVisibility or FillProjection, which use the list, label and
 * placement controls it creates.
 */
#include "SkyFormBase.h"

#include "HdrButtonPicture.h"
#include "ProjectionControls.h"
#include "SkyAngles.h"

#include "host/CCPServices.h"
#include "lighting/sun/AzDisplay.h"
#include "lighting/tab/DropDownList.h"
#include "shell/FileFilter.h"
#include "shell/IgnoreGuard.h"
#include "shell/Dialogs.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"

#include <kyobjects/CKyDoc.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SkyFormBase::SkyFormBase(QWidget* parent, const char* name, int which) : QWidget(parent), m_Which(which) {
    setObjectName(QLatin1String(name));
}

CKyDoc* SkyFormBase::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

void SkyFormBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing a hidden panel again comes through here too; the flag is set before Load so that a
    // show event raised during Load can't start it a second time.
    if (m_bLoaded) return;
    m_bLoaded = true;
    Load();
}

SkyPictureForm::SkyPictureForm(QWidget* parent, const char* name, int which, const char* buttonName,
                               const QString& browseTip, int buttonWidth, int buttonHeight, const char* rotationName)
    : SkyFormBase(parent, name, which),
      m_BrowseText(tr("Browse...")),
      m_BrowseTip(browseTip),
      m_buttonWidth(buttonWidth) {
    m_picture = new QPushButton(m_BrowseText, this);
    m_picture->setObjectName(QLatin1String(buttonName));
    m_picture->setToolTip(m_BrowseTip);
    m_picture->setFixedSize(buttonWidth, buttonHeight);
    m_rotation = new zem::NumberBox(this);
    m_rotation->setObjectName(QLatin1String(rotationName));
    ResetRotationBox();
    m_pAzDisplay = new KyAzDisplay::AzDisplay(this);
    m_pAzDisplay->setObjectName(QStringLiteral("azDisplay"));
    m_pAzDisplay->setFixedSize(120, 120);
    // The press leaves the dial's own angle alone; the dial turns when the box reports its new
    // value to the handler that BindRotation connects.
    connect(m_pAzDisplay, &KyAzDisplay::AzDisplay::AngleChosen, this,
            [this](double degrees) { m_rotation->setValue(degrees); });
}

QGridLayout* SkyPictureForm::LayOutProjected(const char* rotationLabelName) {
    Projection = new zem::DropDownList(this);
    Projection->setObjectName(QStringLiteral("Projection"));
    Projection->addItems({tr("Planar"), tr("Cylindrical"), tr("Spherical")});
    auto* projectionLabel = new QLabel(tr("Projection:"), this);
    projectionLabel->setObjectName(QStringLiteral("labelProjection"));
    connect(Projection, &zem::DropDownList::DropDown, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(1);
    });
    connect(Projection, &zem::DropDownList::DropDownClosed, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(0);
    });
    m_rotationLabel = new QLabel(tr("Rotation:"), this);
    m_rotationLabel->setObjectName(QLatin1String(rotationLabelName));

    auto* grid = new QGridLayout();
    grid->addWidget(m_picture, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(projectionLabel, 1, 0);
    grid->addWidget(Projection, 1, 1);
    grid->addWidget(m_pAzDisplay, 2, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(m_rotationLabel, 3, 0);
    grid->addWidget(m_rotation, 3, 1);
    // Rows 0 to 3 are taken, so the placement controls get row 4 to start from. The document is
    // passed as a function because m_pHost is set from outside and may still be null here.
    placement = new zem::ProjectionControls(this, grid, 4, [this] { return doc(); }, m_bIgnore, m_Which);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Tab goes from the picture to its projection, then down the panel.
    setTabOrder(m_picture, Projection);
    return grid;
}

void SkyPictureForm::SetVisibility() {
    const int projection = Projection->currentIndex();
    // The list index is compared with the projection constants, so the order of the items added in
    // LayOutProjected must match them. With nothing selected the index is -1 and the rotation
    // controls hide.
    const bool around = projection == zem::ProjectionControls::Cylindrical ||
                        projection == zem::ProjectionControls::Spherical;
    m_rotation->setVisible(around);
    m_pAzDisplay->setVisible(around);
    m_rotationLabel->setVisible(around);
    placement->SetVisibility(projection);
}

void SkyPictureForm::FillProjection(const CKyDoc& d) {
    // Visibility follows the list, not d, so the list must show the document's projection before
    // this call.
    SetVisibility();
    placement->Fill(d);
}

void SkyPictureForm::Reset() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    ResetRotationBox();
    ShowPicture();
    m_values.fill();
    Refilled(*d);
}

void SkyPictureForm::Localize() {
    // LocalizeForm works on what the controls hold, and the button may not be showing its browse
    // text. That text and tip go back on first, and their translations are then read back for
    // ShowHdrPicture to use.
    m_picture->setText(m_BrowseText);
    m_picture->setToolTip(m_BrowseTip);
    WinFormsLocalizer::LocalizeForm(this);
    m_BrowseText = m_picture->text();
    m_BrowseTip = m_picture->toolTip();
}

void SkyPictureForm::ResetRotationBox() {
    m_rotation->setRange(-180, 180);
    m_rotation->setSingleStep(1.0);
    m_rotation->setDecimals(2);
}

void SkyPictureForm::BindRotation(float (CKyDoc::*get)(int) const, void (CKyDoc::*set)(float, int), bool clampShown,
                                  bool notify) {
    connect(m_rotation, &zem::NumberBox::valueChanged, this, [this] {
        m_pAzDisplay->m_Azimuth = zem::toRadians(m_rotation->valueDouble());
        m_pAzDisplay->update();
    });
    auto& rotation = m_values.number(
        m_rotation,
        [this, get, clampShown](const CKyDoc& d) {
            // 3.5 radians are about 200.5 degrees: with clampShown the box is given 180, without
            // it the unlimited angle.
            const double degrees = zem::toDegrees((d.*get)(m_Which));
            return clampShown ? std::clamp(degrees, -180.0, 180.0) : degrees;
        },
        [this, set](CKyDoc& d, double degrees) { (d.*set)(zem::toRadians(degrees), m_Which); });
    if (notify) rotation.then([this] { emit BackgroundChanged(this); });
}

int SkyPictureForm::ShowHdrPicture() {
    CKyDoc* d = doc();
    if (!d) return 0;
    return zem::showHdrOnButton(m_picture, m_pHost, d->GetBgHdrFilename(m_Which), m_buttonWidth, m_BrowseText,
                                m_BrowseTip);
}

bool SkyPictureForm::ChooseHdrPicture() {
    CKyDoc* d = doc();
    if (!d) return false;
    QString path;
    {
        // The keeper lives for the dialog alone; its scope ends before the path is stored.
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), QString::fromStdU16String(d->GetBgHdrFilename(m_Which)),
                                       zem::qtFileFilter(QStringLiteral("HDRI(*.hdr)|*.hdr")));
    }
    if (path.isEmpty()) return false;
    doc()->SetBgHdrFilename(path.toStdU16String(), m_Which);
    return true;
}
