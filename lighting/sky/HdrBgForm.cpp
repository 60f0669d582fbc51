#include "HdrBgForm.h"

#include "HdrButtonPicture.h"
#include "ProjectionControls.h"
#include "SkyAngles.h"

#include "host/CCPServices.h"
#include "lighting/sun/AzDisplay.h"
#include "lighting/tab/DropDownList.h"
#include "lighting/tab/FileFilter.h"
#include "shell/Dialogs.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"
#include "shell/WinFormsLocalizer.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ZEM_REGISTER_WINDOW(HdrBgForm);

using zem::ProjectionControls;

HdrBgForm::HdrBgForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HdrBgForm"));
    m_BrowseText = tr("Browse...");
    m_BrowseTip = tr("Select HDRi File...");
    BrowseHdr = new QPushButton(m_BrowseText, this);
    BrowseHdr->setObjectName(QStringLiteral("BrowseHdr"));
    BrowseHdr->setToolTip(m_BrowseTip);
    BrowseHdr->setFixedSize(kButtonWidth, kButtonHeight);
    Projection = new zem::DropDownList(this);
    Projection->setObjectName(QStringLiteral("Projection"));
    Projection->addItems({tr("Planar"), tr("Cylindrical"), tr("Spherical")});
    HdrRotation = new zem::NumberBox(this);
    HdrRotation->setObjectName(QStringLiteral("HdrRotation"));
    HdrRotation->setRange(-180, 180);
    HdrRotation->setSingleStep(1.0);
    HdrRotation->setDecimals(2);
    m_pAzDisplay = new KyAzDisplay::AzDisplay(this);
    m_pAzDisplay->setObjectName(QStringLiteral("azDisplay"));
    m_pAzDisplay->setFixedSize(120, 120);
    labelRotation = new QLabel(tr("Rotation:"), this);
    labelRotation->setObjectName(QStringLiteral("labelRotation"));
    HdrBlur = new zem::NumberBox(this);
    HdrBlur->setObjectName(QStringLiteral("HdrBlur"));
    HdrBlur->setRange(0, 1);
    HdrBlur->setSingleStep(0.01);
    HdrBlur->setDecimals(3);
    auto* labelProjection = new QLabel(tr("Projection:"), this);
    labelProjection->setObjectName(QStringLiteral("labelProjection"));
    auto* labelBlur = new QLabel(tr("Blur:"), this);
    labelBlur->setObjectName(QStringLiteral("labelBlur"));

    auto* grid = new QGridLayout();
    grid->addWidget(BrowseHdr, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(labelProjection, 1, 0);
    grid->addWidget(Projection, 1, 1);
    grid->addWidget(m_pAzDisplay, 2, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(labelRotation, 3, 0);
    grid->addWidget(HdrRotation, 3, 1);
    placement = new ProjectionControls(this, grid, 4, [this] { return doc(); }, m_bIgnore, m_Which);
    grid->addWidget(labelBlur, placement->NextRow(), 0);
    grid->addWidget(HdrBlur, placement->NextRow(), 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addStretch(1);
    // As wide as the page it is placed on, up to its designed width.
    setMaximumWidth(268);

    connect(BrowseHdr, &QPushButton::clicked, this, &HdrBgForm::BrowseHdr_Click);
    connect(Projection, &QComboBox::currentIndexChanged, this, &HdrBgForm::Projection_SelectedIndexChanged);
    connect(Projection, &zem::DropDownList::DropDown, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(1);
    });
    connect(Projection, &zem::DropDownList::DropDownClosed, this, [this] {
        if (m_pHost) m_pHost->SetDropDownOpen(0);
    });
    connect(HdrRotation, &zem::NumberBox::valueChanged, this, &HdrBgForm::HdrRotation_ValueChanged);
    connect(m_pAzDisplay, &KyAzDisplay::AzDisplay::AngleChosen, this, [this](double degrees) { HdrRotation->setValue(degrees); });
    connect(HdrBlur, &zem::NumberBox::valueChanged, this, &HdrBgForm::HdrBlur_ValueChanged);
}

void HdrBgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_bLoaded) return;
    m_bLoaded = true;
    HdrBgForm_Load();
}

void HdrBgForm::HdrBgForm_Load() {
    BrowseHdr->setText(m_BrowseText);
    BrowseHdr->setToolTip(m_BrowseTip);
    WinFormsLocalizer::LocalizeForm(this);
    m_BrowseText = BrowseHdr->text();
    m_BrowseTip = BrowseHdr->toolTip();
    GetHdrImage();
}

CKyDoc* HdrBgForm::doc() const { return m_pHost ? m_pHost->GetDoc() : nullptr; }

void HdrBgForm::Reset() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::IgnoreGuard ignore(m_bIgnore);
    HdrRotation->setRange(-180, 180);
    HdrRotation->setSingleStep(1.0);
    HdrRotation->setDecimals(2);
    HdrRotation->setValue(std::clamp(zem::toDegrees(d->GetBgHdrRotation(m_Which)), -180.0, 180.0));
    HdrRotation_ValueChanged();
    GetHdrImage();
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
    SetVisibility();
    placement->Fill(*d);
    HdrBlur->setValue(static_cast<double>(d->GetBgHdrBlur(m_Which)));
}

void HdrBgForm::SetVisibility() {
    const int projection = Projection->currentIndex();
    const bool around = projection == ProjectionControls::Cylindrical || projection == ProjectionControls::Spherical;
    HdrRotation->setVisible(around);
    m_pAzDisplay->setVisible(around);
    labelRotation->setVisible(around);
    placement->SetVisibility(projection);
}

void HdrBgForm::GetHdrImage() {
    CKyDoc* d = doc();
    if (!d) return;
    zem::showHdrOnButton(BrowseHdr, m_pHost, d->GetBgHdrFilename(m_Which), kButtonWidth, m_BrowseText, m_BrowseTip);
}

void HdrBgForm::BrowseHdr_Click() {
    CKyDoc* d = doc();
    if (!d) return;
    QString path;
    {
        zem::CurrentFolderKeeper keeper;
        path = zem::dialogs().openFile(this, QString(), QString::fromStdU16String(d->GetBgHdrFilename(m_Which)),
                                       zem::qtFileFilter(QStringLiteral("HDRI(*.hdr)|*.hdr")));
    }
    if (path.isEmpty()) return;
    doc()->SetBgHdrFilename(path.toStdU16String(), m_Which);
    GetHdrImage();
    emit BackgroundChanged(this);
}

void HdrBgForm::Projection_SelectedIndexChanged() {
    CKyDoc* d = doc();
    const int projection = Projection->currentIndex();
    if (m_bIgnore || !d || projection < 0) return;
    d->SetBackgroundProjection(projection, m_Which);
    d->SetBackgroundType(projection == ProjectionControls::Spherical ? CKyDoc::kBgHdrSpherical : CKyDoc::kBgHdrMapped, m_Which);
    SetVisibility();
}

void HdrBgForm::HdrRotation_ValueChanged() {
    m_pAzDisplay->m_Azimuth = zem::toRadians(HdrRotation->valueDouble());
    m_pAzDisplay->update();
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
