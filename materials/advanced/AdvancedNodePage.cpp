/*
 * Edits the pattern settings directly on the editor's current material, which is looked up again
 * for each action. The constructor builds the controls and ties four box and slider pairs to
 * CKyMaterial getters and setters through AdvancedValuePair. Fill carries values from the material
 * to the controls with m_bIgnore guarded, and the change handlers return early on that flag, so
 * showing a material does not write to it. An edit goes the other way: setter first, then
 * materialChanged.
 */
#include "AdvancedNodePage.h"

#include "AdvancedControls.h"
#include "AdvancedValuePair.h"
#include "_MEAdvanced.h"
#include "materials/editors/_MEScaleControl.h"
#include "shell/IgnoreGuard.h"
#include "shell/NumberBox.h"

#include <kyobjects/CKyMaterial.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace zem {

using namespace advanced;

AdvancedNodePage::AdvancedNodePage(_MEAdvanced* editor) : QWidget(nullptr), m_pEditor(editor) {
    setObjectName(QStringLiteral("tabNode"));
    int y = 10;
    // The references b and s hand the new controls back to the members named in each call, and y
    // moves down 32 pixels per row, so the order of calls is the order on the page.
    auto row = [&](const char* boxName, const char* sliderName, const QString& caption, double minimum,
                   double maximum, int sliderMax, int tickEvery, NumberBox*& b, QSlider*& s) {
        label(this, QString::fromLatin1(boxName) + QStringLiteral("Label"), caption, 10, y);
        b = numberBox(this, QString::fromLatin1(boxName), minimum, maximum, 0.01, 3, 100, y);
        s = slider(this, QString::fromLatin1(sliderName), 0, sliderMax, 176, y, 144, 10, tickEvery);
        y += 32;
    };
    row("proportion", "proportionSlider", tr("Feature:"), 0, 1, 100, 0, proportion, proportionSlider);
    row("blend", "blendSlider", tr("Blend:"), 0, 1, 100, 0, blend, blendSlider);
    row("turbulence", "turbSlider", tr("Turbulence:"), 0, 1, 200, 20, turbulence, turbSlider);
    row("Bump", "bumpSlider", tr("Bump:"), -1, 2, 200, 20, Bump, bumpSlider);
    label(this, QStringLiteral("octavesLabel"), tr("Octaves:"), 10, y);
    octaves = numberBox(this, QStringLiteral("octaves"), 1, 100, 1, 0, 100, y);
    // Set before the connect calls below, so this starting value does not reach
    // octaves_ValueChanged.
    octaves->setValue(2.0);
    y += 32;
    veneer = checkBox(this, QStringLiteral("veneer"), tr("Veneer"), 10, y, 140);
    absCheck = checkBox(this, QStringLiteral("absCheck"), tr("Absolute Value"), 160, y, 160);
    y += 32;
    scaleControlHolder = new QWidget(this);
    scaleControlHolder->setObjectName(QStringLiteral("scaleControlHolder"));
    scaleControlHolder->setGeometry(10, y, 180, 120);

    using Rules = AdvancedValuePair::Rules;
    // The page shows the complement of the stored proportion: a stored 0.75 appears as 0.25 with
    // the slider at 25, and entering 0.25 stores 0.75. show and store must remain inverses, or a
    // value would change by being shown and entered again.
    Rules r;
    r.get = &CKyMaterial::Proportion;
    r.set = &CKyMaterial::SetProportion;
    r.show = [](double v) { return 1.0 - v; };
    r.store = [](double shown) { return 1.0 - shown; };
    r.toSlider = [](double v) { return nearest((1.0 - v) * 100.0); };
    m_pProportion = new AdvancedValuePair(editor, proportion, proportionSlider, r);
    // A fresh Rules drops the conversions of the previous pair; otherwise blend would inherit the
    // 1 - v inversion.
    r = Rules();
    r.get = &CKyMaterial::Blend;
    r.set = &CKyMaterial::SetBlend;
    m_pBlend = new AdvancedValuePair(editor, blend, blendSlider, r);
    r = Rules();
    r.get = &CKyMaterial::Turbulence;
    r.set = &CKyMaterial::SetTurbulence;
    // The box shows at most 1.0. The slider has 200 steps for 0 to 1, so 0.5 is position 100 and
    // back.
    r.show = [](double v) { return std::min(v, 1.0); };
    r.toSlider = [](double v) { return nearest(v * 200.0); };
    r.fromSlider = [](int p) { return p / 200.0; };
    m_pTurbulence = new AdvancedValuePair(editor, turbulence, turbSlider, r);
    r = Rules();
    r.get = &CKyMaterial::NodeBump;
    r.set = &CKyMaterial::SetNodeBump;
    // Shifts the signed bump onto a slider that starts at 0: -1 is position 0, 0 is 100 and 1 is
    // 200. fromSlider undoes it, so 150 gives 0.5.
    r.toSlider = [](double v) { return nearest((v + 1.0) * 100.0); };
    r.fromSlider = [](int p) { return p / 100.0 - 1.0; };
    m_pBump = new AdvancedValuePair(editor, Bump, bumpSlider, r);

    connect(octaves, &NumberBox::valueChanged, this, &AdvancedNodePage::octaves_ValueChanged);
    connect(veneer, &QCheckBox::toggled, this, &AdvancedNodePage::veneer_CheckedChanged);
    connect(absCheck, &QCheckBox::toggled, this, &AdvancedNodePage::absCheck_CheckedChanged);
}

void AdvancedNodePage::Fill() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (!m) return;
    const int type = m->NodeType();
    const bool pattern = type == CKyMaterial::kMarble || type == CKyMaterial::kGranite || type == CKyMaterial::kWood;
    const bool turbulent = type == CKyMaterial::kMarble || type == CKyMaterial::kWood;
    const bool fractal = type == CKyMaterial::kFractal;
    for (QWidget* w : {static_cast<QWidget*>(proportion), static_cast<QWidget*>(proportionSlider),
                       static_cast<QWidget*>(blend), static_cast<QWidget*>(blendSlider)})
        w->setEnabled(pattern);
    turbulence->setEnabled(turbulent);
    turbSlider->setEnabled(turbulent);
    octaves->setEnabled(fractal);
    absCheck->setEnabled(fractal);

    // Filling the controls raises their change signals; the guard keeps the handlers from storing
    // half-filled values and calling materialChanged.
    IgnoreGuard ignore(m_pEditor->m_bIgnore);
    for (AdvancedValuePair* p : {m_pProportion, m_pBlend, m_pTurbulence, m_pBump}) p->Fill();
    octaves->setValue(static_cast<double>(m->Octaves()));
    veneer->setChecked(m->Veneer() != 0);
    absCheck->setChecked(m->AbsoluteValue() != 0);
    // The editor creates this control separately, so it may still be null here.
    if (m_pEditor->scaleControl) {
        float scale[3];
        m->NodeScale(scale);
        m_pEditor->scaleControl->SetScale(scale);
    }
}

void AdvancedNodePage::octaves_ValueChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    // Adding 0.5 before the cast rounds to the nearest whole number; the box's minimum of 1 keeps
    // the value positive, where this rounding holds.
    m->SetOctaves(static_cast<int>(octaves->valueDouble() + 0.5));
    m_pEditor->materialChanged(0);
}

void AdvancedNodePage::veneer_CheckedChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetVeneer(veneer->isChecked() ? 1 : 0);
    m_pEditor->materialChanged(0);
}

void AdvancedNodePage::absCheck_CheckedChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m) return;
    m->SetAbsoluteValue(absCheck->isChecked() ? 1 : 0);
    m_pEditor->materialChanged(0);
}

void AdvancedNodePage::scaleControl_ScaleChanged() {
    CKyMaterial* m = m_pEditor->m_pMaterial;
    if (m_pEditor->m_bIgnore || !m || !m_pEditor->scaleControl) return;
    float scale[3];
    m_pEditor->scaleControl->GetScale(scale);
    m->SetNodeScale(scale);
    m_pEditor->materialChanged(0);
}

}  // namespace zem
