/*
 * Edits the depth of field and clipping distances of the camera's view through bindings. Distances
 * pass through the host's unit conversion in both directions, so the host and document must be set
 * before a fill or an edit. An edit takes effect once the window is initialized and drops the
 * stored view selection; a clipping edit also redraws the preview.
 */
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

// The info, host and document members refer to the window's own pointers. The conversion lambdas
// below read them when they run, so they follow a pointer that is set after the page is built.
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

    // The view's distances are kept in metres and shown in drawing units.
    auto toUnits = [this](float meters) { return double(m_pHost->MetersToDrawingUnits(m_pDoc, meters)); };
    // Exact inverse direction of toUnits. Both go through float, so a very large distance can come
    // back slightly rounded.
    auto toMeters = [this](double units) { return m_pHost->DrawingUnitsToMeters(m_pDoc, float(units)); };
    auto attached = [this] { return m_Initialized != 0; };
    auto leaveView = [this] { m_form.clearViewSelection(); };
    // Strength is a plain number without a unit, so it is bound to the view's accessors directly,
    // with no conversion.
    m_bindings.number(DepthOfField, &CKyView::DepthOfField, &CKyView::SetDepthOfField).when(attached).then(leaveView);
    // Focal distance ends like strength, by dropping the view selection; unlike the clipping
    // planes it does not redraw the preview.
    m_bindings
        .number(FocalDistance, [toUnits](const CKyView& v) { return toUnits(v.FocalDistance()); },
                [toMeters](CKyView& v, double units) { v.SetFocalDistance(toMeters(units)); })
        .when(attached)
        .then(leaveView);
    auto redraw = [this] {
        m_form.Draw();
        m_form.clearViewSelection();
    };
    // The box starts at 0, so a negative plane distance is shown as 0. This affects the display
    // alone: the view keeps its value until the user edits the box.
    m_bindings
        .number(nearClip, [toUnits](const CKyView& v) { return std::max(0.0, toUnits(v.NearClippingPlane())); },
                [toMeters](CKyView& v, double units) { v.SetNearClippingPlane(toMeters(units)); })
        .when(attached)
        .then(redraw);
    m_bindings
        .number(farClip, [toUnits](const CKyView& v) { return std::max(0.0, toUnits(v.FarClippingPlane())); },
                [toMeters](CKyView& v, double units) { v.SetFarClippingPlane(toMeters(units)); })
        .when(attached)
        .then(redraw);
}

// Without a host the distance getters would call through a null pointer, so the boxes are then
// left as they are.
void WalkAboutEffectsPage::Fill() {
    // The distances need the host's units.
    if (m_pHost) m_bindings.fill();
}
