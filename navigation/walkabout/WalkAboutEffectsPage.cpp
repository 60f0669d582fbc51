#include "WalkAboutEffectsPage.h"

#include "NavForm.h"
#include "WalkAboutControls.h"

#include "host/CCPServices.h"
#include "host/CNavInfo.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyView.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

using namespace zem::walkabout;

WalkAboutEffectsPage::WalkAboutEffectsPage(NavForm& form)
    : m_form(form), m_pInfo(form.m_pInfo), m_pHost(form.m_pHost), m_pDoc(form.m_pDoc),
      m_Initialized(form.m_Initialized), m_bIgnore(form.m_bIgnore) {
    setObjectName(QStringLiteral("tabPage3"));
    QWidget* page = this;
    auto* row = new QHBoxLayout(page);
    auto* dof = new QGroupBox(tr("Depth of Field"), page);
    dof->setObjectName(QStringLiteral("depthOfFieldBox"));
    auto* dofGrid = new QGridLayout(dof);
    dofGrid->addWidget(label(dof, "strengthLabel", tr("Strength:")), 0, 0);
    DepthOfField = numberBox(dof, "DepthOfField", 0, 10, 0.01, 3);
    dofGrid->addWidget(DepthOfField, 0, 1);
    dofGrid->addWidget(label(dof, "focalDistanceLabel", tr("Focal Distance:")), 1, 0);
    FocalDistance = numberBox(dof, "FocalDistance", 0, 100000000, 1, 2);
    dofGrid->addWidget(FocalDistance, 1, 1);
    row->addWidget(dof);
    auto* clip = new QGroupBox(tr("Clipping Planes"), page);
    clip->setObjectName(QStringLiteral("clippingBox"));
    auto* clipGrid = new QGridLayout(clip);
    clipGrid->addWidget(label(clip, "nearLabel", tr("Near:")), 0, 0);
    nearClip = numberBox(clip, "nearClip", 0, 100000000, 1, 2);
    clipGrid->addWidget(nearClip, 0, 1);
    clipGrid->addWidget(label(clip, "farLabel", tr("Far:")), 1, 0);
    farClip = numberBox(clip, "farClip", 0, 100000000, 1, 2);
    clipGrid->addWidget(farClip, 1, 1);
    row->addWidget(clip);
    row->addStretch(1);

    connect(DepthOfField, &zem::NumberBox::valueChanged, this, &WalkAboutEffectsPage::DepthOfField_ValueChanged);
    connect(FocalDistance, &zem::NumberBox::valueChanged, this, &WalkAboutEffectsPage::FocalDistance_ValueChanged);
    connect(nearClip, &zem::NumberBox::valueChanged, this, &WalkAboutEffectsPage::clip_ValueChanged);
    connect(farClip, &zem::NumberBox::valueChanged, this, &WalkAboutEffectsPage::clip_ValueChanged);
}

void WalkAboutEffectsPage::DepthOfField_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetDepthOfField(float(DepthOfField->valueDouble()));
    m_form.clearViewSelection();
}

void WalkAboutEffectsPage::FocalDistance_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    m_pInfo->m_pNavView->SetFocalDistance(m_pHost->DrawingUnitsToMeters(m_pDoc, float(FocalDistance->valueDouble())));
    m_form.clearViewSelection();
}

void WalkAboutEffectsPage::clip_ValueChanged() {
    if (m_bIgnore || !m_Initialized || !m_pInfo->m_pNavView) return;
    CKyView* view = m_pInfo->m_pNavView;
    if (sender() == nearClip)
        view->SetNearClippingPlane(m_pHost->DrawingUnitsToMeters(m_pDoc, float(nearClip->valueDouble())));
    else
        view->SetFarClippingPlane(m_pHost->DrawingUnitsToMeters(m_pDoc, float(farClip->valueDouble())));
    m_form.Draw();
    m_form.clearViewSelection();
}

void WalkAboutEffectsPage::Fill(const CKyView& view) {
    zem::IgnoreGuard guard(m_bIgnore);
    DepthOfField->setValue(double(view.DepthOfField()));
    if (!m_pHost) return;
    FocalDistance->setValue(double(m_pHost->MetersToDrawingUnits(m_pDoc, view.FocalDistance())));
    nearClip->setValue(std::max(0.0, double(m_pHost->MetersToDrawingUnits(m_pDoc, view.NearClippingPlane()))));
    farClip->setValue(std::max(0.0, double(m_pHost->MetersToDrawingUnits(m_pDoc, view.FarClippingPlane()))));
}
