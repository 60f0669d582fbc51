#include "HdrBgForm.h"

#include "ProjectionControls.h"
#include "SkyAngles.h"

#include "lighting/tab/DropDownList.h"
#include "lighting/sun/AzDisplay.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(HdrBgForm);

using zem::ProjectionControls;

HdrBgForm::HdrBgForm(QWidget* parent)
    : SkyPictureForm(parent, "HdrBgForm", 0, "BrowseHdr", tr("Select HDRi File..."), kButtonWidth, kButtonHeight,
                     "HdrRotation") {
    BrowseHdr = m_picture;
    HdrRotation = m_rotation;
    labelRotation = new QLabel(tr("Rotation:"), this);
    labelRotation->setObjectName(QStringLiteral("labelRotation"));
    HdrBlur = new zem::NumberBox(this);
    HdrBlur->setObjectName(QStringLiteral("HdrBlur"));
    HdrBlur->setRange(0, 1);
    HdrBlur->setSingleStep(0.01);
    HdrBlur->setDecimals(3);
    auto* labelBlur = new QLabel(tr("Blur:"), this);
    labelBlur->setObjectName(QStringLiteral("labelBlur"));

    auto* grid = new QGridLayout();
    grid->addWidget(BrowseHdr, 0, 0, 1, 2, Qt::AlignLeft);
    AddProjectionList(grid, 1);
    grid->addWidget(m_pAzDisplay, 2, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(labelRotation, 3, 0);
    grid->addWidget(HdrRotation, 3, 1);
    AddPlacement(grid, 4);
    grid->addWidget(labelBlur, placement->NextRow(), 0);
    grid->addWidget(HdrBlur, placement->NextRow(), 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addStretch(1);
    // As wide as the page it is placed on, up to its designed width.
    setMaximumWidth(268);
    // Tab goes from the picture to its projection, then down the panel.
    setTabOrder(BrowseHdr, Projection);

    connect(BrowseHdr, &QPushButton::clicked, this, &HdrBgForm::BrowseHdr_Click);
    BindRotation(&CKyDoc::GetBgHdrRotation, &CKyDoc::SetBgHdrRotation, true, true);
    // Spherical is one background type; planar and cylindrical are the mapped type with its
    // projection. The reflected background is always spherical.
    m_values
        .list(Projection,
              [this](const CKyDoc& d) {
                  if (m_Which == CKyDoc::kTargetReflected || d.GetBackgroundType(m_Which) != CKyDoc::kBgHdrMapped)
                      return int(ProjectionControls::Spherical);
                  return d.GetBackgroundProjection(m_Which) == 1 ? int(ProjectionControls::Cylindrical)
                                                                 : int(ProjectionControls::Planar);
              },
              [this](CKyDoc& d, int projection) {
                  d.SetBackgroundProjection(projection, m_Which);
                  d.SetBackgroundType(projection == ProjectionControls::Spherical ? CKyDoc::kBgHdrSpherical
                                                                                  : CKyDoc::kBgHdrMapped,
                                      m_Which);
              })
        .then([this] { SetVisibility(labelRotation); });
    m_values.number(HdrBlur, [this](const CKyDoc& d) { return d.GetBgHdrBlur(m_Which); },
                    [this](CKyDoc& d, float blur) { d.SetBgHdrBlur(blur, m_Which); });
}

void HdrBgForm::Load() {
    Localize();
    ShowHdrPicture();
}

void HdrBgForm::Reset() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    ResetRotationBox();
    ShowHdrPicture();
    Projection->setEnabled(m_Which != CKyDoc::kTargetReflected);
    m_values.fill();
    SetVisibility(labelRotation);
    placement->Fill(*d);
}

void HdrBgForm::BrowseHdr_Click() {
    if (!ChooseHdrPicture()) return;
    ShowHdrPicture();
    emit BackgroundChanged(this);
}
