/*
 * Connects an HDR background's picture, projection, rotation and blur to the document through
 * bindings and hooks inherited from SkyPictureForm. The single projection list stands for two
 * document values, the background type and the projection, which are translated in both directions
 * in the constructor. The bindings read m_Which each time they run, so the same form can serve
 * different targets.
 */
#include "HdrBgForm.h"

#include "ProjectionControls.h"
#include "SkyAngles.h"

#include "lighting/tab/DropDownList.h"
#include "shell/NumberBox.h"
#include "shell/WindowRegistry.h"

#include <kyobjects/CKyDoc.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

ZEM_REGISTER_WINDOW(HdrBgForm);

using zem::ProjectionControls;

HdrBgForm::HdrBgForm(QWidget* parent)
    : SkyPictureForm(parent, "HdrBgForm", 0, "BrowseHdr", tr("Select HDRi File..."), kButtonWidth, kButtonHeight,
                     "HdrRotation") {
    // The base class creates these two controls; the members are further names for the same
    // widgets.
    BrowseHdr = m_picture;
    HdrRotation = m_rotation;
    HdrBlur = new zem::NumberBox(this);
    HdrBlur->setObjectName(QStringLiteral("HdrBlur"));
    HdrBlur->setRange(0, 1);
    HdrBlur->setSingleStep(0.01);
    HdrBlur->setDecimals(3);
    auto* labelBlur = new QLabel(tr("Blur:"), this);
    labelBlur->setObjectName(QStringLiteral("labelBlur"));

    QGridLayout* grid = LayOutProjected("labelRotation");
    // NextRow only reports the free row and does not advance it, so both calls put label and box
    // on the same row.
    grid->addWidget(labelBlur, placement->NextRow(), 0);
    grid->addWidget(HdrBlur, placement->NextRow(), 1);
    // As wide as the page it is placed on, up to its designed width.
    setMaximumWidth(268);

    connect(BrowseHdr, &QPushButton::clicked, this, &HdrBgForm::BrowseHdr_Click);
    BindRotation(&CKyDoc::GetBgHdrRotation, &CKyDoc::SetBgHdrRotation, true, true);
    // Spherical is one background type; planar and cylindrical are the mapped type with its
    // projection. The reflected background is always spherical.
    m_values
        .list(Projection,
              [this](const CKyDoc& d) {
                  // The type is checked before the projection: unless it is the mapped type, the
                  // stored projection is ignored and the list shows Spherical.
                  if (m_Which == CKyDoc::kTargetReflected || d.GetBackgroundType(m_Which) != CKyDoc::kBgHdrMapped)
                      return int(ProjectionControls::Spherical);
                  // Only 1 counts as cylindrical; any other stored projection of a mapped
                  // background is shown as planar.
                  return d.GetBackgroundProjection(m_Which) == 1 ? int(ProjectionControls::Cylindrical)
                                                                 : int(ProjectionControls::Planar);
              },
              [this](CKyDoc& d, int projection) {
                  // Both values are written together. Choosing Cylindrical stores projection 1
                  // with the mapped type, while Spherical stores projection 2 with the spherical
                  // type.
                  d.SetBackgroundProjection(projection, m_Which);
                  d.SetBackgroundType(projection == ProjectionControls::Spherical ? CKyDoc::kBgHdrSpherical
                                                                                  : CKyDoc::kBgHdrMapped,
                                      m_Which);
              })
        .then([this] { SetVisibility(); });
    m_values.number(HdrBlur, [this](const CKyDoc& d) { return d.GetBgHdrBlur(m_Which); },
                    [this](CKyDoc& d, float blur) { d.SetBgHdrBlur(blur, m_Which); });
}

void HdrBgForm::Load() {
    Localize();
    ShowHdrPicture();
}

void HdrBgForm::ShowPicture() { ShowHdrPicture(); }

void HdrBgForm::Refilled(const CKyDoc& d) {
    // The list is locked for the reflected background, whose entry is fixed at Spherical by the
    // reader above.
    Projection->setEnabled(m_Which != CKyDoc::kTargetReflected);
    FillProjection(d);
}

void HdrBgForm::BrowseHdr_Click() {
    // When no picture is chosen, neither the button nor the listeners are touched.
    if (!ChooseHdrPicture()) return;
    ShowHdrPicture();
    emit BackgroundChanged(this);
}
