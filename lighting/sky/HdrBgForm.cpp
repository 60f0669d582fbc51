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
    connect(Projection, &QComboBox::currentIndexChanged, this, &HdrBgForm::Projection_SelectedIndexChanged);
    connect(HdrRotation, &zem::NumberBox::valueChanged, this, &HdrBgForm::HdrRotation_ValueChanged);
    connect(HdrBlur, &zem::NumberBox::valueChanged, this, &HdrBgForm::HdrBlur_ValueChanged);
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
    HdrRotation->setValue(std::clamp(zem::toDegrees(d->GetBgHdrRotation(m_Which)), -180.0, 180.0));
    HdrRotation_ValueChanged();
    ShowHdrPicture();
    if (m_Which == CKyDoc::kTargetReflected) {
        Projection->setCurrentIndex(ProjectionControls::Spherical);
        Projection->setEnabled(false);
    } else {
        Projection->setEnabled(true);
        int projection = ProjectionControls::Spherical;
        if (d->GetBackgroundType(m_Which) == CKyDoc::kBgHdrMapped)
            projection = d->GetBackgroundProjection(m_Which) == 1 ? ProjectionControls::Cylindrical
                                                                  : ProjectionControls::Planar;
        Projection->setCurrentIndex(projection);
    }
    SetVisibility(labelRotation);
    placement->Fill(*d);
    HdrBlur->setValue(static_cast<double>(d->GetBgHdrBlur(m_Which)));
}

void HdrBgForm::BrowseHdr_Click() {
    if (!ChooseHdrPicture()) return;
    ShowHdrPicture();
    emit BackgroundChanged(this);
}

void HdrBgForm::Projection_SelectedIndexChanged() {
    CKyDoc* d = doc();
    const int projection = Projection->currentIndex();
    if (m_bIgnore || !d || projection < 0) return;
    d->SetBackgroundProjection(projection, m_Which);
    d->SetBackgroundType(projection == ProjectionControls::Spherical ? CKyDoc::kBgHdrSpherical : CKyDoc::kBgHdrMapped, m_Which);
    SetVisibility(labelRotation);
}

void HdrBgForm::HdrRotation_ValueChanged() {
    ShowRotationOnDial();
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetBgHdrRotation(zem::toRadians(HdrRotation->valueDouble()), m_Which);
    emit BackgroundChanged(this);
}

void HdrBgForm::HdrBlur_ValueChanged() {
    CKyDoc* d = doc();
    if (m_bIgnore || !d) return;
    d->SetBgHdrBlur(HdrBlur->value().toFloat(), m_Which);
}
